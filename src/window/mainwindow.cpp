#include "window/mainwindow.h"

#include "ui_mainwindow.h"

#include "window/cardcomparisondialog.h"
#include "window/cardgriddelegate.h"
#include "window/cardgrideditor.h"
#include "window/cardgridview.h"
#include "app/cardlistcommands.h"
#include "cards/cardcomparison.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "reader/cardtabletools.h"
#include "reader/cardtransfer.h"
#include "cards/integerconversion.h"
#include "reader/newcardcapture.h"
#include "platform/datafolder.h"
#include "platform/devicewatcher.h"
#include "window/eventlog.h"
#include "state/eventlogfile.h"
#include "app/handlerguard.h"
#include "app/helpcommands.h"
#include "window/newcardlistwidget.h"
#include "reader/readerlist.h"
#include "reader/readerreports.h"
#include "reader/readersettings.h"
#include "reader/readertext.h"
#include "reader/readerworker.h"
#include "reader/taskqueue.h"
#include "app/servicecommands.h"
#include "window/settingscontrols.h"
#include "platform/showntext.h"
#include "app/programend.h"
#include "app/userprompts.h"
#include "window/windowdesign.h"
#include "state/windowstate.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QProgressBar>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Widths of the card grid's columns, from the start and again once a reader
// has connected: ordinal, surname, outputs, card number.
constexpr int CardGridColumnWidths[] = {30, 140, 50, 140};

const QString BlankReaderText = QStringLiteral("-----");
const QString MissingDriverTitle = QStringLiteral("Orvanta Firmware Loader");

} // namespace

MainWindow::MainWindow(BridgeLoader loader, QString dataFolder, QString eventLogFolder, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::MainWindow), m_windowState(std::make_unique<WindowState>())
{
    if (!eventLogFolder.isEmpty())
        m_eventLogFile = std::make_unique<EventLogFile>(eventLogFolder);
    m_ui->setupUi(this);
    PutClientAreaInScrollArea(*this);
    m_cards = std::make_unique<cards::CardTableModel>();
    m_ui->Family->setModel(m_cards.get());
    m_gridDelegate = new CardGridDelegate(m_ui->Family);
    m_ui->Family->setItemDelegate(m_gridDelegate);
    m_replies = std::make_unique<TaskQueue>();
    m_worker = std::make_unique<ReaderWorker>(*m_replies);
    m_reports = std::make_unique<ReaderReports>(m_worker->link(), *m_replies);
    // The speed box's own items, so that the reader thread can tell a speed
    // that none of them is.
    QList<int> usualSpeeds;
    for (int i = 0; i < m_ui->cbModBusSpeed->count(); ++i)
        usualSpeeds << cards::TextToInteger32(m_ui->cbModBusSpeed->itemText(i));
    m_reports->SetUsualSpeeds(usualSpeeds);
    m_newCards = std::make_unique<NewCardListWidget>(m_ui->lbReadingCard);
    // The capture's and the transfer's grid side; their exchanges run as jobs.
    m_capture = std::make_unique<cards::NewCardCapture>(m_worker->link(), *m_cards, *m_newCards, *this,
                                                        [this](int row) { MakeCurrentCardRow(row); });
    m_transfer = std::make_unique<cards::CardTransfer>(m_worker->link(), *m_cards, *this);
    ApplyDesignDetails();

    if (!loader) {
        // Runs on the reader thread: the places it tried go out as a report.
        loader = [this] {
            QStringList tried;
            const ReaderBridge *bridge = LoadReaderBridge(ExeFolder, &tried);
            if (!bridge)
                m_reports->ColorLog(BridgeNotLoadedText(tried), LogColour::Red);
            return bridge;
        };
    }
    m_check = std::make_unique<LinkCheck>(*m_reports, std::move(loader));
    m_supervisor = new ConnectionSupervisor([this](const QByteArray &chosen) { CheckLink(chosen); },
                                            [this] { PollCard(); }, this);
    m_watcher = new DeviceWatcher(this);
    FormCreate(dataFolder);
    m_editor = std::make_unique<CardGridEditor>(
        *m_ui->Family, *m_gridDelegate, *m_cards,
        CardGridEditor::OutputBoxes{m_ui->cbOut1, m_ui->cbOut2, m_ui->cbOut3, m_ui->cbOut4}, *m_ui->lbReadingCard,
        *this);
    m_router = std::make_unique<CommandRouter>(*this, *m_ui->Family, *m_editor, [this] { return ReaderConnected(); });
    m_cardListCommands = std::make_unique<CardListCommands>(this, *m_cards, *this, DataFolderPath);
    m_tools = std::make_unique<cards::CardTableTools>(*m_transfer, *m_cards, *this);
    m_serviceCommands = std::make_unique<ServiceCommands>(this, *m_tools, *m_cards, *this);
    ConnectHandlers();
    m_end = std::make_unique<ProgramEnd>(*this, *m_cardListCommands, *this, [this] { m_editor->CommitTypedText(); });
    if (!m_watcher->StartFailure().isEmpty())
        ColorLog(m_watcher->StartFailure(), LogColour::Red);
}

