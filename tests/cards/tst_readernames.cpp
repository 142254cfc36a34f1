// The names the PC keeps of each reader: their file read back as written,
// a file that is no such file kept and told, the rules of a name.
#include "files/readernames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using readernames::ReaderName;
using readernames::ReaderNames;

namespace {

// Gives empty bytes for a file that cannot be opened, so a missing file and an empty one look
// alike to the caller.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder must exist already. A failed QVERIFY is recorded but returns only from this helper,
// not from the test that called it. The file is flushed and closed when it goes out of scope.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class tst_ReaderNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip();
    void missingFileIsNoNames();
    void brokenFileIsKeptAndTold_data();
    void brokenFileIsKeptAndTold();
    void saveLeavesNoOtherFile();
    void failedSaveKeepsTheOldFile();
    void saveInALockedFolderKeepsTheOldFile();
    void badTexts_data();
    void badTexts();
    void nameSharedByTwoReaders();

private:
    // The folder "site" is not made by init, so a first save has to create it, while tests that
    // write the file themselves must do so beforehand.
    QString path() const { return m_folder->filePath(QStringLiteral("site/reader-names.json")); }
    // Replacing the pointer deletes the previous QTemporaryDir and, with it, the folder and files
    // of the test before.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Qt Test calls this before each test function and each data row, so no names file is carried from
// one to the next.
void tst_ReaderNames::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// Written, read back by another store (as reader-cli reads the window's):
// trimmed, every reader apart, one reader's save leaving the others.
void tst_ReaderNames::roundTrip()
{
    // Blanks stand at both ends of the name, and a no-break space ends the last label; all of them
    // must be gone when the texts are read back. The empty labels in between must keep their
    // places, so that "Сирена" stays at index 3.
    const ReaderName entrance{QStringLiteral("  Вход 1, турникет "), QStringLiteral("Корпус А"),
                              {QStringLiteral("Замок"), QString(), QString(), QStringLiteral("Сирена\u00a0")}};
    QCOMPARE(readernames::SaveReaderName(path(), QStringLiteral("OV000123"), entrance), std::nullopt);
    QCOMPARE(readernames::SaveReaderName(path(), QStringLiteral("OV000200"), {QStringLiteral("Склад"), {}, {}}),
             std::nullopt);

    // A separate object that knows only the path, so what it returns must have come from the file.
    ReaderNames names(path());
    QCOMPARE(names.Load(), std::nullopt);
    QCOMPARE(names.Serials(), (QStringList{"OV000123", "OV000200"}));
    const ReaderName kept = names.Of(QStringLiteral("OV000123"));
    QCOMPARE(kept.name, QStringLiteral("Вход 1, турникет"));
    QCOMPARE(kept.place, QStringLiteral("Корпус А"));
    QCOMPARE(kept.outputs[0], QStringLiteral("Замок"));
    QCOMPARE(kept.outputs[1], QString());
    QCOMPARE(kept.outputs[3], QStringLiteral("Сирена"));
    QCOMPARE(names.Of(QStringLiteral("OV000200")).name, QStringLiteral("Склад"));
    // An unknown serial gives an empty name and no error.
    QVERIFY(names.Of(QStringLiteral("OV999999")).isEmpty());

    // All texts emptied: the reader is no longer kept, the other stays.
    QCOMPARE(readernames::SaveReaderName(path(), QStringLiteral("OV000123"), ReaderName{}), std::nullopt);
    // Loading again into the same object has to drop what it held before, or the removed reader
    // would still be listed.
    QCOMPARE(names.Load(), std::nullopt);
    QCOMPARE(names.Serials(), QStringList{"OV000200"});
}

// Having no file yet is the normal first state: Load reports no problem, and it must not create
// the file either.
void tst_ReaderNames::missingFileIsNoNames()
{
    ReaderNames names(path());
    QCOMPARE(names.Load(), std::nullopt);
    QVERIFY(names.Serials().isEmpty());
    QVERIFY(!QFile::exists(path()));
}

void tst_ReaderNames::brokenFileIsKeptAndTold_data()
{
    // Each content differs in what is wrong: the JSON itself, its outer shape, the type of a
    // value, the number of outputs, or a text that breaks the rules for names.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{\"readers\": {\"OV1\": {\"name\": \"Вход");
    QTest::newRow("no readers") << QByteArray("{\"names\": {}}");
    QTest::newRow("a list") << QByteArray("[1, 2]");
    QTest::newRow("name a number") << QByteArray("{\"readers\": {\"OV1\": {\"name\": 5}}}");
    // One label more than the four outputs that a reader name holds.
    QTest::newRow("five outputs") << QByteArray("{\"readers\": {\"OV1\": {\"outputs\": [\"a\",\"b\",\"c\",\"d\",\"e\"]}}}");
    // The doubled backslash puts a JSON escape into the file, so the JSON is valid and only the
    // decoded text, with its line break, is refused.
    QTest::newRow("a line break") << QByteArray("{\"readers\": {\"OV1\": {\"place\": \"a\\nb\"}}}");
    // A file of no bytes is a broken file, unlike a missing one, which loads as no names.
    QTest::newRow("empty") << QByteArray();
}

// Never replaced by a save: the user is told where it is, and it stays for
// them to mend.
void tst_ReaderNames::brokenFileIsKeptAndTold()
{
    QFETCH(QByteArray, content);
    // WriteAll does not create folders, so "site" has to be made first.
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    WriteAll(path(), content);

    ReaderNames names(path());
    const std::optional<QString> problem = names.Load();
    QVERIFY(problem);
    // The path in the message is written with the platform's own separators, so the expected text
    // is converted in the same way.
    QVERIFY2(problem->contains(QDir::toNativeSeparators(path())), qPrintable(*problem));
    QVERIFY2(problem->contains(QStringLiteral("оставлен как есть")), qPrintable(*problem));
    QVERIFY(names.Serials().isEmpty());

    // Saving is tried both through the object whose Load failed and through SaveReaderName, which
    // starts from the path alone. Neither may touch the file, as the comparison of its bytes at
    // the end shows.
    QVERIFY(names.Save());
    const std::optional<QString> refused =
        readernames::SaveReaderName(path(), QStringLiteral("OV1"), {QStringLiteral("Вход"), {}, {}});
    QVERIFY(refused);
    QVERIFY2(refused->contains(QStringLiteral("оставлен как есть")), qPrintable(*refused));
    QCOMPARE(ReadAll(path()), content);
}

// Written whole beside the old file and put in its place: no temporary file
// is left in the folder.
void tst_ReaderNames::saveLeavesNoOtherFile()
{
    // The first save creates the file and the next two replace it, so both cases are covered.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(readernames::SaveReaderName(path(), QStringLiteral("OV%1").arg(i), {QStringLiteral("Дверь"), {}, {}}),
                 std::nullopt);
    }
    const QDir folder(QFileInfo(path()).absolutePath());
    // Hidden entries are listed too, since a temporary file left behind might have a name that a
    // plain listing skips.
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"reader-names.json"});
}

