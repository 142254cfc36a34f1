// The running emulator: the pseudo-terminal and its registry link, the
// protocol engine, the console commands and the state file, in one poll loop.
#ifndef EMULATOR_EMULATOR_H
#define EMULATOR_EMULATOR_H

#include "linereader.h"
#include "options.h"
#include "pseudoterminal.h"
#include "readerhost.h"
#include "readerprotocol.h"
#include "registrylink.h"
#include "tracereplay.h"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

class Emulator : public ReaderHost
{
public:
    Emulator(const EmulatorOptions &options, const ReaderState &state);
    // Answers from a trace in place of the reader's protocol.
    Emulator(const EmulatorOptions &options, std::unique_ptr<TraceReplay> replay);
    ~Emulator() override;

    // Plugs in and serves until quit, end of input or a signal. The exit code.
    int run();

    void send(const std::string &bytes) override;
    void report(const std::string &line) override;
    bool saveSettings(const ReaderSettings &settings) override;
    bool storeCardTable(const std::vector<uint8_t> &table) override;
    void dropConnection() override;
    bool readyForTableBlock(std::size_t block) override;

private:
    using Clock = std::chrono::steady_clock;
    struct PendingReply {
        Clock::time_point due;
        std::string bytes;
    };

    bool plug();
    void unplug();
    bool openControlFifo();
    void serveMaster(short events);
    void flushReplies();
    void runConsoleLine(const std::string &line);
    void show();
    void endIdleTableWrite();
    void replayReceived(const unsigned char *bytes, std::size_t count);
    // The replay's verdict when the emulator ends: its exit code.
    int replayEnd();
    int pollTimeoutMs() const;

    EmulatorOptions m_options;
    ReaderState m_saved;
    ReaderProtocol m_protocol;
    PseudoTerminal m_terminal;
    RegistryLink m_link;
    std::deque<PendingReply> m_pending;
    std::string m_outgoing;
    // When the last byte came from the port: a table write ends on a long pause.
    Clock::time_point m_lastByteAt;
    // When bytes last went out to the port.
    Clock::time_point m_lastSentAt;
    std::unique_ptr<TraceReplay> m_replay;
    std::unique_ptr<LineReader> m_stdin;
    std::unique_ptr<LineReader> m_fifo;
    int m_fifoWriter = -1;
    bool m_createdFifo = false;
    bool m_quit = false;
};

#endif
