// The emulated reader's serial port: a pseudo-terminal whose controlling side
// the emulator serves, while the bridge opens the other side by its path.
#ifndef EMULATOR_PSEUDOTERMINAL_H
#define EMULATOR_PSEUDOTERMINAL_H

#include <string>

class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Opens a new pair in raw mode; false with the reason in `error`.
    bool open(std::string &error);
    // Closes both sides: whoever holds the other side sees a hang-up.
    void close();
    bool isOpen() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    // The terminal device a program opens to talk to the emulator.
    const std::string &devicePath() const { return m_devicePath; }

private:
    int m_master = -1;
    // The emulator holds the other side itself: once no one does, reads on the
    // controlling side fail with EIO.
    int m_slave = -1;
    std::string m_devicePath;
};

#endif
