/*
 * Writes card rows as CSV text and reads such files back, including ones with another separator,
 * encoding or column order. Reading goes from bytes to decoded text, then picks the separator by
 * trying the header with each candidate, then scans record by record. Each record becomes a row or
 * a refusal note with its line number, so one bad line does not stop the load. A problem with the
 * whole file sets errorText and leaves ok unset. The writer's guarding against formulas and its
 * quoting are undone in reverse order by the reader.
 */
#include "cards/cardcsv.h"

#include "cards/cardlistformat.h"
#include "cards/cardtext.h"
#include "cards/integerconversion.h"
#include "cards/outputscode.h"

#include <QCoreApplication>

#include <array>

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
// Searched up to the closing null, so each character before it counts as a formula start.
constexpr char16_t FormulaStarts[] = u"=+-@\t\r";

// The column of a field, once the header has been read.
enum class Column { Surname, Outputs, CardNumber, Unknown };

struct ColumnName
{
    Column column;
    // The header is case-folded before the comparison, so a name with a capital letter here would
    // never match.
    const char16_t *name;  // as case-folded
};

// Header names accepted for each column: the written ones and the captions
// above the card grid.
constexpr ColumnName ColumnNames[] = {
    {Column::Surname, u"фамилия"},         {Column::Surname, u"фамилии"},
    {Column::Outputs, u"выходы"},          {Column::CardNumber, u"номер карты"},
    {Column::CardNumber, u"номера карт"},
};

struct CsvRecord
{
    // The line the record starts on, counted from 1. A quoted field may hold line breaks, so this
    // can differ from the record's ordinal.
    int line = 0;
    QStringList fields;
    bool unclosedQuote = false;
};

// Splits text into records, RFC 4180 style, leniently: a quote inside an
// unquoted field is kept as it is, and text after a closing quote is added to
// the field.
class CsvScanner
{
public:
    // Keeps only a view: the text must outlive the scanner.
    CsvScanner(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    // A line break at the very end of the text leaves no further record, so a file that ends in
    // one gives no extra empty row.
    bool atEnd() const { return m_pos >= m_text.size(); }

    // Reads one record and its line break. Each round takes one field, quoted or plain, and a
    // separator starts another round: with ';', the line "a;b"c;d gives the fields a;bc and d, and
    // a line ending in a separator gives a last empty field. At the end of the text it still
    // returns a record with one empty field, so callers check atEnd first.
    CsvRecord next()
    {
        CsvRecord record;
        record.line = m_line;
        for (;;) {
            QString field;
            // A quote opens a quoted field only as the field's first character. The loop below
            // then picks up whatever follows the closing quote.
            if (m_pos < m_text.size() && m_text[m_pos] == Quote && !readQuoted(field))
                record.unclosedQuote = true;
            while (m_pos < m_text.size() && !endsField(m_text[m_pos]))
                field += m_text[m_pos++];
            if (record.fields.size() < MaxKeptFields)
                record.fields.append(field);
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
                // Two quotes in a row stand for one quote in the field; a single one closes it.
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == Quote) {
                    field += Quote;
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return true;
            }
            // Line breaks inside quotes belong to the field but still count, so later records
            // report their true line in the file.
            countLine(m_pos);
            field += c;
            ++m_pos;
        }
        return false;
    }

