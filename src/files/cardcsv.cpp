#include "files/cardcsv.h"

#include "files/cardlistformat.h"
#include "cards/cardtext.h"
#include "cards/integerconversion.h"
#include "cards/outputscode.h"
#include "platform/showntext.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cmath>
#include <optional>

namespace cards {

namespace {

constexpr QChar Quote = u'"';
constexpr QChar CarriageReturn = u'\r';
constexpr QChar LineFeed = u'\n';
constexpr QChar WrittenSeparator = u';';
constexpr char WrittenLineEnd[] = "\r\n";
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Fields of a record that are kept: far more columns than any export has, so
// that a line of nothing but separators cannot fill the memory. Later fields
// are read past and dropped.
constexpr qsizetype MaxKeptFields = 256;

// The separators a file may use, in the order tried when several would do.
constexpr std::array<QChar, 3> Separators = {u';', u',', u'\t'};

// What keeps a spreadsheet from taking a text for a formula, and the first
// characters that make it one.
constexpr QChar FormulaGuard = u'\'';
constexpr char16_t FormulaStarts[] = u"=+-@\t\r";

// The column of a field, once the header has been read.
enum class Column { Surname, Outputs, CardNumber, Unknown };

struct ColumnName
{
    Column column;
    const char16_t *name;  // as case-folded
};

// Header names accepted for each column: the written ones and the captions
// above the card grid.
constexpr ColumnName ColumnNames[] = {
    {Column::Surname, u"фамилия"},         {Column::Surname, u"фамилии"},
    {Column::Outputs, u"выходы"},          {Column::CardNumber, u"номер карты"},
    {Column::CardNumber, u"номера карт"},
};

// Splits text into records, RFC 4180 style, leniently: a quote inside an
// unquoted field is kept as it is, and text after a closing quote is added to
// the field.
class CsvScanner
{
public:
    CsvScanner(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    bool atEnd() const { return m_pos >= m_text.size(); }

    SheetRecord next()
    {
        SheetRecord record;
        record.line = m_line;
        for (;;) {
            QString field;
            if (m_pos < m_text.size() && m_text[m_pos] == Quote && !readQuoted(field))
                record.unclosedQuote = true;
            while (m_pos < m_text.size() && !endsField(m_text[m_pos]))
                field += m_text[m_pos++];
            if (record.cells.size() < MaxKeptFields)
                record.cells.append({field, SheetCellKind::Text});
            if (m_pos < m_text.size() && m_text[m_pos] == m_separator) {
                ++m_pos;
                continue;
            }
            skipLineBreak();
            return record;
        }
    }

private:
    bool endsField(QChar c) const { return c == m_separator || c == CarriageReturn || c == LineFeed; }

    // From the opening quote; false when the text ends before the closing one.
    bool readQuoted(QString &field)
    {
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == Quote) {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == Quote) {
                    field += Quote;
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return true;
            }
            countLine(m_pos);
            field += c;
            ++m_pos;
        }
        return false;
    }

    // CR LF is one line break, and so are CR and LF alone.
    void countLine(qsizetype at)
    {
        const QChar c = m_text[at];
        if (c == CarriageReturn || (c == LineFeed && (at == 0 || m_text[at - 1] != CarriageReturn)))
            ++m_line;
    }

    void skipLineBreak()
    {
        if (m_pos >= m_text.size())
            return;
        countLine(m_pos);
        if (m_text[m_pos] == CarriageReturn && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == LineFeed)
            ++m_pos;
        ++m_pos;
    }

    QStringView m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    int m_line = 1;
};

Column columnNamed(const QString &header)
{
    const QString name = header.trimmed().toCaseFolded();
    for (const ColumnName &known : ColumnNames) {
        if (name == QStringView(known.name))
            return known.column;
    }
    return Column::Unknown;
}

// Where each known column stands in the header: the first field of its name.
struct Layout
{
    int surname = -1;
    int outputs = -1;
    int cardNumber = -1;

    int known() const { return (surname >= 0) + (outputs >= 0) + (cardNumber >= 0); }
};

Layout layoutOf(const QList<SheetCell> &header)
{
    Layout layout;
    for (int i = 0; i < header.size(); ++i) {
        int *slot = nullptr;
        switch (columnNamed(header[i].text)) {
        case Column::Surname:
            slot = &layout.surname;
            break;
        case Column::Outputs:
            slot = &layout.outputs;
            break;
        case Column::CardNumber:
            slot = &layout.cardNumber;
            break;
        case Column::Unknown:
            break;
        }
        if (slot && *slot < 0)
            *slot = i;
    }
    return layout;
}

bool startsFormula(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == FormulaGuard)
        ++i;
    return i < text.size() && QStringView(FormulaStarts).contains(text[i]);
}

