#include "window/windowdesign.h"

#include "ui_mainwindow.h"

#include "app/appversion.h"
#include "cards/outputscode.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QTableView>

namespace {

// The designed client area, below the menu bar.
constexpr QSize DesignedClientSize(894, 617);

// Character heights of the layout's fonts, in pixels at 96 dpi.
constexpr int WindowFontPixels = 11;
constexpr int CaptionFontPixels = 13;
constexpr int PanelFontPixels = 15;

// The progress bar of a table transfer, in the menu bar's right corner.
constexpr int ProgressWidth = 240;
constexpr QMargins ProgressMargins(0, 2, 6, 2);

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

void PutClientAreaInScrollArea(QMainWindow &window)
{
    QWidget *client = window.takeCentralWidget();
    client->setFixedSize(DesignedClientSize);
    auto *scroll = new QScrollArea(&window);
    scroll->setObjectName(QStringLiteral("ClientScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    scroll->setWidget(client);
    window.setCentralWidget(scroll);
}

void ApplyDesignedLook(QMainWindow &window, Ui::MainWindow &ui)
{
    window.setFont(FontOfPixels(window.font(), WindowFontPixels));
    ui.mLog->setFont(FontOfPixels(window.font(), WindowFontPixels));
    ui.Label10->setFont(FontOfPixels(window.font(), CaptionFontPixels));
    ui.Label8->setFont(FontOfPixels(window.font(), CaptionFontPixels));
    ui.Panel1->setFont(FontOfPixels(window.font(), PanelFontPixels, true));
    ui.Panel2->setFont(FontOfPixels(window.font(), PanelFontPixels, true));
    ui.mLog->setPlainText(QStringLiteral("mLog"));

    ui.cbDevMode->setCurrentIndex(0);
    ui.cbModBusSpeed->setCurrentIndex(1);
    for (QComboBox *box : {ui.cbOut1, ui.cbOut2, ui.cbOut3, ui.cbOut4}) {
        box->setCurrentIndex(-1);
        box->setEditText(box->itemText(cards::OutputNothing)); // "0 - ничего"
    }
    ui.pcCardControl->setCurrentIndex(0);
}

QMenu *AddReaderMenu(Ui::MainWindow &ui)
{
    QMenu *menu = ui.N6->addMenu(QCoreApplication::translate("MainWindow", "С&читыватель"));
    menu->setObjectName(QStringLiteral("ReaderMenu1"));
    menu->menuAction()->setObjectName(QStringLiteral("ReaderMenu1"));
    menu->setEnabled(false);
    return menu;
}

QProgressBar *AddTransferProgress(Ui::MainWindow &ui)
{
    // The corner keeps its place and the menu bar its height (the menu bar
    // places the corner by its size hint) when the bar comes and goes.
    const int menuHeight = ui.MainMenu1->sizeHint().height();
    auto *corner = new QWidget(ui.MainMenu1);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(ProgressMargins);
    auto *progress = new QProgressBar(corner);
    progress->setObjectName(QStringLiteral("TransferProgress"));
    progress->setTextVisible(true);
    progress->setFixedSize(ProgressWidth, menuHeight - ProgressMargins.top() - ProgressMargins.bottom());
    QSizePolicy keepsItsPlace = progress->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    progress->setSizePolicy(keepsItsPlace);
    cornerLayout->addWidget(progress);
    ui.MainMenu1->setCornerWidget(corner, Qt::TopRightCorner);
    progress->hide();
    return progress;
}

void FitMenusAndSize(QMainWindow &window, Ui::MainWindow &ui)
{
    // The separator of the File menu carries its layout name too.
    for (QAction *action : ui.N1->actions()) {
        if (action->isSeparator())
            action->setObjectName(QStringLiteral("N4"));
    }
    // The drop-down menus are windows of their own, which take the
    // application's font rather than the window's: they get the window's, as
    // the menu bar has it.
    for (QMenu *menu : window.findChildren<QMenu *>())
        menu->setFont(window.font());
    // The window's client area is the central widget's 894x617; the menu bar
    // comes on top of it.
    window.resize(DesignedClientSize + QSize(0, ui.MainMenu1->sizeHint().height()));
}

void AddTabSwitchKeys(QWidget &window, QTabWidget &tabs)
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
        auto *shortcut = new QShortcut(key, &window);
        QObject::connect(shortcut, &QShortcut::activated, &tabs, [&tabs, step = step] {
            tabs.setCurrentIndex((tabs.currentIndex() + step + tabs.count()) % tabs.count());
        });
    }
}

void ShowVersionInTitle(QWidget &window)
{
    window.setWindowTitle(ApplicationVersionTitle());
}

void ApplyListLook(QTableView &view, int stretchedColumn)
{
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setWordWrap(false);
    view.setAlternatingRowColors(true);
    view.verticalHeader()->hide();
    QHeaderView *header = view.horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(stretchedColumn, QHeaderView::Stretch);
}
