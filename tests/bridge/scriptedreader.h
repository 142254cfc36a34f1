// A reader played by the test itself: a pseudo-terminal registered in the
// registry folder, whose bytes the test writes with exact timing.
#ifndef TESTS_SCRIPTEDREADER_H
#define TESTS_SCRIPTEDREADER_H

#include "registryentry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <thread>

class ScriptedReader
{
public:
    ScriptedReader() = default;
    ~ScriptedReader();
    ScriptedReader(const ScriptedReader &) = delete;
    ScriptedReader &operator=(const ScriptedReader &) = delete;

    // Opens the terminal and links it as 1209-0001-<serial> in `registryFolder`,
    // holding the entry's lock as a live reader does.
    bool plug(const QString &registryFolder, const QByteArray &serial);
    bool write(const QByteArray &bytes);
    // Writes the chunks from another thread, `pauseMs` apart and the first
    // after `startMs`, while the test reads.
    void writeLater(const QList<QByteArray> &chunks, int pauseMs, int startMs = 0);
    void waitForWrites();
    // Whatever the bridge wrote, collected until `size` bytes or `timeoutMs`.
    QByteArray read(int size, int timeoutMs);
    QString devicePath() const { return m_devicePath; }
    int masterFd() const { return m_master; }

private:
    int m_master = -1;
    QString m_devicePath;
    RegistryEntry m_entry;
    std::thread m_writer;
};

#endif
