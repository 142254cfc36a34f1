/*
 * Turns card rows into the bytes of an Excel workbook and reads such bytes back as card rows.
 * Writing goes through libxlsxwriter into a temporary folder, and the finished file is read into
 * memory before the folder is removed. Reading unpacks parts of the zip from memory in a fixed
 * order: the workbook and its relationships name the first sheet and the shared strings, the
 * strings are loaded, and then the cells, which refer to them by index, become records for
 * ParseCardSheet(). A failure inside the reader is thrown as WorkbookError and ends as an error
 * text in ParseCardXlsx().
 */
#include "files/cardxlsx.h"

#include "files/cardlistformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cards {

namespace {

// Column widths in characters: a 20-digit card number with room to spare.
constexpr double SurnameWidth = 32;
constexpr double OutputsWidth = 10;
constexpr double CardNumberWidth = 24;
constexpr int ColumnCount = 3;
// Excel's text number format.
constexpr char TextFormat[] = "@";

// Columns kept of a row: far more than any export has.
constexpr int MaxKeptColumns = 256;
// The widest column reference a workbook may hold ("XFD").
constexpr int MaxColumnLetters = 3;
constexpr int LettersInAlphabet = 26;

// The signature of a zip's first local file header. The length is given so that the array holds
// exactly these four bytes.
const QByteArray ZipMagic("PK\x03\x04", 4);

QString notAWorkbook()
{
    return QCoreApplication::translate("CardXlsx", "файл не является книгой Excel (.xlsx)");
}

// ---------------------------------------------------------------- writing

// libxlsxwriter says its failures on standard error itself, "[ERROR] ..."
// lines that name its temporary files, before its result comes back; the
// caller has a message of its own to give. While one of these lives, what is
// written to standard error is held back (one at a time in the process), and
// Cause() gives the system's reason the library named.
class LibraryErrorsHeld
{
public:
    // Takes the process-wide lock before standard error is touched, so two holders never save each
    // other's pipe as the original. The lock stays until the object dies, not just until
    // Release(). On Windows the lock is all there is.
    LibraryErrorsHeld() : m_lock(Mutex())
    {
#ifndef Q_OS_WIN
        int ends[2];
        if (pipe(ends) != 0)
            return;
        // The library writes a few lines; more than the pipe holds are dropped,
        // never waited on.
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        // Text buffered before this point belongs to the real standard error and has to leave
        // before the descriptor is switched.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        // Either failure closes what was opened and leaves m_saved at -1, the mark that nothing is
        // held: Release() then returns at once and Cause() is empty.
        if (m_saved < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
            if (m_saved >= 0)
                close(m_saved);
            m_saved = -1;
            close(ends[0]);
            close(ends[1]);
            return;
        }
        // Standard error is now the pipe's write end in this process. With the extra descriptor
        // closed, putting the old one back in Release() closes the pipe for writing, and the read
        // there meets its end.
        close(ends[1]);
        m_read = ends[0];
#endif
    }
    // The body runs before the members are destroyed, so standard error is back in place before
    // m_lock lets the next holder in.
    ~LibraryErrorsHeld() { Release(); }
    LibraryErrorsHeld(const LibraryErrorsHeld &) = delete;
    LibraryErrorsHeld &operator=(const LibraryErrorsHeld &) = delete;

    // Standard error as it was, and what was held back kept for Cause().
    void Release()
    {
#ifndef Q_OS_WIN
        // Makes a second call harmless: Cause(), the explicit call after a success and the
        // destructor may all come here.
        if (m_saved < 0)
            return;
        // Flushed while the descriptor is still the pipe, so that buffered library output is held
        // too and does not reach the restored standard error.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
        char buffer[4096];
        ssize_t got = 0;
        // Ends at 0, the end of the pipe, or at -1, which a non-blocking read gives when nothing
        // is waiting. The text is collected only now, after the library has finished writing.
        while ((got = read(m_read, buffer, sizeof buffer)) > 0)
            m_held.append(buffer, got);
        close(m_read);
        m_read = -1;
#endif
    }

