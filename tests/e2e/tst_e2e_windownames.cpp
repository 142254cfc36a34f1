// The names this PC keeps of a reader, in the window as a person edits them
// (Сервис → Считыватель → Имя…, typed, OK) against reader-emulator: shown
// under the serial and in the output captions, and the same names that
// reader-cli sets and reads.
#include "emulatorprocess.h"
#include "logcolours.h"
#include "programrun.h"
#include "readersettled.h"
#include "testdatafolder.h"
#include "window/mainwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr int ConnectMs = 15000;
constexpr int RunTimeoutMs = 20000;
constexpr char Serial[] = "WINNAME";

ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

QString Shown(const QAction *action)
{
    return QString(action->text()).remove(QLatin1Char('&'));
}

QAction *ActionShown(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (Shown(action) == text)
            return action;
    }
    return nullptr;
}

} // namespace

class tst_E2eWindowNames : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowSavesWhatCliReads();
    void cliSetsWhatWindowShows();
    void brokenFileToldAndKept();
    void refusedSaveStaysInTheDialog();

private:
    void startWindow();
    QString text(const char *label) const { return m_window->findChild<QLabel *>(label)->text(); }
    // Opens Сервис → Считыватель → Имя… with the mouse; edit runs on the
    // dialog while it is open, and ends it.
    void editNames(const std::function<void(QDialog &)> &edit);
    // Clicks Сервис → Считыватель → Имя… and nothing more.
    void clickNameItem();
    QString namesFile() const { return m_folder->filePath(QStringLiteral("data/reader-config/reader-names.json")); }
    QStringList redLines() const;
    QJsonObject cliNames();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<EmulatorProcess> m_emulator;
    MainWindow *m_window = nullptr;
};

void tst_E2eWindowNames::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder->filePath(QStringLiteral("data"))));
    m_emulator = std::make_unique<EmulatorProcess>();
    QVERIFY2(m_emulator->start({"--serial", Serial}), m_emulator->errorOutput());
}

void tst_E2eWindowNames::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_emulator.reset();
    m_folder.reset();
}

void tst_E2eWindowNames::startWindow()
{
    m_window = new MainWindow({}, TestDataFolder());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto *log = m_window->findChild<QTextEdit *>("mLog");
    QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(QStringLiteral("ModBusSpeed Ok")), ConnectMs);
    QVERIFY(ReaderSettled(*m_window));
    QCOMPARE(text("Panel1"), QString::fromLatin1(Serial));
}

void tst_E2eWindowNames::editNames(const std::function<void(QDialog &)> &edit)
{
    bool edited = false;
    // The dialog is modal: it is worked on from the event loop it runs.
    std::function<void()> onDialog = [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(20, m_window, onDialog);
            return;
        }
        edit(*dialog);
        edited = true;
        if (dialog->isVisible())
            dialog->reject();
    };
    QTimer::singleShot(0, m_window, onDialog);
    clickNameItem();
    QTRY_VERIFY(edited);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void tst_E2eWindowNames::clickNameItem()
{
    QMenuBar *bar = m_window->menuBar();
    auto *service = m_window->findChild<QMenu *>("N6");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(service->menuAction()).center());
    QTRY_VERIFY(service->isVisible());
    auto *readers = m_window->findChild<QMenu *>("ReaderMenu1");
    QVERIFY(readers->isEnabled());
    QTest::mouseClick(service, Qt::LeftButton, {}, service->actionGeometry(readers->menuAction()).center());
    QTRY_VERIFY(readers->isVisible());
    QAction *name = ActionShown(*readers, QStringLiteral("Имя…"));
    QVERIFY(name);
    QVERIFY(name->isEnabled());
    QTest::mouseClick(readers, Qt::LeftButton, {}, readers->actionGeometry(name).center());
}

QStringList tst_E2eWindowNames::redLines() const
{
    QStringList lines;
    const QTextDocument *document = m_window->findChild<QTextEdit *>("mLog")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty() && LogLineColour(block) == QColor(255, 0, 0))
            lines << block.text();
    }
    return lines;
}

QJsonObject tst_E2eWindowNames::cliNames()
{
    const ProgramRun run = RunCli({"name", "--reader", Serial, "--json"});
    if (run.exitCode != 0)
        qWarning("%s", run.err.constData());
    return QJsonDocument::fromJson(run.out).object();
}

namespace {

void Retype(QDialog &dialog, const char *edit, const QString &text)
{
    auto *field = dialog.findChild<QLineEdit *>(edit);
    QVERIFY(field);
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    // Key by key, as a Russian keyboard sends them (keyClicks takes ASCII only).
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(field->text(), text);
}

void PressOk(QDialog &dialog)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

} // namespace

