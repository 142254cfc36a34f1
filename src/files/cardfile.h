// A card file of any of our formats, told apart by its bytes as reader-cli
// reads it: an Excel workbook when it is a zip package, the JSON array that
// cards read --format json writes, a CSV file when its first line names the
// card number column, otherwise a card list.
#pragma once

#include "files/cardcsv.h"
#include "files/cardjson.h"
#include "files/cardlistformat.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace cards {

// More than a full table of any of the formats needs, so that a wrong file
// given by mistake cannot fill the memory.
constexpr qint64 MaxCardFileBytes = 16 * 1024 * 1024;

// Exactly one of them is there.
struct ParsedCardFile
{
    std::optional<ParsedCardCsv> csv; // a workbook or a CSV file
    std::optional<ParsedCardJson> json;
    std::optional<ParsedCardList> list;
};
ParsedCardFile ParseCardFile(const QByteArray &bytes);

// The surname of each card of the file at path, by its number as a write
// sends it (CardRecordOfRow), and the file's entries; nothing when the file
// cannot be read. For what the reader keeps without surnames, shown again
// with the names the file it came from gives them.
struct CardFileSurnames
{
    QList<CardRow> rows;
    QHash<quint64, QString> surnames;
};
std::optional<CardFileSurnames> ReadCardFileSurnames(const QString &path);

} // namespace cards
