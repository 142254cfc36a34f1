/*
 * Turns what was read of a site's readers into a printable document and writes it to a file.
 * PageOf reduces one read to the values a sheet shows, LayOut writes a sheet per reader and a
 * closing summary, and WriteDocument renders the result as HTML or PDF. The sheet helpers share
 * one cursor and append at its position. Inserting a table leaves that cursor in the table's first
 * cell, so it has to be moved to the document's end before anything else is added.
 */
#include "report/sitereport.h"

#include "cards/cardtext.h"
#include "cards/outputscode.h"
#include "files/wholefile.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace report {

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("SiteReport", text);
}

const QString Dash = QStringLiteral("—");

// An empty answer is worded like a missing one, so the report never shows a blank where the reader
// said nothing.
QString OrUnknown(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? *text : Tr("нет ответа");
}

// Modes 0 and 1 are spelled out; another number, say 7, is shown bare, so that an unexpected
// setting still reaches the page.
QString ModeText(const std::optional<int> &mode)
{
    if (!mode)
        return Tr("нет ответа");
    if (*mode == 0)
        return Tr("0 — выдавать все карты");
    if (*mode == 1)
        return Tr("1 — выдавать только из списка");
    return QString::number(*mode);
}

// Only a missing speed counts as no answer: a speed of 0 would be printed as a number.
QString SpeedText(const std::optional<int> &speed)
{
    return speed ? Tr("%1 бит/с").arg(*speed) : Tr("нет ответа");
}

QString TimeText(const QDateTime &time)
{
    // Times are shown in the local zone of the machine that makes the report, whatever zone they
    // were stored in.
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Words the last verify for the facts. The note about another table needs both fingerprints, so a
// table that was not read leaves the verdict without it. For example, a match recorded for
// 3fa2c01b on a reader now holding 1a2b3c4d is still worded as a match, followed by a note naming
// 3fa2c01b.
QString VerifyText(const ReaderPage &page)
{
    if (!page.lastVerify)
        return Tr("не проверялся");
    const verifies::VerifyRecord &verify = *page.lastVerify;
    QString text = (verify.matched ? Tr("совпало, %1") : Tr("не совпало, %1")).arg(TimeText(verify.time));
    // A table written since without a verify is not the one checked.
    if (!verify.fingerprint.isEmpty() && !page.fingerprint.isEmpty() && verify.fingerprint != page.fingerprint)
        text += Tr(" (проверялась таблица %1, не нынешняя)").arg(verify.fingerprint);
    return text;
}

// Whatever is neither 1 nor 2 becomes a dash, including the null character ReaderSheet passes when
// a card's outputs text is too short.
QString OutputText(QChar action)
{
    if (action == QLatin1Char('1'))
        return Tr("импульс");
    if (action == QLatin1Char('2'))
        return Tr("удерживать");
    return Dash;
}

QString Title(const ReaderPage &page)
{
    return page.name.isEmpty() ? Tr("Считыватель %1").arg(page.serial) : page.name;
}

// Text formats of the report, in one place.
struct Formats
{
    QTextCharFormat body;
    QTextCharFormat bold;
    QTextCharFormat heading;
    QTextCharFormat small;

    Formats()
    {
        body.setFontPointSize(9);
        // Copied after the size is set, so that bold keeps the 9 points of body.
        bold = body;
        bold.setFontWeight(QFont::Bold);
        heading.setFontPointSize(15);
        heading.setFontWeight(QFont::Bold);
        small.setFontPointSize(8);
    }
};

// A new document already holds one empty block. The first sheet reformats that block, since
// inserting another would leave an empty paragraph above the heading; later sheets insert a block
// that forces a page break before it.
void NewPage(QTextCursor &cursor, bool first)
{
    QTextBlockFormat block;
    if (!first)
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    block.setBottomMargin(8);
    if (first)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
}

void Heading(QTextCursor &cursor, const Formats &formats, const QString &text, bool first)
{
    NewPage(cursor, first);
    cursor.insertText(text, formats.heading);
}

// Starts a new block at the cursor, which must therefore stand outside any table, or the text
// would land in a cell.
void Paragraph(QTextCursor &cursor, const QTextCharFormat &format, const QString &text, qreal topMargin = 6)
{
    QTextBlockFormat block;
    block.setTopMargin(topMargin);
    block.setBottomMargin(4);
    cursor.insertBlock(block);
    cursor.insertText(text, format);
}

// Takes one width per column, in percent of a table that spans the full text width, so the list
// should have as many entries as the table has columns and add up to 100.
QTextTableFormat GridFormat(const QList<qreal> &percents, int headerRows)
{
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorder(1);
    format.setBorderBrush(QColor(0x99, 0x99, 0x99));
    format.setBorderCollapse(false);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QList<QTextLength> widths;
    for (qreal percent : percents)
        widths.append(QTextLength(QTextLength::PercentageLength, percent));
    format.setColumnWidthConstraints(widths);
    // Repeated at the top of every page the table runs onto.
    format.setHeaderRowCount(headerRows);
    return format;
}

void Cell(QTextTable *table, int row, int column, const QString &text, const QTextCharFormat &format)
{
    QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
    // An empty cell too takes the row's size of text, not the document's.
    cell.setBlockCharFormat(format);
    cell.insertText(text, format);
}

// Name and value, one pair a row, without borders.
void Facts(QTextCursor &cursor, const Formats &formats, const QList<std::pair<QString, QString>> &facts)
{
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setBorder(0);
    format.setCellPadding(1.5);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 28),
                                      QTextLength(QTextLength::PercentageLength, 72)});
    // No table is made for zero rows, so facts must not be empty. ReaderSheet meets this by adding
    // the serial number and the facts after it unconditionally.
    QTextTable *table = cursor.insertTable(int(facts.size()), 2, format);
    for (int i = 0; i < facts.size(); ++i) {
        Cell(table, i, 0, facts.at(i).first, formats.bold);
        Cell(table, i, 1, facts.at(i).second, formats.body);
    }
    // The cursor still stands in the first cell; without this move the next paragraph would be
    // written there.
    cursor.movePosition(QTextCursor::End);
}

