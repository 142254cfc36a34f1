// reader-cli report against emulated readers: every reader's page in the PDF
// and the HTML, in the run's language; a file of another kind refused before
// anything is read; the last verify and the card file's surnames on the page.
#include "emulatorprocess.h"
#include "pdftext.h"
#include "emulatedcards.h"
#include "programrun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int RunTimeoutMs = 30000;

using Card = EmulatedCard;

// count cards from first on, outputs words of the grid's codes.
QList<Card> Cards(quint64 first, int count)
{
    static const quint32 codes[] = {1, 8, 64, 512, 1089, 0};
    QList<Card> cards;
    for (int i = 0; i < count; ++i)
        cards.append({first + quint64(i) * 37, codes[i % 6]});
    return cards;
}

ProgramRun RunCli(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(READER_CLI_PATH), arguments, {}, RunTimeoutMs);
}

// What a person reads in the report: the PDF's text, or the HTML's.
QString ReportText(const QString &path)
{
    if (path.endsWith(QLatin1String(".pdf")))
        return PdfText(path);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Reader
{
    QByteArray serial;
    QList<Card> cards;
    QByteArray settings;
};

const QList<Reader> Site{
    {"OVREP001", Cards(100000, 250), "mode=1\naddress=0A\nspeed=57600\n"},
    {"OVREP002", Cards(5000, 3), "mode=0\naddress=11\nspeed=9600\n"},
    {"OVREP003", Cards(900, 40), "mode=1\naddress=F7\nspeed=115200\n"},
};

} // namespace

class tst_E2eReport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportOfEveryReader_data();
    void reportOfEveryReader();
    void otherFilesRefused_data();
    void otherFilesRefused();
    void lastVerifyAndSurnamesShow();
    void namesAndOutputLabelsShow();

private:
    void startSite(int readers);
    QString path(const QString &name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::vector<std::unique_ptr<EmulatorProcess>> m_readers;
};

void tst_E2eReport::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
}

void tst_E2eReport::cleanup()
{
    m_readers.clear();
    m_folder.reset();
}

void tst_E2eReport::startSite(int readers)
{
    for (int i = 0; i < readers; ++i) {
        const Reader &reader = Site.at(i);
        const QString state = path(QString::fromLatin1(reader.serial) + QStringLiteral(".txt"));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(EmulatorState(reader.cards, reader.settings));
        file.close();
        m_readers.push_back(std::make_unique<EmulatorProcess>());
        QVERIFY2(m_readers.back()->start({"--serial", QString::fromLatin1(reader.serial), "--state", state}),
                 m_readers.back()->errorOutput());
    }
}

void tst_E2eReport::reportOfEveryReader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("words"); // of the run's language, on the pages
    const QStringList russian{"Серийный номер", "Сводка объекта", "57600 бит/с", "не проверялся", "импульс"};
    const QStringList english{"Serial number", "Site summary", "57600 bit/s", "never verified", "pulse"};
    QTest::newRow("pdf, Russian") << "site.pdf" << QByteArray("ru_RU.UTF-8") << russian;
    QTest::newRow("html, Russian") << "site.html" << QByteArray("ru_RU.UTF-8") << russian;
    QTest::newRow("pdf, English") << "site.pdf" << QByteArray("C.UTF-8") << english;
    QTest::newRow("html, English") << "site.html" << QByteArray("C.UTF-8") << english;
}