// Where the file cannot be written (a folder stands at its path), the save
// says so and nothing else appears beside it.
void tst_ReaderNames::failedSaveKeepsTheOldFile()
{
    // Makes a folder that bears the file's own name, which no file can then replace.
    QVERIFY(QDir().mkpath(path()));
    const std::optional<QString> problem =
        readernames::SaveReaderName(path(), QStringLiteral("OV1"), {QStringLiteral("Вход"), {}, {}});
    QVERIFY(problem);
    const QDir folder(QFileInfo(path()).absolutePath());
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"reader-names.json"});
    QVERIFY(QFileInfo(path()).isDir());
}

// A folder that cannot be written: the old file stays whole and alone.
void tst_ReaderNames::saveInALockedFolderKeepsTheOldFile()
{
#ifdef Q_OS_WIN
    QSKIP("a locked folder is a POSIX permission here");
#else
    // Permissions do not hold root back, so the save would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        QSKIP("root writes into any folder");
    QCOMPARE(readernames::SaveReaderName(path(), QStringLiteral("OV1"), {QStringLiteral("Вход"), {}, {}}), std::nullopt);
    const QByteArray before = ReadAll(path());
    const QString folder = QFileInfo(path()).absolutePath();
    // Without write permission no entry can be created, renamed or removed in the folder, while
    // the old file can still be read for the comparison.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const std::optional<QString> problem =
        readernames::SaveReaderName(path(), QStringLiteral("OV2"), {QStringLiteral("Выход"), {}, {}});
    // Restored before any check, because a failed check returns at once and the temporary folder
    // could then not be removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(problem);
    QVERIFY2(problem->contains(QDir::toNativeSeparators(path())), qPrintable(*problem));
    QCOMPARE(ReadAll(path()), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"reader-names.json"});
