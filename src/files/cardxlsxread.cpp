/*
 * Turns the bytes of a workbook into the records of its first sheet, and those into a card table.
 * The relationships of the workbook are resolved first to find the parts. The shared strings are
 * loaded next, because a sheet cell may hold just an index into them. The sheet is then streamed
 * element by element through a small state machine that tracks the open row and cell. Broken rules
 * are thrown as WorkbookError from any depth and become an error text at the public boundary.
 */
#include "files/cardxlsx.h"

#include "files/workbookpackage.h"
#include "files/workbookpart.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <limits>
#include <optional>

namespace cards {

namespace {

using xlsx::Package;
using xlsx::PartReader;
using xlsx::WorkbookError;

// Columns kept of a row: far more than any export has.
constexpr int MaxKeptColumns = 256;
// The widest column reference a workbook may hold ("XFD").
constexpr int MaxColumnLetters = 3;
constexpr int LettersInAlphabet = 26;

QString attribute(const QXmlStreamReader &xml, QLatin1String name)
{
    return xml.attributes().value(name).toString();
}

// The relationship's id attribute ("r:id"), whatever its prefix.
QString relationshipId(const QXmlStreamReader &xml)
{
    // An attribute without a prefix has no namespace, so a plain "id" is passed over. When nothing
    // matches, the empty result leaves the default sheet path in force.
    for (const QXmlStreamAttribute &attr : xml.attributes()) {
        if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
            return attr.value().toString();
    }
    return QString();
}

// A target of the workbook's relationships as a path in the package.
QString partPath(const QString &target)
{
    // Package paths have no leading slash: "/xl/worksheets/sheet1.xml" loses its slash, while the
    // relative "worksheets/sheet1.xml" gets "xl/" in front, and both give the same path.
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

// The conventional paths, which stand wherever the relationships name no other.
struct WorkbookParts
{
    QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
};

// The relationship id of the workbook's first sheet.
QString firstSheetId(Package &package)
{
    const QString workbookName = QStringLiteral("xl/workbook.xml");
    const std::optional<QByteArray> workbook = package.part(workbookName);
    if (!workbook)
        throw WorkbookError{xlsx::NotAWorkbookText()};
    PartReader xml(*workbook, workbookName);
    while (xml.nextStart()) {
        if (xml.name() == QLatin1String("sheet"))
            return relationshipId(xml);
    }
    throw WorkbookError{QCoreApplication::translate("CardXlsx", "в книге нет ни одного листа")};
}

WorkbookParts findParts(Package &package)
{
    WorkbookParts parts;
    const QString sheetId = firstSheetId(package);
    const QString relationsName = QStringLiteral("xl/_rels/workbook.xml.rels");
    const std::optional<QByteArray> relations = package.part(relationsName);
    if (!relations)
        return parts;
    PartReader xml(*relations, relationsName);
    while (xml.nextStart()) {
        if (xml.name() != QLatin1String("Relationship"))
            continue;
        const QString target = attribute(xml, QLatin1String("Target"));
        // Without the emptiness test, a relationship lacking an Id would match a sheet lacking
        // one. The shared strings are recognised by the end of their type, since the start of that
        // URI differs between the strict and transitional forms of the format.
        if (!sheetId.isEmpty() && attribute(xml, QLatin1String("Id")) == sheetId)
            parts.sheet = partPath(target);
        else if (attribute(xml, QLatin1String("Type")).endsWith(QLatin1String("/sharedStrings")))
            parts.sharedStrings = partPath(target);
    }
    return parts;
}

// The position in the list is the index that cells refer to, so an empty item must be appended
// too. A workbook without this part gives an empty list, not an error.
QStringList readSharedStrings(Package &package, const QString &name)
{
    QStringList strings;
    const std::optional<QByteArray> bytes = package.part(name);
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
        strings.append(xml.stringItem());
    }
    return strings;
}

// The column of a cell reference ("C7" is 2), or -1 when it names none.
int columnOf(QStringView reference)
{
    // Letters are digits from 1 to 26, with no zero: for "AB7", A gives 1, B gives 1 * 26 + 2 =
    // 28, and the result is 27, counted from 0. Reading stops at the first character that is not a
    // letter.
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        // Stopping at the fourth letter also keeps a long run of letters from overflowing the int.
        if (++letters > MaxColumnLetters)
            return -1;
        column = column * LettersInAlphabet + int(u - u'A') + 1;
    }
    return letters == 0 ? -1 : column - 1;
}

// The cell as the sheet rules take it.
SheetCell makeCell(const QString &type, const QString &value, const std::optional<QString> &inlineText,
                   const QStringList &strings)
{
    // Inline text wins over the type and the stored value, even when it is empty.
    if (inlineText)
        return {*inlineText, SheetCellKind::ExactText};
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        // An index that is not a number or lies outside the list gives an empty cell, because
        // value() returns a default string there.
        return {ok ? strings.value(index) : QString(), SheetCellKind::ExactText};
    }
    // A cell without a type is a number by the format's default; a blank one is passed on as empty
    // text instead.
    if (type.isEmpty() || type == QLatin1String("n"))
        return {value, value.trimmed().isEmpty() ? SheetCellKind::ExactText : SheetCellKind::Number};
    // "str" (a formula's text), "b", "e", "d": the stored text as it is.
    return {xlsx::UnescapedText(value), SheetCellKind::ExactText};
}

