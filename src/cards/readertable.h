// The reader's card table as a read received it, and the grid's side of a
// read: the table shown in the card grid. The exchange that brings it is the
// reader's (reader/cardtransfer.h); this side needs no reader.
#ifndef CARDS_READERTABLE_H
#define CARDS_READERTABLE_H

#include "cards/cardrecord.h"

#include <QList>

#include <functional>

class LogSink;

namespace cards {

class CardTableModel;

// The byte count the reader announced and the whole records that came (at
// most MaxCards).
struct ReaderTable
{
    qint64 announced = 0;
    QList<CardRecord> records;
};

// Replaces the table's entries by the reader's table and logs "Считано
// карт" for a table that held any; the table then notes that the reader
// holds what it shows (CardTableModel::NoteReaderHolds). beforeReplacing,
// when given, runs first; when it returns false the table keeps its entries
// and false is returned.
bool ApplyReaderTable(CardTableModel &table, const ReaderTable &read, LogSink &log,
                      const std::function<bool()> &beforeReplacing = {});

} // namespace cards

#endif
