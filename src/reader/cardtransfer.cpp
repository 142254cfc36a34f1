#include "reader/cardtransfer.h"

#include "cards/countwords.h"
#include "cards/cardtablecheck.h"
#include "cards/cardtablemodel.h"
#include "cards/cardverification.h"
#include "reader/leftovercommand.h"
#include "platform/logsink.h"
#include "reader/readercommands.h"
#include "reader/readerlink.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <thread>

namespace cards {

namespace {

// scanf's white space.
bool IsScanSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One "%d" at pos: white space, an optional sign and at least one digit.
// Advances pos past it. Values beyond 64 bits saturate.
std::optional<qint64> ScanDecimal(QByteArrayView text, qsizetype &pos)
{
    while (pos < text.size() && IsScanSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size() || !IsDigit(text[pos]))
        return std::nullopt;
    constexpr qint64 Limit = std::numeric_limits<qint64>::max();
    qint64 magnitude = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        const int digit = text[pos] - '0';
        magnitude = magnitude > (Limit - digit) / 10 ? Limit : magnitude * 10 + digit;
    }
    return negative ? -magnitude : magnitude;
}

QString WriteFailureWhere(int block)
{
    return QCoreApplication::translate("CardTransfer", "блок %1").arg(block);
}

// The reader's answer as a person can read it: bytes outside printable ASCII
// as \xNN.
QString AnswerText(const QByteArray &answer)
{
    // A babbling reader is named by the start of what it said.
    constexpr int MaxShownBytes = 64;
    QString text;
    for (const char byte : answer.left(MaxShownBytes)) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7f)
            text += QLatin1Char(char(c));
        else
            text += QString::asprintf("\\x%02X", unsigned(c));
    }
    return text;
}

} // namespace

void PauseExactly(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // Longer than a sleep usually overshoots on an idle machine.
    constexpr auto AwakeTail = std::chrono::microseconds(200);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::this_thread::sleep_until(end - AwakeTail);
    while (Clock::now() < end)
        std::this_thread::yield();
}

std::optional<qint64> CardTableByteCount(QByteArrayView replyValue)
{
    qsizetype pos = 0;
    if (!ScanDecimal(replyValue, pos))
        return std::nullopt;
    if (pos >= replyValue.size() || replyValue[pos] != ',')
        return std::nullopt;
    ++pos;
    return ScanDecimal(replyValue, pos);
}

CardTransfer::CardTransfer(ReaderLink &link, CardTableModel &table, LogSink &log, Pause pause)
    : m_link(link)
    , m_table(table)
    , m_log(log)
    , m_pause(std::move(pause))
{
    if (!m_pause)
        m_pause = PauseExactly;
}

bool CardTransfer::WriteCardsToReader()
{
    if (!m_link.isLoaded())
        return false;
    if (m_table.entryCount() == 0) {
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Таблица пустая"), LogColour::Red);
        return false;
    }
    if (!m_tableCheckLogged)
        LogCardTableFindings(CheckCardTable(EntryRows(m_table)), m_log);

    const int n = m_table.BuildCardImage(m_image);
    SortCardImage(m_image, n);
    m_count = n;
    const int byteCount = CardRecordSize * n;

    // Leftovers of earlier replies are no acknowledgement.
    m_link.Purge();
    m_stopped = false;
    m_writeOutcome = ReaderWriteOutcome::Unchanged;
    m_tableBytesSent = false;
    if (StopRequested(false))
        return false;
    TableWriteMarker marker(m_link.ReaderSerial);
    const QByteArray command = ReaderCommands::WriteCards(byteCount);
    if (SendBlock(marker, reinterpret_cast<const quint8 *>(command.constData()), int(command.size()),
                  CommandAckSize, QCoreApplication::translate("CardTransfer", "команда записи"))
        != BlockResult::Acknowledged) {
        EndFailedWrite(false);
        return false;
    }

    if (!SendTableBlocks(marker, byteCount))
        return false;
    m_writeOutcome = ReaderWriteOutcome::Acknowledged;
    m_table.NoteReaderWrite(EntryRows(m_table), m_writeOutcome);
    LogCardsWritten(n);
    return true;
}

