// Replay of a trace of the exchange (reader-cli --trace, the window's
// "Записывать обмен…"): the emulator answers as the traced reader did. Each
// command the program sends is matched byte for byte against the next one the
// trace recorded, and the bytes the reader sent back after it are sent again
// with their recorded delays. Where the program's bytes leave the recording,
// the replay says where (the trace's line, the bytes expected and got) and
// answers nothing more.
#ifndef EMULATOR_TRACEREPLAY_H
#define EMULATOR_TRACEREPLAY_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One line of a trace: a flat JSON object, every value as its text (a
// string's unescaped, a number's as written). Nothing when the line is no
// such object.
std::optional<std::map<std::string, std::string>> parseTraceLine(const std::string &line);

class TraceReplay
{
public:
    struct Reply {
        std::chrono::milliseconds after; // from the command's last byte
        std::string bytes;
    };

    // Reads the trace. The reader replayed is the one named by `serial`, or
    // when empty the first one the trace opened (or, where it records no
    // open, the first one it exchanged with). False with the reason.
    bool load(const std::string &path, const std::string &serial, std::string &error);

    // The reader's identity as the trace recorded it.
    const std::string &serial() const { return m_serial; }
    std::optional<uint16_t> vid() const { return m_vid; }
    std::optional<uint16_t> pid() const { return m_pid; }
    std::size_t commandCount() const { return m_commands.size(); }

    // Takes bytes the program sent. Each recorded command they complete adds
    // its replies to `replies` and its trace line to `matchedLines`. After a
    // divergence nothing more is matched.
    void receive(const uint8_t *bytes, std::size_t count, std::vector<Reply> &replies,
                 std::vector<int> &matchedLines);
    // True while part of a command has come and the rest has not.
    bool partial() const { return !m_diverged && m_matched > 0; }
    // The program stopped partway through a command: a divergence.
    void stall();

    bool diverged() const { return m_diverged; }
    // The divergence in words: the line, the bytes expected and got.
    const std::string &divergence() const { return m_divergence; }
    // The line the divergence happened at (0 when none).
    int divergedLine() const { return m_divergedLine; }
    // Empty when every recorded command came and nothing else; otherwise
    // what is wrong.
    std::string endReport() const;

private:
    struct Command {
        int line = 0;
        double t = 0;
        std::string bytes;
        std::vector<std::pair<double, std::string>> replies; // time, bytes
    };

    void diverge(const std::string &got);

    std::vector<Command> m_commands;
    std::size_t m_next = 0;    // the command expected now
    std::size_t m_matched = 0; // its bytes that have come
    std::string m_serial;
    std::optional<uint16_t> m_vid;
    std::optional<uint16_t> m_pid;
    int m_lastLine = 0;
    bool m_diverged = false;
    int m_divergedLine = 0;
    std::string m_divergence;
};

// The bytes as the trace writes them: hexadecimal, blank-separated, and in
// their printable form ("." for any other byte).
std::string hexOf(const std::string &bytes);
std::string printableOf(const std::string &bytes);

#endif
