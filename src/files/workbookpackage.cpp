/*
 * Unpacks parts of a zip archive held in memory, by giving minizip callbacks that work on a byte
 * array instead of a file. The constructor checks the signature, opens the archive through those
 * callbacks and limits the number of entries; part() then finds one entry and unpacks it piece by
 * piece. The callbacks share one MemoryFile, whose position moves with seeks and reads, so two
 * parts cannot be unpacked at the same time. Failures surface as WorkbookError with a text for the
 * user.
 */
#include "files/workbookpackage.h"

#include "files/cardxlsx.h"

#include <QCoreApplication>

#include <unzip.h>

#include <algorithm>
#include <cstring>

namespace cards {

namespace {

const QByteArray ZipMagic("PK\x03\x04", 4);

// The opaque pointer, set to m_file in the constructor, becomes the stream that minizip passes to
// the other callbacks. The file name is ignored.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *file = static_cast<xlsx::MemoryFile *>(stream);
    // Bytes left from the position on, zero at the end. With 100 bytes and the position at 90, a
    // request for 20 copies 10 and returns 10.
    const ZPOS64_T available = ZPOS64_T(file->data->size()) - std::min<ZPOS64_T>(file->position, file->data->size());
    const uLong count = uLong(std::min<ZPOS64_T>(size, available));
    std::memcpy(buffer, file->data->constData() + file->position, count);
    file->position += count;
    return count;
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream)
{
    return static_cast<xlsx::MemoryFile *>(stream)->position;
}

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *file = static_cast<xlsx::MemoryFile *>(stream);
    const ZPOS64_T size = ZPOS64_T(file->data->size());
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = file->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = size;
        break;
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    default:
        return -1;
    }
    // Testing offset first keeps size - offset from wrapping, and comparing without adding keeps
    // base + offset from overflowing. With size 100 and base 90, an offset of 10 lands on the end
    // and is accepted, while 20 is refused. A refused seek leaves the position unchanged, so it
    // never exceeds size.
    if (offset > size || base > size - offset)
        return -1;
    file->position = base + offset;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf)
{
    return 0;
}

xlsx::WorkbookError damaged(const QString &name)
{
    return xlsx::WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 не читается: архив повреждён").arg(name)};
}

xlsx::WorkbookError tooLarge(const QString &name)
{
    return xlsx::WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 больше %2 МБ после распаковки: это не список карт")
                                   .arg(name)
                                   .arg(MaxWorkbookPartBytes / (1024 * 1024))};
}

} // namespace

// Compares only the first four bytes; shorter data gives false.
bool LooksLikeZipPackage(QByteArrayView data)
{
    return data.startsWith(ZipMagic);
}

namespace xlsx {

QString NotAWorkbookText()
{
    return QCoreApplication::translate("CardXlsx", "файл не является книгой Excel (.xlsx)");
}

Package::Package(const QByteArray &data) : m_file{&data, 0}
{
    if (!LooksLikeZipPackage(data))
        throw WorkbookError{NotAWorkbookText()};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    // minizip keeps this address while the archive is open, so m_file must stay where it is.
    functions.opaque = &m_file;
    m_zip.reset(unzOpen2_64("workbook", &functions));
    if (!m_zip)
        throw WorkbookError{NotAWorkbookText()};
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(m_zip.get(), &info) != UNZ_OK)
        throw WorkbookError{NotAWorkbookText()};
    if (info.number_entry > ZPOS64_T(MaxWorkbookParts))
        throw WorkbookError{QCoreApplication::translate("CardXlsx", "в архиве больше %1 частей: это не список карт").arg(MaxWorkbookParts)};
}

std::optional<QByteArray> Package::part(const QString &name)
{
    unzFile zip = m_zip.get();
    constexpr int CaseInsensitive = 2;
    // A match also makes the entry the current one, which the calls below act on.
    if (unzLocateFile(zip, name.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
        return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw damaged(name);
    // Refuses early, before unpacking, when the stated size is already over the limit.
    if (info.uncompressed_size > ZPOS64_T(MaxWorkbookPartBytes))
        throw tooLarge(name);
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        throw damaged(name);
    constexpr int PieceBytes = 64 * 1024;
    QByteArray bytes;
    QByteArray piece(PieceBytes, Qt::Uninitialized);
    for (;;) {
        const int got = unzReadCurrentFile(zip, piece.data(), unsigned(piece.size()));
        if (got < 0) {
            unzCloseCurrentFile(zip);
            throw damaged(name);
        }
        if (got == 0)
            break;
        bytes.append(piece.constData(), got);
        // The size the package states may lie: what comes out counts.
        if (bytes.size() > MaxWorkbookPartBytes) {
            unzCloseCurrentFile(zip);
            throw tooLarge(name);
        }
    }
    // After a full read, closing also reports a checksum mismatch, so the bytes are returned only
    // once this succeeds.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        throw damaged(name);
    return bytes;
}

void Package::ZipCloser::operator()(void *zip) const
{
    unzClose(zip);
}

} // namespace xlsx

} // namespace cards