    // "System error = ..." of the library's last line that gives one.
    QString Cause()
    {
        // The held text is read from the pipe in Release(), so there is nothing to search before
        // it. It also means that standard error is restored once Cause() has been called.
        Release();
        static const QRegularExpression systemError(QStringLiteral("System error = ([^\\n]*)"));
        QString cause;
        // Each match overwrites the one before, so the last stands: a line ending in "System error
        // = No space left on device" gives "No space left on device". Without a match the cause is
        // empty.
        QRegularExpressionMatchIterator matches = systemError.globalMatch(QString::fromLocal8Bit(m_held));
        while (matches.hasNext())
            cause = matches.next().captured(1).trimmed();
        return cause;
    }

private:
    static std::mutex &Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    std::unique_lock<std::mutex> m_lock;
    int m_saved = -1;
    int m_read = -1;
    QByteArray m_held;
};

// Closes the workbook on the early returns, where its result no longer matters because another
// error is already being reported.
struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

} // namespace

// Gives the workbook's bytes, or nothing with the reason in *errorText, which may be null. The
// order of the locals matters: they are destroyed in reverse, so an unfinished workbook is closed
// while standard error is still held and its folder still exists.
std::optional<QByteArray> FormatCardXlsx(const QList<CardRow> &entries, QString *errorText)
{
    const auto fail = [errorText](const QString &reason) -> std::optional<QByteArray> {
        if (errorText)
            *errorText = reason;
        return std::nullopt;
    };
    // Removed with all its contents when the function ends, on every return. The library's own
    // temporary files are sent here too, through options.tmpdir.
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QCoreApplication::translate("CardXlsx", "не удалось создать временную папку: %1").arg(folder.errorString()));
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("cards.xlsx")));
    // Must be declared before the workbook, since the options hold a bare pointer into these
    // bytes.
    QByteArray tmpdir = QFile::encodeName(QDir::toNativeSeparators(folder.path()));
    LibraryErrorsHeld libraryErrors;
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(path.constData(), &options));
    if (!workbook)
        return fail(QCoreApplication::translate("CardXlsx", "не удалось создать книгу"));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), "Карты");
    lxw_format *text = workbook_add_format(workbook.get());
    format_set_num_format(text, TextFormat);
    lxw_format *header = workbook_add_format(workbook.get());
    format_set_num_format(header, TextFormat);
    format_set_bold(header);
    if (!sheet || !text || !header)
        return fail(QCoreApplication::translate("CardXlsx", "не удалось создать лист"));

    const double widths[ColumnCount] = {SurnameWidth, OutputsWidth, CardNumberWidth};
    const QString names[ColumnCount] = {CsvSurnameHeader(), CsvOutputsHeader(), CsvCardNumberHeader()};
    for (lxw_col_t column = 0; column < ColumnCount; ++column) {
        // The column's format also covers cells that have none of their own, so a long card number
        // typed below the entries stays text instead of being rounded to 15 digits.
        worksheet_set_column(sheet, column, column, widths[column], text);
        worksheet_write_string(sheet, 0, column, names[column].toUtf8().constData(), header);
    }
    // Keeps the header row in view while the entries scroll.
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t row = 1;
    for (const CardRow &entry : entries) {
        // The surname and the card number go as they are; the outputs go as the reader would get
        // them: "120" becomes "0120", while "9999" is out of range and becomes "0000".
        const QString cells[ColumnCount] = {entry[ColumnSurname],
                                            QString::asprintf("%04d", CardListOutputsValue(entry[ColumnOutputs])),
                                            entry[ColumnCardNumber]};
        // Every value is a string cell, the card number included: as a number cell a 20-digit
        // value would lose its last digits.
        for (lxw_col_t column = 0; column < ColumnCount; ++column)
            worksheet_write_string(sheet, row, column, cells[column].toUtf8().constData(), text);
        ++row;
    }
    // The file is put together and written here, so most failures of the disk show up only now.
    // workbook_close() frees the workbook even when it fails, which is why the pointer is released
    // first: the deleter would close it a second time.
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR) {
        // The library's code says which step failed, the held output may say why; the two are
        // joined as "step (cause)" when there is a cause.
        const QString cause = libraryErrors.Cause();
        const QString said = QString::fromUtf8(lxw_strerror(closed));
        return fail(cause.isEmpty() ? said : QStringLiteral("%1 (%2)").arg(said, cause));
    }
    // After a success the held output is dropped, never shown.
    libraryErrors.Release();

    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    return file.readAll();
}

