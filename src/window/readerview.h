#pragma once

#include "files/readernames.h"
#include "reader/readersession.h"
#include "window/settingscontrols.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace Ui {
class MainWindow;
}
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QWidget;

// What the window shows of the reader in use: the serial and version panels,
// the three settings controls, "Сервис > Считыватель" with the readers
// listed, the progress of a table transfer, and the reader commands enabled
// or held while a job runs. It shows what the session reports and decides
// nothing of the reader.
class ReaderView
{
public:
    // chooseReader: the user's pick in the reader menu, by its place in the
    // list, run as a command of the window.
    ReaderView(QWidget &window, Ui::MainWindow &ui, QMenu &readerMenu, QProgressBar &progress,
               std::function<void(int index)> chooseReader);

    void ShowSerialNumber(const QString &text);
    void ShowVersion(const QString &text);
    // The connect sequence has begun: the reader's values follow.
    void ShowReaderBegun() { m_readerShown = true; }
    // Shows "-----" in the serial and version panels and the three settings controls.
    void BlankReaderControls();
    // Whether a reader's connect sequence has begun and it has not been blanked since.
    bool readerShown() const { return m_readerShown; }
    SettingsControls Controls() const;
    // The settings the reader reported; an error of one is shown in the error box.
    void ShowSettings(const SettingsRead &settings);

    // The readers the last check found, by serial, and the one in use (-1
    // for none); commandsHeld while a job holds the reader commands.
    void ShowAttachedReaders(const QStringList &serials, int inUse, bool commandsHeld);
    // The reader picked in the menu: its serial, or empty when it is the one
    // in use or none. The tick stays on the reader in use until the other is
    // connected.
    QString ReaderPicked(int index);
    // While held, the commands that talk to the reader are disabled.
    void HoldReaderCommands(bool held);
    // Blocks of a table transfer done of all; all < 0 for a read, whose
    // table comes in one stream; all == 0 hides it.
    void ShowProgress(int done, int total);

    // The command that edits the names of the reader in use, last in the
    // reader menu; enabled while a reader is in use.
    void AddNameCommand(QAction &action);
    // The serial of the reader in use as the device list gives it (the key
    // of its names); empty with none.
    QString InUseSerial() const;
    // The reader's name under the serial and version panels, and each output
    // label under its output's caption; without them, the controls as
    // designed.
    void ShowReaderName(const readernames::ReaderName &name);

private:
    QWidget &m_window;
    Ui::MainWindow &m_ui;
    QMenu &m_readerMenu;
    QProgressBar &m_progress;
    std::function<void(int index)> m_chooseReader;
    bool m_readerShown = false;
    QStringList m_listedReaders;
    int m_readerInUse = -1;
    QAction *m_nameCommand = nullptr;
    QLabel *m_nameLabel = nullptr;
    QStringList m_outputCaptions; // as designed
    QList<QRect> m_outputCaptionPlaces;
};
