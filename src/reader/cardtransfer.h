// The card table's transfers between the card grid and the reader.
//
// Write: "WRITECARD=0,<B>;" announces B = 12 bytes a card, the reader answers
// with one acknowledgement byte, then the records go out sorted by card
// number as one stream cut into blocks of TransferBlockSize bytes, block
// boundaries falling anywhere inside a record. Each full block is answered
// with one byte and followed by a pause that paces the reader; the last
// block (zero bytes when B is a multiple of the block size) is answered with
// two bytes. Every acknowledgement byte is AcknowledgementByte; anything
// else (a refusal such as "ERROR=WRITECARD;") ends the write.
//
// Read: "READCARD=1;" is answered by "READCARD=<x>,<B>;" and then B bytes of
// card records in the reader's order.
//
// Without the grid (a command-line tool, a check after a write):
//   CardTransfer transfer(link, table, log);
//   const bool sent = transfer.WriteCardsToReader();          // the table's entries
//   const QList<CardRecord> records = transfer.CardImageRecords(); // as sent, sorted
//   const auto stored = transfer.ReadReaderTable();           // nothing on failure
// Failures are logged in red by the transfer itself.
#ifndef CARDS_CARDTRANSFER_H
#define CARDS_CARDTRANSFER_H

#include "cards/cardimage.h"
#include "cards/cardtablemodel.h"
#include "cards/readertable.h"
#include "platform/tablewritemarker.h"

#include <QByteArrayView>

#include <QList>

#include <functional>
#include <optional>

class LogSink;
class ReaderLink;

namespace cards {

class CardTableModel;

// Bytes of card records per block of the write.
constexpr int TransferBlockSize = 64;
// Acknowledgement bytes the reader sends after the command, after each full
// block and after the last block.
constexpr int CommandAckSize = 1;
constexpr int BlockAckSize = 1;
constexpr int LastBlockAckSize = 2;
// The only byte that acknowledges.
constexpr quint8 AcknowledgementByte = 0x06;
// How long the rest of an answer that is no acknowledgement is waited for,
// so that the reader's refusal can be named whole.
constexpr int AnswerRestWaitMs = 200;
// Pause after each full block's acknowledgement, so the reader keeps up.
constexpr int BlockPauseMs = 5;
// How long the tool sends nothing after a failed or stopped write, so that
// the reader leaves table mode first (tablewritemarker.h).
constexpr int FailedWriteQuietMs = TableModeQuietMs;

// Returns after exactly that long: it sleeps until just short of the end and
// waits out the rest awake. A plain sleep wakes up to a tenth of a millisecond
// late, and a full table's write pauses 46 times, which would add a few per
// cent to the whole write. Never shorter than asked.
void PauseExactly(int milliseconds);

// The byte count B of a "READCARD" reply value, read as scanf reads
// "%d,%d;": two decimal integers, each with optional leading white space and
// sign, the comma right after the first; whatever follows the second is
// ignored. Nothing when the value does not hold two integers. A number too
// large for 64 bits saturates, so that it still reads as out of range.
std::optional<qint64> CardTableByteCount(QByteArrayView replyValue);

class CardTransfer
{
public:
    // The pacing between blocks; the default is PauseExactly on the calling thread.
    using Pause = std::function<void(int milliseconds)>;
    // Told as a transfer goes on: blocks done, of all of them.
    using Progress = std::function<void(int done, int total)>;

    CardTransfer(ReaderLink &link, CardTableModel &table, LogSink &log, Pause pause = {});

    // Sends the grid's entries, sorted by card number, replacing the reader's
    // table. The grid keeps its own order. An empty table is refused with a
    // red line. The table is checked first (cardtablecheck.h): duplicate
    // numbers, 0 and unreadable numbers are red lines, and the table is sent
    // as it stands all the same. Bytes left over from earlier replies are
    // dropped before the command, so that they are never taken for
    // acknowledgements. A write that the bridge does not take, an
    // acknowledgement that does not come in full, or an answer that is not
    // the acknowledgement byte (named in the line), stops the transfer at once
    // with a red line naming the block, and the closing line is not logged.
    // Then the tool drops what came and stays quiet for FailedWriteQuietMs, so
    // that a reader still waiting for table bytes leaves table mode before the
    // next command, and logs what became of the reader's table. An
    // acknowledgement awaited that long in vain was that quiet already: no
    // second wait follows it. When table bytes went out, what of them came
    // after table mode is then ended with a ";" (leftovercommand.h).
    // While it runs, a marker (tablewritemarker.h) tells a program that opens
    // the reader after this one died that a write was cut off.
    // True when every block went out and was acknowledged.
    bool WriteCardsToReader();

