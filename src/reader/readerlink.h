#pragma once

#include "reader/readerbridge.h"
#include "reader/replyparser.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <atomic>

// Bits of LinkFlags. Only the connection supervisor sets or clears them.
inline constexpr quint8 LinkOpen = 0x01;  // the last check opened a reader
inline constexpr quint8 LinkReady = 0x02; // the post-connect sequence has begun

// Read and write time-outs, in milliseconds, set on every opened reader.
inline constexpr quint32 ReaderTimeoutMs = 3000;

// VX_Purge's mask: the receive and the transmit buffer.
inline constexpr quint32 PurgeReceive = 0x01;
inline constexpr quint32 PurgeTransmit = 0x02;

// The value LastPolledCard takes after each connection (hex FFFFFFFFFF), so
// that the first card reported afterwards is acted on afresh.
inline constexpr quint64 ConnectedPollMarker = 0xFFFFFFFFFFull;

// The link state bits: atomic, so that another thread may glance at them,
// and copied as a plain value.
class LinkFlagBits
{
public:
    LinkFlagBits(quint8 bits = 0) : m_bits(bits) {}
    LinkFlagBits(const LinkFlagBits &other) : m_bits(other.load()) {}
    LinkFlagBits &operator=(const LinkFlagBits &other)
    {
        m_bits.store(other.load());
        return *this;
    }
    operator quint8() const { return load(); }
    quint8 load() const { return m_bits.load(); }
    void set(quint8 flag, bool on)
    {
        if (on)
            m_bits.fetch_or(flag);
        else
            m_bits.fetch_and(quint8(~flag));
    }

private:
    std::atomic<quint8> m_bits;
};

// The reader link: the loaded bridge, the open reader's handle, the link
// state and the last reply. Every exchange is a blocking call on the one
// thread that owns the link (the window's reader thread, reader-cli's thread
// for a reader), so nothing here is locked. Only LinkFlags may be read from
// another thread, as a glance at the state.
class ReaderLink
{
public:
    // Null until the bridge library has loaded. While it is null nothing may
    // call into the bridge: senders do nothing and reads deliver nothing.
    const ReaderBridge *bridge = nullptr;
    VX_HANDLE DeviceHandle = nullptr;
    // The serial the open reader was opened by, as the device list gives it;
    // empty when it is not known. The window stays on this reader.
    QByteArray ReaderSerial;
    LinkFlagBits LinkFlags;
    quint64 LastPolledCard = 0;
    // The last card poll's reply when it named no card number ("-5", a
    // number of 23 digits), so that each such reply is said once; empty
    // after a poll that named a number.
    QByteArray LastUnreadableCard;
    ReplyFields reply;

    // When set and true, the owner is going away: nothing more is sent or
    // read, and every exchange fails at once as one that got no reply.
    const std::atomic<bool> *Stopping = nullptr;
    // When set, counts the table writes under way that the owner's stop
    // waits for (ReaderWorker::WriteGuard).
    std::atomic<int> *GuardedWrites = nullptr;

    bool isLoaded() const { return bridge != nullptr; }
    bool isStopping() const { return Stopping && Stopping->load(); }
    bool hasFlag(quint8 flag) const { return (LinkFlags.load() & flag) != 0; }
    void setFlag(quint8 flag, bool on) { LinkFlags.set(flag, on); }

    const char *ReplyName() const { return reply.ReplyName; }
    const char *ReplyValue() const { return reply.ReplyValue; }

    // Sets both time-outs of the open reader and remembers the read time-out.
    void SetTimeouts(quint32 readMs, quint32 writeMs);
    quint32 ReadTimeoutMs() const { return m_readTimeoutMs; }
    // Drops whatever the reader sent and the tool has not read.
    void Purge();

    // Drops what the reader sent and the tool has not read, then one write of
    // the command text (no NUL); its outcome is not examined: a command that
    // does not arrive shows as a reply that does not come.
    void SendCommand(QByteArrayView command);
    // The reply to the last command sent, parsed into ReplyName and ReplyValue.
    // 0 means a reply was parsed; NoReply means none came. A reply named
    // neither as the command nor ERROR answers an earlier command that the
    // tool gave up on: it is dropped and reading goes on, all within one read
    // time-out from the call's start.
    int ReadReply();

    // Raw transfer for the card table. WriteBytes is true when the bridge took
    // every byte; ReadBytes returns how many bytes arrived (0 when unloaded).
    bool WriteBytes(const void *data, quint32 size);
    quint32 ReadBytes(void *buffer, quint32 size);
    // What arrives within waitMs, up to and including a ";" (one frame read
    // of the bridge); the time-outs are as they were afterwards.
    QByteArray ReadAvailable(quint32 waitMs);

private:
    // The name of the last command sent: the text before its "=".
    QByteArray m_commandName;
    // The time-outs in force on the open reader; the read time-out is the
    // longest one ReadReply waits.
    quint32 m_readTimeoutMs = ReaderTimeoutMs;
    quint32 m_writeTimeoutMs = ReaderTimeoutMs;
};
