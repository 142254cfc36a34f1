/*
 * Builds the main window and wires the card table, the reader session and the helper objects to
 * one another. User commands go through the router, which commits an open cell edit before the
 * handler runs. Handlers that need the reader start work on ReaderSession, and what comes of it
 * returns later as the session's signals, connected in ConnectReaderReports. Log lines from here
 * go through ColorLog to the log box and, if a folder was given, to the event log file. The order
 * in the constructor matters, because later helpers hold references to earlier ones and the
 * handlers are connected only once they exist.
 */
#include "window/mainwindow.h"

#include "ui_mainwindow.h"

#include "window/cardcomparisondialog.h"
#include "window/readerhistoryview.h"
#include "window/cardchangeview.h"
#include "window/cardgriddelegate.h"
#include "window/cardgrideditor.h"
#include "window/cardgridview.h"
#include "app/cardlistcommands.h"
#include "cards/cardcomparison.h"
#include "cards/cardfingerprint.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "cards/integerconversion.h"
#include "cards/newcardcapture.h"
#include "cards/readertable.h"
#include "platform/datafolder.h"
#include "platform/devicewatcher.h"
#include "window/eventlog.h"
#include "state/eventlogfile.h"
#include "app/handlerguard.h"
#include "app/helpcommands.h"
#include "window/newcardlistwidget.h"
#include "window/readernamedialog.h"
#include "window/readerview.h"
#include "files/readernames.h"
#include "reader/readersession.h"
#include "app/servicecommands.h"
#include "window/settingscontrols.h"
#include "platform/showntext.h"
#include "app/programend.h"
#include "app/userprompts.h"
#include "window/windowdesign.h"
#include "window/windowstate.h"

#include <QCloseEvent>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Widths of the card grid's columns, from the start and again once a reader
// has connected: ordinal, surname, outputs, card number.
constexpr int CardGridColumnWidths[] = {30, 140, 50, 140};

const QString MissingDriverTitle = QStringLiteral("Orvanta Firmware Loader");

} // namespace

MainWindow::MainWindow(BridgeLoader loader, QString dataFolder, QString eventLogFolder, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::MainWindow), m_windowState(std::make_unique<WindowState>()),
      m_namesFile(ReaderNamesFile())
{
    // Made before anything can log. With an empty folder name the pointer stays null, and ColorLog
    // then writes to the window alone.
    if (!eventLogFolder.isEmpty())
        m_eventLogFile = std::make_unique<EventLogFile>(eventLogFolder);
    m_ui->setupUi(this);
    PutClientAreaInScrollArea(*this);
    m_cards = std::make_unique<cards::CardTableModel>();
    // Setting a model gives the view a new selection model. ConnectGrid listens to that one, so
    // the model has to be in place before ConnectHandlers runs, and setting another model later
    // would leave the connection on the old selection.
    m_ui->Family->setModel(m_cards.get());
    m_gridDelegate = new CardGridDelegate(m_ui->Family);
    // The view does not take ownership of a delegate set this way; having the grid as its parent
    // is what gets it deleted.
    m_ui->Family->setItemDelegate(m_gridDelegate);
    m_session = std::make_unique<ReaderSession>(std::move(loader));
    // The speed box's own items, so that the reader thread can tell a speed
    // that none of them is.
    QList<int> usualSpeeds;
    for (int i = 0; i < m_ui->cbModBusSpeed->count(); ++i)
        usualSpeeds << cards::TextToInteger32(m_ui->cbModBusSpeed->itemText(i));
    m_session->SetUsualSpeeds(usualSpeeds);
    // The check box is read when the session calls this, not now, so a change the user makes
    // between two connects counts at the next one.
    m_session->SetReadCardsOnConnect([this] { return m_ui->cbCheckReadCards->isChecked(); });
    m_newCards = std::make_unique<NewCardListWidget>(m_ui->lbReadingCard);
    // The capture's list side; the poll is the session's.
    m_capture = std::make_unique<cards::NewCardCapture>(*m_cards, *m_newCards, *this,
                                                        [this](int row) { MakeCurrentCardRow(row); });
    // Creates m_readerView and the EditReaderName1 action. ConnectMenuCommands looks that action
    // up by name, so this has to come before ConnectHandlers.
    ApplyDesignDetails();

    m_watcher = new DeviceWatcher(this);
    // Sets DataFolderPath, which CardListCommands is given a few lines below; made earlier, that
    // object would be handed a path not yet filled in.
    FormCreate(dataFolder);
    // The boxes stand in output order, so array position 0 is output 1 and position 3 is output 4.
    // The capture made above reaches this editor through MakeCurrentCardRow, which looks at
    // m_editor only when it is called.
    m_editor = std::make_unique<CardGridEditor>(
        *m_ui->Family, *m_gridDelegate, *m_cards,
        CardGridEditor::OutputBoxes{m_ui->cbOut1, m_ui->cbOut2, m_ui->cbOut3, m_ui->cbOut4}, *m_ui->lbReadingCard,
        *this);
    m_router = std::make_unique<CommandRouter>(*this, *m_ui->Family, *m_editor, [this] { return ReaderConnected(); });
    m_cardListCommands = std::make_unique<CardListCommands>(this, *m_cards, *this, DataFolderPath);
    m_serviceCommands = std::make_unique<ServiceCommands>(this, *m_cards, *this);
    m_historyView = std::make_unique<ReaderHistoryView>(*this, *m_session, *m_cards, *m_ui->Family,
                                                        *m_cardListCommands, *m_router, *this);
    m_cardChangeView = std::make_unique<CardChangeView>(*this, *m_session, *m_cards, *m_router, *this);
    ConnectHandlers();
    // The callback commits an open cell edit and then a typed entry row, so the code that ends the
    // program can have typed text put into the table first.
    m_end = std::make_unique<ProgramEnd>(*this, *m_cardListCommands, *this, [this] { m_editor->CommitTypedText(); });
    if (!m_watcher->StartFailure().isEmpty())
        ColorLog(m_watcher->StartFailure(), LogColour::Red);
}

