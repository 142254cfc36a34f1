// Both files the tool saves, CR.ini and the card list, killed in the middle
// of saving: a child process saves them again and again, alternating two
// contents, and is killed at a random moment. Each file must then hold the
// content it had before or one of those written: never a mix, a cut or
// nothing. On Windows the child is this program started again with
// --save-forever, and is ended as abruptly, by TerminateProcess.
#include "files/cardlistfile.h"
#include "cards/cardtext.h"
#include "state/inifile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <QCoreApplication>
#include <QProcess>
#endif

using namespace cards;

namespace {

constexpr int Kills = 40;
// The longest a child saves before it is killed.
constexpr int MaxRunMs = 30;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Two card tables of different lengths, so that a cut file shows.
QList<CardRow> Table(int variant)
{
    QList<CardRow> rows;
    const int count = variant == 0 ? 40 : 250;
    for (int i = 0; i < count; ++i) {
        rows.append(CardRow{OrdinalText(i), QStringLiteral("Фамилия %1-%2").arg(variant).arg(i),
                            QStringLiteral("0120"), QString::number(1000000 + i * (variant + 3))});
    }
    return rows;
}

// The window state values the child alternates; the second is much longer.
QByteArray WindowValue(int variant)
{
    return variant == 0 ? QByteArray("120,200,910,680,1") : QByteArray("-2147483648,-2147483648,2147483647,2147483647,0");
}

#ifndef Q_OS_UNIX
const char SaveForeverOption[] = "--save-forever";
#endif

// What the child does until it is killed. On Windows it says on its
// standard output when its first round is done, since a child started as a
// program takes a while to get there.
[[noreturn]] void SaveForever(const QString &iniPath, const QString &listPath)
{
    CardTableModel tables[2];
    tables[0].LoadRows(Table(0));
    tables[1].LoadRows(Table(1));
    IniFile ini(iniPath);
    for (int round = 0;; ++round) {
        const int variant = round % 2;
        try {
            ini.WriteString("COMMON", "MainForm", WindowValue(variant));
        } catch (const IniFile::WriteError &) {
            std::_Exit(2);
        }
        if (!WriteCardListFile(listPath, tables[variant]).ok)
            std::_Exit(3);
#ifndef Q_OS_UNIX
        if (round == 0) {
            std::fputs("saving\n", stdout);
            std::fflush(stdout);
        }
#endif
    }
}

} // namespace

class tst_Saves : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSaving();
};

void tst_Saves::killedWhileSaving()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString iniPath = dir.filePath(QStringLiteral("CR.ini"));
    const QString listPath = dir.filePath(QStringLiteral("CardList.txt"));

    // The files before the first save, and every content a save writes.
    const QByteArray iniBefore = "; kept by hand\n[COMMON]\nMainForm=1,2,3,4,0\n[OTHER]\nKey=value\n";
    QFile ini(iniPath);
    QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write(iniBefore) == iniBefore.size());
    ini.close();
    const QList<QByteArray> iniWritten{WithIniValue(iniBefore, "COMMON", "MainForm", WindowValue(0)),
                                       WithIniValue(iniBefore, "COMMON", "MainForm", WindowValue(1))};
    QList<QByteArray> listWritten;
    for (int variant = 0; variant < 2; ++variant)
        listWritten.append(FormatCardList(Table(variant)).bytes);

    int killedMidway = 0;
    bool listSeen = false;
    for (int kill = 0; kill < Kills; ++kill) {
#ifdef Q_OS_UNIX
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0)
            SaveForever(iniPath, listPath);
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, MaxRunMs)));
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), "the child stopped saving by itself");
#else
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(SaveForeverOption), iniPath, listPath});
        QVERIFY(child.waitForStarted());
        QVERIFY2(child.waitForReadyRead(30000), "the child did not start saving");
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, MaxRunMs)));
        QVERIFY2(child.state() == QProcess::Running, "the child stopped saving by itself");
        child.kill();
        QVERIFY(child.waitForFinished());
#endif
        ++killedMidway;

        const QByteArray iniNow = contents(iniPath);
        QVERIFY2(iniNow == iniBefore || iniWritten.contains(iniNow), iniNow.constData());
        // A slow child (a sanitizer build) may be killed before its first
        // card list is in place; once there, the file never goes away.
        listSeen = listSeen || QFile::exists(listPath);
        const QByteArray listNow = contents(listPath);
        QVERIFY2(listWritten.contains(listNow) || !listSeen,
                 qPrintable(QStringLiteral("card list of %1 bytes after kill %2").arg(listNow.size()).arg(kill)));
    }
    QCOMPARE(killedMidway, Kills);
}

#ifdef Q_OS_UNIX
QTEST_GUILESS_MAIN(tst_Saves)
#else
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String(SaveForeverOption))
        SaveForever(arguments[2], arguments[3]);
    tst_Saves test;
    return QTest::qExec(&test, argc, argv);
}
#endif
#include "tst_saves.moc"
