#include "cards/countwords.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace cards {

namespace {

// The translation's plural forms when a translation is installed for the
// text, else the Russian forms: Qt chooses among a translation's forms, and
// the Russian source has none to choose from.
QString Counted(qint64 n, const char *source, const QString &one, const QString &few, const QString &many)
{
    // Qt chooses the form for a count from 0 up; the number shown is n.
    const qint64 magnitude = n < 0 ? -n : n;
    const int count = int(std::min<qint64>(magnitude, std::numeric_limits<int>::max()));
    const QString translated = QCoreApplication::translate("Counts", source, nullptr, count);
    const QString untranslated = QString::fromUtf8(source).replace(QStringLiteral("%n"), QString::number(count));
    if (translated != untranslated)
        return QString(translated).replace(QString::number(count), QString::number(n));
    return RussianCount(n, one, few, many);
}

} // namespace

QString RussianCount(qint64 n, const QString &one, const QString &few, const QString &many)
{
    constexpr qint64 Ten = 10;
    constexpr qint64 Hundred = 100;
    const qint64 magnitude = n < 0 ? -n : n;
    const qint64 lastDigit = magnitude % Ten;
    const qint64 lastTwo = magnitude % Hundred;
    const bool teens = lastTwo >= 11 && lastTwo <= 14;
    const QString &noun = teens ? many : lastDigit == 1 ? one : (lastDigit >= 2 && lastDigit <= 4) ? few : many;
    return QString::number(n) + QLatin1Char(' ') + noun;
}

QString CardCount(qint64 n)
{
    return Counted(n, QT_TRANSLATE_N_NOOP("Counts", "%n карт"), QStringLiteral("карта"), QStringLiteral("карты"),
                   QStringLiteral("карт"));
}

QString ByteCount(qint64 n)
{
    return Counted(n, QT_TRANSLATE_N_NOOP("Counts", "%n байт"), QStringLiteral("байт"), QStringLiteral("байта"),
                   QStringLiteral("байт"));
}

} // namespace cards