// The records of a sheet as its elements come: the row being filled and the
// cell being read.
class SheetRows
{
public:
    explicit SheetRows(const QStringList &strings) : m_strings(strings) {}

    // Cells count only inside a row, and values only inside a cell with a usable column. A
    // formula's own text is read and dropped, as its result comes in "v".
    void start(PartReader &xml)
    {
        const QStringView element = xml.name();
        if (element == QLatin1String("row"))
            startRow(xml);
        else if (element == QLatin1String("c") && m_record)
            startCell(xml);
        else if (element == QLatin1String("v") && m_column >= 0)
            m_value = xml.elementText();
        else if (element == QLatin1String("is") && m_column >= 0)
            m_inlineText = xml.stringItem();
        else if (element == QLatin1String("f"))
            xml.elementText();
    }

    void end(QStringView element)
    {
        if (element == QLatin1String("c") && m_record)
            endCell();
        else if (element == QLatin1String("row"))
            m_record = nullptr;
    }

    QList<SheetRecord> records() const { return m_records; }

private:
    // A row without its number ("r") follows the one before it.
    void startRow(const QXmlStreamReader &xml)
    {
        if (m_records.size() >= MaxSheetRows)
            throw WorkbookError{QCoreApplication::translate("CardXlsx", "в листе больше %1 строк: это не список карт").arg(MaxSheetRows)};
        bool ok = false;
        const int line = attribute(xml, QLatin1String("r")).toInt(&ok);
        // Row numbers must grow: rows marked 3, unmarked, then 2 become 3, 4 and 5. The last int
        // value is repeated rather than overflowed.
        if (ok && line > m_lastLine)
            m_lastLine = line;
        else if (m_lastLine < std::numeric_limits<int>::max())
            ++m_lastLine;
        m_records.append(SheetRecord{m_lastLine, {}, false});
        // Appending may move the records in memory, so the pointer is taken again after each
        // append.
        m_record = &m_records.last();
        m_nextColumn = 0;
    }

    // A cell without its reference ("r") stands beside the one before it.
    void startCell(const QXmlStreamReader &xml)
    {
        const QString reference = attribute(xml, QLatin1String("r"));
        // A missing reference takes the next column, but a malformed one gives -1, and the cell is
        // then ignored.
        m_column = reference.isEmpty() ? m_nextColumn : columnOf(reference);
        m_type = attribute(xml, QLatin1String("t"));
        // Leftovers must go, or a cell without a value would show the previous cell's.
        m_value.clear();
        m_inlineText.reset();
    }

    void endCell()
    {
        if (m_column >= 0 && m_column < MaxKeptColumns) {
            // Skipped columns become default cells: A followed by D grows the row to four. A
            // repeated column overwrites the earlier cell.
            if (m_record->cells.size() <= m_column)
                m_record->cells.resize(m_column + 1);
            m_record->cells[m_column] = makeCell(m_type, m_value, m_inlineText, m_strings);
            m_nextColumn = m_column + 1;
        }
        m_column = -1;
    }

    // Held by reference, so the caller's list must outlive this object.
    const QStringList &m_strings;
    QList<SheetRecord> m_records;
    int m_lastLine = 0;
    SheetRecord *m_record = nullptr;
    int m_nextColumn = 0;
    // The cell being read.
    int m_column = -1;
    QString m_type;
    QString m_value;
    std::optional<QString> m_inlineText;
};

QList<SheetRecord> readSheet(Package &package, const QString &name, const QStringList &strings)
{
    const std::optional<QByteArray> bytes = package.part(name);
    if (!bytes)
        throw WorkbookError{QCoreApplication::translate("CardXlsx", "в книге нет листа %1").arg(name)};
    PartReader xml(*bytes, name);
    SheetRows rows(strings);
    // Ends of elements matter here as well as starts, since a cell is stored when it closes.
    while (xml.step()) {
        if (xml.isStartElement())
            rows.start(xml);
        else if (xml.isEndElement())
            rows.end(xml.name());
    }
    return rows.records();
}

} // namespace

std::optional<QList<SheetRecord>> WorkbookSheetRecords(const QByteArray &data, QString *errorText)
{
    try {
        Package package(data);
        const WorkbookParts parts = findParts(package);
        const QStringList strings = readSharedStrings(package, parts.sharedStrings);
        return readSheet(package, parts.sheet, strings);
    } catch (const WorkbookError &error) {
        // The caller may pass null when it does not need the reason; on success the text is left
        // untouched.
        if (errorText)
            *errorText = error.reason;
        return std::nullopt;
    }
}

ParsedCardCsv ParseCardXlsx(const QByteArray &data)
{
    QString why;
    // A sheet without rows still gives a list, though an empty one, and goes through the card
    // rules; just a failed read takes the path below.
    if (const std::optional<QList<SheetRecord>> records = WorkbookSheetRecords(data, &why))
        return ParseCardSheet(*records);
    ParsedCardCsv parsed;
    parsed.errorText = why;
    return parsed;
}

} // namespace cards
