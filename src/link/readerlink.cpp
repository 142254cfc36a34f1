/*
 * Carries commands and replies through the bridge's function table; without a table, writes report
 * failure and reads yield zero bytes.
 */
#include "readerlink.h"

void ReaderLink::SendCommand(QByteArrayView command)
{
    WriteBytes(command.data(), static_cast<quint32>(command.size()));
}

int ReaderLink::ReadReply()
{
    char buffer[ReplyBufferBytes] = {};
    quint32 received = 0;
    if (bridge)
        bridge->ReadNotTimeOut(DeviceHandle, buffer, MaxReplyBytes, &received);
    return ParseReply(buffer, received, reply);
}

bool ReaderLink::WriteBytes(const void *data, quint32 size)
{
    if (!bridge)
        return false;
    quint32 written = 0;
    const qint32 result = bridge->Write(DeviceHandle, data, size, &written);
    // A short write is a failure too: 3 of 5 bytes gives false even with result 0.
    return result == 0 && written == size;
}

quint32 ReaderLink::ReadBytes(void *buffer, quint32 size)
{
    if (!bridge)
        return 0;
    quint32 received = 0;
    bridge->Read(DeviceHandle, buffer, size, &received);
    // Caps the reported count at the buffer's size.
    return qMin(received, size);
}
