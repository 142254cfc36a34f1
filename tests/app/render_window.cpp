// Renders the main window offscreen, connected to a scripted reader, and
// saves the picture: render-window OUT.png [settings | english | servicemenu |
// englishservicemenu | filedialog | names | englishnames | namedialog | englishnamedialog | grantdialog | englishgrantdialog]
//   settings    the Settings tab
//   names       a reader with a name and output labels (englishnames: in English)
//   namedialog  the dialog "Имя…" of that reader (englishnamedialog: in English)
//   grantdialog the dialog "Выдать карту…" (englishgrantdialog: in English)
//   english     the window of a user whose messages language is English
//   servicemenu the open "Сервис" menu (englishservicemenu: in English)
//   filedialog  the tool's file dialog as a Russian user sees it
// READER_RENDER_SCREEN=WIDTHxHEIGHT@SCALE renders on such a screen (for
// instance 1366x768@1.25, a small laptop at 125 %); the picture is then in
// the screen's device pixels.
#include "cards/cardtablemodel.h"
#include "cards/cardtext.h"
#include "reader/cardtransfer.h"
#include "app/fittingscale.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "offscreenscreen.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"
#include "testdatafolder.h"
#include "platform/uilanguage.h"
#include "platform/datafolder.h"
#include "files/readernames.h"
#include "window/cardchangedialog.h"
#include "window/readernamedialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTest>

namespace {

// How long the scripted reader takes over each part of a write it is sent.
constexpr unsigned long WriteAckDelayMs = 20;

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The names of the pictures are the picture's own, never the user's.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QTemporaryDir screenConfig;
    const QRegularExpressionMatch screen = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@([0-9.]+)$"))
                                               .match(qEnvironmentVariable("READER_RENDER_SCREEN"));
    if (screen.hasMatch()
        && !UseOffscreenScreen(screenConfig, QSize(screen.captured(1).toInt(), screen.captured(2).toInt()),
                               screen.captured(3).toDouble()))
        return 1;
    // As the tool's own entry makes it: at a scale at which the window fits.
    FittingApplication fitting(argc, argv);
    const QStringList args = fitting.app().arguments();
    if (args.size() < 2) {
        qWarning("usage: render-window OUT.png [settings | english | servicemenu | englishservicemenu | filedialog | write | names | englishnames | namedialog | englishnamedialog | grantdialog | englishgrantdialog]");
        return 2;
    }
    const QString what = args.value(2);
    const UiTranslations translations(what.startsWith(QLatin1String("english")) ? UiLanguage::English : UiLanguage::Russian,
                                      TranslationFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/')),
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!translations.Missing().isEmpty())
        qWarning("Translation not found: %s", qPrintable(translations.Missing()));

    if (what == QLatin1String("filedialog")) {
        QFileDialog dialog(nullptr, QStringLiteral("Сохранить список водителей"), TestDataFolder(),
                           QStringLiteral("Text files (*.txt *.TXT)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(QStringLiteral("CardList.txt"));
        dialog.show();
        QTest::qWait(200);
        return dialog.grab().save(args[1]) ? 0 : 1;
    }

    const readernames::ReaderName named{
        QStringLiteral("Вход 1, турникет, корпус А"), QStringLiteral("Корпус А, 1-й этаж"),
        {QStringLiteral("Замок"), QString(), QStringLiteral("Турникет вход"), QStringLiteral("Сирена")}};
    if (what.endsWith(QLatin1String("namedialog"))) {
        ReaderNameDialog dialog(ReaderNamesFile(), QStringLiteral("OV000123"), named);
        dialog.show();
        QTest::qWait(200);
        return dialog.grab().save(args[1]) ? 0 : 1;
    }
    if (what.endsWith(QLatin1String("grantdialog"))) {
        CardChangeDialog dialog(jobs::CardChange::Kind::Grant, nullptr);
        dialog.show();
        QTest::qWait(200);
        return dialog.grab().save(args[1]) ? 0 : 1;
    }
    if (what.endsWith(QLatin1String("names")))
        readernames::SaveReaderName(ReaderNamesFile(), QStringLiteral("OV000123"), named);

    ScriptedBridge script;
    RecordingPrompts prompts;
    script.devices = {{0x1209, 0x0001, "OV000123"}};
    script.replies.insert("NUMBER=?;", "NUMBER=OV000123;");
    script.replies.insert("VERSION=?;", "VERSION=1.14;");
    script.replies.insert("DEVICE_MODE=?;", "DEVICE_MODE=1;");
    script.replies.insert("MODBUS_ADDR=?;", "MODBUS_ADDR=F0;");
    script.replies.insert("MODBUS_SPEED=?;", "MODBUS_SPEED=19200;");

    MainWindow window([&script] { return script.table(); }, TestDataFolder());
    window.session().supervisor().Timer1.stop();
    window.show();
    window.session().supervisor().Timer1Timer();
    if (!ReaderSettled(window))
        return 1;
    if (what == QLatin1String("settings"))
        window.findChild<QTabWidget *>("pcCardControl")->setCurrentIndex(1);
    if (what == QLatin1String("write")) {
        // A full table's write, caught halfway, its progress in the menu bar.
        QList<cards::CardRow> rows;
        for (int i = 0; i < cards::MaxCards; ++i)
            rows.append({cards::OrdinalText(i), QString(), QStringLiteral("0001"), QString::number(500000 + i)});
        window.cardTable().LoadRows(rows);
        script.onWrite = [&script](const QByteArray &written) {
            QThread::msleep(WriteAckDelayMs);
            script.readStream += written.size() < cards::TransferBlockSize ? QByteArray(2, '\x06')
                                                                            : QByteArray(1, '\x06');
        };
        window.findChild<QPushButton *>("btSort")->click();
        auto *progress = window.findChild<QProgressBar *>("TransferProgress");
        if (!QTest::qWaitFor([&] { return progress->value() >= progress->maximum() / 2; }, ReaderSettleMs))
            return 1;
    }
    QApplication::processEvents();
    if (what.endsWith(QLatin1String("servicemenu"))) {
        auto *menu = window.findChild<QMenu *>(QStringLiteral("N6"));
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        QTest::qWait(100);
        return menu->grab().save(args[1]) ? 0 : 1;
    }
    return window.grab().save(args[1]) ? 0 : 1;
}
