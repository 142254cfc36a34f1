// The reader's answer to "READCARD=1;" and the table bytes behind it, through
// CardTransfer on a scripted bridge. Input: the reply up to the first line
// feed, then the bytes the reader sends after it.
//
// Whatever comes, the grid holds only whole records that arrived, keeps its
// entries when no usable reply came, and a write of what was read sends the
// same cards back.
#include "cards/cardrecord.h"
#include "cards/cardtext.h"
#include "cards/cardtablemodel.h"
#include "reader/cardtransfer.h"
#include "cards/outputscode.h"
#include "fuzzcheck.h"
#include "platform/logsink.h"
#include "reader/readerlink.h"
#include "reader/replyparser.h"
#include "scriptedbridge.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <span>

using namespace cards;

namespace {

class SilentLog final : public LogSink
{
public:
    void ColorLog(const QString &, int) override {}
};

constexpr char AckByte = '\x06';
// Acknowledgements for any write: one per block of the largest table and the closing pair.
constexpr int AckBytesForAnyWrite = CardImageSize / TransferBlockSize + 8;

QList<CardRecord> Records(const QByteArray &bytes)
{
    QList<CardRecord> records;
    for (qsizetype at = 0; at + CardRecordSize <= bytes.size(); at += CardRecordSize) {
        const auto *start = reinterpret_cast<const quint8 *>(bytes.constData() + at);
        records.append(DecodeCardRecord(std::span<const quint8, CardRecordSize>(start, CardRecordSize)));
    }
    return records;
}

void Sort(QList<CardRecord> &records)
{
    std::sort(records.begin(), records.end(), [](const CardRecord &a, const CardRecord &b) {
        return a.CardNumber != b.CardNumber ? a.CardNumber < b.CardNumber : a.PackedOutputs < b.PackedOutputs;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray reply = lineEnd < 0 ? input : input.first(lineEnd);
    const QByteArray stream = lineEnd < 0 ? QByteArray() : input.sliced(lineEnd + 1);

    ScriptedBridge bridge;
    ReaderLink link;
    link.bridge = bridge.table();
    link.DeviceHandle = ScriptedBridge::Handle();
    link.LinkFlags = LinkOpen | LinkReady;
    CardTableModel table;
    table.LoadRows({CardRow{OrdinalText(0), QStringLiteral("A"), NoActionsCode(), QStringLiteral("111")},
                    CardRow{OrdinalText(1), QStringLiteral("B"), NoActionsCode(), QStringLiteral("222")}});
    SilentLog log;
    CardTransfer transfer(link, table, log, [](int) {});

    if (!reply.isEmpty())
        bridge.queuedReplies << reply;
    bridge.readStream = stream;
    transfer.ReadCardsFromReader();

    // The byte count as the reply announces it, when the reply is taken at all.
    QByteArray buffer = reply.left(MaxReplyBytes);
    buffer.append('\0');
    ReplyFields fields;
    const std::optional<qint64> announced = ParseReply(buffer.data(), quint32(reply.left(MaxReplyBytes).size()), fields) == 0
                                                ? CardTableByteCount(fields.ReplyValue)
                                                : std::nullopt;
    if (bridge.callsStartingWith(QStringLiteral("Read ")).isEmpty()) {
        // No table read: the grid keeps its two entries, or is emptied by an empty table.
        if (table.entryCount() == 0) {
            FUZZ_CHECK(announced == 0);
        } else {
            FUZZ_CHECK(table.entryCount() == 2);
            FUZZ_CHECK(table.cell(1, ColumnCardNumber) == QStringLiteral("222"));
        }
        return 0;
    }
    FUZZ_CHECK(announced && *announced > 0 && *announced <= CardImageSize);
    const qint64 received = std::min<qint64>(*announced, stream.size());
    const int shown = int(std::min<qint64>(received / CardRecordSize, MaxCards));
    FUZZ_CHECK(table.entryCount() == shown);
    FUZZ_CHECK(transfer.CardImageCount() == shown);
    if (shown == 0)
        return 0;

    // Write back what was read: the same card numbers, each with its outputs as the grid shows them.
    QList<CardRecord> expected = Records(stream.first(qsizetype(shown) * CardRecordSize));
    for (CardRecord &record : expected)
        record.PackedOutputs = PackOutputsCode(UnpackOutputsCode(record.PackedOutputs));
    bridge.writes.clear();
    bridge.readStream = QByteArray(AckBytesForAnyWrite, AckByte);
    transfer.WriteCardsToReader();
    FUZZ_CHECK(!bridge.writes.isEmpty());
    FUZZ_CHECK(bridge.writes.first() == "WRITECARD=0," + QByteArray::number(shown * CardRecordSize) + ';');
    QByteArray written;
    for (qsizetype i = 1; i < bridge.writes.size(); ++i)
        written += bridge.writes[i];
    QList<CardRecord> sent = Records(written);
    FUZZ_CHECK(written.size() == qsizetype(shown) * CardRecordSize);
    Sort(expected);
    Sort(sent);
    FUZZ_CHECK(sent == expected);
    return 0;
}
