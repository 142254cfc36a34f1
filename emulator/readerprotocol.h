// The reader's side of the command protocol: every command "NAME=value;",
// every reply "NAME=value;", and the binary card table after READCARD and
// WRITECARD. Knows nothing of terminals or files: bytes come in through
// receive(), everything else goes out through the ReaderHost.
#ifndef EMULATOR_READERPROTOCOL_H
#define EMULATOR_READERPROTOCOL_H

#include "commandparser.h"
#include "readerhost.h"
#include "readerstate.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

// WRITECARD acknowledges after each block of this many table bytes.
constexpr std::size_t kAckBlockBytes = 64;
// The byte the reader acknowledges with.
constexpr char kAckByte = 0x06;
// A table write that pauses this long between bytes is given up: the partial
// table is dropped and what comes next is a command again.
constexpr std::chrono::milliseconds kTableIdleTime{1000};

class ReaderProtocol
{
public:
    struct Identity {
        std::string serial;
        std::string version;
    };

    ReaderProtocol(ReaderHost &host, Identity identity, const ReaderState &state,
                   std::optional<std::size_t> dropAfterTableBytes);

    void receive(const uint8_t *data, std::size_t size);
    // The connection went away: a half-received command or table is forgotten.
    void resetConnection();
    // Whether table bytes of a WRITECARD are awaited.
    bool receivingTable() const { return m_receivingTable; }
    // The table bytes stopped coming (kTableIdleTime): the partial table is dropped.
    void abandonTable();

    // A faulty reader: every table written is stored with record `record`
    // (from 1) changed in the lowest bit of its card number.
    void setCorruptRecord(std::optional<std::size_t> record) { m_corruptRecord = record; }
    // A reader that refuses these commands: each is answered "ERROR=<name>;",
    // as a command the reader does not know.
    void setRefusedCommands(std::set<std::string> names) { m_refused = std::move(names); }
    // A reader that reports what no reader should (a newer firmware, a
    // failing one): every "NAME=...;" is served as usual and then answered
    // "NAME=VALUE;", whatever the reader holds.
    void setOddAnswers(std::map<std::string, std::string> answers) { m_oddAnswers = std::move(answers); }

    void presentCard(uint64_t number) { m_heldCard = number; }
    void removeCard() { m_heldCard = 0; }
    uint64_t heldCard() const { return m_heldCard; }
    const ReaderSettings &settings() const { return m_state.settings; }
    const std::vector<uint8_t> &cardTable() const { return m_state.cardTable; }

private:
    // Table bytes taken from data; stops early when the connection is dropped.
    std::size_t receiveTable(const uint8_t *data, std::size_t size);
    void serve(const ParsedCommand &command);
    std::string answer(const std::string &name, const std::string &value);
    std::string startCardWrite(const std::string &value);
    void reply(const std::string &command, const std::string &bytes, const std::string &note = {});

    ReaderHost &m_host;
    Identity m_identity;
    ReaderState m_state;
    std::optional<std::size_t> m_dropAfterTableBytes;
    std::optional<std::size_t> m_corruptRecord;
    std::set<std::string> m_refused;
    std::map<std::string, std::string> m_oddAnswers;
    CommandParser m_parser;
    uint64_t m_heldCard = 0;
    bool m_receivingTable = false;
    std::size_t m_expectedTableBytes = 0;
    std::vector<uint8_t> m_incomingTable;
    // A block of the table write that runs came before the reader was ready
    // for it: the table is taken to its end and acknowledged, but not stored.
    bool m_tableLost = false;
};

#endif
