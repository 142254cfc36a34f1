// Renders the dialog of "История считывателя…" offscreen, in the main
// window's font, with a few snapshots of one reader, and saves the picture:
// render-history OUT.png [TRANSLATION.qm]
#include "window/readerhistorydialog.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"
#include "testdatafolder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTranslator>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        qWarning("usage: render-history OUT.png [TRANSLATION.qm]");
        return 2;
    }
    // The English captions, to see that they fit as well.
    QTranslator translation;
    // The translator goes in before the window and the dialog are built, so that captions looked
    // up during construction are already translated. A file that does not load is passed over, and
    // the picture then shows the source captions.
    if (args.size() > 2 && translation.load(args[2]))
        QCoreApplication::installTranslator(&translation);
    ScriptedBridge script;
    RecordingPrompts prompts;
    MainWindow window([&script] { return script.table(); }, TestDataFolder());
    window.session().supervisor().Timer1.stop();

    QTemporaryDir folder;
    const QDateTime start(QDate(2027, 1, 1), QTime(9, 15, 3), Qt::UTC);
    // Each step changes something the history can show: the second adds 666 and 1234567890123, the
    // third turns 77 from 1 to 2 and drops 555, and the fourth drops 1234567890123.
    const QList<std::pair<QString, QList<cards::CardRecord>>> writes{
        {QStringLiteral("Сохранить карты"), {{77, 1}, {555, 1024}}},
        {QStringLiteral("Сохранить настройки"), {{77, 1}, {555, 1024}, {666, 9}, {1234567890123ull, 1089}}},
        {QStringLiteral("Записать и проверить"), {{77, 2}, {666, 9}, {1234567890123ull, 1089}}},
        {QStringLiteral("undo"), {{77, 2}, {666, 9}}},
    };
    int minutes = 0;
    int speed = 9600;
    for (const auto &[cause, records] : writes) {
        snapshots::ReaderSnapshot snapshot;
        snapshot.serial = "OV000123";
        // The minutes grow before they are used, so the snapshots are stamped 09:22:03, 09:29:03,
        // 09:36:03 and 09:43:03 UTC.
        snapshot.time = start.addSecs(60 * (minutes += 7));
        snapshot.cause = cause;
        snapshot.records = records;
        snapshot.mode = 1;
        snapshot.address = QStringLiteral("0A");
        snapshot.speed = speed;
        // The speed alternates, giving 9600, 57600, 9600 and 57600 over the four snapshots.
        speed = speed == 9600 ? 57600 : 9600;
        snapshots::SaveSnapshot(folder.path(), snapshot, QStringLiteral("window"));
    }
    // The present state has the mode, address and speed of the last snapshot, so the two differ by
    // record 4242 alone.
    snapshots::ReaderSnapshot now;
    now.records = {{77, 2}, {666, 9}, {4242, 1}};
    now.mode = 1;
    now.address = QStringLiteral("0A");
    now.speed = 57600;
    window.show();
    ReaderHistoryDialog *dialog =
        ReaderHistoryDialog::ShowIn(&window, "OV000123", snapshots::ReadHistory(folder.path(), "OV000123", now));
    QApplication::processEvents();
    return dialog->grab().save(args[1]) ? 0 : 1;
}
