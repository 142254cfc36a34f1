/*
 * Checks how the window's language is chosen from environment variables, and that counts, Qt's
 * dialogs, the window's captions and log, and the tool's questions then appear in it. The choice
 * is tested alone, through UiLanguageOf; the other tests skip it and name a language to a
 * UiTranslations object. That object is made before the texts under test and stays a named local
 * until the test ends, because the counts and widgets are handed no language themselves. The data
 * functions supply rows to the tests whose names they share.
 */
#include "app/cardlistcommands.h"
#include "cards/cardtablecheck.h"
#include "cards/countwords.h"
#include "window/mainwindow.h"
#include "reader/connectionsupervisor.h"
#include "readersettled.h"
#include "recordingprompts.h"
#include "scriptedbridge.h"
#include "testdatafolder.h"
#include "platform/uilanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QRegularExpression>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeView>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

// The window's languages: Russian by default with Qt's own texts in Russian,
// English for a user whose messages language is English.
class tst_Language : public QObject
{
    Q_OBJECT
private slots:
    void languageFromTheEnvironment_data();
    void languageFromTheEnvironment();
    void russianCounts_data();
    void russianCounts();
    void qtTextsAreRussian();
    void fileDialogListIsRussian();
    void englishWindow();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
};

namespace {

// applicationDirPath() comes without a trailing slash, so one is added before the path goes to
// TranslationFolders. The path needs an application object, which QTEST_MAIN has made by the time
// a test runs.
QStringList TranslationFoldersHere()
{
    return TranslationFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

QString QtTranslations()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

} // namespace

// The rows set out the precedence LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and that a language other
// than English leaves the window Russian.
void tst_Language::languageFromTheEnvironment_data()
{
    QTest::addColumn<QStringList>("variables"); // NAME=value
    QTest::addColumn<bool>("english");

#ifdef Q_OS_WIN
    // Windows sets none of the variables: the system's display language decides.
    QTest::newRow("nothing set: the system's language")
        << QStringList{} << !QLocale::system().uiLanguages().value(0).startsWith(QLatin1String("ru"));
#else
    QTest::newRow("nothing set") << QStringList{} << false;
#endif
    QTest::newRow("LANG ru_RU") << QStringList{"LANG=ru_RU.UTF-8"} << false;
    QTest::newRow("LANG en_US") << QStringList{"LANG=en_US.UTF-8"} << true;
    QTest::newRow("LANG de_DE: Russian, the window's own") << QStringList{"LANG=de_DE.UTF-8"} << false;
    QTest::newRow("LC_MESSAGES before LANG") << QStringList{"LANG=ru_RU.UTF-8", "LC_MESSAGES=en_GB.UTF-8"} << true;
    QTest::newRow("LC_ALL before LC_MESSAGES") << QStringList{"LC_ALL=ru_RU.UTF-8", "LC_MESSAGES=en_GB.UTF-8"}
                                               << false;
    // LANGUAGE is a colon-separated list: en_US:ru asks for English first, and that outranks even
    // a Russian LC_ALL.
    QTest::newRow("LANGUAGE first of all") << QStringList{"LANGUAGE=en_US:ru", "LC_ALL=ru_RU.UTF-8"} << true;
    QTest::newRow("LANGUAGE's first entry counts") << QStringList{"LANGUAGE=ru:en", "LANG=en_US.UTF-8"} << false;
    // This splits into the name and an empty value, so the variable is present in the environment
    // and yet must not decide; LANG does.
    QTest::newRow("empty LANGUAGE is passed over") << QStringList{"LANGUAGE=", "LANG=en_US.UTF-8"} << true;
}

void tst_Language::languageFromTheEnvironment()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, english);
    // Starts empty rather than as a copy of the process's environment, so the variables of the
    // machine running the test cannot change a row's result.
    QProcessEnvironment environment;
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    // Reduced to a yes or no: a row with false accepts any result but English.
    QCOMPARE(UiLanguageOf(environment) == UiLanguage::English, english);
}

// The last digit picks the form, except that 11 to 14 take the form of 5: 21 gives "карта" and 24
// "карты", but 11, 12, 14 and 111 give "карт". The cards column tells three forms apart; for bytes
// the forms of 1 and 5 are spelled alike.
void tst_Language::russianCounts_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("cards");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("0") << qint64(0) << "0 карт" << "0 байт";
    QTest::newRow("1") << qint64(1) << "1 карта" << "1 байт";
    QTest::newRow("2") << qint64(2) << "2 карты" << "2 байта";
    QTest::newRow("4") << qint64(4) << "4 карты" << "4 байта";
    QTest::newRow("5") << qint64(5) << "5 карт" << "5 байт";
    QTest::newRow("11") << qint64(11) << "11 карт" << "11 байт";
    QTest::newRow("12") << qint64(12) << "12 карт" << "12 байт";
    QTest::newRow("14") << qint64(14) << "14 карт" << "14 байт";
    QTest::newRow("21") << qint64(21) << "21 карта" << "21 байт";
    QTest::newRow("24") << qint64(24) << "24 карты" << "24 байта";
    QTest::newRow("111") << qint64(111) << "111 карт" << "111 байт";
    QTest::newRow("250") << qint64(250) << "250 карт" << "250 байт";
    QTest::newRow("3000") << qint64(3000) << "3000 карт" << "3000 байт";
    QTest::newRow("3002") << qint64(3002) << "3002 карты" << "3002 байта";
    // The form follows the magnitude. In C++ -12 % 10 is -2, so a rule that tests signed
    // remainders would miss both this row and the next.
    QTest::newRow("-12, a count the reader should not give") << qint64(-12) << "-12 карт" << "-12 байт";
    QTest::newRow("-22") << qint64(-22) << "-22 карты" << "-22 байта";
    // Cut to 32 bits this count would be 705032705, which ends in 5 and would take "карт"; the
    // expected "карта" therefore also shows that the form is picked from the full value.
    QTest::newRow("beyond 32 bits") << qint64(5000000001) << "5000000001 карта" << "5000000001 байт";
}

