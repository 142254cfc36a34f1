#pragma once

// The main window's designed look, beyond what its form (mainwindow.ui)
// holds: the layout's fonts, the controls' first contents, the places added
// to the menu bar, and the designed client size.

namespace Ui {
class MainWindow;
}
class QMainWindow;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTableView;
class QWidget;

// The controls keep their designed places and sizes on a client area of the
// designed size; where the window is smaller (a small screen, a large
// scale), that area scrolls instead of being cut off.
void PutClientAreaInScrollArea(QMainWindow &window);

// The layout's fonts, and what the controls show before any reader has
// connected: the settings' first items, "0 - ничего" in the output boxes,
// the first tab.
void ApplyDesignedLook(QMainWindow &window, Ui::MainWindow &ui);

// "Сервис > Считыватель": the attached readers, the one in use ticked. Empty
// and disabled until a check finds one.
QMenu *AddReaderMenu(Ui::MainWindow &ui);

// A table transfer's progress, in the menu bar's right corner, where it takes
// no room from the designed client area; hidden until a transfer runs.
QProgressBar *AddTransferProgress(Ui::MainWindow &ui);

// The menus in the window's font, and the window at its designed size: the
// client area below the menu bar.
void FitMenusAndSize(QMainWindow &window, Ui::MainWindow &ui);

// Ctrl+Tab, Ctrl+PgDn (next) and Ctrl+Shift+Tab, Ctrl+PgUp (previous)
// switch the tabs from anywhere in the window.
void AddTabSwitchKeys(QWidget &window, QTabWidget &tabs);

// The window's title: the tool's version.
void ShowVersionInTitle(QWidget &window);

// A dialog's list of rows to read and choose from (the comparison, the
// history): whole rows selected, nothing edited or wrapped, rows striped, no
// row numbers; the columns as wide as their contents, stretchedColumn the
// rest.
void ApplyListLook(QTableView &view, int stretchedColumn);
