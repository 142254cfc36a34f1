#include "files/cardlistformat.h"

#include "cards/integerconversion.h"
#include "cards/outputscode.h"
#include "platform/codepage1251.h"
#include "platform/showntext.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringList>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace cards {

namespace {

constexpr char FieldSeparator = ';';
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char LineEnd[] = "\r\n";

// What stands in the file for a character that it cannot hold.
constexpr char SeparatorStandIn = ',';
constexpr char LineBreakStandIn = ' ';
constexpr char UnencodableStandIn = '?';

// The UTF-8 byte-order mark, which a file written by another editor may start with.
constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr qsizetype Utf8BomSize = sizeof(Utf8Bom) - 1;

// Fields of one line: surname, outputs, card number.
constexpr int FileFieldCount = 3;
constexpr int FileFieldColumns[FileFieldCount] = {ColumnSurname, ColumnOutputs, ColumnCardNumber};

QString describeCharacter(char32_t codePoint)
{
    if (codePoint == U'\r')
        return QCoreApplication::translate("CardListFormat", "возврат каретки");
    if (codePoint == U'\n')
        return QCoreApplication::translate("CardListFormat", "перевод строки");
    if (QChar::isPrint(codePoint) && !QChar::isSpace(codePoint))
        return QStringLiteral("«") + QString::fromUcs4(&codePoint, 1) + QStringLiteral("»");
    return QString::asprintf("U+%04X", unsigned(codePoint));
}

// The encodings a card list is written in.
enum class FileEncoding { Windows1251, Utf8 };

// Turns the texts of one entry into bytes of the file's encoding, replacing
// what the file cannot hold and remembering which characters those were.
class FieldEncoder
{
public:
    explicit FieldEncoder(FileEncoding encoding) : m_encoding(encoding) {}

    QByteArray encode(QStringView text)
    {
        if (!holdsBreakOrSeparator(text)) {
            if (const auto whole = encodeExactly(text))
                return *whole;
        }

        QByteArray bytes;
        qsizetype i = 0;
        while (i < text.size()) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            const QStringView piece = text.mid(i, pair ? 2 : 1);
            const char32_t codePoint = pair ? QChar::surrogateToUcs4(piece[0], piece[1]) : char32_t(piece[0].unicode());
            i += piece.size();

            if (codePoint == U';') {
                replace(bytes, SeparatorStandIn, codePoint);
            } else if (codePoint == U'\r' || codePoint == U'\n') {
                replace(bytes, LineBreakStandIn, codePoint);
            } else if (const auto encoded = encodeExactly(piece)) {
                bytes.append(*encoded);
            } else {
                // Half of a surrogate pair is no character: no encoding holds it.
                if (!QChar::isSurrogate(codePoint))
                    m_outsideEncoding = true;
                replace(bytes, UnencodableStandIn, codePoint);
            }
        }
        return bytes;
    }

    // The characters replaced since the last call, described; then forgets them.
    QString takeReplaced()
    {
        QStringList described;
        for (char32_t codePoint : std::as_const(m_replaced))
            described.append(describeCharacter(codePoint));
        m_replaced.clear();
        return described.join(QStringLiteral(", "));
    }

    // Whether a character that the encoding cannot hold was replaced.
    bool metCharacterOutsideEncoding() const { return m_outsideEncoding; }

private:
    static bool holdsBreakOrSeparator(QStringView text)
    {
        return std::any_of(text.begin(), text.end(), [](QChar c) {
            return c == QLatin1Char(FieldSeparator) || c == QLatin1Char(CarriageReturn) || c == QLatin1Char(LineFeed);
        });
    }

    // The text's bytes when they decode back to the same text. Each check
    // takes a fresh converter: a converter that met an unconvertible
    // character keeps reporting an error after resetState().
    std::optional<QByteArray> encodeExactly(QStringView text) const
    {
        if (m_encoding == FileEncoding::Windows1251) {
            bool unmappable = false;
            QByteArray bytes = EncodeWindows1251(text, &unmappable);
            if (unmappable)
                return std::nullopt;
            return bytes;
        }
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        if (encoder.hasError())
            return std::nullopt;
        // A text may start with U+FEFF, which a UTF-8 decoder would drop as a
        // byte-order mark unless told to keep it, as the read keeps it.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        const QString back = decoder.decode(bytes);
        if (decoder.hasError() || back != text)
            return std::nullopt;
        return bytes;
    }