    // Asked before the command and before each block of a write: when it
    // says so, the write sends nothing more, and ends as a failed one does
    // (quiet time, purge, the reader's table unchanged). Thread-safe callers
    // only: it may be asked from any thread the transfer runs on.
    void setStopRequest(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    // The caller has checked the table and logged the findings already (the
    // window asks before it sends): the write does not log them again.
    void setTableCheckLogged(bool logged) { m_tableCheckLogged = logged; }

    // Whether the last write was stopped so.
    bool wasStopped() const { return m_stopped; }
    // What the last write came to for the reader's table; the table model
    // is told the same.
    ReaderWriteOutcome writeOutcome() const { return m_writeOutcome; }

    // Replaces the grid's entries by the reader's table. The grid is cleared
    // only once a usable reply has come: with no reply, or a byte count that
    // the image cannot hold, it keeps its entries and a red line says why.
    // When fewer bytes arrive than announced only the whole records that
    // arrived are shown, with a red line giving both counts. beforeReplacing,
    // when given, runs once the reply is usable, just before the grid is
    // cleared; when it returns false the grid keeps its entries.
    void ReadCardsFromReader(const std::function<bool()> &beforeReplacing = {});

    // The exchange of ReadCardsFromReader, for a read that runs where the
    // link is while the grid is elsewhere: failures logged, nothing when no
    // usable reply came. The grid's side is ApplyReaderTable (readertable.h).
    std::optional<ReaderTable> ReadTable();

    // Told as a write goes on: 0 of all blocks once the command is
    // acknowledged, then after each block's acknowledgement. A read is one
    // stream the bridge waits for whole, and tells nothing.
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The reader's table into the staging area only, the grid untouched:
    // its records in the reader's order (at most MaxCards, whole records
    // only), or nothing when no usable reply came. Failures and a short
    // delivery are logged in red as by ReadCardsFromReader; a good read logs
    // nothing.
    std::optional<QList<CardRecord>> ReadReaderTable();

    // The transfers do nothing at all while the bridge library is not loaded
    // (the write then returns false, the read of the reader's table nothing).
    // A write tells the table what the reader now holds of it
    // (CardTableModel::NoteReaderWrite), and so does a read into the grid.

    // Records 0 to CardImageCount() - 1 of the staging area: after a write,
    // what was sent, sorted; after a read, what came.
    QList<CardRecord> CardImageRecords() const;

    // The staging area and the number of records the last transfer placed there.
    const CardImage &cardImage() const { return m_image; }
    int CardImageCount() const { return m_count; }

private:
    enum class BlockResult { Acknowledged, NotTaken, NotAcknowledged, Refused };

    // The exchange of a read into the staging area, CardImageCount() set:
    // the byte count the reader announced, or nothing (logged) when unusable.
    std::optional<qint64> ReceiveCardTable();
    BlockResult SendBlock(TableWriteMarker &marker, const quint8 *data, int size, int ackSize, const QString &where);
    // True, with the write ended, when a stop was asked for; after the
    // command the reader is waited out first.
    bool StopRequested(bool commandSent);
    void LogWriteFailure(const QString &reason, const QString &where);
    // The write's blocks after the acknowledged command: the full ones and
    // the last (which may be empty). False, with the write ended as a failed
    // one, when a block was not taken or acknowledged or a stop was asked for.
    bool SendTableBlocks(TableWriteMarker &marker, int byteCount);
    // "Записано карт - n", in red with the count of card-0 entries when any.
    void LogCardsWritten(int count);
    // After a failed write; `tableSent` when every table byte went out and
    // only the closing acknowledgement failed.
    void EndFailedWrite(bool tableSent);

    ReaderLink &m_link;
    CardTableModel &m_table;
    LogSink &m_log;
    Pause m_pause;
    // The failed acknowledgement's wait was as long as the quiet after a failure.
    bool m_quietKept = false;
    // Whether bytes of the table went out in the write that runs.
    bool m_tableBytesSent = false;
    std::function<bool()> m_stopRequested;
    Progress m_progress;
    bool m_stopped = false;
    bool m_tableCheckLogged = false;
    ReaderWriteOutcome m_writeOutcome = ReaderWriteOutcome::Unchanged;
    CardImage m_image{};
    int m_count = 0;
};

} // namespace cards

#endif
