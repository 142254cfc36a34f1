#include "files/cardcsv.h"

#include "files/cardlistformat.h"

#include <QCoreApplication>

#include <array>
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

QList<SheetRecord> recordsOf(QStringView text, QChar separator)
{
    QList<SheetRecord> records;
    CsvScanner scanner(text, separator);
    while (!scanner.atEnd())
        records.append(scanner.next());
    return records;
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

} // namespace

QByteArray FormatCardCsv(const QList<CardRow> &entries)
{
    QString text = CsvSurnameHeader() + WrittenSeparator + CsvOutputsHeader() + WrittenSeparator
        + CsvCardNumberHeader() + QLatin1String(WrittenLineEnd);
    for (const CardRow &entry : entries) {
        text += quoted(FormulaGuarded(entry[ColumnSurname], false)) + WrittenSeparator
            + CardListOutputsText(entry[ColumnOutputs]) + WrittenSeparator
            + quoted(FormulaGuarded(entry[ColumnCardNumber], true)) + QLatin1String(WrittenLineEnd);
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
    SheetLayout layout;
    for (QChar candidate : Separators) {
        const SheetLayout found = SheetLayoutOf(CsvScanner(text, candidate).next().cells);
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

    const QList<SheetRecord> records = recordsOf(text, parsed.separator);
    qsizetype next = 1;
    TakeSheetRecords(
        layout,
        [&records, &next]() -> std::optional<SheetRecord> {
            if (next >= records.size())
                return std::nullopt;
            return records[next++];
        },
        parsed);
    return parsed;
}

QList<SheetRecord> CsvRecords(QByteArrayView data, QChar separator)
{
    return recordsOf(DecodeText(data, DetectTextEncoding(data)), separator);
}

QChar CsvSeparatorOf(QByteArrayView data)
{
    const QString text = DecodeText(data, DetectTextEncoding(data));
    QChar best = Separators.front();
    qsizetype fields = 0;
    for (QChar candidate : Separators) {
        const qsizetype found = CsvScanner(text, candidate).next().cells.size();
        if (found > fields) {
            fields = found;
            best = candidate;
        }
    }
    return best;
}

QString CsvSeparatorName(QChar separator)
{
    if (separator == u'\t')
        return QCoreApplication::translate("CardCsv", "табуляция");
    return QStringLiteral("«%1»").arg(separator);
}

} // namespace cards