// Looks at the first four bytes only, so true means a zip that starts with a file entry, not yet a
// workbook. Data shorter than that gives false.
bool LooksLikeZipPackage(QByteArrayView data)
{
    return data.startsWith(ZipMagic);
}

namespace {

// ---------------------------------------------------------------- reading

// Why a workbook gives no sheet; thrown inside the reader only.
struct WorkbookError
{
    QString reason;
};

// "_x000D_" and the like: a character that XML cannot hold as it is, as
// Excel escapes it in a string.
QString unescapedText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        constexpr qsizetype EscapeLength = 7;  // _xHHHH_
        if (text[i] == u'_' && i + EscapeLength <= text.size() && text[i + 1] == u'x'
            && text[i + EscapeLength - 1] == u'_') {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            // Half of a surrogate pair is no character: the text stays as it is.
            if (ok && !QChar::isSurrogate(code)) {
                result += QChar(char16_t(code));
                // Six here and one from the loop pass the whole escape, so its closing "_" cannot
                // start another.
                i += EscapeLength - 1;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// The workbook's bytes as a file that minizip reads through its callbacks.
struct MemoryFile
{
    const QByteArray *data = nullptr;
    ZPOS64_T position = 0;
};

// The opaque pointer is the MemoryFile itself, and what is returned here reaches the other
// callbacks as their stream.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *file = static_cast<MemoryFile *>(stream);
    // The smaller of position and size is subtracted, so the unsigned difference cannot wrap; at
    // the end it is 0 and the read gives no bytes.
    const ZPOS64_T available = ZPOS64_T(file->data->size()) - std::min<ZPOS64_T>(file->position, file->data->size());
    const uLong count = uLong(std::min<ZPOS64_T>(size, available));
    std::memcpy(buffer, file->data->constData() + file->position, count);
    file->position += count;
    return count;
}

// The package is only read; 0 bytes written tells minizip that a write did not work.
uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream)
{
    return static_cast<MemoryFile *>(stream)->position;
}

long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *file = static_cast<MemoryFile *>(stream);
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
    // Compared by subtraction, since base + offset could overflow for an offset from a damaged
    // archive. With 100 bytes, base 95 and offset 10, 95 is greater than 90 and the seek fails;
    // landing exactly on the end is allowed.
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

// The zip package of a workbook, read from memory with minizip (the zip
// library libxlsxwriter itself uses, so that the two never meet two copies
// of the same functions in one process).
class Package
{
public:
    // Opens the package or throws. data is not copied and must live as long as the Package;
    // minizip keeps the address of m_file, which is why a Package cannot be copied.
    explicit Package(const QByteArray &data) : m_file{&data, 0}
    {
        if (!LooksLikeZipPackage(data))
            throw WorkbookError{notAWorkbook()};
        zlib_filefunc64_def functions{};
        functions.zopen64_file = memoryOpen;
        functions.zread_file = memoryRead;
        functions.zwrite_file = memoryWrite;
        functions.ztell64_file = memoryTell;
        functions.zseek64_file = memorySeek;
        functions.zclose_file = memoryClose;
        functions.zerror_file = memoryError;
        functions.opaque = &m_file;
        // The name is a mere label: memoryOpen() ignores it.
        m_zip = unzOpen2_64("workbook", &functions);
        if (!m_zip)
            throw WorkbookError{notAWorkbook()};
        // Handed over at once, so that the throws below still close the package.
        m_open.reset(m_zip);
        unz_global_info64 info{};
        if (unzGetGlobalInfo64(m_zip, &info) != UNZ_OK)
            throw WorkbookError{notAWorkbook()};
        if (info.number_entry > ZPOS64_T(MaxWorkbookParts))
            throw WorkbookError{QCoreApplication::translate("CardXlsx", "в архиве больше %1 частей: это не список карт").arg(MaxWorkbookParts)};
    }

    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // The unpacked part, or nothing when the package has no such part.
    std::optional<QByteArray> part(const QString &name)
    {
        constexpr int CaseInsensitive = 2;
        // Moves minizip's current file to the part; the calls below act on that one, so a single
        // part is read at a time.
        if (unzLocateFile(m_zip, name.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
            return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw damaged(name);
        // Refuses by the stated size before anything is unpacked; the loop below checks the real
        // one.
        if (info.uncompressed_size > ZPOS64_T(MaxWorkbookPartBytes))
            throw tooLarge(name);
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw damaged(name);
        constexpr int PieceBytes = 64 * 1024;
        QByteArray bytes;
        QByteArray piece(PieceBytes, Qt::Uninitialized);
        for (;;) {
            // A negative result is an error, 0 the end of the part, otherwise the count of
            // unpacked bytes.
            const int got = unzReadCurrentFile(m_zip, piece.data(), unsigned(piece.size()));
            if (got < 0) {
                unzCloseCurrentFile(m_zip);
                throw damaged(name);
            }
            if (got == 0)
                break;
            bytes.append(piece.constData(), got);
            // The size the package states may lie: what comes out counts.
            if (bytes.size() > MaxWorkbookPartBytes) {
                unzCloseCurrentFile(m_zip);
                throw tooLarge(name);
            }
        }
        // minizip compares the checksum when a fully read part is closed, so damage that still
        // unpacks is found only here.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            throw damaged(name);
        return bytes;
    }

private:
    static WorkbookError damaged(const QString &name)
    {
        return WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 не читается: архив повреждён").arg(name)};
    }

    static WorkbookError tooLarge(const QString &name)
    {
        return WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 больше %2 МБ после распаковки: это не список карт")
                                 .arg(name)
                                 .arg(MaxWorkbookPartBytes / (1024 * 1024))};
    }

    // Closes the package however the Package ends, a constructor that throws
    // after the open included.
    struct ZipCloser
    {
        void operator()(void *zip) const { unzClose(zip); }
    };

    // Declared before m_open and so destroyed after it: unzClose() still calls back into this
    // file.
    MemoryFile m_file;
    std::unique_ptr<void, ZipCloser> m_open;
    unzFile m_zip = nullptr;
};

// A reader that refuses a document type declaration: a workbook has none,
// and entities are the way to blow up a small file.
class PartReader : public QXmlStreamReader
{
public:
    PartReader(const QByteArray &bytes, QString name) : QXmlStreamReader(bytes), m_name(std::move(name)) {}