bool CardTransfer::SendTableBlocks(TableWriteMarker &marker, int byteCount)
{
    // The full blocks and the last one (which may be empty).
    const int blocks = byteCount / TransferBlockSize + 1;
    if (m_progress)
        m_progress(0, blocks);
    int remaining = byteCount;
    for (int block = 0;; ++block) {
        if (StopRequested(true))
            return false;
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Ждите ... %1 ").arg(block), LogColour::Black);
        const quint8 *data = m_image.data() + TransferBlockSize * block;
        m_tableBytesSent = m_tableBytesSent || remaining > 0;
        if (remaining < TransferBlockSize) {
            // The last block, a write of zero bytes when the table ends on a
            // block boundary: the reader expects it all the same.
            const BlockResult last = SendBlock(marker, data, remaining, LastBlockAckSize, WriteFailureWhere(block));
            if (last != BlockResult::Acknowledged) {
                EndFailedWrite(last != BlockResult::NotTaken);
                return false;
            }
            if (m_progress)
                m_progress(blocks, blocks);
            return true;
        }
        if (SendBlock(marker, data, TransferBlockSize, BlockAckSize, WriteFailureWhere(block))
            != BlockResult::Acknowledged) {
            EndFailedWrite(false);
            return false;
        }
        if (m_progress)
            m_progress(block + 1, blocks);
        m_pause(BlockPauseMs);
        remaining -= TransferBlockSize;
    }
}

void CardTransfer::LogCardsWritten(int count)
{
    const int zeros = ZeroCardCount(CardImageRecords());
    if (zeros > 0)
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Записано карт - %1, %2").arg(count).arg(ZeroCardsText(zeros)),
                       LogColour::Red);
    else
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Записано карт - %1").arg(count), LogColour::Black);
}

bool CardTransfer::StopRequested(bool commandSent)
{
    if (!m_stopRequested || !m_stopRequested())
        return false;
    m_stopped = true;
    m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Запись таблицы карт прервана"), LogColour::Red);
    if (commandSent)
        EndFailedWrite(false);
    else
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Таблица карт в считывателе не изменена"), LogColour::Black);
    return true;
}

CardTransfer::BlockResult CardTransfer::SendBlock(TableWriteMarker &marker, const quint8 *data, int size, int ackSize,
                                                  const QString &where)
{
    // Before the bytes go: a program that finds the marker after this one died
    // waits from this time on.
    marker.Touch();
    m_quietKept = false;
    // A write of nothing can carry no fault of its own, and bridges differ in
    // what they answer to it: the acknowledgement after it tells.
    if (!m_link.WriteBytes(data, quint32(size)) && size > 0) {
        LogWriteFailure(QCoreApplication::translate("CardTransfer", "считыватель не принял данные"), where);
        return BlockResult::NotTaken;
    }
    std::array<quint8, LastBlockAckSize> ack{};
    QElapsedTimer waited;
    waited.start();
    const quint32 received = m_link.ReadBytes(ack.data(), quint32(ackSize));
    const auto end = ack.begin() + received;
    if (std::any_of(ack.begin(), end, [](quint8 byte) { return byte != AcknowledgementByte; })) {
        QByteArray answer(reinterpret_cast<const char *>(ack.data()), qsizetype(received));
        if (!answer.contains(';'))
            answer += m_link.ReadAvailable(AnswerRestWaitMs);
        LogWriteFailure(QCoreApplication::translate("CardTransfer", "считыватель ответил «%1»").arg(AnswerText(answer)), where);
        return BlockResult::Refused;
    }
    if (received != quint32(ackSize)) {
        // Nothing went out while the acknowledgement was awaited: a wait as
        // long as the quiet after a failure has already been that quiet.
        m_quietKept = waited.elapsed() >= FailedWriteQuietMs;
        LogWriteFailure(QCoreApplication::translate("CardTransfer", "нет ответа считывателя"), where);
        return BlockResult::NotAcknowledged;
    }
    return BlockResult::Acknowledged;
}

