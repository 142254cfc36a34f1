#include "readerprotocol.h"

#include "settingrules.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char *kQuery = "?";
// The value READCARD and SAVECONFIG take, and the first value of WRITECARD.
constexpr const char *kReadCardValue = "1";
constexpr const char *kSaveConfigValue = "1";
constexpr const char *kWriteCardMode = "0";
// An error reply names at most this much of the command it refuses.
constexpr std::size_t kMaxErrorNameBytes = 32;
// The closing acknowledgement of WRITECARD.
constexpr std::size_t kFinalAckBytes = 2;

std::string frame(const std::string &name, const std::string &value)
{
    return name + '=' + value + ';';
}

// Bytes of a command as a person can read them in a report line.
std::string printable(const std::string &bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= ' ' && c < 0x7f) {
            text.push_back(char(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
            text += escaped;
        }
    }
    return text;
}

} // namespace

ReaderProtocol::ReaderProtocol(ReaderHost &host, Identity identity, const ReaderState &state,
                               std::optional<std::size_t> dropAfterTableBytes)
    : m_host(host)
    , m_identity(std::move(identity))
    , m_state(state)
    , m_dropAfterTableBytes(dropAfterTableBytes)
{
}

void ReaderProtocol::resetConnection()
{
    m_parser.clear();
    m_receivingTable = false;
    m_tableLost = false;
    m_incomingTable.clear();
}

void ReaderProtocol::abandonTable()
{
    if (!m_receivingTable)
        return;
    m_host.report("table write abandoned after " + std::to_string(m_incomingTable.size()) + " of "
                  + std::to_string(m_expectedTableBytes) + " bytes; table kept");
    m_receivingTable = false;
    m_tableLost = false;
    m_incomingTable.clear();
}

void ReaderProtocol::receive(const uint8_t *data, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        // Tested again on each round, because one chunk can hold the end of a WRITECARD, its table
        // and the command after it.
        if (m_receivingTable) {
            const std::size_t taken = receiveTable(data + at, size - at);
            // Zero comes back only when the connection was dropped, so the rest of the chunk goes
            // with it.
            if (taken == 0)
                return;
            at += taken;
            continue;
        }
        if (const auto command = m_parser.push(data[at++]))
            serve(*command);
    }
}

std::size_t ReaderProtocol::receiveTable(const uint8_t *data, std::size_t size)
{
    std::size_t take = std::min(size, m_expectedTableBytes - m_incomingTable.size());
    bool drop = false;
    if (m_dropAfterTableBytes && m_incomingTable.size() + take >= *m_dropAfterTableBytes) {
        take = *m_dropAfterTableBytes - m_incomingTable.size();
        drop = true;
    }
    for (std::size_t i = 0; i < take; ++i) {
        if (m_incomingTable.size() % kAckBlockBytes == 0 && !m_tableLost
            && !m_host.readyForTableBlock(m_incomingTable.size() / kAckBlockBytes)) {
            m_tableLost = true;
            m_host.report("table block " + std::to_string(m_incomingTable.size() / kAckBlockBytes)
                          + " came before the reader was ready for it: the table will be lost");
        }
        m_incomingTable.push_back(data[i]);
        if (m_incomingTable.size() % kAckBlockBytes == 0)
            m_host.send(std::string(1, kAckByte));
    }
    if (drop) {
        m_host.report("connection dropped after " + std::to_string(m_incomingTable.size()) + " table bytes");
        resetConnection();
        m_host.dropConnection();
        return 0;
    }
    if (m_incomingTable.size() == m_expectedTableBytes && m_tableLost) {
        m_receivingTable = false;
        m_tableLost = false;
        m_incomingTable.clear();
        m_host.send(std::string(kFinalAckBytes, kAckByte));
        m_host.report("card table lost; table kept");
    } else if (m_incomingTable.size() == m_expectedTableBytes) {
        m_receivingTable = false;
        m_state.cardTable = m_incomingTable;
        m_incomingTable.clear();
        std::string corrupted;
        if (m_corruptRecord && *m_corruptRecord * kCardRecordBytes <= m_state.cardTable.size()) {
            m_state.cardTable[(*m_corruptRecord - 1) * kCardRecordBytes] ^= 1;
            corrupted = ", record " + std::to_string(*m_corruptRecord) + " corrupted";
        }
        const bool kept = m_host.storeCardTable(m_state.cardTable);
        m_host.send(std::string(kFinalAckBytes, kAckByte));
        m_host.report("card table stored: " + std::to_string(m_state.cardTable.size() / kCardRecordBytes)
                      + " cards" + corrupted + (kept ? "" : " (state file not written)"));
    }
    return take;
}

