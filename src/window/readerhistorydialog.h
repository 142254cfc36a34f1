// "Сервис > История считывателя…": the snapshots kept of the shown reader,
// newest first, each with its time, cause, card count, fingerprint and what
// the write after it changed. «Вернуть» and «Открыть» ask the window to
// write the chosen snapshot back or to load it into the grid; the dialog
// itself only shows and chooses.
#pragma once

// The history's entries come with the session, the window's one way to the reader.
#include "reader/readersession.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;

class ReaderHistoryDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColumnTime, ColumnCause, ColumnCards, ColumnFingerprint, ColumnChange, ColumnCount };

    explicit ReaderHistoryDialog(QWidget *parent);

    // The one dialog of the parent, made when missing, filled and shown.
    static ReaderHistoryDialog *ShowIn(QWidget *parent, const QByteArray &serial,
                                       const QList<snapshots::HistoryEntry> &history);
    void setHistory(const QByteArray &serial, const QList<snapshots::HistoryEntry> &history);

    const QList<snapshots::HistoryEntry> &history() const { return m_history; }
    // The entry of the row chosen; null when none is.
    const snapshots::HistoryEntry *chosen() const;

signals:
    void writeBackChosen(const snapshots::HistoryEntry &entry);
    void openChosen(const snapshots::HistoryEntry &entry);

private:
    void UpdateButtons();

    QList<snapshots::HistoryEntry> m_history;
    QLabel *m_summary;
    QTableWidget *m_view;
    QPushButton *m_writeBack;
    QPushButton *m_open;
};
