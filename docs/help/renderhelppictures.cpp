// Renders the pictures of the help pages from the real main window,
// offscreen, against a scripted reader, in each of the window's languages:
//   render-help-pictures FOLDER
// writes FOLDER/<picture>-ru.png and FOLDER/<picture>-en.png for the pictures
//   window    the card table with new cards captured, and the event log
//   settings  the Settings tab
//   service   the open "Сервис" menu
//   readers   its "Считыватель" menu with two readers attached
// The build runs it, so the help always shows the window as it is.
#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "offscreenscreen.h"
#include "readersettled.h"
#include "scriptedbridge.h"
#include "platform/uilanguage.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <cstdio>

namespace {

// Long enough for a few card polls (one each 500 ms after the last).
constexpr int CapturePauseMs = 1600;
// Long enough for a menu to be laid out and painted.
constexpr int MenuPauseMs = 100;
// A screen that holds the whole window at its designed size, at 96 dpi.
constexpr QSize ScreenPixels(1280, 1024);

// The offscreen platform's notes on what it cannot do (raise a window, grab
// the keyboard) are no news to the build's output.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct Language
{
    UiLanguage language;
    const char *suffix;
    QStringList surnames;
};

void ScriptReader(ScriptedBridge &script, const QList<QByteArray> &serials)
{
    script.devices.clear();
    for (const QByteArray &serial : serials)
        script.devices.append({0x1209, 0x0001, serial});
    script.replies.insert("NUMBER=?;", "NUMBER=" + serials.first() + ";");
    script.replies.insert("VERSION=?;", "VERSION=1.14;");
    script.replies.insert("DEVICE_MODE=?;", "DEVICE_MODE=1;");
    script.replies.insert("MODBUS_ADDR=?;", "MODBUS_ADDR=F0;");
    script.replies.insert("MODBUS_SPEED=?;", "MODBUS_SPEED=19200;");
    script.replies.insert("CARDNUMBER=?;", "CARDNUMBER=0;");
}

bool Save(QWidget *widget, const QString &folder, const QString &name, const char *suffix)
{
    const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, QLatin1String(suffix)));
    if (widget->grab().save(path))
        return true;
    std::fprintf(stderr, "render-help-pictures: cannot write %s\n", qPrintable(path));
    return false;
}

bool ShowMenu(QMenu *menu, QWidget *window)
{
    menu->popup(window->mapToGlobal(QPoint(0, 0)));
    QTest::qWait(MenuPauseMs);
    return menu->isVisible();
}

bool Render(const Language &language, const QString &folder, const QString &dataFolder)
{
    const UiTranslations translations(language.language,
                                      TranslationFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/')),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!translations.Missing().isEmpty()) {
        std::fprintf(stderr, "render-help-pictures: translation not found: %s\n", qPrintable(translations.Missing()));
        return false;
    }
    {
        ScriptedBridge script;
        ScriptReader(script, {"OV000123"});
        MainWindow window([&script] { return script.table(); }, dataFolder);
        window.session().supervisor().Timer1.stop();
        window.show();
        window.session().supervisor().Timer1Timer();
        if (!ReaderSettled(window))
            return false;
        QList<cards::CardRow> rows;
        const QStringList outputs{"0120", "0001", "2000", "0101"};
        for (int i = 0; i < language.surnames.size(); ++i)
            rows.append({cards::OrdinalText(i), language.surnames[i], outputs[i % outputs.size()],
                         QString::number(4000100 + 37 * i)});
        window.cardTable().LoadRows(rows);
        // Two cards held at the reader one after the other.
        for (const QByteArray &card : {QByteArray("1234567890123"), QByteArray("7355608")}) {
            script.replies.insert("CARDNUMBER=?;", "CARDNUMBER=" + card + ";");
            QTest::qWait(CapturePauseMs);
        }
        if (!ReaderSettled(window) || !Save(&window, folder, QStringLiteral("window"), language.suffix))
            return false;
        window.findChild<QTabWidget *>(QStringLiteral("pcCardControl"))->setCurrentIndex(1);
        QApplication::processEvents();
        if (!Save(&window, folder, QStringLiteral("settings"), language.suffix))
            return false;
        window.findChild<QTabWidget *>(QStringLiteral("pcCardControl"))->setCurrentIndex(0);
        auto *service = window.findChild<QMenu *>(QStringLiteral("N6"));
        if (!ShowMenu(service, &window) || !Save(service, folder, QStringLiteral("service"), language.suffix))
            return false;
        service->hide();
    }
    {
        ScriptedBridge script;
        ScriptReader(script, {"OV000123", "OV000456"});
        MainWindow window([&script] { return script.table(); }, dataFolder);
        window.session().supervisor().Timer1.stop();
        window.show();
        window.session().supervisor().Timer1Timer();
        if (!ReaderSettled(window))
            return false;
        auto *readers = window.findChild<QMenu *>(QStringLiteral("ReaderMenu1"));
        if (!ShowMenu(readers, &window) || !Save(readers, folder, QStringLiteral("readers"), language.suffix))
            return false;
        readers->hide();
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen, in folders of its own: the build's user, home and desktop
    // are neither read nor written.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home.path()));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkdir(runtime) || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                      | QFileDevice::ExeOwner))
        return 1;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    if (!UseOffscreenScreen(home, ScreenPixels, 1.0))
        return 1;
    qInstallMessageHandler(QuietPlatformNotes);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: render-help-pictures FOLDER\n");
        return 2;
    }
    if (!QDir().mkpath(args[1]))
        return 1;
    const QList<Language> languages{
        {UiLanguage::Russian, "ru", {"Иванов", "Петрова", "Сидоров", "Водитель"}},
        {UiLanguage::English, "en", {"Smith", "Jones", "Taylor", "Driver"}},
    };
    for (const Language &language : languages) {
        if (!Render(language, args[1], home.path()))
            return 1;
    }
    return 0;
}
