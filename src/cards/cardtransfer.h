// The card table's transfers between the card grid and the reader.
//
// Write: "WRITECARD=0,<B>;" announces B = 12 bytes a card, the reader answers
// with one acknowledgement byte, then the records go out sorted by card
// number as one stream cut into blocks of TransferBlockSize bytes, block
// boundaries falling anywhere inside a record. Each full block is answered
// with one byte and followed by a pause that paces the reader; the last
// block (zero bytes when B is a multiple of the block size) is answered with
// two bytes. The acknowledgements' values carry no meaning; only that they
// come is checked.
//
// Read: "READCARD=1;" is answered by "READCARD=<x>,<B>;" and then B bytes of
// card records in the reader's order.
#ifndef CARDS_CARDTRANSFER_H
#define CARDS_CARDTRANSFER_H

#include "cards/cardimage.h"

#include <QByteArrayView>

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
// Pause after each full block's acknowledgement, so the reader keeps up.
constexpr int BlockPauseMs = 5;

// The byte count B of a "READCARD" reply value, read as scanf reads
// "%d,%d;": two decimal integers, each with optional leading white space and
// sign, the comma right after the first; whatever follows the second is
// ignored. Nothing when the value does not hold two integers. A number too
// large for 64 bits saturates, so that it still reads as out of range.
std::optional<qint64> CardTableByteCount(QByteArrayView replyValue);

class CardTransfer
{
public:
    // The pacing between blocks; the default sleeps the calling thread.
    using Pause = std::function<void(int milliseconds)>;

    CardTransfer(ReaderLink &link, CardTableModel &table, LogSink &log, Pause pause = {});

    // Sends the grid's entries, sorted by card number, replacing the reader's
    // table. The grid keeps its own order. An empty table is refused with a
    // red line. A write that the bridge does not take, or an acknowledgement
    // that does not come in full, stops the transfer at once with a red line
    // naming the block, and the closing line is not logged.
    void WriteCardsToReader();

    // Replaces the grid's entries by the reader's table. The grid is cleared
    // only once a usable reply has come: with no reply, or a byte count that
    // the image cannot hold, it keeps its entries and a red line says why.
    // When fewer bytes arrive than announced only the whole records that
    // arrived are shown, with a red line giving both counts.
    void ReadCardsFromReader();

    // Both transfers do nothing at all while the bridge library is not loaded.

    // The staging area and the number of records the last transfer placed there.
    const CardImage &cardImage() const { return m_image; }
    int CardImageCount() const { return m_count; }

private:
    bool SendBlock(const quint8 *data, int size, int ackSize, const QString &where);
    void LogWriteFailure(const QString &reason, const QString &where);

    ReaderLink &m_link;
    CardTableModel &m_table;
    LogSink &m_log;
    Pause m_pause;
    CardImage m_image{};
    int m_count = 0;
};

} // namespace cards

#endif