MainWindow::~MainWindow()
{
    // The job that runs ends at its current exchange (a table write first
    // goes out whole); nothing queued runs any more.
    m_worker->Stop();
    // The controls outlive the members (they go with the QWidget base), so
    // the grid lets go of the model before the model goes.
    m_ui->Family->setModel(nullptr);
    delete m_ui;
}

void MainWindow::ApplyDesignDetails()
{
    ApplyDesignedLook(*this, *m_ui);
    // The columns line up with their captions before any reader has connected.
    SetCardGridColumnWidths();
    m_readerMenu = AddReaderMenu(*m_ui);
    m_progress = AddTransferProgress(*m_ui);
    FitMenusAndSize(*this, *m_ui);
}

bool MainWindow::ReaderConnected()
{
    if (m_worker->link().hasFlag(LinkOpen))
        return true;
    ColorLog(ConnectionSupervisor::NotConnectedText(), LogColour::Red);
    return false;
}

void MainWindow::ChooseReader(int index)
{
    // The tick moves once the other reader is connected, not at the click.
    const QList<QAction *> actions = m_readerMenu->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(i == m_readerInUse);
    if (index < 0 || index >= m_listedReaders.size() || index == m_readerInUse)
        return;
    m_supervisor->ChooseReader(EncodeReaderText(m_listedReaders[index]));
}

void MainWindow::ConnectHandlers()
{
    Route(&m_supervisor->Timer1, &QTimer::timeout, [this] { m_supervisor->Timer1Timer(); });
    Route(&m_supervisor->RetryTimer, &QTimer::timeout, [this] { m_supervisor->Timer1Timer(); });
    Route(m_watcher, &DeviceWatcher::devicesChanged,
          [this] { m_supervisor->OnDeviceChange(ConnectionSupervisor::DevNodesChanged); });
    Route(&m_supervisor->Timer2, &QTimer::timeout, [this] { m_supervisor->Timer2Timer(); });
    ConnectMenuCommands();
    ConnectButtons();
    ConnectReaderReports();
    ConnectGrid();
    AddTabSwitchKeys(*this, *m_ui->pcCardControl);
}

void MainWindow::ConnectMenuCommands()
{
    RouteCommand(m_ui->Exit1, &QAction::triggered, [this] { close(); });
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
    connect(m_serviceCommands.get(), &ServiceCommands::comparisonMade, this,
            [this](const cards::CardTableComparison &comparison) { CardComparisonDialog::ShowIn(this, comparison); });
}

