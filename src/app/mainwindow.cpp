#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "appversion.h"
#include "cardgriddelegate.h"
#include "cardgridview.h"
#include "cardlistcommands.h"
#include "cards/cardtablemodel.h"
#include "cards/cardtabletools.h"
#include "cards/cardtransfer.h"
#include "cards/newcardcapture.h"
#include "datafolder.h"
#include "devicewatcher.h"
#include "eventlog.h"
#include "eventlogfile.h"
#include "handlerguard.h"
#include "helpcommands.h"
#include "newcardlistwidget.h"
#include "readersettings.h"
#include "readertext.h"
#include "servicecommands.h"
#include "settingscontrols.h"
#include "showntext.h"
#include "userprompts.h"
#include "windowstate.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QMenu>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Widths of the card grid's columns, from the start and again once a reader
// has connected: ordinal, surname, outputs, card number.
constexpr int CardGridColumnWidths[] = {30, 140, 50, 140};

// The designed client area, below the menu bar.
constexpr QSize DesignedClientSize(894, 617);

// Character heights of the layout's fonts, in pixels at 96 dpi.
constexpr int WindowFontPixels = 11;
constexpr int CaptionFontPixels = 13;
constexpr int PanelFontPixels = 15;

const QString BlankReaderText = QStringLiteral("-----");
const QString MissingDriverTitle = QStringLiteral("Orvanta Firmware Loader");

// The layout was drawn for Tahoma; where it is missing, Liberation Sans has
// close enough widths for the captions to fit their controls.
const QStringList LayoutFontFamilies = {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                        QStringLiteral("Arial")};