    // The next token; false at the end of the part.
    bool step()
    {
        if (atEnd()) {
            check();
            return false;
        }
        if (readNext() == DTD)
            throw WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 содержит объявление DTD").arg(m_name)};
        if (atEnd()) {
            check();
            return false;
        }
        return true;
    }

    // Goes on to the next start tag at whatever depth, without regard to nesting; callers pick
    // elements by name.
    bool nextStart()
    {
        while (step()) {
            if (isStartElement())
                return true;
        }
        return false;
    }

    // From the start of a string item ("si" or "is") to its end: the text of
    // its "t" elements (one per run of a rich-text string), phonetic runs
    // left out.
    QString stringItem()
    {
        QString text;
        // Counts the open elements inside the item. In <si><r><t>ab</t></r></si> "r" raises it to
        // 1, "t" is read through its own end and not counted, the end of "r" lowers it to 0, and
        // the end met at 0 is that of "si".
        int depth = 0;
        while (step()) {
            if (isStartElement()) {
                if (name() == QLatin1String("t")) {
                    text += readElementText(IncludeChildElements);
                    // readElementText() and skipCurrentElement() advance without step(), so their
                    // errors have to be asked for here.
                    check();
                } else if (name() == QLatin1String("rPh")) {
                    skipCurrentElement();
                    check();
                } else {
                    ++depth;
                }
            } else if (isEndElement()) {
                if (depth-- == 0)
                    break;
            }
        }
        return unescapedText(text);
    }

    QString elementText()
    {
        QString text = readElementText(IncludeChildElements);
        check();
        return text;
    }

