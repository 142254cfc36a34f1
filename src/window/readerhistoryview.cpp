#include "window/readerhistoryview.h"

#include "app/cardlistcommands.h"
#include "app/handlerguard.h"
#include "app/userprompts.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "platform/logsink.h"
#include "window/cardgridview.h"
#include "window/commandrouter.h"
#include "window/readerhistorydialog.h"

#include <QHash>

#include <algorithm>
#include <QWidget>

namespace {

QString ShownTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

ReaderHistoryView::ReaderHistoryView(QWidget &window, ReaderSession &session, cards::CardTableModel &cards,
                                     CardGridView &grid, CardListCommands &cardListCommands, CommandRouter &router,
                                     LogSink &log)
    : m_window(window)
    , m_session(session)
    , m_cards(cards)
    , m_grid(grid)
    , m_cardListCommands(cardListCommands)
    , m_router(router)
    , m_log(log)
{
}

void ReaderHistoryView::LogTableFingerprint(const QString &fingerprint)
{
    if (m_session.keepsSnapshots())
        m_log.ColorLog(tr("Отпечаток таблицы карт: %1").arg(fingerprint), LogColour::Black);
}

// A write that could not keep what the reader held goes only when the user
// says so; the reader is untouched until then.
void ReaderHistoryView::AskWriteWithoutSnapshot(const QString &why)
{
    if (UserPrompts::Current().YesNoQuestion(
            &m_window, ApplicationTitle(),
            tr("Снимок считывателя перед записью не сделан: %1.\nЗаписать без снимка?").arg(why))) {
        m_session.WriteHeldWithoutSnapshot();
        return;
    }
    m_session.DropHeldWrite();
    m_log.ColorLog(tr("Запись отменена: считыватель не изменён"), LogColour::Black);
}

void ReaderHistoryView::ShowReaderHistory(const QByteArray &serial, const QList<snapshots::HistoryEntry> &history)
{
    m_history = history;
    ReaderHistoryDialog *dialog = ReaderHistoryDialog::ShowIn(&m_window, serial, history);
    // Made once; each showing refills it.
    if (dialog->property("connected").toBool())
        return;
    dialog->setProperty("connected", true);
    connect(dialog, &ReaderHistoryDialog::writeBackChosen, this, [this](const snapshots::HistoryEntry &entry) {
        m_router.RunCommand([this, entry] { WriteSnapshotBack(entry); });
    });
    connect(dialog, &ReaderHistoryDialog::openChosen, this, [this](const snapshots::HistoryEntry &entry) {
        m_router.RunCommand([this, entry] { OpenSnapshot(entry); });
    });
}

// The reader is replaced by what it held then, so the user says so first;
// what it holds now is kept as a snapshot of its own before anything goes.
void ReaderHistoryView::WriteSnapshotBack(const snapshots::HistoryEntry &entry)
{
    const QString when = ShownTime(entry.snapshot.time);
    if (!UserPrompts::Current().YesNoQuestion(
            &m_window, ApplicationTitle(),
            tr("Вернуть в считыватель снимок от %1 (%2, карт: %3, отпечаток %4)?\n"
               "Настройки и таблица карт считывателя будут заменены; то, что в нём сейчас, сохранится снимком.")
                .arg(when, entry.snapshot.cause)
                .arg(entry.snapshot.records.size())
                .arg(entry.fingerprint))) {
        m_log.ColorLog(tr("Возврат снимка отменён: считыватель не изменён"), LogColour::Black);
        return;
    }
    m_log.ColorLog(tr("Возврат снимка от %1").arg(when), LogColour::Black);
    m_session.WriteSnapshotBack(entry.snapshot);
}

void ReaderHistoryView::ShowSnapshotWrittenBack(const jobs::SnapshotWrittenBack &back)
{
    // The reader's table is now the snapshot's (or, after a failed write,
    // unknown): the grid no longer counts as kept in the reader.
    if (back.table)
        m_cards.NoteReaderWrite(back.table->rows, back.table->outcome);
    if (!back.done)
        return; // the job's red line said why
    m_log.ColorLog(back.change && back.change->same()
                       ? tr("Снимок возвращён: считыватель уже хранил его")
                       : tr("Снимок возвращён: %1").arg(snapshots::ChangeText(*back.change)),
                   LogColour::Green);
    // The history shown goes on from the reader as it is now.
    if (auto *dialog = m_window.findChild<ReaderHistoryDialog *>(QString(), Qt::FindDirectChildrenOnly);
        dialog && dialog->isVisible())
        m_session.ReadHistory();
}

// The snapshot's cards in the grid, to look at, edit or save; the reader is
// not touched. The surnames are those of the card file the table was written
// from, while it holds those cards; otherwise a surname the grid holds for a
// card number stays with it.
void ReaderHistoryView::OpenSnapshot(const snapshots::HistoryEntry &entry)
{
    m_grid.CommitOpenEdit();
    if (!m_cardListCommands.ConfirmTableLoss())
        return;
    const auto at = std::find_if(m_history.cbegin(), m_history.cend(),
                                 [&entry](const snapshots::HistoryEntry &e) { return e.path == entry.path; });
    std::optional<QHash<quint64, QString>> surnames = snapshots::FileSurnames(m_history, int(at - m_history.cbegin()));
    if (!surnames) {
        surnames.emplace();
        for (const cards::CardRow &row : cards::EntryRows(m_cards))
            surnames->insert(cards::CardRecordOfRow(row).CardNumber, row[cards::ColumnSurname]);
    }
    QList<cards::CardRow> rows = snapshots::SnapshotRows(entry.snapshot);
    for (cards::CardRow &row : rows)
        row[cards::ColumnSurname] = surnames->value(cards::CardRecordOfRow(row).CardNumber);
    m_cards.LoadRows(rows);
    m_log.ColorLog(tr("Открыт снимок от %1: карт %2, отпечаток %3")
                       .arg(ShownTime(entry.snapshot.time))
                       .arg(rows.size())
                       .arg(entry.fingerprint),
                   LogColour::Black);
}
