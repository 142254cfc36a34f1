// Renders the dialog of "Сравнить со считывателем" offscreen, as the real
// main window shows it against a scripted reader, and saves the picture:
// render-compare OUT.png
#include "window/cardcomparisondialog.h"
#include "cards/cardtablemodel.h"
#include "fakecardreader.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "reader/readerlink.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"
#include "testdatafolder.h"

#include <QAction>
#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt reads the platform name while QApplication is constructed, so the variable has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        qWarning("usage: render-compare OUT.png");
        return 2;
    }
    // The script outlives the window, because locals are destroyed in reverse order and the
    // window's lambda holds a reference to it.
    ScriptedBridge script;
    FakeCardReader reader(script);
    RecordingPrompts prompts;

    MainWindow window([&script] { return script.table(); }, TestDataFolder());
    // The timer is stopped and the link's bridge, handle and flags are filled in by hand, so the
    // window counts as connected without going through a connection.
    window.session().supervisor().Timer1.stop();
    window.session().link().bridge = script.table();
    window.session().link().DeviceHandle = ScriptedBridge::Handle();
    window.session().link().LinkFlags = LinkOpen | LinkReady;
    window.cardTable().LoadRows({
        {"  1", "Иванов И. И.", "0001", "1234567890123"},
        {"  2", "Петрова А. С.", "2000", "7340021"},
        {"  3", "Сидоров П. П.", "0120", "5566778"},
        {"  4", "Кузнецова Е. В.", "1001", "9988776655"},
        {"  5", "Смирнов; охрана", "0002", "42"},
    });
    // Against the rows above, 42, 7340021 and 1234567890123 agree. 5566778 differs in its outputs
    // (0120 in the table, 0100 here), 9988776655 is in the table only, and 8800555 and 1122334455
    // are in the reader only.
    reader.stored = CardRecordStream({
        {42, cards::PackOutputsCode(u"0002")},
        {5566778, cards::PackOutputsCode(u"0100")},
        {7340021, cards::PackOutputsCode(u"2000")},
        {8800555, cards::PackOutputsCode(u"0001")},
        {1234567890123ull, cards::PackOutputsCode(u"0001")},
        {1122334455, cards::PackOutputsCode(u"1000")},
    });
    window.show();
    window.findChild<QAction *>("CompareWithReader1")->trigger();
    if (!ReaderSettled(window))
        return 1;
    auto *dialog = window.findChild<CardComparisonDialog *>();
    if (!dialog)
        return 1;
    QApplication::processEvents();
    // The exit code is 0 only when the picture was saved; 2 is kept for a missing argument.
    return dialog->grab().save(args[1]) ? 0 : 1;
}
