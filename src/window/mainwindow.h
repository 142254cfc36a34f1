#pragma once

#include "cards/cardtablemodel.h"
#include "cards/newcardcapture.h"
#include "window/commandrouter.h"
#include "platform/logsink.h"
#include "reader/readersession.h"

#include <QMainWindow>

#include <functional>
#include <memory>

namespace Ui {
class MainWindow;
}
class CardGridDelegate;
class CardGridEditor;
class CardListCommands;
class ReaderHistoryView;
class CardChangeView;
class ProgramEnd;
class ServiceCommands;
class DeviceWatcher;
class EventLogFile;
class WindowState;
class NewCardListWidget;
class ReaderView;

// The tool's one window. It owns the controls and the reader's session, and
// routes every event (CommandRouter) to the command or view that handles it:
// the card grid's editing (CardGridEditor), the commands of the menus
// (src/app), the window's end (ProgramEnd). Whatever talks to the reader is a
// request to the session; what it reports comes back as its signals, which
// the window shows.
class MainWindow : public QMainWindow, public LogSink
{
    Q_OBJECT
public:
    // Called on the reader thread.
    using BridgeLoader = ReaderSession::BridgeLoader;

    // loader supplies the bridge; the default loads the bridge library from
    // BridgeSearchPlaces(ExeFolder) and names the places in the event log when
    // none holds it. dataFolder holds
    // CR.ini and CardList.txt; the default is DataFolder(ExeFolder).
    // eventLogFolder keeps the event log file (EventLogFile); with none, the
    // log is kept in the window only.
    explicit MainWindow(BridgeLoader loader = {}, QString dataFolder = {}, QString eventLogFolder = {},
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    ReaderSession &session() { return *m_session; }
    const ReaderSession &session() const { return *m_session; }
    cards::CardTableModel &cardTable() { return *m_cards; }
    cards::NewCardCapture &capture() { return *m_capture; }

    // The executable's folder, ending in a path separator.
    QString ExeFolder;
    // Where CR.ini and CardList.txt are kept, ending in a path separator.
    QString DataFolderPath;

    void ColorLog(const QString &text, int colour) override;

    // The window's side of what the reader thread reports.
    void ShowMissingDriverBox(const QString &text);
    void ClearLog();
    void ShowSerialNumber(const QString &text);
    void ShowVersion(const QString &text);
    void SetCardGridColumnWidths();
    // Empties the card grid as the reader goes away; a changed table is kept
    // in a file first.
    void ClearCardTable();
    void ClearNewCards();
    // Shows "-----" in the serial and version panels and the three settings controls.
    void BlankReaderControls();
    void ShowAttachedReaders(const QStringList &serials, int inUse);

    // SIGTERM or SIGHUP: the window ends as it does when closed, asking
    // nothing (ProgramEnd::EndOnSignal); CR.ini is written. A running table
    // write goes out whole first (the reader thread's end waits for it).
    void EndOnSignal(int signalNumber);
    // For the program's end, after the event loop: see ReaderSession::StopWithin.
    bool StopReaderWithin(int graceMs);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    // Card grid editing, by CardGridEditor.
    void keyFamily();
    void FamilyClick();
    void cbOutChange(int output, int itemIndex);
    void btDelClick();
    void MakeCurrentCardRow(int row);

    void FormCreate(const QString &dataFolder);
    void FormDestroy();
    void FormShow();
    void ApplyDesignDetails();
    void ConnectHandlers();
    void ConnectMenuCommands();
    void ConnectButtons();
    // The grid, its keys and its output boxes.
    void ConnectGrid();
    // The router's ways from a signal to its handler, and its runs of one (CommandRouter).
    template <typename Sender, typename Signal>
    void Route(Sender *sender, Signal signal, std::function<void()> handler)
    {
        m_router->Route(sender, signal, std::move(handler));
    }
    template <typename Sender, typename Signal>
    void RouteCommand(Sender *sender, Signal signal, std::function<void()> handler)
    {
        m_router->RouteCommand(sender, signal, std::move(handler));
    }
    template <typename Sender, typename Signal>
    void RouteReaderCommand(Sender *sender, Signal signal, std::function<void()> handler, bool entryRowIsCard = false)
    {
        m_router->RouteReaderCommand(sender, signal, std::move(handler), entryRowIsCard);
    }
    template <typename Sender, typename Signal>
    void RouteEntriesCommand(Sender *sender, Signal signal, std::function<void()> handler)
    {
        m_router->RouteEntriesCommand(sender, signal, std::move(handler));
    }
    void RunRouted(const std::function<void()> &handler) { m_router->RunRouted(handler); }
    void RunCommand(const std::function<void()> &handler, bool entryRowIsCard = false)
    {
        m_router->RunCommand(handler, entryRowIsCard);
    }
    // Whether a reader is open; when none is, says so in the event log.
    bool ReaderConnected();
    // "Сервис > Считыватель": another reader chosen by its place in the list.
    void ChooseReader(int index);
    // "Сервис > Считыватель > Имя…": the names of the reader in use, edited.
    void EditReaderName();
    // The names kept of the reader in use, shown; a names file that cannot be
    // read is said once in the event log.
    void ShowReaderName();

    // While the session holds them, the commands that talk to the reader
    // are disabled.
    void HoldReaderCommands(bool held);
    void ConnectReaderReports();
    // A presented card, or a reply that names none, from the session's poll.
    void PollCard(const cards::PollResult &result);
    // The grid's entries as they are now, for a job to send.
    QList<cards::CardRow> EntryRowsNow() const;
    void WriteCards();
    void ReadCards();
    void WriteAndVerify();
    void WriteTable(bool verify);
    void ShowTableWritten(const TableWritten &written);
    // Before a table write: the table's findings in red, and when a card
    // number does not read as a number (the reader would get card 0) the
    // user is asked first. False, with a line, when the user said no.
    bool ConfirmTableToWrite(const QList<cards::CardRow> &rows);
    void CompareWithReader();
    void WriteSettings();
    void ShowTableRead(const cards::ReaderTable &table, bool onConnect);
    // Blocks of a table transfer done of all; all < 0 for a read, whose
    // table comes in one stream; all == 0 hides it.
    void ShowProgress(int done, int total);
    void ApplySettingsReport(const SettingsRead &settings);

    Ui::MainWindow *m_ui;
    std::unique_ptr<ReaderSession> m_session;
    // The reader's panels, settings, menu, progress and held commands.
    std::unique_ptr<ReaderView> m_readerView;
    DeviceWatcher *m_watcher = nullptr;
    std::unique_ptr<cards::CardTableModel> m_cards;
    std::unique_ptr<NewCardListWidget> m_newCards;
    std::unique_ptr<cards::NewCardCapture> m_capture;
    std::unique_ptr<CardListCommands> m_cardListCommands;
    std::unique_ptr<ServiceCommands> m_serviceCommands;
    std::unique_ptr<WindowState> m_windowState;
    std::unique_ptr<EventLogFile> m_eventLogFile;
    bool m_eventLogFileFailed = false;
    CardGridDelegate *m_gridDelegate = nullptr;
    std::unique_ptr<CardGridEditor> m_editor;
    std::unique_ptr<CommandRouter> m_router;
    // The snapshots: fingerprint, the question of a write without one, history.
    std::unique_ptr<ReaderHistoryView> m_historyView;
    // One card given to the reader or taken off it.
    std::unique_ptr<CardChangeView> m_cardChangeView;
    std::unique_ptr<ProgramEnd> m_end;
    bool m_shown = false;
    // The readers' names (files/readernames.h), shared with reader-cli.
    QString m_namesFile;
    QString m_namesProblemTold;
};