// A card number that reads as one ("-1") goes as it is; any other text that
// a spreadsheet would run, or read as a number ("+79161234567"), is guarded.
QString guarded(const QString &text, bool cardNumber)
{
    const bool guard = startsFormula(text)
        && (text.startsWith(FormulaGuard) || !cardNumber || !ParseCardNumber(text));
    return guard ? FormulaGuard + text : text;
}

QString unguarded(const QString &text)
{
    return text.startsWith(FormulaGuard) && startsFormula(text) ? text.mid(1) : text;
}

QString quoted(const QString &text)
{
    const bool needsQuotes = text.contains(WrittenSeparator) || text.contains(Quote)
        || text.contains(CarriageReturn) || text.contains(LineFeed);
    if (!needsQuotes)
        return text;
    QString doubled = text;
    doubled.replace(Quote, QStringLiteral("\"\""));
    return Quote + doubled + Quote;
}

SheetCell cellAt(const SheetRecord &record, int column)
{
    return column >= 0 ? record.cells.value(column) : SheetCell();
}

bool isBlank(const SheetRecord &record)
{
    for (const SheetCell &cell : record.cells) {
        if (!cell.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

CardCsvNote refusal(int line, const QString &reason)
{
    return {line, QCoreApplication::translate("CardCsv", "Строка %1 файла не загружена: %2").arg(line).arg(reason)};
}

// What a spreadsheet does to a number: it keeps 15 significant digits.
constexpr int SpreadsheetDigits = 15;
// Whole numbers up to this are stored exactly in a spreadsheet's number cell.
constexpr double LargestExactWhole = 9007199254740992.0;  // 2^53

QString spreadsheetDigitsHint()
{
    return QCoreApplication::translate("CardCsv", "электронная таблица хранит в числе только %1 цифр").arg(SpreadsheetDigits);
}

// A number in a spreadsheet's exponent form: "1.23456789012346E+19", "1,2E19".
bool isExponentForm(QStringView text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+([.,][0-9]*)?[eE][+-]?[0-9]+$"));
    return form.match(text).hasMatch();
}

// Plain decimal digits that a spreadsheet cannot have kept whole.
bool hasTooManyDigitsForASpreadsheet(QStringView text)
{
    qsizetype digits = 0;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
        ++digits;
    }
    return digits > SpreadsheetDigits;
}

// The value of a workbook's number cell as text: a whole number in decimal,
// otherwise as a spreadsheet shows it by default.
QString numberCellText(const QString &stored, bool *whole = nullptr)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(stored.trimmed(), &ok);
    const bool isWhole = ok && std::isfinite(value) && std::trunc(value) == value
        && std::fabs(value) < LargestExactWhole;
    if (whole)
        *whole = isWhole;
    if (isWhole)
        return QString::number(qint64(value));
    return ok ? QString::number(value, 'g', SpreadsheetDigits) : stored;
}

// The cell's text as the table holds it, number cells in the default form.
QString cellText(const SheetCell &cell)
{
    return cell.kind == SheetCellKind::Number ? numberCellText(cell.text) : cell.text;
}

// The card number of a record as text, or a refusal.
std::optional<QString> cardNumberText(const SheetRecord &record, const Layout &layout, ParsedCardCsv &parsed)
{
    const SheetCell cell = cellAt(record, layout.cardNumber);
    if (cell.kind == SheetCellKind::Number) {
        bool whole = false;
        const QString text = numberCellText(cell.text, &whole);
        if (!whole || text.startsWith(u'-')) {
            parsed.refused.append(refusal(
                record.line, QCoreApplication::translate("CardCsv", "номер карты «%1» хранится в таблице как число, а %2; "
                                            "задайте столбцу «%3» текстовый формат и введите номера заново")
                                 .arg(ShownValue(cell.text.trimmed()), spreadsheetDigitsHint(), CsvCardNumberHeader())));
            return std::nullopt;
        }
        if (hasTooManyDigitsForASpreadsheet(text)) {
            parsed.warned.append({record.line, QCoreApplication::translate("CardCsv", "Строка %1 файла: номер карты %2 хранится в таблице как "
                                                              "число, а %3; проверьте номер или задайте столбцу "
                                                              "«%4» текстовый формат")
                                                   .arg(record.line)
                                                   .arg(ShownValue(text), spreadsheetDigitsHint(), CsvCardNumberHeader())});
        }
        return text;
    }
    const QString number = unguarded(cell.text).trimmed();
    if (cell.kind == SheetCellKind::Text && isExponentForm(number)) {
        parsed.refused.append(refusal(record.line, QCoreApplication::translate("CardCsv", "номер карты «%1» записан как число в "
                                                                  "экспоненциальной форме: %2, цифры номера "
                                                                  "потеряны; используйте экспорт в Excel")
                                                       .arg(ShownValue(number), spreadsheetDigitsHint())));
        return std::nullopt;
    }
    if (cell.kind == SheetCellKind::Text && hasTooManyDigitsForASpreadsheet(number)) {
        parsed.warned.append({record.line, QCoreApplication::translate("CardCsv", "Строка %1 файла: в номере карты %2 больше %3 цифр, а %4; "
                                                          "если файл открывали в электронной таблице, проверьте "
                                                          "номер или используйте экспорт в Excel")
                                               .arg(record.line)
                                               .arg(number)
                                               .arg(SpreadsheetDigits)
                                               .arg(spreadsheetDigitsHint())});
    }
    return number;
}

// The record as a table row, or why it is refused.
std::optional<CardRow> takeRecord(const SheetRecord &record, const Layout &layout, ParsedCardCsv &parsed)
{
    if (record.unclosedQuote) {
        parsed.refused.append(refusal(record.line, QCoreApplication::translate("CardCsv", "кавычки не закрыты")));
        return std::nullopt;
    }
    const qsizetype warnedBefore = parsed.warned.size();
    const std::optional<QString> number = cardNumberText(record, layout, parsed);
    if (!number)
        return std::nullopt;
    const std::optional<CardNumber> value = ParseCardNumber(*number);
    if (!value || *value == 0)
        parsed.warned.resize(warnedBefore);
    if (!value) {
        parsed.refused.append(refusal(record.line, number->isEmpty()
                                                       ? QCoreApplication::translate("CardCsv", "нет номера карты")
                                                       : QCoreApplication::translate("CardCsv", "номер карты «%1» не читается как число")
                                                             .arg(ShownValue(*number))));
        return std::nullopt;
    }
    if (*value == 0) {
        parsed.refused.append(refusal(record.line, QCoreApplication::translate("CardCsv", "номер карты 0")));
        return std::nullopt;
    }

    const QString outputs = cellText(cellAt(record, layout.outputs)).trimmed();
    QString code = NoActionsCode();
    if (!outputs.isEmpty()) {
        code = NormaliseOutputsCode(outputs, LargestValidOutputsCode);
        const std::optional<qint32> said = ParseInteger32(outputs);
        if (!said || QString::asprintf("%04d", *said) != code) {
            parsed.changed.append({record.line, QCoreApplication::translate("CardCsv", "Строка %1 файла: код выходов «%2» заменён на %3")
                                                    .arg(record.line)
                                                    .arg(ShownValue(outputs), code)});
        }
    }
    const SheetCell surname = cellAt(record, layout.surname);
    return CardRow{OrdinalText(int(parsed.rows.size())),
                   surname.kind == SheetCellKind::Text ? unguarded(surname.text) : cellText(surname), code, *number};
}

// Every number that stands in more than one record, at its first line.
void noteDuplicates(ParsedCardCsv &parsed)
{
    QHash<CardNumber, QList<int>> linesOf;
    QList<CardNumber> order;
    for (qsizetype i = 0; i < parsed.rows.size(); ++i) {
        const CardNumber number = TextToCardNumber(parsed.rows[i][ColumnCardNumber]);
        QList<int> &lines = linesOf[number];
        if (lines.isEmpty())
            order.append(number);
        lines.append(parsed.lines[i]);
    }
    for (CardNumber number : order) {
        const QList<int> &lines = linesOf[number];
        if (lines.size() < 2)
            continue;
        QStringList shown;
        for (int line : lines)
            shown << QString::number(line);
        parsed.warned.append({lines.first(), QCoreApplication::translate("CardCsv", "Номер карты %1 повторяется в строках файла %2")
                                                 .arg(CardNumberText(number), shown.join(QStringLiteral(", ")))});
    }
}

// The records after the header into the result.
template <typename NextRecord>
void takeRecords(const Layout &layout, NextRecord next, ParsedCardCsv &parsed)
{
    while (const std::optional<SheetRecord> record = next()) {
        if (isBlank(*record) && !record->unclosedQuote)
            continue;
        if (parsed.rows.size() >= MaxCards) {
            if (parsed.recordsOverLimit++ == 0)
                parsed.firstLineOverLimit = record->line;
            continue;
        }
        if (const std::optional<CardRow> row = takeRecord(*record, layout, parsed)) {
            parsed.rows.append(*row);
            parsed.lines.append(record->line);
        }
    }
    noteDuplicates(parsed);
    if (parsed.rows.isEmpty()) {
        parsed.errorText = QCoreApplication::translate("CardCsv", "в файле нет ни одной карты");
        return;
    }
    parsed.ok = true;
}

} // namespace

