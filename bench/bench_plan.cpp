// plan apply of a whole site next to the apply of one reader: each reader
// fresh from the factory (other settings, 250 cards of its own) gets new
// settings and a 250-card table, verified, with a snapshot first; the
// readers are served at once, so the site should take little longer than
// one reader. Then the same plan again, every reader skipped.
#include "benchusage.h"
#include "emulatorprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char Usage[] = "Usage: bench-plan [READERS]\n"
                     "  reader-cli plan apply of one emulated reader, then of READERS readers (32 when not\n"
                     "  given) at once: new settings and a 250-card table each, verified, with a snapshot\n"
                     "  first; then the same plan again (every reader skipped). Prints milliseconds.\n";

constexpr int Cards = 250;

QString Serial(int r)
{
    return QStringLiteral("SITE%1").arg(r, 3, 10, QLatin1Char('0'));
}

struct Site
{
    std::vector<std::unique_ptr<EmulatorProcess>> emulators;
    QString plan;
};

// Fresh readers and their plan, in a folder of their own.
bool StartSite(const QDir &folder, int readers, Site &site)
{
    if (!folder.mkpath(QStringLiteral(".")))
        return false;
    QFile table(folder.filePath(QStringLiteral("door.csv")));
    if (!table.open(QIODevice::WriteOnly))
        return false;
    table.write("Номер карты;Выходы\r\n");
    for (int c = 0; c < Cards; ++c)
        table.write(QByteArray::number(5000000 + c) + ";0001\r\n");
    table.close();
    QByteArray plan = "serial,name,line,mode,address,speed,table\r\n";
    for (int r = 0; r < readers; ++r) {
        const QString state = folder.filePath(QStringLiteral("state%1.txt").arg(r));
        QFile file(state);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("mode=1\naddress=0A\nspeed=57600\n");
        for (int c = 0; c < Cards; ++c)
            file.write("card=" + QByteArray::number(1000000 + r * 1000 + c) + ",1089\n");
        file.close();
        site.emulators.push_back(std::make_unique<EmulatorProcess>());
        if (!site.emulators.back()->start({"--serial", Serial(r), "--state", state}))
            return false;
        plan += Serial(r).toLatin1() + ",Door " + QByteArray::number(r + 1) + ',' + QByteArray::number(r / 16) + ",0,"
            + QByteArray::number(r % 16 + 1, 16) + ",19200,door.csv\r\n";
    }
    site.plan = folder.filePath(QStringLiteral("plan.csv"));
    QFile file(site.plan);
    return file.open(QIODevice::WriteOnly) && file.write(plan) == plan.size();
}

// The run's milliseconds; -1 when it did not end with 0.
qint64 Apply(const QString &plan)
{
    QProcess cli;
    QElapsedTimer timer;
    timer.start();
    cli.start(QStringLiteral(READER_CLI_PATH), {"plan", "apply", plan});
    if (!cli.waitForFinished(600000) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "bench-plan: plan apply failed:\n%s", cli.readAllStandardError().constData());
        return -1;
    }
    return timer.elapsed();
}

// Whether every reader of the folder ended as its row asks: the new speed
// and the plan's table in its state file (a run that wrote nothing would
// give a figure of nothing).
bool AsPlanned(const QDir &folder, int readers)
{
    for (int r = 0; r < readers; ++r) {
        QFile file(folder.filePath(QStringLiteral("state%1.txt").arg(r)));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray state = file.readAll();
        if (!state.contains("speed=19200\n") || !state.contains("card=" + QByteArray::number(5000000 + Cards - 1) + ",1\n")
            || state.contains("card=" + QByteArray::number(1000000 + r * 1000) + ','))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> operands = bench::Operands(argc, argv, "bench-plan", Usage, 1);
    const int readers = operands.empty() ? 32 : std::atoi(operands.front().c_str());
    if (readers <= 0) {
        std::fputs(Usage, stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));

    qint64 one = 0;
    {
        Site site;
        if (!StartSite(QDir(folder.filePath(QStringLiteral("one"))), 1, site))
            return 1;
        one = Apply(site.plan);
        if (one >= 0 && !AsPlanned(QDir(folder.filePath(QStringLiteral("one"))), 1)) {
            std::fputs("bench-plan: the reader does not hold its row after the apply\n", stderr);
            return 1;
        }
    }
    Site site;
    if (one < 0 || !StartSite(QDir(folder.filePath(QStringLiteral("all"))), readers, site))
        return 1;
    const qint64 all = Apply(site.plan);
    if (all >= 0 && !AsPlanned(QDir(folder.filePath(QStringLiteral("all"))), readers)) {
        std::fputs("bench-plan: a reader does not hold its row after the apply\n", stderr);
        return 1;
    }
    const qint64 again = all < 0 ? -1 : Apply(site.plan);
    if (again < 0)
        return 1;
    std::printf("plan apply, %d card table and settings: 1 reader %lld ms, %d readers %lld ms (%.2fx), "
                "again (all skipped) %lld ms\n",
                Cards, static_cast<long long>(one), readers, static_cast<long long>(all), double(all) / double(one),
                static_cast<long long>(again));
    return 0;
}