QFont FontOfPixels(QFont font, int pixels, bool bold = false)
{
    font.setFamilies(LayoutFontFamilies);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

MainWindow::MainWindow(BridgeLoader loader, QString dataFolder, QString eventLogFolder, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::MainWindow), m_windowState(std::make_unique<WindowState>())
{
    if (!eventLogFolder.isEmpty())
        m_eventLogFile = std::make_unique<EventLogFile>(eventLogFolder);
    m_ui->setupUi(this);
    PutClientAreaInScrollArea();
    m_cards = std::make_unique<cards::CardTableModel>();
    m_ui->Family->setModel(m_cards.get());
    m_gridDelegate = new CardGridDelegate(m_ui->Family);
    m_ui->Family->setItemDelegate(m_gridDelegate);
    m_newCards = std::make_unique<NewCardListWidget>(m_ui->lbReadingCard);
    m_capture = std::make_unique<cards::NewCardCapture>(m_link, *m_cards, *m_newCards, *this,
                                                        [this](int row) { MakeCurrentCardRow(row); });
    m_transfer = std::make_unique<cards::CardTransfer>(m_link, *m_cards, *this);
    ApplyDesignDetails();

    if (!loader) {
        loader = [this] {
            QStringList tried;
            const ReaderBridge *bridge = LoadReaderBridge(ExeFolder, &tried);
            if (!bridge)
                ColorLog(BridgeNotLoadedText(tried), LogColour::Red);
            return bridge;
        };
    }
    m_supervisor = new ConnectionSupervisor(m_link, *this, std::move(loader), this);
    m_watcher = new DeviceWatcher(this);
    FormCreate(dataFolder);
    m_cardListCommands = std::make_unique<CardListCommands>(this, *m_cards, *this, DataFolderPath);
    m_tools = std::make_unique<cards::CardTableTools>(*m_transfer, *m_cards, *this);
    m_serviceCommands = std::make_unique<ServiceCommands>(this, *m_tools, *m_cards, *this);
    ConnectHandlers();
    if (!m_watcher->StartFailure().isEmpty())
        ColorLog(m_watcher->StartFailure(), LogColour::Red);
}

MainWindow::~MainWindow()
{
    // The controls outlive the members (they go with the QWidget base), so
    // the grid lets go of the model before the model goes.
    m_ui->Family->setModel(nullptr);
    delete m_ui;
}

void MainWindow::ApplyDesignDetails()
{
    setFont(FontOfPixels(font(), WindowFontPixels));
    m_ui->mLog->setFont(FontOfPixels(font(), WindowFontPixels));
    m_ui->Label10->setFont(FontOfPixels(font(), CaptionFontPixels));
    m_ui->Label8->setFont(FontOfPixels(font(), CaptionFontPixels));
    m_ui->Panel1->setFont(FontOfPixels(font(), PanelFontPixels, true));
    m_ui->Panel2->setFont(FontOfPixels(font(), PanelFontPixels, true));
    m_ui->mLog->setPlainText(QStringLiteral("mLog"));

    m_ui->cbDevMode->setCurrentIndex(0);
    m_ui->cbModBusSpeed->setCurrentIndex(1);
    for (QComboBox *box : {m_ui->cbOut1, m_ui->cbOut2, m_ui->cbOut3, m_ui->cbOut4}) {
        box->setCurrentIndex(-1);
        box->setEditText(box->itemText(cards::OutputNothing)); // "0 - ничего"
    }
    m_ui->pcCardControl->setCurrentIndex(0);
    // The columns line up with their captions before any reader has connected.
    SetCardGridColumnWidths();

    // The attached readers, the one in use ticked; empty until a check finds one.
    m_readerMenu = m_ui->N6->addMenu(tr("С&читыватель"));
    m_readerMenu->setObjectName(QStringLiteral("ReaderMenu1"));
    m_readerMenu->menuAction()->setObjectName(QStringLiteral("ReaderMenu1"));
    m_readerMenu->setEnabled(false);

    // The separator of the File menu carries its layout name too.
    for (QAction *action : m_ui->N1->actions()) {
        if (action->isSeparator())
            action->setObjectName(QStringLiteral("N4"));
    }
    // The window's client area is the central widget's 894x617; the menu bar
    // comes on top of it.
    resize(DesignedClientSize + QSize(0, m_ui->MainMenu1->sizeHint().height()));
}

void MainWindow::PutClientAreaInScrollArea()
{
    // The controls keep their designed places and sizes on a client area of
    // the designed size. Where the window is smaller (a small screen, a large
    // scale), that area scrolls instead of being cut off.
    QWidget *client = takeCentralWidget();
    client->setFixedSize(DesignedClientSize);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ClientScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    scroll->setWidget(client);
    setCentralWidget(scroll);
}

template <typename Sender, typename Signal>
void MainWindow::Route(Sender *sender, Signal signal, std::function<void()> handler)
{
    connect(sender, signal, this, [this, handler = std::move(handler)] { RunRouted(handler); });
}

template <typename Sender, typename Signal>
void MainWindow::RouteCommand(Sender *sender, Signal signal, std::function<void()> handler)
{
    connect(sender, signal, this, [this, handler = std::move(handler)] { RunCommand(handler); });
}

template <typename Sender, typename Signal>
void MainWindow::RouteReaderCommand(Sender *sender, Signal signal, std::function<void()> handler,
                                    bool entryRowIsCard)
{
    connect(sender, signal, this, [this, handler = std::move(handler), entryRowIsCard] {
        RunCommand(
            [this, &handler] {
                if (!ReaderConnected())
                    return;
                handler();
            },
            entryRowIsCard);
    });
}

bool MainWindow::ReaderConnected()
{
    if (m_link.hasFlag(LinkOpen))
        return true;
    ColorLog(ConnectionSupervisor::NotConnectedText(), LogColour::Red);
    return false;
}

void MainWindow::RunRouted(const std::function<void()> &handler)
{
    RunHandler(this, handler);
    FollowReplacedTable();
}

template <typename Sender, typename Signal>
void MainWindow::RouteEntriesCommand(Sender *sender, Signal signal, std::function<void()> handler)
{
    connect(sender, signal, this, [this, handler = std::move(handler)] { RunCommand(handler, true); });
}

void MainWindow::RunCommand(const std::function<void()> &handler, bool entryRowIsCard)
{
    // The grid holds what is typed into a cell as typed: a command sees it
    // even while the cell's editor is still open.
    m_ui->Family->CommitOpenEdit();
    if (entryRowIsCard)
        RunHandler(this, [this] { CommitTypedEntryRow(); });
    RunRouted(handler);
}

void MainWindow::CommitTypedEntryRow()
{
    // Typed into the entry row and not entered: whether the editor is still
    // open or closed as the click on the command took the focus, it is the
    // card the user means. A row the tool filled (the 251st line of a file)
    // is left alone.
    const int entryRow = m_cards->entryRow();
    if (!m_entryRowTyped || (m_cards->cell(entryRow, cards::ColumnSurname).trimmed().isEmpty()
                             && m_cards->cell(entryRow, cards::ColumnCardNumber).trimmed().isEmpty()))
        return;
    const QModelIndex current = m_ui->Family->currentIndex();
    const bool onEntryRow = current.isValid() && current.row() == entryRow;
    const cards::EnterResult result =
        m_cards->EnterKey(entryRow, onEntryRow ? current.column() : cards::ColumnCardNumber);
    if (result.outcome == cards::EnterOutcome::TableFull)
        ColorLog(cards::TableFullText(), LogColour::Red);
    if (onEntryRow && result.currentRow >= 0 && result.currentRow != current.row())
        MakeCurrentCardRow(result.currentRow);
}

void MainWindow::MakeRowZeroCurrent()
{
    // Row 0 becomes current (its card number cell), so that Enter, the delete
    // button and the output boxes act on the new table at once. A read fills
    // the rows after emptying the table, so the boxes show row 0 again once
    // the handler ends (FollowReplacedTable).
    m_ui->Family->setCurrentIndex(m_cards->index(0, cards::ColumnCardNumber));
    m_tableReplaced = true;
}

void MainWindow::FollowReplacedTable()
{
    if (!m_tableReplaced)
        return;
    m_tableReplaced = false;
    FamilyClick();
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
    Route(&m_supervisor->Timer2, &QTimer::timeout, [this] { m_capture->PollNewCard(); });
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
    RouteReaderCommand(
        m_ui->WriteAndVerify1, &QAction::triggered, [this] { m_serviceCommands->WriteAndVerifyClick(); }, true);
    RouteReaderCommand(
        m_ui->CompareWithReader1, &QAction::triggered, [this] { m_serviceCommands->CompareWithReaderClick(); }, true);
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

    RouteCommand(m_ui->Button1, &QPushButton::clicked, [this] { m_capture->Button1Click(); });
    RouteCommand(m_ui->DelButton2, &QPushButton::clicked, [this] { m_capture->DelButton2Click(); });
    RouteCommand(m_ui->btDel, &QPushButton::clicked, [this] { btDelClick(); });
    RouteCommand(m_ui->Family, &CardGridView::deletePressed, [this] { btDelClick(); });
    RouteReaderCommand(m_ui->btSort, &QPushButton::clicked, [this] { m_transfer->WriteCardsToReader(); }, true);
    RouteReaderCommand(m_ui->Button4, &QPushButton::clicked, [this] { m_transfer->ReadCardsFromReader(); });
    RouteReaderCommand(m_ui->btSaveConfig, &QPushButton::clicked, [this] {
        SettingsControls controls = ReaderSettingsControls();
        ::WriteReaderSettings(m_link, controls, *this);
    });
    connect(m_cards.get(), &QAbstractItemModel::modelReset, this, [this] {
        m_entryRowTyped = false;
        MakeRowZeroCurrent();
    });
    // Text put into the entry row one cell at a time is the user's (the
    // tool fills the table as a whole).
    connect(m_cards.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const int entryRow = m_cards->entryRow();
                if (topLeft.row() <= entryRow && bottomRight.row() >= entryRow)
                    m_entryRowTyped = true;
            });

    // FamilyClick follows every move of the current cell, by the user or by
    // the tool, and every click.
    Route(m_ui->Family->selectionModel(), &QItemSelectionModel::currentChanged, [this] { FamilyClick(); });
    Route(m_ui->Family, &QAbstractItemView::clicked, [this] { FamilyClick(); });
    Route(m_gridDelegate, &CardGridDelegate::enterPressed, [this] { keyFamily(); });
    m_ui->Family->installEventFilter(this);
    m_ui->lbReadingCard->installEventFilter(this);
    AddTabSwitchKeys();

    // Only the user's choices change a row's outputs: a box set by the tool
    // emits neither activated nor textEdited.
    for (int output = 1; output <= cards::OutputCount; ++output) {
        QComboBox *box = OutputBox(output);
        connect(box, &QComboBox::activated, this, [this, output](int index) {
            RunCommand([this, output, index] { cbOutChange(output, index); });
        });
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, output, box](const QString &text) {
            const int index = box->findText(text, Qt::MatchExactly);
            RunCommand([this, output, index] { cbOutChange(output, index); });
        });
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the grid while no cell is being edited; the in-place editor
    // reports its own Enter through the delegate. The key goes on to the grid.
    if (watched == m_ui->Family && IsEnterKey(event)) {
        RunRouted([this] { keyFamily(); });
    }
    // Delete on the new-card list removes its selected cards, as the button
    // beside it does.
    if (watched == m_ui->lbReadingCard && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            RunCommand([this] { m_capture->DelButton2Click(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::AddTabSwitchKeys()
{
    // Window-wide, so that neither the grid nor a combo box of the Settings
    // tab takes them as moves of their own (a box would change its value).
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
    };
    for (const auto &[key, step] : keys) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            QTabWidget *tabs = m_ui->pcCardControl;
            tabs->setCurrentIndex((tabs->currentIndex() + step + tabs->count()) % tabs->count());
        });
    }
}

