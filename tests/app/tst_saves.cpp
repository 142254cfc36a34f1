// Both files the tool saves, CR.ini and the card list, killed in the middle
// of saving: a child process saves them again and again, alternating two
// contents, and is killed at a random moment. Each file must then hold the
// content it had before or one of those written: never a mix, a cut or
// nothing.
#include "files/cardlistfile.h"
#include "cards/cardtext.h"
#include "state/inifile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// What the child does until it is killed.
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
            _exit(2);
        }
        if (!WriteCardListFile(listPath, tables[variant]).ok)
            _exit(3);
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
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0)
            SaveForever(iniPath, listPath);
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, MaxRunMs)));
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), "the child stopped saving by itself");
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

QTEST_GUILESS_MAIN(tst_Saves)
#include "tst_saves.moc"