// With the Russian window (the default) counts take the Russian plural forms.
void tst_Language::russianCounts()
{
    QFETCH(qint64, n);
    QFETCH(QString, cards);
    QFETCH(QString, bytes);
    const UiTranslations russian(UiLanguage::Russian, TranslationFoldersHere(), QtTranslations());
    QCOMPARE(cards::CardCount(n), cards);
    QCOMPARE(cards::ByteCount(n), bytes);
}

// Qt's own texts (dialogs, buttons) are Russian whatever the desktop's
// language, as the window is.
void tst_Language::qtTextsAreRussian()
{
    const UiTranslations russian(UiLanguage::Russian, TranslationFoldersHere(), QtTranslations());
    // Compared first, because a failed QCOMPARE ends the test: a missing translation is then
    // reported as such and not as a wrong caption further down.
    QCOMPARE(russian.Missing(), QString());

    // The box is never shown. Its standard buttons exist with their texts once it is constructed,
    // so no modal loop is needed to read them.
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));

    QFileDialog dialog;
    // The platform's native dialog would have no Qt buttons or labels to look through.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto *accept = qobject_cast<QPushButton *>(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save));
    QVERIFY(accept);
    QCOMPARE(accept->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
    // All label texts are gathered, as the wanted label is not known by name; joined, they also
    // serve as the failure message. A search for the phrase tolerates a colon or mnemonic marker
    // around it.
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    QVERIFY2(labels.join('|').contains(QStringLiteral("Имя файла")), qPrintable(labels.join('|')));
}

