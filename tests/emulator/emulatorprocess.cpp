/*
 * Runs one emulator as a child process and talks to it in lines over its standard input and
 * output. Starting blocks until the ready line arrives, which also gives the link path. Waiting
 * consumes output in order, so a line skipped while looking for one prefix cannot be found by a
 * later wait. Destruction asks for a clean exit first and kills the process only if that fails.
 */
#include "emulatorprocess.h"

#include <QDeadlineTimer>

#include <csignal>
#include <sys/resource.h>

EmulatorProcess::~EmulatorProcess()
{
    if (m_process.state() != QProcess::NotRunning && !quit()) {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
}

QString EmulatorProcess::program()
{
    return QStringLiteral(EMULATOR_PATH);
}

bool EmulatorProcess::start(const QStringList &arguments)
{
    m_process.start(program(), arguments);
    if (!m_process.waitForStarted(kWaitMs))
        return false;
    const QByteArray ready = waitForLine("ready ");
    m_linkPath = QString::fromLocal8Bit(ready.mid(int(qstrlen("ready "))).trimmed());
    return !ready.isNull();
}

void EmulatorProcess::limitFileSize(unsigned long bytes)
{
    // Runs in the child between fork and exec, so the test process keeps its own limit and signal
    // action.
    m_process.setChildProcessModifier([bytes] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
}

void EmulatorProcess::send(const QByteArray &line)
{
    m_process.write(line + '\n');
}

bool EmulatorProcess::command(const QByteArray &line, const QByteArray &reply)
{
    m_process.write(line + '\n');
    return !waitForLine(reply).isNull();
}

QByteArray EmulatorProcess::waitForLine(const QByteArray &prefix, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            if (line.startsWith(prefix))
                return line;
        }
        // Checked only after the buffered lines are used up, so lines already received from an
        // ended process are still searched.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return {};
        m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
    }
}

bool EmulatorProcess::quit()
{
    m_process.write("quit\n");
    return m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::NormalExit;
}

bool EmulatorProcess::kill()
{
    m_process.kill();
    return m_process.waitForFinished(kWaitMs);
}