QString CsvSurnameHeader()
{
    return QStringLiteral("Фамилия");
}

QString CsvOutputsHeader()
{
    return QStringLiteral("Выходы");
}

QString CsvCardNumberHeader()
{
    return QStringLiteral("Номер карты");
}

QByteArray FormatCardCsv(const QList<CardRow> &entries)
{
    QString text = CsvSurnameHeader() + WrittenSeparator + CsvOutputsHeader() + WrittenSeparator
        + CsvCardNumberHeader() + QLatin1String(WrittenLineEnd);
    for (const CardRow &entry : entries) {
        text += quoted(guarded(entry[ColumnSurname], false)) + WrittenSeparator
            + QString::asprintf("%04d", CardListOutputsValue(entry[ColumnOutputs])) + WrittenSeparator
            + quoted(guarded(entry[ColumnCardNumber], true)) + QLatin1String(WrittenLineEnd);
    }
    return QByteArray(Utf8Bom) + text.toUtf8();
}

ParsedCardCsv ParseCardCsv(QByteArrayView data)
{
    ParsedCardCsv parsed;
    parsed.encoding = DetectTextEncoding(data);
    const QString text = DecodeText(data, parsed.encoding);

    // The separator is the one whose header finds the card number column and
    // the most known columns.
    Layout layout;
    for (QChar candidate : Separators) {
        const Layout found = layoutOf(CsvScanner(text, candidate).next().cells);
        if (found.cardNumber >= 0 && found.known() > layout.known()) {
            layout = found;
            parsed.separator = candidate;
        }
    }
    if (text.trimmed().isEmpty()) {
        parsed.errorText = QCoreApplication::translate("CardCsv", "файл пустой");
        return parsed;
    }
    if (layout.cardNumber < 0) {
        parsed.errorText =
            QCoreApplication::translate("CardCsv", "в первой строке нет столбца «%1»").arg(CsvCardNumberHeader());
        return parsed;
    }

    CsvScanner scanner(text, parsed.separator);
    scanner.next();
    takeRecords(
        layout,
        [&scanner]() -> std::optional<SheetRecord> {
            if (scanner.atEnd())
                return std::nullopt;
            return scanner.next();
        },
        parsed);
    return parsed;
}