QComboBox *MainWindow::OutputBox(int output) const
{
    switch (output) {
    case 1:
        return m_ui->cbOut1;
    case 2:
        return m_ui->cbOut2;
    case 3:
        return m_ui->cbOut3;
    default:
        return m_ui->cbOut4;
    }
}

int MainWindow::CurrentCardRow() const
{
    return m_ui->Family->currentIndex().row();
}

void MainWindow::MakeCurrentCardRow(int row)
{
    const int column = qMax(0, m_ui->Family->currentIndex().column());
    m_ui->Family->setCurrentIndex(m_cards->index(row, column));
}

void MainWindow::keyFamily()
{
    const QModelIndex current = m_ui->Family->currentIndex();
    if (!current.isValid())
        return;
    const cards::EnterResult result = m_cards->EnterKey(current.row(), current.column());
    if (result.outcome == cards::EnterOutcome::TableFull)
        ColorLog(cards::TableFullText(), LogColour::Red);
    if (result.currentRow >= 0 && result.currentRow != current.row())
        MakeCurrentCardRow(result.currentRow);
}

void MainWindow::FamilyClick()
{
    const int row = CurrentCardRow();
    if (row < 0)
        return;
    const auto indexes = m_cards->OutputBoxIndexes(row);
    for (int output = 1; output <= cards::OutputCount; ++output)
        OutputBox(output)->setCurrentIndex(indexes[output - 1]);
}

