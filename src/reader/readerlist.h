#pragma once

#include "reader/readerbridge.h"

#include <QByteArray>
#include <QList>

#include <optional>

// One reader the bridge lists.
struct AttachedReader
{
    quint16 vid = 0;
    quint16 pid = 0;
    QByteArray serial;  // as the bridge gives it, at most 21 bytes
};

// The readers attached now, in the bridge's order; nothing when the bridge
// fails to answer. A reader that goes away between the count and the list
// is simply not in it.
std::optional<QList<AttachedReader>> ListAttachedReaders(const ReaderBridge &bridge);

class ReaderLink;

// Whether the open reader is still among those the bridge lists. True when
// that cannot be told (no serial known, the list call failed): a reader is
// taken for gone only when the list says so.
bool IsReaderStillListed(const ReaderLink &link);
