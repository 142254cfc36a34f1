// Renders the main window offscreen, connected to a scripted reader, and
// saves the picture: render-window OUT.png [settings]
#include "mainwindow.h"
#include "recordingprompts.h"
#include "testdatafolder.h"
#include "scriptedbridge.h"

#include <QApplication>
#include <QTabWidget>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        qWarning("usage: render-window OUT.png [settings]");
        return 2;
    }
    ScriptedBridge script;
    RecordingPrompts prompts;
    script.devices = {{0x1209, 0x0001, "OV000123"}};
    script.replies.insert("NUMBER=?;", "NUMBER=OV000123;");
    script.replies.insert("VERSION=?;", "VERSION=1.14;");
    script.replies.insert("DEVICE_MODE=?;", "DEVICE_MODE=1;");
    script.replies.insert("MODBUS_ADDR=?;", "MODBUS_ADDR=F0;");
    script.replies.insert("MODBUS_SPEED=?;", "MODBUS_SPEED=19200;");

    MainWindow window([&script] { return script.table(); }, TestDataFolder());
    window.supervisor().Timer1.stop();
    window.show();
    window.supervisor().Timer1Timer();
    if (args.value(2) == QLatin1String("settings"))
        window.findChild<QTabWidget *>("pcCardControl")->setCurrentIndex(1);
    QApplication::processEvents();
    return window.grab().save(args[1]) ? 0 : 1;
}
