/*
 * Plays a reader on a pseudo terminal: this object holds the master side, and the registry entry
 * links to the other side. plug has to come first; write or the thread of writeLater then sends
 * bytes, and read collects the answers.
 */
#include "scriptedreader.h"

#include <QDeadlineTimer>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

ScriptedReader::~ScriptedReader()
{
    // The thread writes to m_master, so it has to end before the descriptor is closed.
    waitForWrites();
    if (m_master >= 0)
        ::close(m_master);
}

bool ScriptedReader::plug(const QString &registryFolder, const QByteArray &serial)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[PATH_MAX];
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0
        || ptsname_r(m_master, name, sizeof name) != 0)
        return false;
    termios tio {};
    tcgetattr(m_master, &tio);
    // Raw mode turns off echo and the conversion of line ends, so bytes pass unchanged.
    cfmakeraw(&tio);
    tcsetattr(m_master, TCSANOW, &tio);
    m_devicePath = QString::fromLocal8Bit(name);
    return m_entry.create(registryFolder, QStringLiteral("1209-0001-") + QString::fromLatin1(serial), m_devicePath,
                          RegistryEntry::Lock::Held);
}

bool ScriptedReader::write(const QByteArray &bytes)
{
    return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

void ScriptedReader::writeLater(const QList<QByteArray> &chunks, int pauseMs, int startMs)
{
    // Assigning to a std::thread that is still joinable would end the program.
    waitForWrites();
    m_writer = std::thread([this, chunks, pauseMs, startMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(startMs));
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            write(chunks.at(i));
        }
    });
}

void ScriptedReader::waitForWrites()
{
    if (m_writer.joinable())
        m_writer.join();
}

QByteArray ScriptedReader::read(int size, int timeoutMs)
{
    QByteArray bytes;
    const QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < size) {
        pollfd pfd {m_master, POLLIN, 0};
        // One deadline covers all the chunks. At its end, what has arrived so far is returned.
        if (poll(&pfd, 1, int(deadline.remainingTime())) <= 0 || !(pfd.revents & POLLIN))
            break;
        char chunk[256];
        const ssize_t count = ::read(m_master, chunk, sizeof chunk);
        if (count <= 0)
            break;
        // A chunk is taken whole, so the result can be longer than size.
        bytes.append(chunk, count);
    }
    return bytes;
}