    void replace(QByteArray &bytes, char standIn, char32_t codePoint)
    {
        bytes.append(standIn);
        if (!m_replaced.contains(codePoint))
            m_replaced.append(codePoint);
    }

    FileEncoding m_encoding;
    QList<char32_t> m_replaced;
    bool m_outsideEncoding = false;
};

// One line of the file, its line end included.
QByteArray formatLine(FieldEncoder &encoder, QStringView surname, QStringView outputs, QStringView cardNumber)
{
    QByteArray line = encoder.encode(surname);
    line.append(FieldSeparator);
    line.append(CardListOutputsText(outputs).toLatin1());
    line.append(FieldSeparator);
    line.append(encoder.encode(cardNumber));
    line.append(LineEnd);
    return line;
}

// The entries in the encoding, with a note for every entry changed; whether
// some character lay outside the encoding.
CardListBytes formatEntries(const QList<CardRow> &entries, FileEncoding encoding, bool *outsideEncoding = nullptr)
{
    FieldEncoder encoder(encoding);
    CardListBytes file;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CardRow &entry = entries[i];
        file.bytes.append(formatLine(encoder, entry[ColumnSurname], entry[ColumnOutputs], entry[ColumnCardNumber]));
        const QString replaced = encoder.takeReplaced();
        if (!replaced.isEmpty())
            file.replacements.append({int(i) + 1, replaced});
    }
    if (outsideEncoding)
        *outsideEncoding = encoder.metCharacterOutsideEncoding();
    return file;
}

qsizetype lineEndAt(const QByteArray &data, qsizetype from)
{
    for (qsizetype i = from; i < data.size(); ++i) {
        if (data[i] == CarriageReturn || data[i] == LineFeed)
            return i;
    }
    return data.size();
}

// A line a hand edit may leave: empty, or blanks and tabs only.
bool isBlankLine(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char byte) { return byte == ' ' || byte == '\t'; });
}

qsizetype nextLineAt(const QByteArray &data, qsizetype lineEnd)
{
    if (lineEnd >= data.size())
        return data.size();
    if (data[lineEnd] == CarriageReturn && lineEnd + 1 < data.size() && data[lineEnd + 1] == LineFeed)
        return lineEnd + 2;
    return lineEnd + 1;
}

// The fields of one file as text: UTF-8 (a U+FEFF within a field kept, as
// the write keeps it) or Windows-1251.
class FieldDecoder
{
public:
    explicit FieldDecoder(bool utf8) : m_utf8(utf8) {}
    QString decode(QByteArrayView bytes) { return m_utf8 ? m_utf8Decoder.decode(bytes) : DecodeWindows1251(bytes); }

private:
    bool m_utf8;
    QStringDecoder m_utf8Decoder{QStringDecoder::Utf8,
                                 QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless};
};

CardRow parseLine(QByteArrayView line, FieldDecoder &decoder, int rowIndex)
{
    CardRow row;
    qsizetype start = 0;
    for (int field = 0; field < FileFieldCount && start <= line.size(); ++field) {
        qsizetype end = line.size();
        if (field + 1 < FileFieldCount) {
            const qsizetype separator = line.indexOf(FieldSeparator, start);
            if (separator >= 0)
                end = separator;
        }
        row[FileFieldColumns[field]] = decoder.decode(line.sliced(start, end - start));
        start = end + 1;
    }
    row[ColumnOrdinal] = OrdinalText(rowIndex);
    return row;
}

} // namespace

QString CardListReplacementText(const CardListReplacement &replacement)
{
    return QCoreApplication::translate("CardListFormat", "Строка %1: заменены символы, которые нельзя сохранить в файле: %2")
        .arg(replacement.ordinal)
        .arg(replacement.characters);
}

