/*
 * Finds and replaces single values in INI text by byte offsets, so that comments, blank lines and
 * line ends around a change are carried over as they are. SplitLines() cuts the text into offsets,
 * FindSection() classifies the lines and gives indexes into them, and IniValue() and
 * WithIniValue() work from those. IniFile adds the disk: each call reads the file anew, and a
 * write stores the whole updated text. A failed read gives the default, a failed write throws.
 */
#include "state/inifile.h"

#include "files/wholefile.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

constexpr char Utf8ByteOrderMark[] = "\xEF\xBB\xBF";
// Without the closing null, which sizeof would count.
constexpr qsizetype Utf8ByteOrderMarkSize = 3;

#ifdef Q_OS_WIN
constexpr char PlatformLineEnd[] = "\r\n";
#else
constexpr char PlatformLineEnd[] = "\n";
#endif

// One line of the text: its characters [begin, end), then its line end
// [end, next), which is empty for a last line without one.
struct Line
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

enum class LineKind { Other, Section, Key };

// What a line holds, its name and value trimmed of blanks.
struct LineContent
{
    LineKind kind = LineKind::Other;
    QByteArrayView name;
    QByteArrayView value;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// Only narrows the view: the result points into the caller's bytes and lives no longer than they
// do.
QByteArrayView Trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && IsBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

bool SameName(QByteArrayView a, QByteArrayView b)
{
    // Qt ignores case here for ASCII letters only; other bytes must be equal.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::vector<Line> SplitLines(QByteArrayView content)
{
    std::vector<Line> lines;
    // With the mark left in, a header on the first line would not begin with '['. The offsets
    // still count from the start of content, so a rewrite keeps the mark.
    qsizetype pos = content.startsWith(Utf8ByteOrderMark) ? Utf8ByteOrderMarkSize : 0;
    while (pos < content.size()) {
        Line line;
        line.begin = pos;
        while (pos < content.size() && content[pos] != '\n' && content[pos] != '\r')
            ++pos;
        line.end = pos;
        // "\r\n" is one line end, and so is a lone '\r' or '\n'. For "a\r\nb" the first line is
        // begin 0, end 1, next 3.
        if (pos < content.size() && content[pos] == '\r')
            ++pos;
        if (pos < content.size() && content[pos] == '\n')
            ++pos;
        line.next = pos;
        lines.push_back(line);
    }
    return lines;
}

LineContent Classify(QByteArrayView text)
{
    LineContent content;
    text = Trimmed(text);
    if (text.isEmpty() || text.front() == ';')
        return content;
    if (text.front() == '[') {
        // The last bracket closes the name, and text after it is ignored. A line without one goes
        // on to the key test: "[a=1" is a key named "[a".
        const qsizetype close = text.lastIndexOf(']');
        if (close > 0) {
            content.kind = LineKind::Section;
            content.name = Trimmed(text.sliced(1, close - 1));
            return content;
        }
    }
    // The first '=' separates, so "a=b=c" is the key a with the value "b=c".
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return content;
    content.kind = LineKind::Key;
    content.name = Trimmed(text.first(equals));
    content.value = Trimmed(text.sliced(equals + 1));
    return content;
}

LineContent ContentOf(QByteArrayView content, const Line &line)
{
    return Classify(content.sliced(line.begin, line.end - line.begin));
}

QByteArrayView Unquoted(QByteArrayView value)
{
    // The size test keeps a single quote character from being taken as its own pair. One matching
    // pair is removed, no more.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// Where a section's lines are: the index of its header, the index of the
// line holding the key (or -1), and the last key line (the header when it
// has no key).
struct SectionPlace
{
    qsizetype header = -1;
    qsizetype key = -1;
    qsizetype lastKey = -1;
};

SectionPlace FindSection(QByteArrayView content, const std::vector<Line> &lines, QByteArrayView section,
                         QByteArrayView key)
{
    SectionPlace place;
    const QByteArrayView sectionName = Trimmed(section);
    const QByteArrayView keyName = Trimmed(key);
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const LineContent line = ContentOf(content, lines[i]);
        if (place.header < 0) {
            // lastKey starts at the header, so that a new key of an empty section goes right below
            // it.
            if (line.kind == LineKind::Section && SameName(line.name, sectionName))
                place.header = place.lastKey = i;
            continue;
        }
        // The search ends at the next header, so a later section of the same name is not looked
        // at.
        if (line.kind == LineKind::Section)
            break;
        if (line.kind != LineKind::Key)
            continue;
        place.lastKey = i;
        // The first of duplicate keys counts, for reading and for replacing.
        if (place.key < 0 && SameName(line.name, keyName))
            place.key = i;
    }
    return place;
}

QByteArray LineEndOf(QByteArrayView content, const std::vector<Line> &lines)
{
    for (const Line &line : lines) {
        // The first line end found sets the style of added lines; the platform's own serves only
        // for text that has none.
        if (line.next > line.end)
            return content.sliced(line.end, line.next - line.end).toByteArray();
    }
    return QByteArray(PlatformLineEnd);
}

} // namespace

std::optional<QByteArray> IniValue(QByteArrayView content, QByteArrayView section, QByteArrayView key)
{
    const std::vector<Line> lines = SplitLines(content);
    const SectionPlace place = FindSection(content, lines, section, key);
    if (place.key < 0)
        return std::nullopt;
    // Copied, so that the result does not depend on content. A key with nothing after '=' gives an
    // empty value, not nullopt, and ReadString() then does not use its default.
    return Unquoted(ContentOf(content, lines[place.key]).value).toByteArray();
}

QByteArray WithIniValue(QByteArrayView content, QByteArrayView section, QByteArrayView key,
                        QByteArrayView value)
{
    const std::vector<Line> lines = SplitLines(content);
    const SectionPlace place = FindSection(content, lines, section, key);
    const QByteArray lineEnd = LineEndOf(content, lines);
    // The value goes in as given, with no quotes added. A replaced line takes the caller's
    // spelling of the key and loses its indentation.
    const QByteArray keyLine = Trimmed(key).toByteArray() + '=' + value.toByteArray();

    QByteArray result;
    if (place.key >= 0) {
        const Line &line = lines[place.key];
        // Continues from end, not next, so the line keeps its own line end. In "[S]\nK=1\nL=2\n",
        // setting K to 5 replaces bytes 4 to 6 only.
        result = content.first(line.begin).toByteArray() + keyLine + content.sliced(line.end).toByteArray();
    } else if (place.header >= 0) {
        const Line &after = lines[place.lastKey];
        result = content.first(after.next).toByteArray();
        // A last line without a line end needs one first, or the new key would run on from it:
        // "[S]\nK=1" becomes "[S]\nK=1\nL=2\n".
        if (after.next == after.end)
            result += lineEnd;
        result += keyLine + lineEnd + content.sliced(after.next).toByteArray();
    } else {
        result = content.toByteArray();
        // A new section goes at the end of the text, on a line of its own.
        if (!result.isEmpty() && !result.endsWith('\n') && !result.endsWith('\r'))
            result += lineEnd;
        result += '[' + Trimmed(section).toByteArray() + ']' + lineEnd + keyLine + lineEnd;
    }
    return result;
}

IniFile::WriteError::WriteError(const QString &path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)).toStdString())
{
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

QByteArray IniFile::ReadString(QByteArrayView section, QByteArrayView key, const QByteArray &defaultValue,
                               QString *readError) const
{
    if (readError)
        readError->clear();
    const QFileInfo info(m_path);
    // exists() follows links and is false for one whose target is gone; isSymLink() keeps that
    // from passing as a missing file, which gives the default with no error.
    if (!info.exists() && !info.isSymLink())
        return defaultValue;
    QByteArray content;
    if (const std::optional<QString> reason = cards::ReadWholeFile(m_path, content, MaxIniFileBytes)) {
        if (readError)
            *readError = *reason;
        return defaultValue;
    }
    return IniValue(content, section, key).value_or(defaultValue);
}

void IniFile::WriteString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    QByteArray old;
    const QFileInfo info(m_path);
    // A missing file leaves old empty, and the write then starts a new one.
    const bool exists = info.exists() || info.isSymLink();
    // A file that cannot be read is not replaced: its other lines would be lost.
    if (exists && cards::ReadWholeFile(m_path, old, MaxIniFileBytes))
        throw WriteError(m_path);
    const QByteArray updated = WithIniValue(old, section, key, value);
    // An unchanged text is not written again.
    if (exists && updated == old)
        return;
    if (cards::WriteWholeFile(m_path, updated))
        throw WriteError(m_path);
}
