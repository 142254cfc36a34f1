#ifndef TESTS_BRIDGELISTING_H
#define TESTS_BRIDGELISTING_H

#include "bridgeabi.h"

#include <QByteArray>
#include <QList>

// The serial numbers of the readers the linked bridge lists now, in its order;
// empty when the listing fails.
inline QList<QByteArray> listedSerials()
{
    uint32_t count = 0;
    if (VX_GetListDevices(VX_FLAGS_DEFAULT, nullptr, &count) != 0)
        return {};
    QList<BridgeDeviceEntry> entries(count);
    if (VX_GetListDevices(VX_FLAGS_DEFAULT, entries.data(), &count) != 0)
        return {};
    QList<QByteArray> serials;
    for (uint32_t i = 0; i < count; ++i)
        serials.append(QByteArray(entries[i].serial));
    return serials;
}

#endif
