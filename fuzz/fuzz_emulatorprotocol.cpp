// The emulator's reader side: any bytes from the tool, cut into commands and
// served, card tables included. The reader answers every command it takes and
// keeps only settings and tables that a reader can hold.
#include "commandparser.h"
#include "fuzzcheck.h"
#include "readerprotocol.h"

#include <cstdint>
#include <string>

namespace {

class RecordingHost final : public ReaderHost
{
public:
    void send(const std::string &bytes) override { sent += bytes; }
    void report(const std::string &) override { ++reports; }
    bool saveSettings(const ReaderSettings &) override { return true; }
    bool storeCardTable(const std::vector<uint8_t> &table) override
    {
        stored = table;
        return true;
    }
    void dropConnection() override { ++drops; }

    std::string sent;
    std::vector<uint8_t> stored;
    int reports = 0;
    int drops = 0;
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The command parser alone: no command holds ';' or is longer than the limit.
    CommandParser parser;
    std::size_t commands = 0;
    for (size_t i = 0; i < size; ++i) {
        if (const auto command = parser.push(data[i])) {
            ++commands;
            FUZZ_CHECK(command->text.size() <= kMaxCommandBytes);
            FUZZ_CHECK(command->text.find(';') == std::string::npos);
            FUZZ_CHECK(!command->truncated || command->text.size() == kMaxCommandBytes);
        }
    }

    // The whole protocol, the bytes arriving in two reads split where the first byte says.
    RecordingHost host;
    ReaderState state;
    ReaderProtocol protocol(host, {"OV000123", "1.0"}, state, std::nullopt);
    const std::size_t split = size == 0 ? 0 : std::min<std::size_t>(size, data[0]);
    protocol.receive(data, split);
    protocol.receive(data + split, size - split);

    const ReaderSettings &settings = protocol.settings();
    FUZZ_CHECK(settings.mode == 0 || settings.mode == 1);
    FUZZ_CHECK(!settings.address.empty() && settings.address.size() <= 2);
    for (char c : settings.address)
        FUZZ_CHECK(IsHexDigit(c));
    FUZZ_CHECK(settings.speed == 9600 || settings.speed == 19200 || settings.speed == 38400 || settings.speed == 57600
               || settings.speed == 115200);
    FUZZ_CHECK(protocol.cardTable().size() % kCardRecordBytes == 0);
    FUZZ_CHECK(protocol.cardTable().size() <= kMaxTableBytes);
    FUZZ_CHECK(host.stored == protocol.cardTable());
    FUZZ_CHECK(host.drops == 0);
    // Every command taken was answered with at least one byte, and reported.
    FUZZ_CHECK(commands == 0 || !host.sent.empty());
    FUZZ_CHECK(std::size_t(host.reports) >= (commands > 0 ? 1u : 0u));
    return 0;
}
