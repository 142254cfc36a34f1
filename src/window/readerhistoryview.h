#pragma once

#include "reader/readersession.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class CardGridView;
class CardListCommands;
class CommandRouter;
class LogSink;
class QWidget;
namespace cards {
class CardTableModel;
}

// What the window shows and asks of the snapshots kept of a reader: the
// table's fingerprint in the log, the question when a write could not keep
// what the reader held, and "Сервис > История считывателя…" with its
// dialog's «Вернуть» (the snapshot written back) and «Открыть» (its cards in
// the grid). Each runs inside the window's handlers.
class ReaderHistoryView : public QObject
{
    Q_OBJECT
public:
    ReaderHistoryView(QWidget &window, ReaderSession &session, cards::CardTableModel &cards, CardGridView &grid,
                      CardListCommands &cardListCommands, CommandRouter &router, LogSink &log);

    // Logged only by a window that keeps snapshots, since the fingerprint
    // ties the log to them; a window that keeps none (as its tests build
    // it) logs exactly the lines of the transfers themselves.
    void LogTableFingerprint(const QString &fingerprint);
    void AskWriteWithoutSnapshot(const QString &why);
    void ShowReaderHistory(const QByteArray &serial, const QList<snapshots::HistoryEntry> &history);
    void ShowSnapshotWrittenBack(const jobs::SnapshotWrittenBack &back);

private:
    void WriteSnapshotBack(const snapshots::HistoryEntry &entry);
    void OpenSnapshot(const snapshots::HistoryEntry &entry);

    QWidget &m_window;
    ReaderSession &m_session;
    cards::CardTableModel &m_cards;
    CardGridView &m_grid;
    CardListCommands &m_cardListCommands;
    CommandRouter &m_router;
    LogSink &m_log;
    // What the dialog shows, for the file a snapshot's table came from.
    QList<snapshots::HistoryEntry> m_history;
};
