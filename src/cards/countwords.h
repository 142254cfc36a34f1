#pragma once

#include <QString>

namespace cards {

// A number and its noun in the form Russian gives it after that number:
// one for 1, 21, 101 (not 11), few for 2-4, 22-24 (not 12-14), many for the
// rest, 0 included: RussianCount(24, "карта", "карты", "карт") is "24 карты".
QString RussianCount(qint64 n, const QString &one, const QString &few, const QString &many);

// "1 карта", "2 карты", "5 карт"; in an English window "1 card", "5 cards".
QString CardCount(qint64 n);
// "1 байт", "2 байта", "5 байт"; in an English window "1 byte", "5 bytes".
QString ByteCount(qint64 n);

} // namespace cards