    // CR LF is one line break, and so are CR and LF alone.
    void countLine(qsizetype at)
    {
        // An LF right after a CR was already counted with that CR, so CR LF raises the number by
        // one.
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

    // Each comparison adds 0 or 1, giving 0 to 3 known columns; the choice of separator ranks by
    // this.
    int known() const { return (surname >= 0) + (outputs >= 0) + (cardNumber >= 0); }
};

Layout layoutOf(const QStringList &header)
{
    Layout layout;
    for (int i = 0; i < header.size(); ++i) {
        int *slot = nullptr;
        switch (columnNamed(header[i])) {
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
        // A repeated column name keeps its first position; later ones are ignored.
        if (slot && *slot < 0)
            *slot = i;
    }
    return layout;
}

// Looks past any leading guards, so '=1 and ''=1 count as formulas just as =1 does. This lets
// guarded and unguarded agree on which texts carry a guard.
bool startsFormula(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == FormulaGuard)
        ++i;
    return i < text.size() && QStringView(FormulaStarts).contains(text[i]);
}

// Adds one guard where the text would start a formula: =1+2 becomes '=1+2. A text that
// ParseCardNumber accepts stays bare, so a number is not turned into text. One that already starts
// with a guard gets another, '=1 becoming ''=1, so that unguarded gives back exactly the original.
QString guarded(const QString &text)
{
    const bool guard = startsFormula(text) && (text.startsWith(FormulaGuard) || !ParseCardNumber(text));
    return guard ? FormulaGuard + text : text;
}

// Takes off one guard at most, and only before a formula start, so a surname such as 'abc keeps
// its apostrophe.
QString unguarded(const QString &text)
{
    return text.startsWith(FormulaGuard) && startsFormula(text) ? text.mid(1) : text;
}

// Quotes only where the field would otherwise break the record: a;"b" becomes "a;""b""".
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

// A column missing from the header (-1) and a record too short to reach it both read as empty.
QString fieldAt(const CsvRecord &record, int column)
{
    return column >= 0 ? record.fields.value(column) : QString();
}

bool isBlank(const CsvRecord &record)
{
    for (const QString &field : record.fields) {
        if (!field.trimmed().isEmpty())
            return false;
    }
    return true;
}

CardCsvNote refusal(int line, const QString &reason)
{
    return {line, QCoreApplication::translate("CardCsv", "Строка %1 файла не загружена: %2").arg(line).arg(reason)};
}

// The record as a table row, or why it is refused.
std::optional<CardRow> takeRecord(const CsvRecord &record, const Layout &layout, ParsedCardCsv &parsed)
{
    // Checked first: an unclosed quote has swallowed the rest of the file, so the fields cannot be
    // relied on.
    if (record.unclosedQuote) {
        parsed.refused.append(refusal(record.line, QCoreApplication::translate("CardCsv", "кавычки не закрыты")));
        return std::nullopt;
    }
    // The number stays text from here on: ParseCardNumber only checks it, and the row keeps it as
    // the file wrote it, less the guard and outer spaces.
    const QString number = unguarded(fieldAt(record, layout.cardNumber)).trimmed();
    const std::optional<CardNumber> value = ParseCardNumber(number);
    if (!value) {
        parsed.refused.append(refusal(record.line, number.isEmpty()
                                                       ? QCoreApplication::translate("CardCsv", "нет номера карты")
                                                       : QCoreApplication::translate("CardCsv", "номер карты «%1» не читается как число")
                                                             .arg(number)));
        return std::nullopt;
    }
    if (*value == 0) {
        parsed.refused.append(refusal(record.line, QCoreApplication::translate("CardCsv", "номер карты 0")));
        return std::nullopt;
    }

    const QString outputs = fieldAt(record, layout.outputs).trimmed();
    // An empty or missing outputs field means no actions and makes no note.
    QString code = NoActionsCode();
    if (!outputs.isEmpty()) {
        code = NormaliseOutputsCode(outputs, LargestValidOutputsCode);
        // A note is made only when the code's value changed, not its spelling: 7 normalised to
        // 0007 passes silently, since %04d of 7 gives the same text.
        const std::optional<qint32> said = ParseInteger32(outputs);
        if (!said || QString::asprintf("%04d", *said) != code) {
            // The two-argument arg fills both places in one pass, so outputs text holding %3 is
            // shown as it stands rather than replaced by the code.
            parsed.changed.append({record.line, QCoreApplication::translate("CardCsv", "Строка %1 файла: код выходов «%2» заменён на %3")
                                                    .arg(record.line)
                                                    .arg(outputs, code)});
        }
    }
    // The ordinal comes from the rows taken so far, so refused lines leave no gap in the
    // numbering.
    return CardRow{OrdinalText(int(parsed.rows.size())), unguarded(fieldAt(record, layout.surname)), code, number};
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
        // The guard goes in before the quotes, so it lies inside them and the reader meets it only
        // after unquoting. Outputs are written as at least four digits.
        text += quoted(guarded(entry[ColumnSurname])) + WrittenSeparator
            + QString::asprintf("%04d", CardListOutputsValue(entry[ColumnOutputs])) + WrittenSeparator
            + quoted(guarded(entry[ColumnCardNumber])) + QLatin1String(WrittenLineEnd);
    }
    // The byte order mark lets spreadsheet programs recognise the text as UTF-8.
    return QByteArray(Utf8Bom) + text.toUtf8();
}