    // Turns the XML reader's error into a WorkbookError. A part that merely stops too early gets
    // its own message, since it points to a truncated file.
    void check()
    {
        if (hasError() && error() == PrematureEndOfDocumentError)
            throw WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 оборвана").arg(m_name)};
        if (hasError())
            throw WorkbookError{QCoreApplication::translate("CardXlsx", "часть %1 повреждена: %2").arg(m_name, errorString())};
    }

private:
    QString m_name;
};

// An attribute that is absent gives an empty text, the same as an empty one.
QString attribute(const QXmlStreamReader &xml, QLatin1String name)
{
    return xml.attributes().value(name).toString();
}

// The relationship's id attribute ("r:id"), whatever its prefix.
QString relationshipId(const QXmlStreamReader &xml)
{
    for (const QXmlStreamAttribute &attr : xml.attributes()) {
        // A plain "id" without a namespace is not the relationship's and is passed over.
        if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
            return attr.value().toString();
    }
    return QString();
}

// A target of the workbook's relationships as a path in the package.
QString partPath(const QString &target)
{
    // "/xl/worksheets/sheet1.xml" counts from the package's root, where names have no leading
    // slash; "worksheets/sheet1.xml" counts from the workbook's folder and gets "xl/" in front.
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

// The usual names, which stand when the relationships are absent or name no other target.
struct WorkbookParts
{
    QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
};

WorkbookParts findParts(Package &package)
{
    WorkbookParts parts;
    const QString workbookName = QStringLiteral("xl/workbook.xml");
    const std::optional<QByteArray> workbook = package.part(workbookName);
    if (!workbook)
        throw WorkbookError{notAWorkbook()};
    QString firstSheetId;
    {
        PartReader xml(*workbook, workbookName);
        bool sheetSeen = false;
        // Stops at the first "sheet" element, so the order of the workbook decides, not the file
        // names: the first sheet may well be stored as sheet3.xml.
        while (!sheetSeen && xml.nextStart()) {
            if (xml.name() == QLatin1String("sheet")) {
                sheetSeen = true;
                firstSheetId = relationshipId(xml);
            }
        }
        if (!sheetSeen)
            throw WorkbookError{QCoreApplication::translate("CardXlsx", "в книге нет ни одного листа")};
    }
    const QString relationsName = QStringLiteral("xl/_rels/workbook.xml.rels");
    const std::optional<QByteArray> relations = package.part(relationsName);
    if (!relations)
        return parts;
    PartReader xml(*relations, relationsName);
    while (xml.nextStart()) {
        if (xml.name() != QLatin1String("Relationship"))
            continue;
        const QString target = attribute(xml, QLatin1String("Target"));
        // An empty id would equal the missing Id of a malformed entry, so it is never compared;
        // the usual sheet name then stays.
        if (!firstSheetId.isEmpty() && attribute(xml, QLatin1String("Id")) == firstSheetId)
            parts.sheet = partPath(target);
        else if (attribute(xml, QLatin1String("Type")).endsWith(QLatin1String("/sharedStrings")))
            parts.sharedStrings = partPath(target);
    }
    return parts;
}

QStringList readSharedStrings(Package &package, const QString &name)
{
    QStringList strings;
    const std::optional<QByteArray> bytes = package.part(name);
    // No such part is no error: a workbook of numbers and inline strings needs none. A cell that
    // still refers to a string then reads as empty.
    if (!bytes)
        return strings;
    PartReader xml(*bytes, name);
    while (xml.nextStart()) {
        if (xml.name() != QLatin1String("si"))
            continue;
        if (strings.size() >= MaxSharedStrings) {
            throw WorkbookError{
                QCoreApplication::translate("CardXlsx", "в книге больше %1 строк текста: это не список карт").arg(MaxSharedStrings)};
        }
        // Empty items are added too, because cells name a string by its position. stringItem()
        // reads to the end of the item, so the loop goes on at the next one.
        strings.append(xml.stringItem());
    }
    return strings;
}

// The column of a cell reference ("C7" is 2), or -1 when it names none.
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        if (++letters > MaxColumnLetters)
            return -1;
        // Letters are digits from 1 to 26: "AA10" gives 1, then 1 * 26 + 1 = 27, so column 26.
        // "XFD" gives 16384, column 16383. The limit of three letters also keeps the sum within an
        // int.
        column = column * LettersInAlphabet + int(u - u'A') + 1;
    }
    return letters == 0 ? -1 : column - 1;
}

// The cell as the sheet rules take it.
SheetCell makeCell(const QString &type, const QString &value, const std::optional<QString> &inlineText,
                   const QStringList &strings)
{
    // Inline text goes first, whatever the type says. It needs no unescaping here, as stringItem()
    // has done that; the same holds for shared strings.
    if (inlineText)
        return {*inlineText, SheetCellKind::ExactText};
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        // value() gives an empty text for an index outside the list, so a bad reference yields an
        // empty cell, not a failure.
        return {ok ? strings.value(index) : QString(), SheetCellKind::ExactText};
    }
    // No type means a number. A cell without a value, such as one that only carries a format, is
    // passed as empty text, so that it is not judged as a number.
    if (type.isEmpty() || type == QLatin1String("n"))
        return {value, value.trimmed().isEmpty() ? SheetCellKind::ExactText : SheetCellKind::Number};
    // "str" (a formula's text), "b", "e", "d": the stored text as it is.
    return {unescapedText(value), SheetCellKind::ExactText};
}