void MainWindow::ConnectButtons()
{
    RouteCommand(m_ui->Button1, &QPushButton::clicked, [this] { m_capture->Button1Click(); });
    RouteCommand(m_ui->DelButton2, &QPushButton::clicked, [this] { m_capture->DelButton2Click(); });
    RouteCommand(m_ui->btDel, &QPushButton::clicked, [this] { btDelClick(); });
    RouteCommand(m_ui->Family, &CardGridView::deletePressed, [this] { btDelClick(); });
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
    Route(m_editor.get(), &CardGridEditor::enterPressed, [this] { keyFamily(); });
    RouteCommand(m_editor.get(), &CardGridEditor::newCardDeletePressed, [this] { m_capture->DelButton2Click(); });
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
    ExeFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    DataFolderPath = dataFolder.isEmpty() ? DataFolder(ExeFolder)
                                          : QDir(dataFolder).absolutePath() + QLatin1Char('/');
    RunHandler(this, [this] {
        const QString problem = m_windowState->LoadWindowState(this, m_ui->cbCheckReadCards, DataFolderPath);
        if (!problem.isEmpty())
            ColorLog(problem, LogColour::Red);
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_ui->Family->CommitOpenEdit();
    if (!m_end->MayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // No new check or poll once the window has gone; the job that runs ends
    // (a table write finished first) when the window is destroyed.
    if (event->isAccepted())
        m_supervisor->Stop();
    RunHandler(this, [this] { FormDestroy(); });
}

void MainWindow::EndOnSignal(int signalNumber)
{
    m_end->EndOnSignal(signalNumber);
}

bool MainWindow::StopReaderWithin(int graceMs)
{
    return m_worker->StopWithin(graceMs);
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
bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_DEVICECHANGE) {
        const quintptr wParam = msg->wParam;
        RunHandler(this, [this, wParam] { m_supervisor->OnDeviceChange(wParam); });
        *result = 0;
        return true;
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif

void MainWindow::ShowMissingDriverBox()
{
    UserPrompts::Current().ErrorBox(this, MissingDriverTitle, MissingBridgeText());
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
    m_ui->Panel1->setText(ShownText(text));
}

void MainWindow::ShowVersion(const QString &text)
{
    m_ui->Panel2->setText(ShownText(text));
}

void MainWindow::SetCardGridColumnWidths()
{
    for (int column = 0; column < int(std::size(CardGridColumnWidths)); ++column)
        m_ui->Family->setColumnWidth(column, CardGridColumnWidths[column]);
}

SettingsControls MainWindow::ReaderSettingsControls() const
{
    return SettingsControls(m_ui->cbDevMode, m_ui->edModBusAddr, m_ui->cbModBusSpeed);
}

void MainWindow::ClearCardTable()
{
    // The reader has gone: the grid is emptied, but a table of which
    // something would be lost (CardTableModel::Unkept) is kept in a file.
    // A table that could not be kept stays in the grid.
    m_ui->Family->CommitOpenEdit();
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
    m_readerShown = false;
    ReaderSettingsControls().ForgetReportedValues();
    m_ui->Panel1->setText(BlankReaderText);
    m_ui->Panel2->setText(BlankReaderText);
    m_ui->edModBusAddr->setText(BlankReaderText);
    m_ui->cbModBusSpeed->setEditText(BlankReaderText);
    m_ui->cbDevMode->setEditText(BlankReaderText);
}

void MainWindow::ShowAttachedReaders(const QStringList &serials, int inUse)
{
    if (serials == m_listedReaders && inUse == m_readerInUse)
        return;
    m_listedReaders = serials;
    m_readerInUse = inUse;
    m_readerMenu->clear();
    auto *group = new QActionGroup(m_readerMenu);
    for (int i = 0; i < serials.size(); ++i) {
        QAction *action = m_readerMenu->addAction(serials[i]);
        action->setCheckable(true);
        action->setChecked(i == inUse);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { RunCommand([this, i] { ChooseReader(i); }); });
    }
    m_readerMenu->setEnabled(m_commandHolds == 0 && !serials.isEmpty());
}

ReaderLink &MainWindow::link()
{
    return m_worker->link();
}

bool MainWindow::readerIdle() const
{
    return m_worker->pendingJobs() == 0;
}

void MainWindow::RunOnReader(std::function<void(ReaderLink &)> work, std::function<void(bool completed)> ended,
                             bool holdsCommands)
{
    if (holdsCommands)
        HoldReaderCommands(+1);
    m_worker->Post([this, work = std::move(work), ended = std::move(ended), holdsCommands](ReaderLink &link) {
        // No exception may cross the thread's event loop: an error that ends
        // a job is shown as RunHandler shows one, once the job's reports are in.
        std::optional<QString> error;
        try {
            work(link);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QString();
        }
        m_replies->Post([this, error, ended, holdsCommands] {
            if (holdsCommands)
                HoldReaderCommands(-1);
            if (error)
                UserPrompts::Current().ErrorBox(this, ApplicationTitle(), ErrorBoxText(*error));
            if (ended)
                RunRouted([&] { ended(!error); });
        });
    });
}

void MainWindow::HoldReaderCommands(int change)
{
    // While a job that holds them runs, the commands that talk to the reader
    // are disabled, so that none is given twice or against a reader that is
    // being connected; a poll holds nothing (a command waits for it to end).
    m_commandHolds += change;
    const bool enabled = m_commandHolds == 0;
    for (QWidget *widget : {static_cast<QWidget *>(m_ui->btSort), static_cast<QWidget *>(m_ui->Button4),
                            static_cast<QWidget *>(m_ui->btSaveConfig)})
        widget->setEnabled(enabled);
    for (QAction *action : {m_ui->WriteAndVerify1, m_ui->CompareWithReader1})
        action->setEnabled(enabled);
    m_readerMenu->setEnabled(enabled && !m_listedReaders.isEmpty());
}

void MainWindow::ApplySettingsReport(const std::function<void(SettingsControls &)> &show)
{
    SettingsControls controls = ReaderSettingsControls();
    RunHandler(this, [&] { show(controls); });
}

void MainWindow::ConnectReaderReports()
{
    ReaderReports *reports = m_reports.get();
    connect(reports, &ReaderReports::logLine, this, [this](const QString &text, int colour) { ColorLog(text, colour); });
    connect(reports, &ReaderReports::logCleared, this, [this] { ClearLog(); });
    connect(reports, &ReaderReports::missingBridge, this, [this] { ShowMissingDriverBox(); });
    connect(reports, &ReaderReports::serialNumberRead, this, [this](const QString &text) { ShowSerialNumber(text); });
    connect(reports, &ReaderReports::versionRead, this, [this](const QString &text) { ShowVersion(text); });
    connect(reports, &ReaderReports::connectSequenceBegun, this, [this] {
        m_readerShown = true;
        SetCardGridColumnWidths();
    });
    connect(reports, &ReaderReports::cardTableCleared, this, [this] { RunRouted([this] { ClearCardTable(); }); });
    connect(reports, &ReaderReports::newCardsCleared, this, [this] { ClearNewCards(); });
    connect(reports, &ReaderReports::readerControlsBlanked, this, [this] { BlankReaderControls(); });
    connect(reports, &ReaderReports::readersListed, this,
            [this](const QStringList &serials, int inUse) { ShowAttachedReaders(serials, inUse); });
    connect(reports, &ReaderReports::deviceModeRead, this,
            [this](int mode) { ApplySettingsReport([mode](SettingsControls &c) { c.ShowDeviceMode(mode); }); });
    connect(reports, &ReaderReports::modbusAddrRead, this, [this](const QString &address) {
        ApplySettingsReport([&address](SettingsControls &c) { c.ShowModbusAddr(address); });
    });
    connect(reports, &ReaderReports::modbusSpeedRead, this,
            [this](int speed) { ApplySettingsReport([speed](SettingsControls &c) { c.ShowModbusSpeed(speed); }); });
    connect(reports, &ReaderReports::tableReadOnConnect, this,
            [this](const cards::ReaderTable &table) { RunRouted([&] { ShowTableRead(table, true); }); });
    connect(reports, &ReaderReports::transferProgress, this,
            [this](int done, int total) { ShowProgress(done, total); });
}

void MainWindow::CheckLink(const QByteArray &chosenReader)
{
    const bool readCards = m_ui->cbCheckReadCards->isChecked();
    auto listedNotOpened = std::make_shared<bool>(false);
    RunOnReader(
        [this, chosenReader, readCards, listedNotOpened](ReaderLink &link) {
            if (!chosenReader.isEmpty())
                m_check->ChooseReader(chosenReader);
            m_reports->SetReadCardsOnConnect(readCards);
            m_check->CheckReaderLink(link);
            *listedNotOpened = m_check->ListedNotOpened();
        },
        [this, listedNotOpened](bool completed) { m_supervisor->CheckEnded(completed, *listedNotOpened); }, true);
}

void MainWindow::PollCard()
{
    RunOnReader(
        [this](ReaderLink &link) {
            const cards::NewCardCapture::PollResult result = cards::NewCardCapture::PollReader(link);
            // A reader pulled out leaves the poll before the link check
            // unanswered: it is no silent reader, and the check that follows
            // says it is gone.
            if (link.isLoaded() && (result.answered || !link.hasFlag(LinkReady) || IsReaderStillListed(link)))
                m_reports->NotePollAnswer(link, result.answered);
            if (result.unreadable)
                m_reports->ColorLog(cards::NewCardCapture::UnreadableCardText(*result.unreadable), LogColour::Red);
            if (const std::optional<cards::NewCardCapture::PolledCard> card = result.card) {
                m_reports->Report([this, card = *card] {
                    RunRouted([this, &card] { m_capture->TakePolledCard(card); });
                });
            }
        },
        [this](bool) { m_supervisor->PollEnded(); }, false);
}

QList<cards::CardRow> MainWindow::EntryRowsNow() const
{
    return cards::EntryRows(*m_cards);
}

void MainWindow::WriteCards()
{
    WriteTable(false);
}

// Writes the grid's entries to the reader on the reader thread, then reads
// them back when asked. The job works on a copy of the entries taken now;
// the grid's model is told what the reader acknowledged of that copy and
// decides what is kept, the grid having been edited meanwhile or not.
void MainWindow::WriteTable(bool verify)
{
    const QList<cards::CardRow> rows = EntryRowsNow();
    if (!ConfirmTableToWrite(rows))
        return;
    auto outcome = std::make_shared<cards::ReaderWriteOutcome>(cards::ReaderWriteOutcome::Unchanged);
    RunOnReader(
        [this, rows, outcome, verify](ReaderLink &link) {
            cards::CardTableModel table;
            table.LoadRows(rows);
            cards::CardTransfer transfer(link, table, *m_reports);
            transfer.setTableCheckLogged(true);
            transfer.setProgress([this](int done, int total) {
                m_reports->ReportProgress(done, total);
            });
            if (!verify) {
                // Begun, a write goes out whole, also when the window closes.
                ReaderWorker::WriteGuard guard(link);
                transfer.WriteCardsToReader();
                *outcome = transfer.writeOutcome();
                return;
            }
            cards::CardTableTools tools(transfer, table, *m_reports);
            {
                // The write goes out whole, also when the window closes; the
                // read back is cut short then.
                ReaderWorker::WriteGuard guard(link);
                tools.WriteAndVerify();
            }
            *outcome = tools.writeOutcome();
        },
        [this, rows, outcome](bool completed) {
            ShowProgress(0, 0);
            // A job that an error ended may have left the reader anywhere.
            m_cards->NoteReaderWrite(rows, completed ? *outcome : cards::ReaderWriteOutcome::Unknown);
        },
        true);
}

bool MainWindow::ConfirmTableToWrite(const QList<cards::CardRow> &rows)
{
    // Said before anything goes: once sent, the reader's table is replaced.
    const QList<cards::CardTableFinding> findings = cards::CheckCardTable(rows);
    cards::LogCardTableFindings(findings, *this);
    const QString question = cards::UnreadableCardsQuestion(findings);
    if (question.isEmpty() || UserPrompts::Current().YesNoQuestion(this, windowTitle(), question))
        return true;
    ColorLog(tr("Запись карт отменена: таблица карт в считывателе не изменена"), LogColour::Black);
    return false;
}

void MainWindow::ReadCards()
{
    auto table = std::make_shared<std::optional<cards::ReaderTable>>();
    ShowProgress(0, -1);
    RunOnReader(
        [this, table](ReaderLink &) { *table = m_reports->ReadTable(); },
        [this, table](bool) {
            ShowProgress(0, 0);
            if (*table)
                ShowTableRead(**table, false);
        },
        true);
}

void MainWindow::ShowTableRead(const cards::ReaderTable &table, bool onConnect)
{
    // A cell being edited is committed first, as for any command; on connect
    // a table typed or edited meanwhile is kept in a file first, as when the
    // reader goes away (a table that could not be kept stays in the grid).
    m_ui->Family->CommitOpenEdit();
    if (!onConnect) {
        // The user asked for it: the user says whether what would be lost goes.
        m_transfer->ApplyReaderTable(table, [this] { return m_cardListCommands->ConfirmTableLoss(); });
        return;
    }
    m_transfer->ApplyReaderTable(table, [this] {
        return m_cardListCommands->KeepUnsavedTable(CardListCommands::TableLoss::ReplacedOnConnect)
               != CardListCommands::TableKeeping::NotKept;
    });
}

void MainWindow::WriteAndVerify()
{
    WriteTable(true);
}

void MainWindow::CompareWithReader()
{
    const QList<cards::CardRow> rows = EntryRowsNow();
    auto comparison = std::make_shared<std::optional<cards::CardTableComparison>>();
    ShowProgress(0, -1);
    RunOnReader(
        [this, rows, comparison](ReaderLink &link) {
            cards::CardTableModel table;
            table.LoadRows(rows);
            cards::CardTransfer transfer(link, table, *m_reports);
            cards::CardTableTools tools(transfer, table, *m_reports);
            *comparison = tools.CompareWithReader();
        },
        [this, comparison](bool) {
            ShowProgress(0, 0);
            if (*comparison)
                m_serviceCommands->ShowComparison(**comparison);
        },
        true);
}

void MainWindow::WriteSettings()
{
    const SettingsControls controls = ReaderSettingsControls();
    // An address that is no station's is sent only when the user says so;
    // without a reader nothing is sent, and nothing is asked.
    if (m_readerShown) {
        const QString question = SettingsControls::AddressQuestionText(controls.ModbusAddr());
        if (!question.isEmpty() && !UserPrompts::Current().YesNoQuestion(this, ApplicationTitle(), question)) {
            ColorLog(tr("Настройки не отправлены: адрес оставлен для исправления"), LogColour::Black);
            return;
        }
    }
    const SettingsSnapshot settings{controls.DeviceMode(), controls.ModbusAddr(), controls.ModbusSpeed(),
                                    controls.ShownModbusSpeed()};
    RunOnReader(
        [this, settings](ReaderLink &link) {
            m_reports->SetSettings(settings);
            ::WriteReaderSettings(link, *m_reports, *m_reports);
        },
        {}, true);
}

void MainWindow::ShowProgress(int done, int total)
{
    if (total == 0) {
        m_progress->hide();
        return;
    }
    if (total < 0) {
        // A read: the reader sends its table as one stream.
        m_progress->setRange(0, 0);
        m_progress->setFormat(tr("Чтение карт..."));
    } else {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
        m_progress->setFormat(tr("Запись карт: блок %v из %m"));
    }
    m_progress->show();
}