ParsedCardCsv ParseCardCsv(QByteArrayView data)
{
    ParsedCardCsv parsed;
    parsed.encoding = DetectTextEncoding(data);
    if (parsed.encoding == TextEncoding::Windows1251 && !Windows1251Available()) {
        parsed.errorText = QCoreApplication::translate("CardCsv", "кодировка windows-1251 недоступна");
        return parsed;
    }
    const QString text = DecodeText(data, parsed.encoding);

    // The separator is the one whose header finds the card number column and
    // the most known columns.
    Layout layout;
    // Only a strictly better header replaces the choice, so on a tie the earlier separator stays.
    // For Фамилия,Выходы,Номер карты the ';' sees one unknown field, and ',' finds all three
    // columns and wins. A header of Номер карты alone fits each separator, and ';' is kept.
    for (QChar candidate : Separators) {
        const Layout found = layoutOf(CsvScanner(text, candidate).next().fields);
        if (found.cardNumber >= 0 && found.known() > layout.known()) {
            layout = found;
            parsed.separator = candidate;
        }
    }
    // Tested before the missing column, so that an empty file gets its own message.
    if (text.trimmed().isEmpty()) {
        parsed.errorText = QCoreApplication::translate("CardCsv", "файл пустой");
        return parsed;
    }
    if (layout.cardNumber < 0) {
        parsed.errorText =
            QCoreApplication::translate("CardCsv", "в первой строке нет столбца «%1»").arg(CsvCardNumberHeader());
        return parsed;
    }

    // Starts over with the chosen separator; the first record is the header and is dropped.
    CsvScanner scanner(text, parsed.separator);
    scanner.next();
    while (!scanner.atEnd()) {
        const CsvRecord record = scanner.next();
        // Lines of only spaces or separators are skipped silently, but one with an unclosed quote
        // goes on to be reported.
        if (isBlank(record) && !record.unclosedQuote)
            continue;
        // The limit counts accepted rows, not lines, so refused records use up no place. Records
        // past it are counted without being checked, and the first one's line is kept for the
        // message.
        if (parsed.rows.size() >= MaxCards) {
            if (parsed.recordsOverLimit++ == 0)
                parsed.firstLineOverLimit = record.line;
            continue;
        }
        if (const std::optional<CardRow> row = takeRecord(record, layout, parsed))
            parsed.rows.append(*row);
    }
    // The refusal notes stay in the result, so the caller can still show why no row was taken.
    if (parsed.rows.isEmpty()) {
        parsed.errorText = QCoreApplication::translate("CardCsv", "в файле нет ни одной карты");
        return parsed;
    }
    parsed.ok = true;
    return parsed;
}

// Makes sense only when recordsOverLimit is above 0; otherwise no first line has been set.
QString CsvOverLimitText(const ParsedCardCsv &parsed)
{
    return QCoreApplication::translate("CardCsv", "Строки файла с %1-й не загружены: карт больше %2 (строк - %3)")
        .arg(parsed.firstLineOverLimit)
        .arg(MaxCards)
        .arg(parsed.recordsOverLimit);
}

QString CsvSeparatorName(QChar separator)
{
    // A tab would be invisible between the quotation marks, so it is named in words.
    if (separator == u'\t')
        return QCoreApplication::translate("CardCsv", "табуляция");
    return QStringLiteral("«%1»").arg(separator);
}

} // namespace cards