int CardListOutputsValue(QStringView outputs)
{
    const qint32 value = DecimalTextToInteger32(outputs);
    return (value < 0 || quint32(value) > LargestValidOutputsCode) ? 0 : value;
}

QString CardListOutputsText(QStringView outputs)
{
    return QString::asprintf("%04d", CardListOutputsValue(outputs));
}

CardListBytes FormatCardList(const QList<CardRow> &entries)
{
    bool outsideWindows1251 = false;
    CardListBytes file = formatEntries(entries, FileEncoding::Windows1251, &outsideWindows1251);
    // A text that Windows-1251 cannot hold (Latin letters such as "ü", signs
    // such as "×") would be lost, and Windows-1251 bytes can happen to read
    // as another encoding: valid UTF-8 (a capital letter before Ё or », as in
    // "РЁ") or a UTF-16 mark ("юя" or "яю" first), which a read would take
    // for that encoding and show as other text. Either table is written as
    // UTF-8 behind its byte-order mark instead, which reads back exactly.
    if (outsideWindows1251 || DetectTextEncoding(file.bytes) != TextEncoding::Windows1251) {
        file = formatEntries(entries, FileEncoding::Utf8);
        file.bytes.prepend(Utf8Bom);
    }
    return file;
}

ParsedCardList ParseCardList(const QByteArray &data)
{
    // A UTF-16 list (Notepad's "Unicode") is read as the same text in UTF-8,
    // whose line ends, separators and blanks are the bytes looked for below.
    const TextEncoding encoding = DetectTextEncoding(data);
    if (encoding == TextEncoding::Utf16LittleEndian || encoding == TextEncoding::Utf16BigEndian) {
        ParsedCardList parsed = ParseCardList(QByteArray(Utf8Bom) + DecodeText(data, encoding).toUtf8());
        parsed.encoding = encoding;
        return parsed;
    }

    ParsedCardList parsed;
    const bool utf8 = encoding == TextEncoding::Utf8;
    parsed.encoding = encoding;
    FieldDecoder decoder(utf8);

    qsizetype cursor = (utf8 && data.startsWith(Utf8Bom)) ? Utf8BomSize : 0;
    while (cursor < data.size()) {
        const qsizetype lineEnd = lineEndAt(data, cursor);
        const QByteArrayView line(data.constData() + cursor, lineEnd - cursor);
        if (isBlankLine(line)) {
            ++parsed.skippedBlankLines;
        } else if (parsed.rows.size() < MaxTableRows) {
            parsed.rows.append(parseLine(line, decoder, int(parsed.rows.size())));
        } else {
            ++parsed.droppedLines;
        }
        cursor = nextLineAt(data, lineEnd);
    }
    return parsed;
}

QString CardListDroppedLinesText(int droppedLines)
{
    return QCoreApplication::translate("CardListFormat", "Строки файла после %1-й не прочитаны, их число: %2")
        .arg(MaxTableRows)
        .arg(droppedLines);
}

QList<CardListOutputsChange> CardListOutputsChanges(const QList<CardRow> &rows)
{
    QList<CardListOutputsChange> changes;
    const qsizetype entries = std::min<qsizetype>(rows.size(), MaxCards);
    for (qsizetype i = 0; i < entries; ++i) {
        const QString &text = rows[i][ColumnOutputs];
        if (text.trimmed().isEmpty())
            continue;
        const QString code = NormaliseOutputsCode(text, AnyFourDigitCeiling);
        const std::optional<qint32> said = ParseInteger32(text);
        if (!said || QString::asprintf("%04d", *said) != code)
            changes.append({int(i) + 1, text, code});
    }
    return changes;
}

QString CardListOutputsChangesText(const QList<CardListOutputsChange> &changes)
{
    if (changes.isEmpty())
        return QString();
    QStringList named;
    for (const CardListOutputsChange &change : changes)
        named << QCoreApplication::translate("CardListFormat", "строка %1: «%2» как %3").arg(change.ordinal).arg(ShownValue(change.text), change.code);
    return QCoreApplication::translate("CardListFormat", "Коды выходов, которых нет у считывателя, будут записаны иначе (%1)")
        .arg(named.join(QStringLiteral("; ")));
}

} // namespace cards