// The file list of Qt's own file dialog, as the window opens it: the kind of
// a folder and of a text file in Russian, also where Qt's Russian texts lack
// them (Debian 12's qtbase_ru has no "Folder" of Qt 6) and the desktop's
// language is another.
void tst_Language::fileDialogListIsRussian()
{
    // Holds exactly one folder and one empty file, which is the row count of 2 waited for below.
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Архив")));
    QFile text(folder.filePath(QStringLiteral("CardList.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    const UiTranslations russian(UiLanguage::Russian, TranslationFoldersHere(), QtTranslations());
    QCOMPARE(russian.Missing(), QString());

    QFileDialog dialog(nullptr, QStringLiteral("Открыть список водителей"), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    // "treeView" is the object name Qt gives the detailed list inside its own dialog, not a name
    // set by this program, so the result is verified before use.
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(list);
    auto *model = qobject_cast<QFileSystemModel *>(list->model());
    QVERIFY(model);
    const QModelIndex root = model->index(folder.path());
    // QFileSystemModel reads folders in a background thread; right after show() the count may
    // still be 0, hence the retrying compare.
    QTRY_COMPARE(model->rowCount(root), 2);
    constexpr int TypeColumn = 2;
#ifdef Q_OS_WIN
    // Qt names a folder as Windows' Explorer does there ("File Folder").
    const QString folderKind = QStringLiteral("Папка с файлами");
#else
    const QString folderKind = QStringLiteral("Папка");
#endif
    QTRY_COMPARE(model->index(folder.filePath(QStringLiteral("Архив")), TypeColumn).data().toString(), folderKind);
    // The wording for a text file is left open; it must only consist of Cyrillic letters and
    // spaces. An empty kind fails, as does one with a Latin "txt" in it. Ё and ё are listed apart
    // because they lie outside the ranges А-Я and а-я.
    const QString textKind = model->index(text.fileName(), TypeColumn).data().toString();
    QVERIFY2(textKind.contains(QRegularExpression(QStringLiteral("^[А-Яа-яЁё ]+$"))), qPrintable(textKind));
}

// An English user's window: the window's texts, its log lines, its counts and
// Qt's texts are English; the help stays Russian and says so.
void tst_Language::englishWindow()
{
    const UiTranslations english(UiLanguage::English, TranslationFoldersHere(), QtTranslations());
    QCOMPARE(english.Missing(), QString());
    // Declared before the window, whose callback holds a reference to it: locals are destroyed in
    // reverse order, so the script outlives the window.
    ScriptedBridge script;
    RecordingPrompts prompts;
    MainWindow window([&script] { return script.table(); }, TestDataFolder());
    // Calls the handler directly instead of waiting for the timer. The log is compared only after
    // ReaderSettled, since its one expected line comes from this check.
    window.session().supervisor().Timer1Timer();
    QVERIFY(ReaderSettled(window));

    QStringList bar;
    for (QAction *action : window.menuBar()->actions())
        bar << action->text();
    QCOMPARE(bar, QStringList({"&File", "&Help", "&Changes", "&Service"}));
    QCOMPARE(window.findChild<QPushButton *>("btDel")->text(), QStringLiteral("Delete the selected row"));
    QCOMPARE(window.findChild<QTabWidget *>("pcCardControl")->tabText(1), QStringLiteral("Settings"));
    QCOMPARE(window.findChild<QPushButton *>("btSort")->toolTip(),
             QStringLiteral("Save the card list in the reader (without surnames)"));
    QCOMPARE(window.findChild<QTextEdit *>("mLog")->toPlainText(), QStringLiteral("No reader connected\n"));
    QCOMPARE(cards::CardCount(1), QStringLiteral("1 card"));
    QCOMPARE(cards::CardCount(24), QStringLiteral("24 cards"));
    QCOMPARE(cards::ByteCount(-12), QStringLiteral("-12 bytes"));

    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"), QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));

    // The tool's own questions: their text and their buttons.
    prompts.realQuestions = true;
    QStringList shown;
    // Queued before the question is asked, because AskSaveChanges blocks in the box's own event
    // loop. The zero timer fires inside that loop, notes the texts and rejects the box, which lets
    // the call below return Cancel.
    QTimer::singleShot(0, &window, [&shown] {
        auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!question)
            return;
        shown << question->text();
        for (QAbstractButton *button : question->buttons())
            shown << button->text();
        question->reject();
    });
    QCOMPARE(UserPrompts::Current().AskSaveChanges(&window, QStringLiteral("t"),
                                                   CardListCommands::SaveChangesQuestion(cards::UnkeptPart::Cards)),
             UserPrompts::SaveChanges::Cancel);
    // The order of buttons in a box differs between platforms, so the texts are sorted before they
    // are compared with a sorted list.
    shown.sort();
    QCOMPARE(shown, QStringList({"Cancel", "Card numbers or outputs were changed and are neither in the reader nor in "
                                           "a file.\nSave the changes to the card table?",
                                 "Don't save", "Save"}));
    QCOMPARE(CardListCommands::SaveChangesQuestion(cards::UnkeptPart::Surnames),
             QStringLiteral("The surnames are in no file, and the reader does not keep them (the card numbers and "
                            "outputs are kept).\nSave the changes to the card table?"));
    // The finding holds row index 2, counted from zero, and the question names it as row 3,
    // counted from one. The unreadable text "abc" itself is not shown.
    QCOMPARE(cards::UnreadableCardsQuestion({{cards::CardTableFinding::Kind::Unreadable, {2}, 0, QStringLiteral("abc")}}),
             QStringLiteral("Rows whose card number does not read as a number: 3. The reader would get those cards "
                            "with the number 0.\nWrite the table to the reader?"));
}

void tst_Language::captionsFitTheirControls_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Russian") << false;
    QTest::newRow("English") << true;
}

// Every caption's text fits the width of its control (a button's and a check
// box's text beside its frame or box).
void tst_Language::captionsFitTheirControls()
{
    QFETCH(bool, english);
    const UiTranslations translations(english ? UiLanguage::English : UiLanguage::Russian, TranslationFoldersHere(),
                                      QtTranslations());
    RecordingPrompts prompts;
    MainWindow window([]() -> const ReaderBridge * { return nullptr; }, TestDataFolder());
    // Keeps the periodic link check from running while the window is shown and measured.
    window.session().supervisor().Timer1.stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Room a push button's frame and a check box's indicator take.
    constexpr int ButtonFrame = 6;
    QStringList cut;
    // Collects misfits instead of failing at the first, so one run lists them all with name, text,
    // needed width and room. The width is taken in the control's own font and without "&", which
    // is not drawn.
    auto check = [&cut](const QWidget *control, const QString &text, int room) {
        const int needed = control->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&')));
        if (needed > room)
            cut << QStringLiteral("%1 \"%2\" %3>%4").arg(control->objectName(), text).arg(needed).arg(room);
    };
    // A button 121 wide leaves 115 for its text: a caption of 115 still fits, one of 116 is
    // reported.
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        check(button, button->text(), button->width() - ButtonFrame);
    // The indicator's size and its gap to the text depend on the style, so they are asked for per
    // box instead of being fixed like ButtonFrame.
    for (const QCheckBox *box : window.findChildren<QCheckBox *>()) {
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                              + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        check(box, box->text(), box->width() - indicator);
    }
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (!label->objectName().startsWith(QLatin1String("Label")))
            continue; // the panels show the reader's texts
        check(label, label->text(), label->width());
    }
    for (const QGroupBox *group : window.findChildren<QGroupBox *>())
        check(group, group->title(), group->width());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

QTEST_MAIN(tst_Language)
#include "tst_language.moc"
