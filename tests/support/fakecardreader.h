#pragma once

#include "cards/cardrecord.h"
#include "scriptedbridge.h"

#include <QByteArray>
#include <QList>

#include <functional>

// Records as they travel: 12 bytes each, back to back.
inline QByteArray CardRecordStream(const QList<cards::CardRecord> &records)
{
    QByteArray bytes;
    for (const cards::CardRecord &record : records) {
        const cards::CardRecordBytes encoded = cards::EncodeCardRecord(record);
        bytes.append(reinterpret_cast<const char *>(encoded.data()), cards::CardRecordSize);
    }
    return bytes;
}

// A reader's card table behind a ScriptedBridge: takes "WRITECARD=0,<B>;"
// and the table's blocks with the reader's acknowledgements, stores the
// table, and answers "READCARD=1;" with what it stored.
class FakeCardReader
{
public:
    explicit FakeCardReader(ScriptedBridge &bridge) : m_bridge(bridge)
    {
        bridge.onWrite = [this](const QByteArray &bytes) { take(bytes); };
    }

    // The table the reader holds: 12-byte records back to back.
    QByteArray stored;
    // When set, changes a table as it is stored, as a faulty reader would.
    std::function<void(QByteArray &table)> corrupt;

private:
    static constexpr char Ack = '\x06';
    static constexpr int AckBlock = 64;

    void take(const QByteArray &bytes)
    {
        if (m_expected >= 0) {
            for (char byte : bytes) {
                m_incoming.append(byte);
                if (m_incoming.size() % AckBlock == 0)
                    m_bridge.readStream.append(Ack);
            }
            if (m_incoming.size() >= m_expected) {
                stored = m_incoming;
                if (corrupt)
                    corrupt(stored);
                m_bridge.readStream.append(QByteArray(2, Ack));
                m_expected = -1;
            }
            return;
        }
        if (bytes.startsWith("WRITECARD=0,")) {
            m_expected = bytes.mid(12, bytes.size() - 13).toInt();
            m_incoming.clear();
            m_bridge.readStream.append(Ack);
            return;
        }
        if (bytes == "READCARD=1;") {
            m_bridge.queuedReplies.append("READCARD=1," + QByteArray::number(stored.size()) + ';');
            m_bridge.readStream.append(stored);
        }
    }

    ScriptedBridge &m_bridge;
    qsizetype m_expected = -1;
    QByteArray m_incoming;
};