void MainWindow::cbOutChange(int output, int itemIndex)
{
    const int row = CurrentCardRow();
    if (row >= 0)
        m_cards->SetOutputAction(row, output, itemIndex);
}

void MainWindow::btDelClick()
{
    const int row = CurrentCardRow();
    if (row >= 0)
        m_cards->DeleteSelectedRow(row);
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
    // A changed table is saved or given up by the user's word, never lost
    // without one; "Отмена" keeps the window open.
    bool goOn = false;
    RunHandler(this, [&] { goOn = m_cardListCommands->ConfirmTableLoss(); });
    if (!goOn) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    RunHandler(this, [this] { FormDestroy(); });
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
    ShowVersionInTitle();
}

void MainWindow::ShowVersionInTitle()
{
    setWindowTitle(ApplicationVersionTitle());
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

void MainWindow::ReadReaderSettings()
{
    SettingsControls controls = ReaderSettingsControls();
    ::ReadReaderSettings(m_link, controls, *this);
}

bool MainWindow::ReadCardsOnConnect() const
{
    return m_ui->cbCheckReadCards->isChecked();
}

void MainWindow::ClearCardTable()
{
    // The reader has gone: the grid is emptied, but a table typed or edited
    // since it was last written, read, loaded or saved is kept in a file.
    // A table that could not be kept stays in the grid.
    m_ui->Family->CommitOpenEdit();
    if (m_cardListCommands->KeepUnsavedTable(CardListCommands::TableLoss::ReaderRemoved)
        != CardListCommands::TableKeeping::NotKept)
        m_cards->ClearCardTable();
}

void MainWindow::ReadCardsFromReader()
{
    // The reader has come and its table replaces the grid's: a table typed or
    // edited meanwhile is kept in a file first, as when the reader goes away.
    m_transfer->ReadCardsFromReader([this] {
        m_ui->Family->CommitOpenEdit();
        return m_cardListCommands->KeepUnsavedTable(CardListCommands::TableLoss::ReplacedOnConnect)
               != CardListCommands::TableKeeping::NotKept;
    });
}

void MainWindow::ClearNewCards()
{
    m_ui->lbReadingCard->clear();
}

void MainWindow::BlankReaderControls()
{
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
    m_readerMenu->setEnabled(!serials.isEmpty());
}