// Walks the sheet once: a "row" start adds a record, a "c" start resets the cell's state, "v" and
// "is" fill it, and the "c" end stores it. record is null outside a row and column is -1 outside a
// cell, which is how stray elements are ignored.
QList<SheetRecord> readSheet(Package &package, const QString &name, const QStringList &strings)
{
    const std::optional<QByteArray> bytes = package.part(name);
    if (!bytes)
        throw WorkbookError{QCoreApplication::translate("CardXlsx", "в книге нет листа %1").arg(name)};
    QList<SheetRecord> records;
    PartReader xml(*bytes, name);
    int lastLine = 0;
    SheetRecord *record = nullptr;
    int nextColumn = 0;
    // The cell being read.
    int column = -1;
    QString type;
    QString value;
    std::optional<QString> inlineText;
    while (xml.step()) {
        if (xml.isStartElement()) {
            const QStringView element = xml.name();
            if (element == QLatin1String("row")) {
                if (records.size() >= MaxSheetRows)
                    throw WorkbookError{QCoreApplication::translate("CardXlsx", "в листе больше %1 строк: это не список карт").arg(MaxSheetRows)};
                bool ok = false;
                const int line = attribute(xml, QLatin1String("r")).toInt(&ok);
                // Rows that the file leaves out still count, so messages name the row the user
                // sees: after row 2, r="5" gives 5, and a following row without a number gives 6.
                // A number that repeats or goes back is replaced by the next one, so lines do not
                // run backwards.
                if (ok && line > lastLine)
                    lastLine = line;
                else if (lastLine < std::numeric_limits<int>::max())
                    ++lastLine;
                records.append(SheetRecord{lastLine, {}, false});
                // Points into the list, so it holds only until the next append, which sets it
                // anew.
                record = &records.last();
                nextColumn = 0;
            } else if (element == QLatin1String("c") && record) {
                const QString reference = attribute(xml, QLatin1String("r"));
                // A cell without a reference stands right after the last one stored. A reference
                // that names no column gives -1, and the cell's contents are then passed over.
                column = reference.isEmpty() ? nextColumn : columnOf(reference);
                type = attribute(xml, QLatin1String("t"));
                // Cleared for each cell; a cell without a value would otherwise repeat the one
                // before.
                value.clear();
                inlineText.reset();
            } else if (element == QLatin1String("v") && column >= 0) {
                value = xml.elementText();
            } else if (element == QLatin1String("is") && column >= 0) {
                inlineText = xml.stringItem();
            } else if (element == QLatin1String("f")) {
                // The formula is read past and dropped; the cell counts with the result stored in
                // its "v".
                xml.elementText();
            }
        } else if (xml.isEndElement()) {
            const QStringView element = xml.name();
            if (element == QLatin1String("c") && record) {
                if (column >= 0 && column < MaxKeptColumns) {
                    // Columns that the row skips are filled with empty cells: with A and C given,
                    // storing C makes the list three long and leaves B empty. Cells from column
                    // 256 on are dropped, so one far reference cannot make the list huge.
                    if (record->cells.size() <= column)
                        record->cells.resize(column + 1);
                    record->cells[column] = makeCell(type, value, inlineText, strings);
                    nextColumn = column + 1;
                }
                column = -1;
            } else if (element == QLatin1String("row")) {
                record = nullptr;
            }
        }
    }
    return records;
}

} // namespace

// The parts are read before the sheet because its cells need the strings. A WorkbookError from any
// step gives a result with ok still false, no rows and the reason as errorText.
ParsedCardCsv ParseCardXlsx(const QByteArray &data)
{
    try {
        Package package(data);
        const WorkbookParts parts = findParts(package);
        const QStringList strings = readSharedStrings(package, parts.sharedStrings);
        return ParseCardSheet(readSheet(package, parts.sheet, strings));
    } catch (const WorkbookError &error) {
        ParsedCardCsv parsed;
        parsed.errorText = error.reason;
        return parsed;
    }
}

} // namespace cards