#endif
}

void tst_ReaderNames::badTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain") << QStringLiteral("Вход 1, турникет") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("64 letters") << QString(64, QChar(u'Ж')) << true;
    // The limit of 64 applies after trimming: this text has 68 characters but is taken.
    QTest::newRow("64 letters and blanks around") << QStringLiteral("  ") + QString(64, QChar(u'Ж')) + "  " << true;
    QTest::newRow("65 letters") << QString(65, QChar(u'Ж')) << false;
    QTest::newRow("line break") << QStringLiteral("Вход\nВыход") << false;
    // The break stands inside the text, since at the end it could be trimmed away before the rule
    // is applied.
    QTest::newRow("carriage return") << QStringLiteral("Вход\r") + "1" << false;
    QTest::newRow("tab") << QStringLiteral("Вход\t1") << false;
    QTest::newRow("escape") << QStringLiteral("Вход\x1b[31m") << false;
    QTest::newRow("NUL") << QString(QChar(0)) + "a" << false;
    // An invisible character that changes the direction of the text after it; it is refused like
    // the control characters above.
    QTest::newRow("right-to-left override") << QStringLiteral("Вход\u202e1") << false;
    QTest::newRow("line separator") << QStringLiteral("Вход\u20281") << false;
}

// The rule, and a save that breaks it refused with the old file as it was.
void tst_ReaderNames::badTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QCOMPARE(!readernames::TextProblem(text).has_value(), taken);

    // A good name is saved first, so that there is an old file which a refused save could damage.
    QCOMPARE(readernames::SaveReaderName(path(), QStringLiteral("OV1"), {QStringLiteral("Склад"), {}, {}}), std::nullopt);
    const QByteArray before = ReadAll(path());
    // The text is put in turn into the name, the place and the third output label, with the other
    // fields valid, so each field must apply the rule by itself. For the empty text the first of
    // the three has no texts at all, which is still a valid save.
    const ReaderName asName{text, {}, {}};
    const ReaderName asPlace{QStringLiteral("Склад"), text, {}};
    const ReaderName asLabel{QStringLiteral("Склад"), {}, {QString(), QString(), text, QString()}};
    for (const ReaderName &name : {asName, asPlace, asLabel}) {
        const std::optional<QString> problem = readernames::SaveReaderName(path(), QStringLiteral("OV1"), name);
        QCOMPARE(!problem.has_value(), taken);
        // Compared only after a refusal, since a save that is taken may change the file.
        if (!taken)
            QCOMPARE(ReadAll(path()), before);
    }
}

// The names are set in memory and nothing is loaded or saved. Two readers may bear the same name,
// so a search returns all their serials. It tells capital letters from small ones, and an empty
// name finds no reader.
void tst_ReaderNames::nameSharedByTwoReaders()
{
    ReaderNames names(path());
    names.Set(QStringLiteral("OV1"), {QStringLiteral("Вход"), {}, {}});
    names.Set(QStringLiteral("OV2"), {QStringLiteral("Вход"), {}, {}});
    names.Set(QStringLiteral("OV3"), {QStringLiteral("Выход"), {}, {}});
    QCOMPARE(names.SerialsNamed(QStringLiteral("Вход")), (QStringList{"OV1", "OV2"}));
    QCOMPARE(names.SerialsNamed(QStringLiteral("Выход")), QStringList{"OV3"});
    QCOMPARE(names.SerialsNamed(QStringLiteral("вход")), QStringList());
    QCOMPARE(names.SerialsNamed(QString()), QStringList());
}

// Runs without a display, under a QCoreApplication. The moc output is included below because the
// test class is declared in this source file.
QTEST_GUILESS_MAIN(tst_ReaderNames)
#include "tst_readernames.moc"
