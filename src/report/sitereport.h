// The commissioning report: a record, for the customer, of what each reader
// of a site holds. One page per reader (name, place, serial, version,
// settings, card count, table fingerprint, the table with surnames and the
// outputs, the last verify) and a summary page of the site, line by line.
// Laid out from plain data as a QTextDocument, A4, in the tool's language,
// and written as PDF or HTML. Qt Gui, no widgets: the window and reader-cli
// both make it.
//
//   report::SiteReport site{QDateTime::currentDateTime(), {report::PageOf(read)}};
//   if (const auto error = report::WriteReport(site, "site.pdf")) ...
#pragma once

#include "reader/reportread.h"
#include "files/readernames.h"
#include "reader/verifyrecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QSizeF>

#include <array>
#include <memory>
#include <optional>

class QTextDocument;

namespace report {

struct ReportCard
{
    quint64 number = 0;
    QString surname;
    // The outputs code ("2101", output 1 rightmost), as the grid shows it.
    QString outputs;
};

struct ReaderPage
{
    // Kept on the PC for the reader; empty, not shown.
    QString name;
    QString place;
    std::array<QString, 4> outputLabels; // outputs 1 to 4
    // The RS485 line the reader is on; empty when not known.
    QString line;

    QString serial;
    std::optional<QString> version;
    std::optional<int> mode;
    std::optional<QString> address;
    std::optional<int> speed;
    // Nothing when the table was not read (why: tableFailure).
    std::optional<QList<ReportCard>> cards;
    QString tableFailure;
    QString fingerprint;
    std::optional<verifies::VerifyRecord> lastVerify;
};

struct SiteReport
{
    QDateTime made;
    QList<ReaderPage> readers;
};

// The page of a reader as it was read; name, place, labels and line empty.
// names: what the PC keeps of the reader (readernames.h).
ReaderPage PageOf(const jobs::ReportRead &read, const readernames::ReaderName &names = {});

// A4 as the document lays it out, in its units (1/96 inch), and the margin
// around the text.
QSizeF A4PageSize();
constexpr double PageMargin = 48.0; // half an inch

// The report laid out on A4 pages: each reader's page, then the summary.
std::unique_ptr<QTextDocument> LayOut(const SiteReport &site);

enum class ReportFormat { Pdf, Html };
// By the path's extension, .pdf or .html/.htm in any case; nothing for any other.
std::optional<ReportFormat> FormatOfPath(const QString &path);

// The document as a PDF (A4) or HTML file, written whole or not at all;
// the reason, for the user, when it was not.
std::optional<QString> WriteDocument(const QTextDocument &document, ReportFormat format, const QString &path);
// LayOut and WriteDocument, the format by the path (FormatOfPath must know it).
std::optional<QString> WriteReport(const SiteReport &site, const QString &path);

} // namespace report
