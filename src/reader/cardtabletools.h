// The card table commands of the menu "Сервис" that talk to the reader or
// look at the whole table; each reports in the event log. They are the
// insides of the jobs jobs::WriteTable (verifying) and jobs::CompareTable
// (readerjobs.h), which is how the window and reader-cli reach them.
//
// How to call them:
//   CardTransfer transfer(link, table, log);
//   CardTableTools tools(transfer, table, log);
//   tools.WriteAndVerify();
//   if (const auto diff = tools.CompareWithReader()) { ... diff->all() ... }
//   tools.CheckTable();
#ifndef CARDS_CARDTABLETOOLS_H
#define CARDS_CARDTABLETOOLS_H

#include "cards/cardcomparison.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"

#include <optional>

class LogSink;

namespace cards {

class CardTableModel;
class CardTransfer;

class CardTableTools
{
public:
    CardTableTools(CardTransfer &transfer, CardTableModel &table, LogSink &log);

    // "Записать и проверить": the write of "Сохранить карты", then the
    // reader's table read back (the grid untouched) and compared record by
    // record with what was sent. True only for a write that went out whole
    // and a table read back equal to it; a failed write or read is a red
    // "Проверка не выполнена: ..." line.
    bool WriteAndVerify();
    // What the last WriteAndVerify came to for the reader's table: the
    // write's outcome, or Unknown when the table read back differs from
    // what was sent. A read back that failed leaves the write's outcome.
    ReaderWriteOutcome writeOutcome() const { return m_writeOutcome; }
    // Whether the last WriteAndVerify got as far as comparing: the write went
    // out whole and the table was read back.
    bool verifyRan() const { return m_verifyRan; }

    // "Сравнить со считывателем": the reader's table read (the grid
    // untouched) and compared with the grid by card number; one summary
    // line. Nothing, with a red line, when the reader's table was not read.
    std::optional<CardTableComparison> CompareWithReader();

    // "Проверить таблицу": CheckCardTableCommand on the grid.
    QList<CardTableFinding> CheckTable();

private:
    CardTransfer &m_transfer;
    CardTableModel &m_table;
    LogSink &m_log;
    ReaderWriteOutcome m_writeOutcome = ReaderWriteOutcome::Unchanged;
    bool m_verifyRan = false;
};

} // namespace cards

#endif