ParsedCardCsv ParseCardSheet(const QList<SheetRecord> &records)
{
    ParsedCardCsv parsed;
    qsizetype next = 0;
    while (next < records.size() && isBlank(records[next]))
        ++next;
    if (next == records.size()) {
        parsed.errorText = QCoreApplication::translate("CardCsv", "лист пустой");
        return parsed;
    }
    const Layout layout = layoutOf(records[next++].cells);
    if (layout.cardNumber < 0) {
        parsed.errorText =
            QCoreApplication::translate("CardCsv", "в первой строке листа нет столбца «%1»").arg(CsvCardNumberHeader());
        return parsed;
    }
    takeRecords(
        layout,
        [&records, &next]() -> std::optional<SheetRecord> {
            if (next >= records.size())
                return std::nullopt;
            return records[next++];
        },
        parsed);
    return parsed;
}

int RefusedRecordCount(const ParsedCardCsv &parsed)
{
    return int(parsed.refused.size()) + parsed.recordsOverLimit;
}

QString CsvOverLimitText(const ParsedCardCsv &parsed)
{
    return QCoreApplication::translate("CardCsv", "Строки файла с %1-й не загружены: карт больше %2 (строк - %3)")
        .arg(parsed.firstLineOverLimit)
        .arg(MaxCards)
        .arg(parsed.recordsOverLimit);
}

QString CsvSeparatorName(QChar separator)
{
    if (separator == u'\t')
        return QCoreApplication::translate("CardCsv", "табуляция");
    return QStringLiteral("«%1»").arg(separator);
}

} // namespace cards
