#include "reader/readerlist.h"

#include "reader/readerlink.h"

#include <algorithm>
#include <vector>

std::optional<QList<AttachedReader>> ListAttachedReaders(const ReaderBridge &bridge)
{
    quint32 count = 0;
    if (bridge.GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count) != 0)
        return std::nullopt;
    QList<AttachedReader> readers;
    if (count == 0)
        return readers;
    std::vector<BridgeDeviceEntry> devices(count);
    if (bridge.GetListDevices(VX_FLAGS_DEFAULT, devices.data(), &count) != 0)
        return std::nullopt;
    count = qMin<quint32>(count, static_cast<quint32>(devices.size()));
    for (quint32 i = 0; i < count; ++i) {
        const BridgeDeviceEntry &entry = devices[i];
        // The serial is NUL-terminated within its field; never read past it.
        const qsizetype length = qstrnlen(entry.serial, sizeof entry.serial);
        readers.append(AttachedReader{entry.vid, entry.pid, QByteArray(entry.serial, length)});
    }
    return readers;
}

bool IsReaderStillListed(const ReaderLink &link)
{
    if (!link.bridge || link.ReaderSerial.isEmpty())
        return true;
    const std::optional<QList<AttachedReader>> readers = ListAttachedReaders(*link.bridge);
    return !readers || std::any_of(readers->cbegin(), readers->cend(),
                                   [&](const AttachedReader &reader) { return reader.serial == link.ReaderSerial; });
}
