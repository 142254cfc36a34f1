#pragma once

#include "reader/readerbridge.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A bridge table whose entry points answer from a script and record every
// call, so that tests see the exact sequence the tool makes. One script at a
// time: the entry points are plain C functions.
class ScriptedBridge
{
public:
    ScriptedBridge();
    ~ScriptedBridge();

    // The table to hand to the tool.
    const ReaderBridge *table() const;

    struct Device
    {
        quint16 vid = 0x1209;
        quint16 pid = 0x0001;
        QByteArray serial;
    };

    // --- the script ---
    QList<Device> devices;          // what the list calls report
    qint32 firstListResult = 0;     // result of the list call without an array
    qint32 secondListResult = 0;    // result of the list call with an array
    // Devices the second list call reports when set; otherwise `devices`.
    std::optional<QList<Device>> secondListDevices;
    qint32 openResult = 0;
    qint32 writeResult = 0;
    // Replies to VX_ReadNotTimeOut. Bytes that have arrived already go first
    // (a purge drops them, as it drops a port's unread input); then a queued
    // reply; otherwise the reply for the last command written; otherwise
    // nothing arrives.
    QList<QByteArray> arrivedReplies;
    QList<QByteArray> queuedReplies;
    QHash<QByteArray, QByteArray> replies;
    // Bytes that VX_Read delivers, in order; a read takes what it asks for
    // or what is left.
    QByteArray readStream;
    // A VX_Read that delivers fewer bytes than asked first waits this long,
    // as a read that waits out its time-out does.
    int shortReadWaitMs = 0;
    // What VX_GetDiagnostics hands out; without it the table has no such entry
    // point, as another maker's bridge.
    std::optional<QByteArray> diagnostics;
    // When set, answers each write (the command or table bytes) instead of
    // the tables above; returned bytes go to the reply queue or read stream.
    std::function<void(const QByteArray &written)> onWrite;

    // --- what happened ---
    QStringList calls;              // e.g. "Write NUMBER=?;", "ReadNotTimeOut 539"
    QList<QByteArray> writes;       // every VX_Write's bytes
    QByteArray lastCommand;
    int openCount = 0;
    int closeCount = 0;

    // The handle the scripted open hands out.
    static VX_HANDLE Handle();
    // The calls recorded so far that start with prefix.
    QStringList callsStartingWith(const QString &prefix) const;
};
