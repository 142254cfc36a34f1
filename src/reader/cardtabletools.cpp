/*
 * Runs the card table commands that join a reader transfer with a judgement of its result, and the
 * check of the grid alone. CardTransfer talks to the reader, the grid model supplies the rows and
 * is told how a write ended, and the log gets the findings. Sent and received tables pass through
 * one staging image in CardTransfer, so the order of steps in WriteAndVerify matters.
 */
#include "reader/cardtabletools.h"

#include "reader/cardtransfer.h"
#include "cards/cardverification.h"
#include "platform/logsink.h"

#include <QCoreApplication>

namespace cards {

// Only references are kept, so all three objects must outlive this one.
CardTableTools::CardTableTools(CardTransfer &transfer, CardTableModel &table, LogSink &log)
    : m_transfer(transfer)
    , m_table(table)
    , m_log(log)
{
}

bool CardTableTools::WriteAndVerify()
{
    // Both results are reset first, so an early return cannot leave those of an earlier run.
    m_writeOutcome = ReaderWriteOutcome::Unchanged;
    m_verifyRan = false;
    const bool written = m_transfer.WriteCardsToReader();
    m_writeOutcome = m_transfer.writeOutcome();
    if (!written) {
        m_log.ColorLog(QCoreApplication::translate("CardTableTools", "Проверка не выполнена: таблица не записана"), LogColour::Red);
        return false;
    }
    // Taken before the read, which receives into the same staging area.
    const QList<CardRecord> sent = m_transfer.CardImageRecords();
    const std::optional<QList<CardRecord>> stored = m_transfer.ReadReaderTable();
    if (!stored) {
        m_log.ColorLog(QCoreApplication::translate("CardTableTools", "Проверка не выполнена: таблица считывателя не прочитана"), LogColour::Red);
        return false;
    }
    const CardTableVerification verification = VerifyCardTable(sent, *stored);
    // This is set for a mismatch too: it says that a comparison took place, not how it ended.
    m_verifyRan = true;
    LogCardTableVerification(verification, m_log, EntryRows(m_table));
    if (!verification.matches()) {
        // Acknowledged, yet the reader holds another table.
        m_writeOutcome = ReaderWriteOutcome::Unknown;
        // The transfer has already noted this write as acknowledged in the model; this second note
        // replaces that verdict.
        m_table.NoteReaderWrite(EntryRows(m_table), m_writeOutcome);
    }
    return verification.matches();
}

std::optional<CardTableComparison> CardTableTools::CompareWithReader()
{
    const std::optional<QList<CardRecord>> reader = m_transfer.ReadReaderTable();
    if (!reader) {
        m_log.ColorLog(QCoreApplication::translate("CardTableTools", "Сравнение не выполнено: таблица считывателя не прочитана"), LogColour::Red);
        return std::nullopt;
    }
    CardTableComparison comparison = CompareCardTables(EntryRows(m_table), *reader);
    m_log.ColorLog(CardTableComparisonSummary(comparison), LogColour::Black);
    return comparison;
}

QList<CardTableFinding> CardTableTools::CheckTable()
{
    return CheckCardTableCommand(m_table, m_log);
}

} // namespace cards