// Writes the heading and facts for every reader, even one that gave no answers, and then what is
// known of its cards. Name and place get a row only when they are set, while the other facts keep
// their row and say that the value is missing.
void ReaderSheet(QTextCursor &cursor, const Formats &formats, const ReaderPage &page, bool first)
{
    Heading(cursor, formats, Title(page), first);
    QList<std::pair<QString, QString>> facts;
    if (!page.name.isEmpty())
        facts.append({Tr("Имя"), page.name});
    if (!page.place.isEmpty())
        facts.append({Tr("Место"), page.place});
    facts.append({Tr("Серийный номер"), page.serial});
    facts.append({Tr("Версия"), OrUnknown(page.version)});
    facts.append({Tr("Режим работы"), ModeText(page.mode)});
    facts.append({Tr("Адрес Modbus, Hex"), OrUnknown(page.address)});
    facts.append({Tr("Скорость"), SpeedText(page.speed)});
    facts.append({Tr("Карт в таблице"), page.cards ? QString::number(page.cards->size()) : Tr("таблица не прочитана")});
    facts.append({Tr("Отпечаток таблицы"), page.cards ? page.fingerprint : Dash});
    facts.append({Tr("Последняя проверка"), VerifyText(page)});
    Paragraph(cursor, formats.body, QString(), 2);
    Facts(cursor, formats, facts);

    // Three cases are kept apart: no list means the table was not read and the reason is given, an
    // empty list means a reader that holds no cards, and only a filled list gets a grid.
    if (!page.cards) {
        Paragraph(cursor, formats.body, Tr("Таблица карт не прочитана: %1").arg(page.tableFailure));
        return;
    }
    if (page.cards->isEmpty()) {
        Paragraph(cursor, formats.body, Tr("В таблице нет карт."));
        return;
    }
    Paragraph(cursor, formats.bold, Tr("Таблица карт"), 10);
    constexpr int Columns = 3 + cards::OutputCount;
    // One row more than there are cards, for the header. The widths 6 + 16 + 34 + 4 × 11 make 100,
    // with one 11 for each output, so a change of cards::OutputCount has to change this list too.
    QTextTable *table = cursor.insertTable(int(page.cards->size()) + 1, Columns,
                                           GridFormat({6, 16, 34, 11, 11, 11, 11}, 1));
    Cell(table, 0, 0, Tr("№"), formats.bold);
    Cell(table, 0, 1, Tr("Номер карты"), formats.bold);
    Cell(table, 0, 2, Tr("Фамилия"), formats.bold);
    // Outputs count from 1, labels and columns from 0: output 1 takes label 0 and column 3, right
    // after the surname in column 2.
    for (int output = 1; output <= cards::OutputCount; ++output) {
        const QString label = page.outputLabels.at(std::size_t(output - 1));
        Cell(table, 0, 2 + output, label.isEmpty() ? Tr("Выход %1").arg(output) : label, formats.bold);
    }
    for (int i = 0; i < page.cards->size(); ++i) {
        const ReportCard &card = page.cards->at(i);
        // Row 0 is the header, so the card at index 0 goes into row 1 and is numbered 1.
        const int row = i + 1;
        Cell(table, row, 0, QString::number(row), formats.small);
        Cell(table, row, 1, cards::CardNumberText(card.number), formats.small);
        Cell(table, row, 2, card.surname, formats.small);
        for (int output = 1; output <= cards::OutputCount; ++output) {
            // The position in the outputs text comes from OutputCharacterIndex, not from the
            // output's number, and is checked against the text's length before it is used.
            const int index = cards::OutputCharacterIndex(output);
            Cell(table, row, 2 + output, OutputText(index < card.outputs.size() ? card.outputs.at(index) : QChar()),
                 formats.small);
        }
    }
    cursor.movePosition(QTextCursor::End);
}