MainWindow::~MainWindow()
{
    // The job that runs ends at its current exchange (a table write first
    // goes out whole); nothing queued runs any more.
    m_session.reset();
    // The controls outlive the members (they go with the QWidget base), so
    // the grid lets go of the model before the model goes.
    m_ui->Family->setModel(nullptr);
    // Frees only the structure of pointers that setupUi filled; the widgets themselves are
    // children of the window and go with it.
    delete m_ui;
}

void MainWindow::ApplyDesignDetails()
{
    ApplyDesignedLook(*this, *m_ui);
    // The columns line up with their captions before any reader has connected.
    SetCardGridColumnWidths();
    // The callback captures only this and runs when a reader is picked, so it does not matter that
    // the router does not exist yet at this point.
    m_readerView = std::make_unique<ReaderView>(*this, *m_ui, *AddReaderMenu(*m_ui), *AddTransferProgress(*m_ui),
                                                [this](int index) { RunCommand([this, index] { ChooseReader(index); }); });
    auto *nameCommand = new QAction(QCoreApplication::translate("MainWindow", "Имя…"), this);
    // ConnectMenuCommands finds the action by exactly this object name. If the two strings differ,
    // findChild returns null and there is no action to connect.
    nameCommand->setObjectName(QStringLiteral("EditReaderName1"));
    m_readerView->AddNameCommand(*nameCommand);
    // Comes last, when the reader menu, the progress display and the name command have been added.
    FitMenusAndSize(*this, *m_ui);
}

// Has a side effect: each call made without an open reader adds a red line to the log. The router
// uses it as the gate for reader commands, so a handler routed that way need not ask again.
bool MainWindow::ReaderConnected()
{
    if (m_session->readerOpen())
        return true;
    ColorLog(ReaderSession::NotConnectedText(), LogColour::Red);
    return false;
}

// An empty serial from the view means there is nothing to switch to, and the session is not told.
void MainWindow::ChooseReader(int index)
{
    const QString serial = m_readerView->ReaderPicked(index);
    if (!serial.isEmpty())
        m_session->ChooseReader(serial);
}

