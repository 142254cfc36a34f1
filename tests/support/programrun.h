#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A program run to its end, as a script runs it.
struct ProgramRun
{
    int exitCode = -1; // -1: it did not start, crashed or overran its time
    QByteArray out;
    QByteArray err;
};

// Runs the program with `input` on its standard input; one that overruns
// timeoutMs is killed.
inline ProgramRun RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                             int timeoutMs = 20000)
{
    QProcess process;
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
