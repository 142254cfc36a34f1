#include "state/windowstatetext.h"

#include "state/inifile.h"

#include <QCoreApplication>
#include <QDir>

#include <limits>

namespace {

const QByteArray IniSection = QByteArrayLiteral("COMMON");
const QByteArray IniKey = QByteArrayLiteral("MainForm");

QString IniPath(const QString &dataFolder)
{
    const QString name = QStringLiteral("CR.ini");
    if (dataFolder.isEmpty() || dataFolder.endsWith(QLatin1Char('/')) || dataFolder.endsWith(QLatin1Char('\\')))
        return dataFolder + name;
    return dataFolder + QLatin1Char('/') + name;
}

// The C library's white space, which "%d" skips.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One "%d" from pos: white space, a sign, then at least one digit, all digits
// taken. Moves pos past it and returns true, or returns false when no number
// stands there.
bool ReadNumber(QByteArrayView text, qsizetype &pos, int &number)
{
    qsizetype at = pos;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at >= text.size() || !IsDigit(text[at]))
        return false;

    // Accumulated as a negative value, whose range holds the magnitude of every int.
    constexpr long long Lowest = std::numeric_limits<int>::min();
    long long value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        value = std::max(Lowest, value * 10 - (text[at] - '0'));
    if (!negative)
        value = std::min<long long>(-value, std::numeric_limits<int>::max());
    number = int(value);
    pos = at;
    return true;
}

} // namespace

WindowStateNumbers ParseWindowState(QByteArrayView text)
{
    WindowStateNumbers numbers;
    qsizetype pos = 0;
    while (numbers.count < WindowStateFieldCount && ReadNumber(text, pos, numbers.values[numbers.count])) {
        ++numbers.count;
        if (numbers.count == WindowStateFieldCount)
            break;
        if (pos >= text.size() || text[pos] != ',')
            break;
        ++pos;
    }
    // The maximized mark after the five numbers, which readers of the five
    // alone pass over.
    int maximized = 0;
    if (numbers.count == WindowStateFieldCount && pos < text.size() && text[pos] == ',') {
        ++pos;
        if (ReadNumber(text, pos, maximized))
            numbers.maximized = maximized > 0;
    }
    return numbers;
}

QByteArray FormatWindowState(const std::array<int, WindowStateFieldCount> &values)
{
    QByteArray text;
    for (int i = 0; i < WindowStateFieldCount; ++i) {
        if (i > 0)
            text += ',';
        text += QByteArray::number(values[i]);
    }
    return text;
}

QByteArray ReadWindowStateText(const QString &dataFolder, QString *problem)
{
    QString readError;
    const QString path = IniPath(dataFolder);
    const QByteArray text = IniFile(path).ReadString(IniSection, IniKey, QByteArray(), &readError);
    *problem = readError.isEmpty()
        ? QString()
        : QCoreApplication::translate("WindowState", "Файл %1 не прочитан (%2): окно открыто с начальными размерами")
              .arg(QDir::toNativeSeparators(path), readError);
    return text;
}

void WriteWindowStateText(const QString &dataFolder, const QByteArray &text)
{
    IniFile(IniPath(dataFolder)).WriteString(IniSection, IniKey, text);
}
