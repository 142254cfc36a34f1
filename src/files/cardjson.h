#pragma once

#include "cards/cardtablemodel.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace cards {

// The table as cards read --format json gives it: an array of objects
// {"number": "<decimal>", "outputs": "<four digits 0 to 2>"}. Card numbers go
// as text, since they exceed what a JSON number holds exactly.
QByteArray FormatCardJson(const QList<CardRow> &rows);

struct ParsedCardJson
{
    QList<CardRow> rows; // entry i is row i
    QStringList problems;       // one line for each entry that cannot be taken
};

// The entries of a JSON card table in that form; a "surname" text is taken
// too, and a number may also be a JSON integer. Nothing when the bytes are not
// a JSON array at all, so that they can be read as another format.
std::optional<ParsedCardJson> ParseCardJson(const QByteArray &bytes);

} // namespace cards