// The readers by their line, lines in the order they first appear; readers
// of no known line form one group of their own.
QList<std::pair<QString, QList<const ReaderPage *>>> ByLine(const QList<ReaderPage> &readers)
{
    // The groups hold pointers into readers, so that list must outlive them and stay unchanged
    // meanwhile. Readers on lines A, B, A give A with two pages, then B with one.
    QList<std::pair<QString, QList<const ReaderPage *>>> lines;
    for (const ReaderPage &page : readers) {
        auto line = std::find_if(lines.begin(), lines.end(), [&](const auto &l) { return l.first == page.line; });
        if (line == lines.end())
            lines.append({page.line, {&page}});
        else
            line->second.append(&page);
    }
    return lines;
}

void SummarySheet(QTextCursor &cursor, const Formats &formats, const SiteReport &site, bool first)
{
    Heading(cursor, formats, Tr("Сводка объекта"), first);
    Paragraph(cursor, formats.body, Tr("Отчёт составлен %1; считывателей: %2.")
                                        .arg(TimeText(site.made))
                                        .arg(site.readers.size()), 2);
    const auto lines = ByLine(site.readers);
    for (const auto &[line, readers] : lines) {
        // A single group without a line means that no reader has one, so the table is headed as
        // all readers. The wording for an unknown line appears only beside groups whose line is
        // known.
        Paragraph(cursor, formats.bold,
                  line.isEmpty() ? (lines.size() == 1 ? Tr("Все считыватели") : Tr("Линия RS485 не указана"))
                                 : Tr("Линия RS485 %1").arg(line), 10);
        // The six widths add up to 100 and stand in the order of the headers below; row 0 is again
        // the header.
        QTextTable *table = cursor.insertTable(int(readers.size()) + 1, 6, GridFormat({30, 18, 10, 14, 10, 18}, 1));
        const QStringList headers{Tr("Считыватель"), Tr("Серийный номер"), Tr("Адрес"), Tr("Скорость"),
                                  Tr("Карт"), Tr("Отпечаток")};
        for (int c = 0; c < headers.size(); ++c)
            Cell(table, 0, c, headers.at(c), formats.bold);
        for (int i = 0; i < readers.size(); ++i) {
            const ReaderPage &page = *readers.at(i);
            const QString name = page.place.isEmpty() ? page.name : page.name + QStringLiteral(", ") + page.place;
            Cell(table, i + 1, 0, name.isEmpty() ? Dash : name, formats.body);
            Cell(table, i + 1, 1, page.serial, formats.body);
            Cell(table, i + 1, 2, OrUnknown(page.address), formats.body);
            Cell(table, i + 1, 3, SpeedText(page.speed), formats.body);
            Cell(table, i + 1, 4, page.cards ? QString::number(page.cards->size()) : Dash, formats.body);
            Cell(table, i + 1, 5, page.cards ? page.fingerprint : Dash, formats.body);
        }
        cursor.movePosition(QTextCursor::End);
    }
}

} // namespace