// Loads the names file afresh on every call. A problem is logged only when it differs from the
// last one told: the same error at two calls running gives one line. A load that succeeds resets
// the memory to an empty string, so the same error after it is told again.
void MainWindow::ShowReaderName()
{
    const QString serial = m_readerView->InUseSerial();
    readernames::ReaderNames names(m_namesFile);
    const std::optional<QString> problem = names.Load();
    if (problem && *problem != m_namesProblemTold)
        ColorLog(*problem, LogColour::Red);
    m_namesProblemTold = problem.value_or(QString());
    m_readerView->ShowReaderName(serial.isEmpty() ? readernames::ReaderName{} : names.Of(serial));
}

void MainWindow::EditReaderName()
{
    const QString serial = m_readerView->InUseSerial();
    // The order of the two tests decides what the user sees: with no serial in use the command
    // ends silently, while a serial without an open reader gets the line that ReaderConnected
    // logs.
    if (serial.isEmpty() || !ReaderConnected())
        return;
    readernames::ReaderNames names(m_namesFile);
    if (const std::optional<QString> problem = names.Load()) {
        // Told again: the user asked for this very file.
        ColorLog(*problem, LogColour::Red);
        // Remembered so that the next ShowReaderName does not repeat the line just logged.
        m_namesProblemTold = *problem;
        return;
    }
    ReaderNameDialog dialog(m_namesFile, serial, names.Of(serial), this);
    // Shows the name the dialog reports as saved, without loading the file again. A cancelled
    // dialog leaves the shown name as it was.
    if (dialog.exec() == QDialog::Accepted)
        m_readerView->ShowReaderName(dialog.saved());
}

void MainWindow::ConnectHandlers()
{
    Route(m_watcher, &DeviceWatcher::devicesChanged, [this] { m_session->DevicesChanged(); });
    ConnectMenuCommands();
    ConnectButtons();
    ConnectReaderReports();
    ConnectGrid();
    AddTabSwitchKeys(*this, *m_ui->pcCardControl);
}

void MainWindow::ConnectMenuCommands()
{
    RouteCommand(m_ui->Exit1, &QAction::triggered, [this] { close(); });
    // The open cell is committed before the question is asked, so ConfirmTableLoss judges a table
    // that includes it. If the user declines, nothing is loaded. The CSV and XLSX imports below
    // follow the same pattern.
    RouteCommand(m_ui->CardListtxt1, &QAction::triggered, [this] {
        if (m_cardListCommands->ConfirmTableLoss())
            m_cardListCommands->CardListtxt1Click();
    });
    RouteCommand(m_ui->N2, &QAction::triggered, [this] {
        if (m_cardListCommands->ConfirmTableLoss())
            m_cardListCommands->N2Click();
    });
    RouteEntriesCommand(m_ui->CardListtxt2, &QAction::triggered, [this] { m_cardListCommands->CardListtxt2Click(); });
    RouteEntriesCommand(m_ui->SaveCards1, &QAction::triggered, [this] { m_cardListCommands->SaveCards1Click(); });
    RouteCommand(m_ui->N3, &QAction::triggered, [this] { N3Click(this, *this, ExeFolder); });
    RouteCommand(m_ui->N5, &QAction::triggered, [this] { N5Click(this); });
    // The final true makes a typed entry row into an entry. The router does this before it checks
    // the connection, so with no reader open the typed card still becomes an entry, although
    // nothing is sent.
    RouteReaderCommand(m_ui->WriteAndVerify1, &QAction::triggered, [this] { WriteAndVerify(); }, true);
    RouteReaderCommand(m_ui->CompareWithReader1, &QAction::triggered, [this] { CompareWithReader(); }, true);
    RouteEntriesCommand(m_ui->CheckTable1, &QAction::triggered, [this] { m_serviceCommands->CheckTableClick(); });
    RouteEntriesCommand(m_ui->ExportCsv1, &QAction::triggered, [this] { m_serviceCommands->ExportCsvClick(); });
    RouteCommand(m_ui->ImportCsv1, &QAction::triggered, [this] {
        if (m_cardListCommands->ConfirmTableLoss())
            m_serviceCommands->ImportCsvClick();
    });
    RouteEntriesCommand(m_ui->ExportXlsx1, &QAction::triggered, [this] { m_serviceCommands->ExportXlsxClick(); });
    RouteCommand(m_ui->ImportXlsx1, &QAction::triggered, [this] {
        if (m_cardListCommands->ConfirmTableLoss())
            m_serviceCommands->ImportXlsxClick();
    });
    // By the time triggered arrives, a checkable action has already changed its state, so
    // isChecked gives what the user now wants. A failure clears the mark again; setChecked does
    // not emit triggered, so this handler is not entered a second time.
    RouteCommand(m_ui->RecordExchange1, &QAction::triggered, [this] {
        if (!m_serviceCommands->RecordExchangeClick(m_ui->RecordExchange1->isChecked(), DataFolderPath))
            m_ui->RecordExchange1->setChecked(false);
    });
    RouteReaderCommand(m_ui->ReaderHistory1, &QAction::triggered, [this] { m_session->ReadHistory(); });
    RouteReaderCommand(m_ui->GrantCard1, &QAction::triggered,
                       [this] { m_cardChangeView->Ask(jobs::CardChange::Kind::Grant); });
    RouteReaderCommand(m_ui->RevokeCard1, &QAction::triggered,
                       [this] { m_cardChangeView->Ask(jobs::CardChange::Kind::Revoke); });
    RouteCommand(findChild<QAction *>(QStringLiteral("EditReaderName1")), &QAction::triggered,
                 [this] { EditReaderName(); });
    // ReportClick decides whether to go on. The report itself arrives later through the session's
    // reportRead signal, which hands it to WriteReport.
    RouteReaderCommand(m_ui->Report1, &QAction::triggered, [this] {
        if (m_serviceCommands->ReportClick())
            m_session->ReadReport();
    });
    connect(m_serviceCommands.get(), &ServiceCommands::comparisonMade, this,
            [this](const cards::CardTableComparison &comparison) { CardComparisonDialog::ShowIn(this, comparison); });
}

