#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// A program run to its end, as a script runs it.
struct ProgramRun
{
    int exitCode = -1; // -1: it did not start, crashed or overran its time
    QByteArray out;
    QByteArray err;
};

// Runs the program in a process the caller has set up, with `input` on its
// standard input; one that overruns timeoutMs is killed.
inline ProgramRun RunInProcess(QProcess &process, const QString &program, const QStringList &arguments,
                               const QByteArray &input, int timeoutMs)
{
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(timeoutMs))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs the program with `input` on its standard input; one that overruns
// timeoutMs is killed.
inline ProgramRun RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                             int timeoutMs = 20000)
{
    QProcess process;
    return RunInProcess(process, program, arguments, input, timeoutMs);
}

#ifdef Q_OS_UNIX
// Runs the program as a shell with "ulimit -f" runs it: files cannot grow past
// fileSizeLimit bytes (0: no limit) and SIGXFSZ has its default action, which
// ends a program that does not ignore it. Standard output goes to outPath when
// given.
inline ProgramRun RunWithFileSizeLimit(const QString &program, const QStringList &arguments, rlim_t fileSizeLimit,
                                       const QString &outPath = QString(), int timeoutMs = 20000)
{
    QProcess process;
    process.setChildProcessModifier([fileSizeLimit] {
        std::signal(SIGXFSZ, SIG_DFL);
        if (fileSizeLimit > 0) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    if (!outPath.isEmpty())
        process.setStandardOutputFile(outPath);
    return RunInProcess(process, program, arguments, {}, timeoutMs);
}

// Runs the program as a shell with "ulimit -Sn" (soft only: the program may
// raise it) or "ulimit -n" (soft and hard) runs it: it may hold no more than
// `descriptors` files open at once.
inline ProgramRun RunWithDescriptorLimit(const QString &program, const QStringList &arguments, rlim_t descriptors,
                                         bool hardToo, int timeoutMs = 20000)
{
    QProcess process;
    process.setChildProcessModifier([descriptors, hardToo] {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = descriptors;
        if (hardToo)
            limit.rlim_max = descriptors;
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    return RunInProcess(process, program, arguments, {}, timeoutMs);
}
#endif
