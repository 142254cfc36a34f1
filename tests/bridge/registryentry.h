// One entry in the bridge's registry folder, made by the test: a link named
// VVVV-PPPP-SERIAL to a device, and its lock file held as a live reader holds
// it, or left free as a reader that was killed leaves it.
#ifndef TESTS_REGISTRYENTRY_H
#define TESTS_REGISTRYENTRY_H

#include <QString>

class RegistryEntry
{
public:
    enum class Lock { Held, Free };

    RegistryEntry() = default;
    ~RegistryEntry();
    RegistryEntry(const RegistryEntry &) = delete;
    RegistryEntry &operator=(const RegistryEntry &) = delete;

    // Creates the folder (mode 0700) when missing, the lock file and the link.
    bool create(const QString &registryFolder, const QString &name, const QString &target, Lock lock);
    QString linkPath() const { return m_linkPath; }
    QString lockPath() const { return m_linkPath + QStringLiteral(".lock"); }

private:
    QString m_linkPath;
    int m_lockFd = -1;
};

#endif
