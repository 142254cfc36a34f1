#pragma once

#include "cards/cardtablemodel.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace cli {

// The entries of a card file, "-" being standard input. Throws CliFailure
// (bad usage) when the file cannot be read, holds no card or more than the
// reader takes: a table is never written cut short.
QList<cards::CardRow> ReadCardFile(const QString &path);

// The bytes to the file, replaced whole or not at all, or to standard output
// for an empty path or "-". Throws CliFailure (bad usage) when it cannot be written.
void WriteOutput(const QString &path, const QByteArray &bytes);

// The entries of the table, the entry row left out.
QList<cards::CardRow> EntryRowsOf(const cards::CardTableModel &table);

} // namespace cli