// Typed in the dialog: shown at once, kept, and what reader-cli reads; the
// captions of outputs without a label as designed.
void tst_E2eWindowNames::windowSavesWhatCliReads()
{
    startWindow();
    QCOMPARE(text("ReaderName1"), QString());
    QCOMPARE(text("Label1"), QStringLiteral("Вых. 1"));

    editNames([](QDialog &dialog) {
        Retype(dialog, "edReaderName", QStringLiteral("Вход 1, турникет"));
        Retype(dialog, "edReaderPlace", QStringLiteral("Корпус А"));
        Retype(dialog, "edOutputLabel1", QStringLiteral("Замок"));
        QTest::keyClick(dialog.findChild<QLineEdit *>("edOutputLabel1"), Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(text("Panel1"), QString::fromLatin1(Serial));
    QCOMPARE(text("ReaderName1"), QStringLiteral("Вход 1, турникет"));
    QCOMPARE(text("Label1"), QStringLiteral("Вых. 1\nЗамок"));
    for (const char *caption : {"Label2", "Label3", "Label4"})
        QVERIFY2(!text(caption).contains(QLatin1Char('\n')), caption);

    const QJsonObject kept = cliNames();
    QCOMPARE(kept["name"].toString(), QStringLiteral("Вход 1, турникет"));
    QCOMPARE(kept["place"].toString(), QStringLiteral("Корпус А"));
    QCOMPARE(kept["outputs"].toArray(), (QJsonArray{"Замок", QJsonValue(), QJsonValue(), QJsonValue()}));

    // Cancel keeps what was kept, whatever was typed.
    editNames([](QDialog &dialog) {
        Retype(dialog, "edReaderName", QStringLiteral("Другое"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(text("ReaderName1"), QStringLiteral("Вход 1, турникет"));
    QCOMPARE(cliNames()["name"].toString(), QStringLiteral("Вход 1, турникет"));
}

// Set by reader-cli before the window starts: shown on connecting, and in
// the dialog; the window's change then read back by reader-cli.
void tst_E2eWindowNames::cliSetsWhatWindowShows()
{
    const ProgramRun set = RunCli({"name", "--reader", Serial, "Склад", "--output", "2=Сирена"});
    QCOMPARE(set.exitCode, 0);
    startWindow();
    QCOMPARE(text("ReaderName1"), QStringLiteral("Склад"));
    QCOMPARE(text("Label1"), QStringLiteral("Вых. 1"));
    QCOMPARE(text("Label2"), QStringLiteral("Вых. 2\nСирена"));

    editNames([](QDialog &dialog) {
        QCOMPARE(dialog.findChild<QLineEdit *>("edReaderName")->text(), QStringLiteral("Склад"));
        QCOMPARE(dialog.findChild<QLineEdit *>("edOutputLabel2")->text(), QStringLiteral("Сирена"));
        Retype(dialog, "edOutputLabel2", QString());
        Retype(dialog, "edOutputLabel4", QStringLiteral("Табло"));
        PressOk(dialog);
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(text("Label2"), QStringLiteral("Вых. 2"));
    QCOMPARE(text("Label4"), QStringLiteral("Вых. 4\nТабло"));
    const QJsonObject kept = cliNames();
    QCOMPARE(kept["name"].toString(), QStringLiteral("Склад"));
    QCOMPARE(kept["outputs"].toArray(), (QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), "Табло"}));
}

// A names file that is no such file: said in red once as the reader connects,
// again when the user asks for the names, no dialog opens, and the file is
// left as it was.
void tst_E2eWindowNames::brokenFileToldAndKept()
{
    QVERIFY(QDir().mkpath(QFileInfo(namesFile()).absolutePath()));
    QFile file(namesFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"readers\": {\"WINNAME\": 5}}");
    file.close();
    startWindow();
    QStringList told = redLines();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(namesFile()), qPrintable(told.first()));
    QVERIFY2(told.first().contains(QStringLiteral("оставлен как есть")), qPrintable(told.first()));
    QCOMPARE(text("ReaderName1"), QString());

    bool dialogOpened = false;
    QTimer::singleShot(300, m_window, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogOpened = true;
            dialog->reject();
        }
    });
    clickNameItem();
    QTest::qWait(400);
    QVERIFY(!dialogOpened);
    QCOMPARE(redLines(), QStringList() << told.first() << told.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\"readers\": {\"WINNAME\": 5}}"));
}

// A save that fails (a folder stands where the file goes) is said in the
// dialog, which stays open with what was typed; nothing is shown as kept.
void tst_E2eWindowNames::refusedSaveStaysInTheDialog()
{
    startWindow();
    editNames([this](QDialog &dialog) {
        Retype(dialog, "edReaderName", QStringLiteral("Вход"));
        // Another program puts a folder there while the dialog is open.
        QVERIFY(QDir().mkpath(namesFile()));
        PressOk(dialog);
        QVERIFY(dialog.isVisible());
        auto *problem = dialog.findChild<QLabel *>("ReaderNameProblem");
        QVERIFY(problem->isVisible());
        QVERIFY2(problem->text().contains(namesFile()), qPrintable(problem->text()));
        QCOMPARE(dialog.findChild<QLineEdit *>("edReaderName")->text(), QStringLiteral("Вход"));
    });
    QCOMPARE(text("ReaderName1"), QString());
    QVERIFY(QFileInfo(namesFile()).isDir());
}

QTEST_MAIN(tst_E2eWindowNames)
#include "tst_e2e_windownames.moc"
