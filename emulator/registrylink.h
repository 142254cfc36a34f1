// The emulator's entry in the registry folder: a symbolic link named
// VVVV-PPPP-SERIAL pointing at its terminal device, which is how the bridge
// finds it, and beside it the lock file VVVV-PPPP-SERIAL.lock that the
// emulator holds locked for as long as the link stands: a link whose lock no
// one holds is a leftover of a killed emulator, and the bridge ignores it.
// Both are removed on unplug and on exit.
#ifndef EMULATOR_REGISTRYLINK_H
#define EMULATOR_REGISTRYLINK_H

#include <cstdint>
#include <string>

class RegistryLink
{
public:
    RegistryLink(uint16_t vid, uint16_t pid, std::string serial);
    ~RegistryLink();
    RegistryLink(const RegistryLink &) = delete;
    RegistryLink &operator=(const RegistryLink &) = delete;

    // Creates the folder (mode 0700) when missing and points the link at
    // `devicePath`, replacing a stale link of the same name in one step.
    bool create(const std::string &devicePath, std::string &error);
    // Removes the link, unless someone else has put their own in its place.
    void remove();
    const std::string &path() const { return m_path; }

private:
    // Takes the exclusive lock beside the link that keeps it alive for the bridge.
    bool takeLock(const std::string &link, std::string &error);
    void releaseLock(const std::string &link);

    uint16_t m_vid;
    uint16_t m_pid;
    std::string m_serial;
    std::string m_path;
    std::string m_target;
    int m_lockFd = -1;
};

#endif