void MainWindow::ConnectButtons()
{
    RouteCommand(m_ui->Button1, &QPushButton::clicked, [this] { m_capture->Button1Click(); });
    RouteCommand(m_ui->DelButton2, &QPushButton::clicked, [this] { m_capture->DelButton2Click(); });
    // The button and the grid's Delete key share one handler but differ with a cell open: the key
    // then stays with the editor, while a click on the button first commits the text and then
    // deletes the row.
    RouteCommand(m_ui->btDel, &QPushButton::clicked, [this] { btDelClick(); });
    RouteCommand(m_ui->Family, &CardGridView::deletePressed, [this] { btDelClick(); });
    // Despite its name, btSort starts the table write. Button4 starts the read, which takes no
    // entries from the grid and so leaves the entry row alone.
    RouteReaderCommand(m_ui->btSort, &QPushButton::clicked, [this] { WriteCards(); }, true);
    RouteReaderCommand(m_ui->Button4, &QPushButton::clicked, [this] { ReadCards(); });
    RouteReaderCommand(m_ui->btSaveConfig, &QPushButton::clicked, [this] { WriteSettings(); });
}

void MainWindow::ConnectGrid()
{
    // FamilyClick follows every move of the current cell, by the user or by
    // the tool, and every click.
    Route(m_ui->Family->selectionModel(), &QItemSelectionModel::currentChanged, [this] { FamilyClick(); });
    Route(m_ui->Family, &QAbstractItemView::clicked, [this] { FamilyClick(); });
    // Goes through Route and not RouteCommand, so the router does not close an open editor ahead
    // of EnterKey.
    Route(m_editor.get(), &CardGridEditor::enterPressed, [this] { keyFamily(); });
    RouteCommand(m_editor.get(), &CardGridEditor::newCardDeletePressed, [this] { m_capture->DelButton2Click(); });
    // Connected by hand because the routing helpers take handlers without arguments. Both values
    // are copied into the inner handler, which still runs as a user's command, open cell edit
    // committed first.
    connect(m_editor.get(), &CardGridEditor::outputChosen, this, [this](int output, int itemIndex) {
        RunCommand([this, output, itemIndex] { cbOutChange(output, itemIndex); });
    });
}

