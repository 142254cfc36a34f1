#include "reader/readerlink.h"

#include "reader/readercommands.h"

#include <QDeadlineTimer>

namespace {

// Stale replies dropped in one call at most: more is a reader that babbles,
// and a bridge that hands the same bytes back at once must not spin.
constexpr int MaxStaleReplies = 16;

} // namespace

void ReaderLink::SetTimeouts(quint32 readMs, quint32 writeMs)
{
    m_readTimeoutMs = readMs;
    m_writeTimeoutMs = writeMs;
    if (bridge)
        bridge->SetTimeouts(DeviceHandle, readMs, writeMs);
}

void ReaderLink::Purge()
{
    if (bridge && !isStopping())
        bridge->Purge(DeviceHandle, PurgeReceive | PurgeTransmit);
}

void ReaderLink::SendCommand(QByteArrayView command)
{
    m_commandName = ReaderCommands::CommandName(command).toByteArray();
    // What the reader sent before this command answers an earlier one, even
    // when it bears this command's name: a poll given up on answers late.
    Purge();
    WriteBytes(command.data(), static_cast<quint32>(command.size()));
}

int ReaderLink::ReadReply()
{
    const QDeadlineTimer deadline(m_readTimeoutMs);
    bool shortened = false;
    int result = NoReply;
    for (int stale = 0;; ++stale) {
        char buffer[ReplyBufferBytes] = {};
        quint32 received = 0;
        if (bridge && !isStopping())
            bridge->ReadNotTimeOut(DeviceHandle, buffer, MaxReplyBytes, &received);
        result = ParseReply(buffer, received, reply);
        if (result != 0 || m_commandName == reply.ReplyName
            || IsRefusalReply(reply.ReplyName))
            break;
        // A stale reply: read on for what is left of this call's time.
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || stale == MaxStaleReplies || isStopping()) {
            result = ParseReply(buffer, 0, reply);
            break;
        }
        bridge->SetTimeouts(DeviceHandle, quint32(left), m_writeTimeoutMs);
        shortened = true;
    }
    if (shortened)
        bridge->SetTimeouts(DeviceHandle, m_readTimeoutMs, m_writeTimeoutMs);
    return result;
}

bool ReaderLink::WriteBytes(const void *data, quint32 size)
{
    if (!bridge || isStopping())
        return false;
    quint32 written = 0;
    const qint32 result = bridge->Write(DeviceHandle, data, size, &written);
    return result == 0 && written == size;
}

quint32 ReaderLink::ReadBytes(void *buffer, quint32 size)
{
    if (!bridge || isStopping())
        return 0;
    quint32 received = 0;
    bridge->Read(DeviceHandle, buffer, size, &received);
    return qMin(received, size);
}

QByteArray ReaderLink::ReadAvailable(quint32 waitMs)
{
    if (!bridge || isStopping())
        return {};
    char buffer[ReplyBufferBytes] = {};
    quint32 received = 0;
    bridge->SetTimeouts(DeviceHandle, waitMs, m_writeTimeoutMs);
    bridge->ReadNotTimeOut(DeviceHandle, buffer, MaxReplyBytes, &received);
    bridge->SetTimeouts(DeviceHandle, m_readTimeoutMs, m_writeTimeoutMs);
    return QByteArray(buffer, qsizetype(qMin<quint32>(received, MaxReplyBytes)));
}