void ReaderProtocol::serve(const ParsedCommand &command)
{
    const std::string shown = printable(command.text) + (command.truncated ? "..." : "") + ';';
    const auto equals = command.text.find('=');
    const std::string name = command.text.substr(0, equals);
    if (command.truncated || equals == std::string::npos || m_refused.count(name) != 0) {
        reply(shown, frame("ERROR", name.substr(0, kMaxErrorNameBytes)));
        return;
    }
    const std::string value = command.text.substr(equals + 1);

    if (name == "READCARD" && value == kReadCardValue) {
        const auto &table = m_state.cardTable;
        const std::string head = frame("READCARD", std::string(kReadCardValue) + ',' + std::to_string(table.size()));
        reply(shown, head + std::string(table.begin(), table.end()),
              " + " + std::to_string(table.size()) + " table bytes");
        return;
    }
    if (name == "WRITECARD") {
        const std::string refusal = startCardWrite(value);
        if (!refusal.empty()) {
            reply(shown, refusal);
            return;
        }
        reply(shown, std::string(1, kAckByte), " (ack), " + std::to_string(m_expectedTableBytes) + " table bytes to come");
        if (m_expectedTableBytes == 0)
            receiveTable(nullptr, 0);
        return;
    }
    const std::string answered = answer(name, value);
    if (const auto odd = m_oddAnswers.find(name); odd != m_oddAnswers.end()) {
        reply(shown, frame(name, odd->second));
        return;
    }
    reply(shown, answered);
}

// For the three settings a value that breaks the rules, "?" included, changes nothing and the
// reply carries the value in force. "MODBUS_SPEED=12345;" on a fresh reader is thus answered
// "MODBUS_SPEED=19200;", not with an error.
std::string ReaderProtocol::answer(const std::string &name, const std::string &value)
{
    ReaderSettings &settings = m_state.settings;
    const bool query = value == kQuery;
    if (name == "NUMBER" && query)
        return frame(name, m_identity.serial);
    if (name == "VERSION" && query)
        return frame(name, m_identity.version);
    if (name == "CARDNUMBER" && query)
        return frame(name, std::to_string(m_heldCard));
    if (name == "DEVICE_MODE") {
        if (const auto mode = parseMode(value))
            settings.mode = *mode;
        return frame(name, std::to_string(settings.mode));
    }
    if (name == "MODBUS_ADDR") {
        if (isValidAddress(value))
            settings.address = value;
        return frame(name, settings.address);
    }
    if (name == "MODBUS_SPEED") {
        if (const auto speed = parseSpeed(value))
            settings.speed = *speed;
        return frame(name, std::to_string(settings.speed));
    }
    // Changed settings apply at once but reach the host only here. A failed save falls through to
    // the error reply.
    if (name == "SAVECONFIG" && value == kSaveConfigValue && m_host.saveSettings(settings))
        return frame(name, value);
    return frame("ERROR", name.substr(0, kMaxErrorNameBytes));
}

std::string ReaderProtocol::startCardWrite(const std::string &value)
{
    const auto comma = value.find(',');
    const uint64_t bytes = comma == std::string::npos
                               ? kMaxTableBytes + 1
                               : parseUnsigned(value.substr(comma + 1)).value_or(kMaxTableBytes + 1);
    if (value.substr(0, comma) != kWriteCardMode || bytes > kMaxTableBytes || bytes % kCardRecordBytes != 0)
        return frame("ERROR", "WRITECARD");
    m_receivingTable = true;
    m_tableLost = false;
    m_expectedTableBytes = std::size_t(bytes);
    m_incomingTable.clear();
    return {};
}

void ReaderProtocol::reply(const std::string &command, const std::string &bytes, const std::string &note)
{
    m_host.send(bytes);
    // The report stops at the first ';', which keeps the raw table of READCARD out of it. A bare
    // acknowledgement has none and is shown whole, as \x06.
    const auto end = bytes.find(';');
    const std::string head = end == std::string::npos ? bytes : bytes.substr(0, end + 1);
    m_host.report(command + " -> " + printable(head) + note);
}
