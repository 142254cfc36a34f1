// The zip package of an Excel workbook, read from memory: the parts the
// workbook reader unpacks (cardxlsx.h), each at most MaxWorkbookPartBytes
// once unpacked, whatever size the package states.
//
// How to call it:
//   xlsx::Package package(bytes);                 // throws WorkbookError
//   if (const std::optional<QByteArray> part = package.part(name)) ...
#ifndef FILES_WORKBOOKPACKAGE_H
#define FILES_WORKBOOKPACKAGE_H

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace cards::xlsx {

// Why a workbook gives no sheet; thrown inside the workbook reader only.
struct WorkbookError
{
    QString reason;
};

// "файл не является книгой Excel (.xlsx)"
QString NotAWorkbookText();

// The bytes of a package as minizip reads them through its callbacks.
struct MemoryFile
{
    const QByteArray *data = nullptr;
    quint64 position = 0;
};

// Read with minizip (the zip library libxlsxwriter itself uses, so that the
// two never meet two copies of the same functions in one process). The
// bytes must outlive the package.
class Package
{
public:
    // Throws WorkbookError when the bytes are no zip package or one of more
    // than MaxWorkbookParts parts.
    explicit Package(const QByteArray &data);

    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // The unpacked part, or nothing when the package has no such part.
    // Throws WorkbookError for a damaged or too large part.
    std::optional<QByteArray> part(const QString &name);

private:
    // Closes the package however the Package ends, a constructor that throws
    // after the open included.
    struct ZipCloser
    {
        void operator()(void *zip) const;
    };

    MemoryFile m_file;
    std::unique_ptr<void, ZipCloser> m_zip;
};

} // namespace cards::xlsx

#endif
