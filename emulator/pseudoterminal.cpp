/*
 * Opens a pseudo-terminal pair, puts both ends in raw mode and holds both descriptors until
 * close(). A failure at either stage of open() goes through close(), so the object ends up either
 * open with a device path or closed with none.
 */
#include "pseudoterminal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool setRaw(int fd)
{
    termios tio {};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open(std::string &error)
{
    close();
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[PATH_MAX];
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0
        || ptsname_r(m_master, name, sizeof name) != 0) {
        // The message is built before close(), which could overwrite errno.
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        close();
        return false;
    }
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw on both sides: no echo, no line editing, no translation of line ends,
    // every byte passes as it is.
    if (m_slave < 0 || !setRaw(m_slave) || !setRaw(m_master)
        || fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0) {
        error = std::string("cannot set up the pseudo-terminal ") + name + ": " + std::strerror(errno);
        close();
        return false;
    }
    m_devicePath = name;
    return true;
}

void PseudoTerminal::close()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // With the descriptors at -1 a repeated close() does nothing, which open() and the destructor
    // rely on.
    m_master = m_slave = -1;
    m_devicePath.clear();
}