void MainWindow::MakeCurrentCardRow(int row)
{
    m_editor->MakeCurrentCardRow(row);
}

void MainWindow::keyFamily()
{
    m_editor->EnterKey();
}

// A click that moves the current cell reports both currentChanged and clicked, so this can run
// twice for one click and has to be harmless when repeated.
void MainWindow::FamilyClick()
{
    m_editor->ShowCurrentOutputs();
}

void MainWindow::cbOutChange(int output, int itemIndex)
{
    m_editor->SetCurrentOutput(output, itemIndex);
}

void MainWindow::btDelClick()
{
    m_editor->DeleteCurrentRow();
}

void MainWindow::FormCreate(const QString &dataFolder)
{
    // Both folder paths are kept with a closing slash, so /opt/app becomes /opt/app/ and a file
    // name can be appended directly.
    ExeFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    // A folder given to the constructor wins and is made absolute; only without one does
    // DataFolder choose, starting from the program's own folder.
    DataFolderPath = dataFolder.isEmpty() ? DataFolder(ExeFolder)
                                          : QDir(dataFolder).absolutePath() + QLatin1Char('/');
    // Uses RunHandler directly because the router and the editor do not exist yet. An error while
    // loading ends in the error box, and the window is still built.
    RunHandler(this, [this] {
        const QString problem = m_windowState->LoadWindowState(this, m_ui->cbCheckReadCards, DataFolderPath);
        if (!problem.isEmpty())
            ColorLog(problem, LogColour::Red);
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A close does not pass through the router when the user uses the window's own button, so the
    // open cell is committed here, before MayClose looks at what would be lost.
    m_ui->Family->CommitOpenEdit();
    // A refusal ignores the event and returns at once: the window stays open, the session keeps
    // running and no window state is written.
    if (!m_end->MayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // No new check or poll once the window has gone; the job that runs ends
    // (a table write finished first) when the window is destroyed.
    if (event->isAccepted())
        m_session->Stop();
    RunHandler(this, [this] { FormDestroy(); });
}

void MainWindow::EndOnSignal(int signalNumber)
{
    m_end->EndOnSignal(signalNumber);
}

bool MainWindow::StopReaderWithin(int graceMs)
{
    return m_session->StopWithin(graceMs);
}

void MainWindow::FormDestroy()
{
    // Written while the window still has its place and size; the program
    // ends right after the main window closes.
    m_windowState->FormDestroy(this, m_ui->cbCheckReadCards, DataFolderPath);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event again whenever a hidden or minimized window comes back; the flag keeps
    // FormShow to the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MainWindow::FormShow()
{
    ShowVersionInTitle(*this);
}

#ifdef Q_OS_WIN
// Called for every native message of the window, so whatever is not a device change must go on to
// the base class. Returning true ends the handling of the message, with *result as the answer to
// the system. RunHandler keeps an error in the session from leaving through the system's callback.
bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_DEVICECHANGE) {
        const quintptr wParam = msg->wParam;
        RunHandler(this, [this, wParam] { m_session->DeviceNotice(wParam); });
        *result = 0;
        return true;
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif

void MainWindow::ShowMissingDriverBox(const QString &text)
{
    UserPrompts::Current().ErrorBox(this, MissingDriverTitle, text);
}

void MainWindow::ClearLog()
{
    m_ui->mLog->clear();
}

void MainWindow::ColorLog(const QString &text, int colour)
{
    // Serial numbers, replies, process and file names come from outside:
    // their control characters are shown as escapes, in the window and the file.
    const QString shown = ShownText(text);
    ::ColorLog(m_ui->mLog, shown, colour);
    // The order of the tests matters: Append comes before the failed flag, so every line is still
    // tried after a failure and only the notice is held back. The notice goes straight to the log
    // box, because calling this method again would send it to the file that has just failed. Both
    // texts go into one arg call, so a path that happens to contain %2 is not taken for the second
    // placeholder.
    if (!m_eventLogFile || m_eventLogFile->Append(shown, colour) || m_eventLogFileFailed)
        return;
    // Said once: the lines go on being tried, and the window keeps them all.
    m_eventLogFileFailed = true;
    ::ColorLog(m_ui->mLog,
               QCoreApplication::translate("MainWindow", "Журнал не записан в файл %1: %2")
                   .arg(ShownText(QDir::toNativeSeparators(m_eventLogFile->path())), m_eventLogFile->errorText()),
               LogColour::Red);
}

void MainWindow::ShowSerialNumber(const QString &text)
{
    m_readerView->ShowSerialNumber(text);
}

void MainWindow::ShowVersion(const QString &text)
{
    m_readerView->ShowVersion(text);
}

void MainWindow::SetCardGridColumnWidths()
{
    // The bound follows the array, so the four widths cover columns 0 to 3. This also runs at each
    // connectSequenceBegun, which puts back the widths of columns the user has dragged.
    for (int column = 0; column < int(std::size(CardGridColumnWidths)); ++column)
        m_ui->Family->setColumnWidth(column, CardGridColumnWidths[column]);
}

void MainWindow::ClearCardTable()
{
    // The reader has gone: the grid is emptied, but a table of which
    // something would be lost (CardTableModel::Unkept) is kept in a file.
    // A table that could not be kept stays in the grid.
    m_ui->Family->CommitOpenEdit();
    // Only NotKept leaves the rows in the grid; any other result clears them. The open cell was
    // committed above because this runs from a session signal, where the router commits nothing,
    // and its text would otherwise be missing from the kept file.
    if (m_cardListCommands->KeepUnsavedTable(CardListCommands::TableLoss::ReaderRemoved)
        != CardListCommands::TableKeeping::NotKept)
        m_cards->ClearCardTable();
    // Whichever reader comes next, what this one held says nothing of it.
    m_cards->ForgetReaderTable();
}

void MainWindow::ClearNewCards()
{
    m_ui->lbReadingCard->clear();
}

void MainWindow::BlankReaderControls()
{
    m_readerView->BlankReaderControls();
}

// Passes the session's held state along with the list, so the view can show the readers and
// whether commands are held in one step.
void MainWindow::ShowAttachedReaders(const QStringList &serials, int inUse)
{
    m_readerView->ShowAttachedReaders(serials, inUse, m_session->commandsHeld());
}

void MainWindow::HoldReaderCommands(bool held)
{
    m_readerView->HoldReaderCommands(held);
}

void MainWindow::ApplySettingsReport(const SettingsRead &settings)
{
    m_readerView->ShowSettings(settings);
}

// Reports that only update a display are connected plainly. Those that may replace the table, ask
// the user or write a file go through RunRouted, so that an error ends in the error box and the
// output boxes follow a replaced table.
void MainWindow::ConnectReaderReports()
{
    ReaderSession *session = m_session.get();
    connect(session, &ReaderSession::logLine, this, [this](const QString &text, int colour) { ColorLog(text, colour); });
    connect(session, &ReaderSession::logCleared, this, [this] { ClearLog(); });
    connect(session, &ReaderSession::missingBridge, this, [this](const QString &text) { ShowMissingDriverBox(text); });
    // ShowReaderName asks the view which serial is in use, so it comes after the view has been
    // given the report. The readersListed handler keeps the same order.
    connect(session, &ReaderSession::serialNumberRead, this, [this](const QString &text) {
        ShowSerialNumber(text);
        ShowReaderName();
    });
    connect(session, &ReaderSession::versionRead, this, [this](const QString &text) { ShowVersion(text); });
    connect(session, &ReaderSession::connectSequenceBegun, this, [this] {
        m_readerView->ShowReaderBegun();
        SetCardGridColumnWidths();
    });
    connect(session, &ReaderSession::cardTableCleared, this, [this] { RunRouted([this] { ClearCardTable(); }); });
    connect(session, &ReaderSession::newCardsCleared, this, [this] { ClearNewCards(); });
    connect(session, &ReaderSession::readerControlsBlanked, this, [this] { BlankReaderControls(); });
    connect(session, &ReaderSession::readersListed, this,
            [this](const QStringList &serials, int inUse) {
                ShowAttachedReaders(serials, inUse);
                ShowReaderName();
            });
    connect(session, &ReaderSession::settingsShown, this,
            [this](const SettingsRead &settings) { ApplySettingsReport(settings); });
    // The table is captured by reference, which holds because RunRouted finishes the handler
    // before this slot returns. Keeping the handler for later would need a copy.
    connect(session, &ReaderSession::tableReadOnConnect, this,
            [this](const cards::ReaderTable &table) { RunRouted([&] { ShowTableRead(table, true); }); });
    // An empty optional means the read brought no table; the grid then stays as it is.
    connect(session, &ReaderSession::tableRead, this, [this](const std::optional<cards::ReaderTable> &table) {
        if (table)
            RunRouted([&] { ShowTableRead(*table, false); });
    });
    connect(session, &ReaderSession::tableWritten, this,
            [this](const TableWritten &written) { RunRouted([&] { ShowTableWritten(written); }); });
    connect(session, &ReaderSession::snapshotFailed, this,
            [this](const QString &why) { RunRouted([&] { m_historyView->AskWriteWithoutSnapshot(why); }); });
    connect(session, &ReaderSession::tableCompared, this,
            [this](const std::optional<cards::CardTableComparison> &comparison) {
                if (comparison)
                    RunRouted([&] { m_serviceCommands->ShowComparison(*comparison); });
            });
    connect(session, &ReaderSession::historyRead, this,
            [this](const QByteArray &serial, const QList<snapshots::HistoryEntry> &history) {
                RunRouted([&] { m_historyView->ShowReaderHistory(serial, history); });
            });
    connect(session, &ReaderSession::reportRead, this,
            [this](const jobs::ReportRead &read) { RunRouted([&] { m_serviceCommands->WriteReport(read); }); });
    connect(session, &ReaderSession::snapshotWrittenBack, this,
            [this](const jobs::SnapshotWrittenBack &back) { RunRouted([&] { m_historyView->ShowSnapshotWrittenBack(back); }); });
    connect(session, &ReaderSession::cardChanged, this,
            [this](const jobs::CardChanged &changed) { RunRouted([&] { m_cardChangeView->ShowCardChanged(changed); }); });
    connect(session, &ReaderSession::cardPolled, this, [this](const cards::PollResult &result) { PollCard(result); });
    connect(session, &ReaderSession::progress, this, [this](int done, int total) { ShowProgress(done, total); });
    connect(session, &ReaderSession::commandsHeldChanged, this, [this](bool held) { HoldReaderCommands(held); });
    connect(session, &ReaderSession::jobFailed, this, [this](const QString &error) {
        UserPrompts::Current().ErrorBox(this, ApplicationTitle(), ErrorBoxText(error));
    });
}

void MainWindow::PollCard(const cards::PollResult &result)
{
    RunRouted([this, &result] { m_capture->TakePoll(result); });
}

QList<cards::CardRow> MainWindow::EntryRowsNow() const
{
    return cards::EntryRows(*m_cards);
}

void MainWindow::WriteCards()
{
    WriteTable(false);
}

// The job works on a copy of the entries taken now; the grid's model is told
// what the reader acknowledged of that copy and decides what is kept, the
// grid having been edited meanwhile or not.
void MainWindow::WriteTable(bool verify)
{
    // Taken once and used for the check, the question and the job alike, so what the user confirms
    // is what is sent, even if the grid changes in the meantime.
    const QList<cards::CardRow> rows = EntryRowsNow();
    if (!ConfirmTableToWrite(rows))
        return;
    // Rows that are the card file's, surnames and all, come from it.
    const QString source = m_cards->keptInFile() ? QFileInfo(m_cardListCommands->CardListPath).absoluteFilePath()
                                                 : QString();
    // Both calls get the same rows and source; only the verification differs. The outcome comes
    // back through tableWritten.
    if (verify)
        m_session->WriteAndVerify(rows, source);
    else
        m_session->WriteTable(rows, source);
}

void MainWindow::ShowTableWritten(const TableWritten &written)
{
    // Told whether or not the write was completed, since the model needs the outcome of a partial
    // write too. The fingerprint is logged only for a completed one.
    m_cards->NoteReaderWrite(written.rows, written.outcome);
    if (written.done)
        m_historyView->LogTableFingerprint(cards::TableFingerprint(written.rows));
}

bool MainWindow::ConfirmTableToWrite(const QList<cards::CardRow> &rows)
{
    // Said before anything goes: once sent, the reader's table is replaced.
    const QList<cards::CardTableFinding> findings = cards::CheckCardTable(rows);
    // Every finding is logged, but only unreadable cards stop the write for a question. With none
    // of them the question text is empty, the test below ends at its first half and no box
    // appears.
    cards::LogCardTableFindings(findings, *this);
    const QString question = cards::UnreadableCardsQuestion(findings);
    if (question.isEmpty() || UserPrompts::Current().YesNoQuestion(this, windowTitle(), question))
        return true;
    ColorLog(tr("Запись карт отменена: таблица карт в считывателе не изменена"), LogColour::Black);
    return false;
}

void MainWindow::ReadCards()
{
    // Only starts the read; the table arrives later through tableRead and ends in ShowTableRead
    // with onConnect false.
    m_session->ReadTable();
}

void MainWindow::ShowTableRead(const cards::ReaderTable &table, bool onConnect)
{
    // A cell being edited is committed first, as for any command; on connect
    // a table typed or edited meanwhile is kept in a file first, as when the
    // reader goes away (a table that could not be kept stays in the grid).
    m_ui->Family->CommitOpenEdit();
    // Stays false when ApplyReaderTable does not put the table in the grid, for instance because
    // the callback refused the loss. No fingerprint is then logged for a table the user does not
    // see.
    bool shown = false;
    if (!onConnect) {
        // The user asked for it: the user says whether what would be lost goes.
        shown = cards::ApplyReaderTable(*m_cards, table, *this,
                                        [this] { return m_cardListCommands->ConfirmTableLoss(); });
    } else {
        // Nobody is asked on connect. The callback allows the replacement unless KeepUnsavedTable
        // returns NotKept, so rows that could not be saved are not overwritten.
        shown = cards::ApplyReaderTable(*m_cards, table, *this, [this] {
            return m_cardListCommands->KeepUnsavedTable(CardListCommands::TableLoss::ReplacedOnConnect)
                   != CardListCommands::TableKeeping::NotKept;
        });
    }
    // Below the count of the cards read, which an empty table has not.
    if (shown && !table.records.isEmpty())
        m_historyView->LogTableFingerprint(cards::TableFingerprint(table.records));
}

void MainWindow::WriteAndVerify()
{
    WriteTable(true);
}

void MainWindow::CompareWithReader()
{
    // Nothing is written to the reader, so the check and question of a write are skipped. The
    // result returns through tableCompared.
    m_session->CompareTable(EntryRowsNow());
}

void MainWindow::WriteSettings()
{
    const SettingsControls controls = m_readerView->Controls();
    // An address that is no station's is sent only when the user says so;
    // without a reader nothing is sent, and nothing is asked.
    if (m_readerView->readerShown()) {
        // An empty text means the address needs no confirmation. If the user answers no, the
        // method returns before anything is sent and the controls keep their values for
        // correction.
        const QString question = SettingsControls::AddressQuestionText(controls.ModbusAddr());
        if (!question.isEmpty() && !UserPrompts::Current().YesNoQuestion(this, ApplicationTitle(), question)) {
            ColorLog(tr("Настройки не отправлены: адрес оставлен для исправления"), LogColour::Black);
            return;
        }
    }
    // The braces fill the settings by position, so the order of these four values has to match the
    // type that WriteSettings takes.
    m_session->WriteSettings({controls.DeviceMode(), controls.ModbusAddr(), controls.ModbusSpeed(),
                              controls.ShownModbusSpeed()});
}

void MainWindow::ShowProgress(int done, int total)
{
    m_readerView->ShowProgress(done, total);
}
