// A reader-emulator started for one test: waits for its registry link, sends
// it console commands and waits for the lines it prints.
#ifndef TESTS_EMULATORPROCESS_H
#define TESTS_EMULATORPROCESS_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class EmulatorProcess
{
public:
    // How long a test waits for the emulator to say something.
    static constexpr int kWaitMs = 5000;

    EmulatorProcess() = default;
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess &) = delete;
    EmulatorProcess &operator=(const EmulatorProcess &) = delete;

    static QString program();

    // Starts it and waits for its "ready <link>" line.
    bool start(const QStringList &arguments = {});
    // Before start: runs it as after "ulimit -f bytes" in a shell, files unable
    // to grow past bytes and SIGXFSZ at its default action.
    void limitFileSize(unsigned long bytes);
    // Sends one console command without waiting for anything.
    void send(const QByteArray &line);
    // Sends one console command and waits for a line starting with `reply`.
    bool command(const QByteArray &line, const QByteArray &reply);
    // Skips printed lines up to one that starts with `prefix`; that line, or null.
    QByteArray waitForLine(const QByteArray &prefix, int timeoutMs = kWaitMs);
    // "quit", then waits for the process to end.
    bool quit();
    // Ends it with SIGKILL, as a crash would: it cleans up nothing.
    bool kill();

    QString linkPath() const { return m_linkPath; }
    // Once it has ended.
    int exitCode() const { return m_process.exitCode(); }
    QByteArray errorOutput() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QString m_linkPath;
};

#endif
