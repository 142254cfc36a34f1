#pragma once

#include "cards/cardtablemodel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cli {

// The entries of a card file, "-" being standard input: an Excel workbook
// when it is a zip package, the JSON array that cards read --format json
// writes, a CSV file when its first line names the card number column,
// otherwise a card list file.
// Throws CliFailure (bad usage) when the file cannot be read, holds no card,
// more than the reader takes, or a CSV record that cannot be taken: a table
// is never written cut short. Outputs codes the CSV import had to change are
// reported on standard error, and the cards are taken; so are card numbers
// a spreadsheet may have rounded, and a card list's outputs codes that the
// reader gets as another code.
QList<cards::CardRow> ReadCardFile(const QString &path);

// What --strict refuses of a table read: each card number in more than one
// entry, every entry named, one text each; nothing for a clean table.
QStringList StrictFindings(const QList<cards::CardRow> &rows);

// A card file's path as messages name it: "-" is standard input.
QString ShownCardFile(const QString &path);

// The bytes to the file, replaced whole or not at all, or to standard output
// for an empty path or "-". Throws CliFailure (bad usage) when it cannot be written.
void WriteOutput(const QString &path, const QByteArray &bytes);

} // namespace cli