void CardTransfer::EndFailedWrite(bool tableSent)
{
    // Nothing more goes out, and acknowledgements that come late are dropped
    // before the next command.
    m_link.Purge();
    if (!m_quietKept)
        m_pause(FailedWriteQuietMs);
    m_quietKept = false;
    // Table bytes that came after the reader had left table mode wait in its
    // input as a command with no end; the next command must not be glued to
    // them. Before any table byte went out there is nothing to end.
    if (m_tableBytesSent)
        EndLeftoverCommand(m_link);
    else
        m_link.Purge();
    // A reader drops a table that did not come whole. One that came whole may
    // have been stored even though its acknowledgement went astray.
    if (tableSent) {
        m_writeOutcome = ReaderWriteOutcome::Unknown;
        m_table.NoteReaderWrite(EntryRows(m_table), m_writeOutcome);
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Неизвестно, сохранил ли считыватель таблицу карт"), LogColour::Red);
    } else
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Таблица карт в считывателе не изменена"), LogColour::Black);
}

void CardTransfer::LogWriteFailure(const QString &reason, const QString &where)
{
    m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Ошибка записи карт: %1 (%2)").arg(reason, where), LogColour::Red);
}

void CardTransfer::ReadCardsFromReader(const std::function<bool()> &beforeReplacing)
{
    if (const std::optional<ReaderTable> table = ReadTable())
        ApplyReaderTable(m_table, *table, m_log, beforeReplacing);
}

std::optional<ReaderTable> CardTransfer::ReadTable()
{
    if (!m_link.isLoaded())
        return std::nullopt;
    const std::optional<qint64> announced = ReceiveCardTable();
    if (!announced)
        return std::nullopt;
    return ReaderTable{*announced, CardImageRecords()};
}

std::optional<QList<CardRecord>> CardTransfer::ReadReaderTable()
{
    if (std::optional<ReaderTable> table = ReadTable())
        return std::move(table->records);
    return std::nullopt;
}

QList<CardRecord> CardTransfer::CardImageRecords() const
{
    QList<CardRecord> records;
    records.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        records.append(CardRecordAt(m_image, i));
    return records;
}

std::optional<qint64> CardTransfer::ReceiveCardTable()
{
    m_link.SendCommand(ReaderCommands::ReadCards);
    std::optional<qint64> announced;
    if (m_link.ReadReply() == 0)
        announced = CardTableByteCount(m_link.ReplyValue());
    if (!announced) {
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Считыватель не ответил на запрос списка карт"), LogColour::Red);
        return std::nullopt;
    }
    const qint64 byteCount = *announced;
    if (byteCount < 0 || byteCount > CardImageSize) {
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Считыватель сообщил недопустимый размер списка карт: %1")
                           .arg(ByteCount(byteCount)),
                       LogColour::Red);
        return std::nullopt;
    }
    m_count = 0;
    if (byteCount == 0)
        return byteCount;
    // Only whole records are cards; the part of one that is left over is
    // said, never shown as a card.
    if (byteCount % CardRecordSize != 0) {
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Считыватель объявил список карт в %1: это не целое число записей по %2 байт; последние %3 не взяты")
                           .arg(ByteCount(byteCount))
                           .arg(CardRecordSize)
                           .arg(ByteCount(byteCount % CardRecordSize)),
                       LogColour::Red);
    }

    const quint32 received = m_link.ReadBytes(m_image.data(), quint32(byteCount));
    if (received < byteCount) {
        m_log.ColorLog(QCoreApplication::translate("CardTransfer", "Список карт получен не полностью: объявлено %1, получено %2")
                           .arg(ByteCount(byteCount), ByteCount(received)),
                       LogColour::Red);
    }
    // Only whole records that arrived; a trailing part of a record is not shown.
    m_count = std::min(int(received) / CardRecordSize, MaxCards);
    return byteCount;
}

} // namespace cards
