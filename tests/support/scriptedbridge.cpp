/*
 * Scripted entry points for a bridge table: they log their calls as text in the current
 * ScriptedBridge and answer from its fields. They are free functions with no context argument, so
 * they reach the script through one pointer that the constructor sets; an object must exist before
 * an entry is called. A write stores the command by which a later ReadNotTimeOut may look up its
 * reply, while Read consumes a separate byte stream.
 */
#include "scriptedbridge.h"

#include <QThread>

#include <cstring>

namespace {

ScriptedBridge *current = nullptr;
// Only its address is used, as a non-null handle.
int handleTarget = 0;

int32_t ListDevices(uint32_t flags, BridgeDeviceEntry *list, uint32_t *count)
{
    ScriptedBridge &s = *current;
    if (!list) {
        s.calls << QStringLiteral("GetListDevices %1 null").arg(flags);
        if (s.firstListResult != 0)
            return s.firstListResult;
        *count = static_cast<uint32_t>(s.devices.size());
        return 0;
    }
    s.calls << QStringLiteral("GetListDevices %1 array %2").arg(flags).arg(*count);
    if (s.secondListResult != 0)
        return s.secondListResult;
    const QList<ScriptedBridge::Device> &devices = s.secondListDevices ? *s.secondListDevices : s.devices;
    // The caller's array size caps the copy, since the list may have grown between the two calls:
    // with room for 1 and 3 devices scripted, 1 is filled and reported.
    const uint32_t filled = qMin<uint32_t>(*count, static_cast<uint32_t>(devices.size()));
    for (uint32_t i = 0; i < filled; ++i) {
        BridgeDeviceEntry &entry = list[i];
        std::memset(&entry, 0, sizeof entry);
        entry.vid = devices[int(i)].vid;
        entry.pid = devices[int(i)].pid;
        // Copying at most one byte less than the field keeps the zero from memset as terminator; a
        // longer serial is cut.
        std::strncpy(entry.serial, devices[int(i)].serial.constData(), sizeof entry.serial - 1);
    }
    *count = filled;
    return 0;
}

int32_t OpenDevice(uint32_t flags, const char *serial, VX_HANDLE *handle)
{
    ScriptedBridge &s = *current;
    s.calls << QStringLiteral("OpenDevice %1 %2").arg(flags).arg(QString::fromLatin1(serial));
    // Counted before the result is checked, so failed opens count too.
    ++s.openCount;
    if (s.openResult != 0)
        return s.openResult;
    *handle = ScriptedBridge::Handle();
    return 0;
}

int32_t CloseDevice(VX_HANDLE *handle)
{
    ScriptedBridge &s = *current;
    s.calls << QStringLiteral("CloseDevice");
    ++s.closeCount;
    *handle = nullptr;
    return 0;
}

int32_t Read(VX_HANDLE, void *buffer, uint32_t size, uint32_t *received)
{
    ScriptedBridge &s = *current;
    s.calls << QStringLiteral("Read %1").arg(size);
    const uint32_t taken = qMin<uint32_t>(size, static_cast<uint32_t>(s.readStream.size()));
    std::memcpy(buffer, s.readStream.constData(), taken);
    s.readStream.remove(0, taken);
    *received = taken;
    // With 4 bytes left and 10 asked for, the 4 are delivered and removed, then the wait runs and
    // the result is 1.
    if (taken < size && s.shortReadWaitMs > 0)
        QThread::msleep(static_cast<unsigned long>(s.shortReadWaitMs));
    return taken == size ? 0 : 1;
}

int32_t ReadNotTimeOut(VX_HANDLE, void *buffer, uint32_t size, uint32_t *received)
{
    ScriptedBridge &s = *current;
    s.calls << QStringLiteral("ReadNotTimeOut %1").arg(size);
    QByteArray reply;
    if (!s.arrivedReplies.isEmpty())
        reply = s.arrivedReplies.takeFirst();
    else if (!s.queuedReplies.isEmpty())
        reply = s.queuedReplies.takeFirst();
    else
        reply = s.replies.value(s.lastCommand);
    // Bytes beyond size are not kept for the next call, unlike in Read. Any non-empty reply counts
    // as success, even a short one.
    const uint32_t taken = qMin<uint32_t>(size, static_cast<uint32_t>(reply.size()));
    std::memcpy(buffer, reply.constData(), taken);
    *received = taken;
    return taken > 0 ? 0 : 1;
}

int32_t Write(VX_HANDLE, const void *buffer, uint32_t size, uint32_t *written)
{
    ScriptedBridge &s = *current;
    const QByteArray bytes(static_cast<const char *>(buffer), size);
    s.calls << QStringLiteral("Write ") + QString::fromLatin1(bytes.left(32));
    s.writes << bytes;
    s.lastCommand = bytes;
    // Runs after lastCommand is set and before the result is returned, so replies it queues are
    // ready for the next read. It also runs when writeResult reports a failure.
    if (s.onWrite)
        s.onWrite(bytes);
    *written = s.writeResult == 0 ? size : 0;
    return s.writeResult;
}

int32_t Purge(VX_HANDLE, uint32_t)
{
    current->calls << QStringLiteral("Purge");
    // Queued replies and the read stream survive a purge.
    current->arrivedReplies.clear();
    return 0;
}

int32_t SetTimeouts(VX_HANDLE, uint32_t readMs, uint32_t writeMs)
{
    current->calls << QStringLiteral("SetTimeouts %1 %2").arg(readMs).arg(writeMs);
    return 0;
}

int32_t GetDiagnostics(char *buffer, uint32_t size, uint32_t *length)
{
    ScriptedBridge &s = *current;
    s.calls << QStringLiteral("GetDiagnostics %1").arg(size);
    const QByteArray text = s.diagnostics.value_or(QByteArray());
    *length = static_cast<uint32_t>(text.size());
    // The terminator needs room too: 10 bytes of text fail with size 10 and fit with 11. The
    // length is already set by then.
    if (static_cast<uint32_t>(text.size()) >= size)
        return 8;
    std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()) + 1);
    return 0;
}

const ReaderBridge scriptedTable{ListDevices, OpenDevice, CloseDevice, Read,
                                 ReadNotTimeOut, Write, Purge, SetTimeouts};
const ReaderBridge scriptedTableWithDiagnostics{ListDevices, OpenDevice, CloseDevice, Read,
                                                ReadNotTimeOut, Write, Purge, SetTimeouts,
                                                GetDiagnostics};

} // namespace

ScriptedBridge::ScriptedBridge()
{
    current = this;
}

ScriptedBridge::~ScriptedBridge()
{
    // A newer script may have taken over, and must stay current.
    if (current == this)
        current = nullptr;
}

const ReaderBridge *ScriptedBridge::table() const
{
    // Decided at each call, so set diagnostics before fetching the table.
    return diagnostics ? &scriptedTableWithDiagnostics : &scriptedTable;
}

VX_HANDLE ScriptedBridge::Handle()
{
    return &handleTarget;
}

QStringList ScriptedBridge::callsStartingWith(const QString &prefix) const
{
    QStringList matching;
    for (const QString &call : calls) {
        if (call.startsWith(prefix))
            matching << call;
    }
    return matching;
}
