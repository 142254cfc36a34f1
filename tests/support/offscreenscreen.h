#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// The offscreen platform with one screen of the given size in device pixels,
// at the given scale (QT_SCALE_FACTOR), whatever the environment says. Call it
// before the application object is made; folder keeps the platform's
// configuration file and must live as long as the application.
inline bool UseOffscreenScreen(const QTemporaryDir &folder, const QSize &pixels, double scale)
{
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile config(path);
    if (!folder.isValid() || !config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(pixels.width())
                     .arg(pixels.height())
                     .toUtf8());
    config.close();
#ifdef Q_OS_WIN
    // The platform's arguments are split at colons, so the file is named
    // without a drive letter: relative to the folder that holds the
    // temporary one, which becomes the current folder.
    const QDir temporary = QFileInfo(folder.path()).dir();
    if (!QDir::setCurrent(temporary.path()))
        return false;
    const QString named = temporary.relativeFilePath(path);
#else
    const QString named = path;
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(named));
    if (scale == 1.0)
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    return true;
}

// QTEST_MAIN on an offscreen screen of width x height device pixels at scale.
#define READER_TEST_MAIN_ON_SCREEN(TestObject, width, height, scale)                                     \
    int main(int argc, char *argv[])                                                                     \
    {                                                                                                    \
        QTemporaryDir screenConfig;                                                                      \
        if (!UseOffscreenScreen(screenConfig, QSize(width, height), scale))                              \
            return 1;                                                                                    \
        QApplication app(argc, argv);                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                         \
        TestObject test;                                                                                 \
        return QTest::qExec(&test, argc, argv);                                                          \
    }