ReaderPage PageOf(const jobs::ReportRead &read, const readernames::ReaderName &names)
{
    ReaderPage page;
    page.name = names.name;
    page.place = names.place;
    for (int i = 0; i < readernames::OutputCount; ++i)
        page.outputLabels[std::size_t(i)] = names.outputs[std::size_t(i)];
    // The reader's own word for its serial comes first; the device list's serial stands in when
    // the reader gave no answer.
    page.serial = read.reportedSerial.value_or(QString::fromLatin1(read.serial));
    page.version = read.version;
    page.mode = read.settings.mode;
    page.address = read.settings.address;
    page.speed = read.settings.speed;
    // Without a table, cards stays unset rather than empty and the fingerprint stays empty;
    // ReaderSheet and VerifyText depend on that difference.
    if (read.table) {
        QList<ReportCard> cards;
        cards.reserve(read.table->records.size());
        // A card whose number is not among the surnames, or a read that found no surnames at all,
        // gets an empty surname and so a blank cell.
        for (const cards::CardRecord &record : read.table->records)
            cards.append({record.CardNumber, read.surnames ? read.surnames->value(record.CardNumber) : QString(),
                          cards::UnpackOutputsCode(record.PackedOutputs)});
        page.cards = std::move(cards);
        page.fingerprint = read.fingerprint;
    }
    page.tableFailure = read.tableFailure.value_or(QString());
    page.lastVerify = read.lastVerify;
    return page;
}

QSizeF A4PageSize()
{
    // At 96 dots per inch A4 comes to about 794 by 1123 pixels. LayOut breaks pages at this size,
    // so the breaks do not depend on the resolution the PDF is written at.
    return QPageSize(QPageSize::A4).sizePixels(96);
}

std::unique_ptr<QTextDocument> LayOut(const SiteReport &site)
{
    auto document = std::make_unique<QTextDocument>();
    // Built once and never edited: no undo history to keep of each insertion.
    document->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    document->setDefaultFont(font);
    document->setDocumentMargin(PageMargin);
    document->setPageSize(A4PageSize());
    document->setMetaInformation(QTextDocument::DocumentTitle, Tr("Отчёт о пусконаладке"));
    QTextCursor cursor(document.get());
    const Formats formats;
    // Stays true only when the site has no readers. The summary then takes the document's initial
    // block instead of starting a second page after an empty one.
    bool first = true;
    for (const ReaderPage &page : site.readers) {
        ReaderSheet(cursor, formats, page, first);
        first = false;
    }
    SummarySheet(cursor, formats, site, first);
    return document;
}

std::optional<ReportFormat> FormatOfPath(const QString &path)
{
    // Only the last suffix counts, in either case: site.v2.PDF is a PDF, and a name without a
    // suffix gives no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return ReportFormat::Pdf;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return ReportFormat::Html;
    return std::nullopt;
}

std::optional<QString> WriteDocument(const QTextDocument &document, ReportFormat format, const QString &path)
{
    // The whole document is rendered into memory first, so the target is not touched until the
    // bytes are complete.
    QByteArray bytes;
    if (format == ReportFormat::Html) {
        bytes = document.toHtml().toUtf8();
    } else {
        // The writer writes through buffer into bytes, so they are declared in this order: the
        // writer is destroyed first, and both are gone before bytes goes to the file.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("reader-config"));
        writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        writer.setResolution(300);
        // The document's own margin frames the text: the page adds none, so
        // that its pages are the document's pages.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // The document already has a page size, so it is printed with the page breaks it was laid
        // out with, scaled to the writer's resolution.
        document.print(&writer);
    }
    // A file named by the user is written into as it stands (a pipe, a device).
    return cards::WriteWholeFile(path, bytes, cards::OtherTarget::WriteInto);
}

std::optional<QString> WriteReport(const SiteReport &site, const QString &path)
{
    // The format is settled before the layout, so a path with another suffix is turned down
    // without building a document or touching the file.
    const std::optional<ReportFormat> format = FormatOfPath(path);
    if (!format)
        return Tr("отчёт пишется в файл .pdf или .html");
    const std::unique_ptr<QTextDocument> document = LayOut(site);
    return WriteDocument(*document, *format, path);
}

} // namespace report