void tst_E2eReport::reportOfEveryReader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, language);
    QFETCH(QStringList, words);
    const QByteArray saved = qgetenv("LANG");
    const auto restore = qScopeGuard([&] { qputenv("LANG", saved); });
    qputenv("LANG", language);
    startSite(3);

    const ProgramRun run = RunCli({"report", "--all", "-o", path(name)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QString text = ReportText(path(name));
    for (const Reader &reader : Site) {
        QVERIFY2(text.contains(QString::fromLatin1(reader.serial)), reader.serial.constData());
        const QString fingerprint = FingerprintOf(reader.cards);
        // On the reader's page and in the summary.
        QVERIFY2(text.count(fingerprint) >= 2, qPrintable(fingerprint));
    }
    for (const QString &word : words)
        QVERIFY2(text.contains(word), qPrintable(word));
    // The 250-card table is there to its last card.
    QVERIFY(text.contains(QString::number(100000 + 249 * 37)));
    if (name.endsWith(QLatin1String(".pdf"))) {
        int pages = 0;
        PdfText(path(name), &pages);
        // Readers of 250, 3 and 40 cards, then the summary.
        QVERIFY2(pages >= 3 + 1 + 1, qPrintable(QString::number(pages)));
    }

    // One reader alone: its page and the summary, no other reader.
    const QString one = path(QStringLiteral("one-") + name);
    QCOMPARE(RunCli({"report", "--reader", "OVREP002", "-o", one}).exitCode, 0);
    const QString oneText = ReportText(one);
    QVERIFY(oneText.contains(FingerprintOf(Site.at(1).cards)));
    QVERIFY(!oneText.contains(QStringLiteral("OVREP001")));
    QVERIFY(!oneText.contains(QStringLiteral("OVREP003")));
}

void tst_E2eReport::otherFilesRefused_data()
{
    QTest::addColumn<QStringList>("output"); // the -o and what follows it; empty: none
    QTest::newRow("txt") << QStringList{"-o", "site.txt"};
    QTest::newRow("no extension") << QStringList{"-o", "site"};
    QTest::newRow("pdf, then more") << QStringList{"-o", "site.pdf.old"};
    QTest::newRow("standard output") << QStringList{"-o", "-"};
    QTest::newRow("no -o") << QStringList{};
}

void tst_E2eReport::otherFilesRefused()
{
    QFETCH(QStringList, output);
    startSite(1);
    QStringList arguments{"report", "--all"};
    for (const QString &word : output)
        arguments << (word.startsWith(QLatin1String("site")) ? path(word) : word);
    const ProgramRun run = RunCli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("report"), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    // Nothing written, and nothing made in the data folder either.
    QCOMPARE(QDir(m_folder->path()).entryList({"site*"}, QDir::Files), QStringList());
}

void tst_E2eReport::lastVerifyAndSurnamesShow()
{
    const QByteArray saved = qgetenv("LANG");
    const auto restore = qScopeGuard([&] { qputenv("LANG", saved); });
    qputenv("LANG", "ru_RU.UTF-8");
    startSite(2);
    const QString report = path(QStringLiteral("site.pdf"));
    QCOMPARE(RunCli({"report", "--all", "-o", report}).exitCode, 0);
    QCOMPARE(PdfText(report).count(QStringLiteral("не проверялся")), 2);

    // A verified write of a card file to one reader.
    const QString cardFile = path(QStringLiteral("cards.txt"));
    {
        QFile file(cardFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Иванов;0001;555\r\nПетрова;2000;666\r\n");
    }
    QCOMPARE(RunCli({"cards", "write", cardFile, "--reader", "OVREP002", "--verify"}).exitCode, 0);
    QCOMPARE(RunCli({"report", "--all", "-o", report}).exitCode, 0);
    QString text = PdfText(report);
    const qsizetype second = text.indexOf(QStringLiteral("Считыватель OVREP002"));
    QVERIFY(second > 0);
    const QString first = text.left(second);
    const QString page = text.mid(second, text.indexOf(QStringLiteral("Сводка объекта")) - second);
    // The other reader is still never verified; this one matched, just now,
    // and its cards carry the file's surnames.
    QVERIFY(first.contains(QStringLiteral("не проверялся")));
    QVERIFY2(page.contains(QStringLiteral("совпало, ")
                           + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy"))),
             qPrintable(page));
    QVERIFY(!page.contains(QStringLiteral("не проверялся")));
    QVERIFY(page.contains(QStringLiteral("Иванов")));
    QVERIFY(page.contains(QStringLiteral("Петрова")));
    QVERIFY(page.contains(FingerprintOf({{555, 1}, {666, 1024}})));

    // The file edited since names other cards: its surnames are not the
    // reader's any more, and the page shows none.
    {
        QFile file(cardFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Иванов;0001;555\r\nПетрова;2000;667\r\n");
    }
    QCOMPARE(RunCli({"report", "--reader", "OVREP002", "-o", report}).exitCode, 0);
    text = PdfText(report);
    QVERIFY(text.contains(QStringLiteral("совпало")));
    QVERIFY(!text.contains(QStringLiteral("Иванов")));
}

// The names the PC keeps of a reader head its page, and its output labels
// stand over the outputs' columns; a reader without names shows none.
void tst_E2eReport::namesAndOutputLabelsShow()
{
    const QByteArray saved = qgetenv("LANG");
    const auto restore = qScopeGuard([&] { qputenv("LANG", saved); });
    qputenv("LANG", "ru_RU.UTF-8");
    startSite(2);
    QCOMPARE(RunCli({"name", "--reader", "OVREP002", "Вход 1, турникет", "--place", "Корпус А", "--output", "2=Замок"})
                 .exitCode,
             0);
    const QString report = path(QStringLiteral("site.html"));
    QCOMPARE(RunCli({"report", "--all", "-o", report}).exitCode, 0);
    const QString text = ReportText(report);
    QVERIFY(text.contains(QStringLiteral("Вход 1, турникет")));
    QVERIFY(text.contains(QStringLiteral("Корпус А")));
    QVERIFY(text.contains(QStringLiteral("Замок")));
    QCOMPARE(RunCli({"report", "--reader", "OVREP001", "-o", report}).exitCode, 0);
    const QString other = ReportText(report);
    QVERIFY(other.contains(QStringLiteral("OVREP001")));
    QVERIFY(!other.contains(QStringLiteral("Вход 1")));
    QVERIFY(!other.contains(QStringLiteral("Замок")));
}

QTEST_GUILESS_MAIN(tst_E2eReport)
#include "tst_e2e_report.moc"
