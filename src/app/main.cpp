#include "eventlogfile.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Names the per-user folder (~/.config/reader-config) that an installed
    // copy keeps its state in.
    QApplication::setApplicationName(QStringLiteral("reader-config"));
    // The desktop entry that launches the tool, for the desktop's window list.
    QGuiApplication::setDesktopFileName(QStringLiteral(READER_APP_ID));
    MainWindow window({}, {}, EventLogFile::DefaultFolder());
    window.show();
    return app.exec();
}
