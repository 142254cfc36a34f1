#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Names the per-user folder (~/.config/reader-config) used when the
    // executable's folder cannot be written.
    QApplication::setApplicationName(QStringLiteral("reader-config"));
    MainWindow window;
    window.show();
    return app.exec();
}
