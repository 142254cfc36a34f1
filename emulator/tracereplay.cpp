/*
 * Loads a recorded exchange and plays the reader's part of it against a live byte stream. load
 * must come first: it parses each line into fields, picks one reader and builds the list of
 * commands with the replies that followed each. receive then walks that list with two shared
 * positions, the command expected and how many of its bytes have come. The first mismatch, surplus
 * byte or stall goes through diverge, which latches a flag that stops all further matching, and
 * endReport turns the final positions into words.
 */
#include "tracereplay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <tuple>

namespace {

// Bytes of a divergence shown: enough to tell one command from another.
constexpr std::size_t kShownBytes = 48;

void skipBlanks(const std::string &line, std::size_t &at)
{
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
        ++at;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Takes what four hexadecimal digits can hold, so three bytes are enough. For example 0x43e takes
// the middle branch: 0x43e >> 6 is 0x10, giving 0xd0, and the low six bits 0x3e give 0xbe.
void appendUtf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
        out += char(0x80 | (code & 0x3f));
    } else {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    }
}

// A JSON string from its opening quote; false when it is not one.
bool readString(const std::string &line, std::size_t &at, std::string &out)
{
    // On success `at` is left just past the closing quote, where the caller goes on reading. On
    // failure `out` may hold the part read so far.
    if (at >= line.size() || line[at] != '"')
        return false;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= line.size())
            return false;
        switch (line[at]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned code = 0;
            for (int i = 0; i < 4; ++i) {
                // Steps before reading, so after four digits `at` rests on the last one and the
                // outer loop's increment moves past it. The end of the line counts as a bad digit.
                const int digit = ++at < line.size() ? hexDigit(line[at]) : -1;
                if (digit < 0)
                    return false;
                code = code * 16 + unsigned(digit);
            }
            appendUtf8(out, code);
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// A number, true, false or null, as written.
bool readBare(const std::string &line, std::size_t &at, std::string &out)
{
    // Takes the run of characters without checking that it forms a number; secondsOf does that for
    // the time. A nested object or array starts with a character outside the run, so it comes out
    // empty and the line is refused.
    const std::size_t from = at;
    while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '-'
                                || line[at] == '+' || line[at] == '.'))
        ++at;
    out = line.substr(from, at - from);
    return !out.empty();
}

// Blanks are skipped wherever they stand, so "0d 0a" and "0d0a" both give two bytes. Empty text
// gives an empty string, not a refusal.
std::optional<std::string> bytesOfHex(const std::string &hex)
{
    std::string bytes;
    int high = -1;
    for (const char c : hex) {
        if (c == ' ')
            continue;
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // -1 in `high` means that no first digit is waiting; a digit still waiting at the end
        // means an odd count, which is refused.
        if (high < 0) {
            high = digit;
        } else {
            bytes += char(high * 16 + digit);
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

std::optional<double> secondsOf(const std::map<std::string, std::string> &fields)
{
    const auto t = fields.find("t");
    if (t == fields.end())
        return std::nullopt;
    char *end = nullptr;
    const double seconds = std::strtod(t->second.c_str(), &end);
    // Refuses text with no number at its start and text with anything after the number. The
    // comparison is negated so that NaN, which compares false with everything, is refused along
    // with negative times.
    if (end == t->second.c_str() || *end != '\0' || !(seconds >= 0))
        return std::nullopt;
    return seconds;
}

std::optional<uint16_t> idOf(const std::map<std::string, std::string> &fields, const char *key)
{
    const auto field = fields.find(key);
    // At most four digits, so the sum fits 16 bits and the final cast loses nothing: "483" becomes
    // 0x0483.
    if (field == fields.end() || field->second.empty() || field->second.size() > 4)
        return std::nullopt;
    unsigned id = 0;
    for (const char c : field->second) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        id = id * 16 + unsigned(digit);
    }
    return uint16_t(id);
}

std::string shown(const std::string &bytes)
{
    const std::string part = bytes.substr(0, kShownBytes);
    std::string text = hexOf(part) + " \"" + printableOf(part) + "\"";
    // The full length is added only when the text was cut, so two long commands that begin alike
    // can still be told apart by size.
    if (bytes.size() > kShownBytes)
        text += " (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

} // namespace

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!hex.empty())
            hex += ' ';
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

std::string printableOf(const std::string &bytes)
{
    std::string text = bytes;
    for (char &c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f)
            c = '.';
    }
    return text;
}

std::optional<std::map<std::string, std::string>> parseTraceLine(const std::string &line)
{
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    skipBlanks(line, at);
    // The index moves only after the bounds check has passed, and one past the brace; the colon
    // below is read the same way.
    if (at >= line.size() || line[at++] != '{')
        return std::nullopt;
    skipBlanks(line, at);
    if (at < line.size() && line[at] == '}') {
        ++at;
    } else {
        for (;;) {
            std::string key;
            std::string value;
            skipBlanks(line, at);
            if (!readString(line, at, key))
                return std::nullopt;
            skipBlanks(line, at);
            if (at >= line.size() || line[at++] != ':')
                return std::nullopt;
            skipBlanks(line, at);
            if (!(at < line.size() && line[at] == '"' ? readString(line, at, value) : readBare(line, at, value)))
                return std::nullopt;
            // A key that comes twice keeps its last value.
            fields[key] = value;
            skipBlanks(line, at);
            // After a comma the loop demands another quoted key, so a comma before the closing
            // brace makes the line invalid.
            if (at < line.size() && line[at] == ',') {
                ++at;
                continue;
            }
            if (at < line.size() && line[at] == '}') {
                ++at;
                break;
            }
            return std::nullopt;
        }
    }
    skipBlanks(line, at);
    // Only blanks may follow the closing brace.
    if (at != line.size())
        return std::nullopt;
    return fields;
}

bool TraceReplay::load(const std::string &path, const std::string &serial, std::string &error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the trace " + path;
        return false;
    }
    // One transfer in either direction, kept with its reader's serial until the whole file is
    // read, because only then is it known which reader is replayed.
    struct Data {
        int line;
        double t;
        bool tx;
        std::string serial;
        std::string bytes;
    };
    std::vector<Data> data;
    std::string firstOpened;
    std::string firstExchanged;
    std::map<std::string, std::pair<std::optional<uint16_t>, std::optional<uint16_t>>> ids;
    std::string text;
    int number = 0;
    while (std::getline(file, text)) {
        ++number;
        // The file is opened in binary mode, so a line ending of CR LF leaves the CR here.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos)
            continue;
        const auto fields = parseTraceLine(text);
        // A line that did not parse has no time either, so the one check below covers both
        // failures.
        const std::optional<double> t = fields ? secondsOf(*fields) : std::nullopt;
        if (!t) {
            error = path + ":" + std::to_string(number) + ": not a line of a trace";
            return false;
        }
        const auto field = [&](const char *key) {
            const auto found = fields->find(key);
            return found == fields->end() ? std::string() : found->second;
        };
        // Blank lines do not count here; diverge uses this to place bytes that come after the
        // recording's end.
        m_lastLine = number;
        const std::string dir = field("dir");
        if (dir.empty()) {
            // An open that carries a result text is passed over: it neither chooses the reader nor
            // records its ids.
            if (field("event") == "open" && field("result").empty()) {
                if (firstOpened.empty())
                    firstOpened = field("serial");
                // A later open of the same serial replaces the ids of an earlier one.
                ids[field("serial")] = {idOf(*fields, "vid"), idOf(*fields, "pid")};
            }
            continue;
        }
        if (dir != "tx" && dir != "rx") {
            error = path + ":" + std::to_string(number) + ": \"dir\" is tx or rx, not \"" + dir + "\"";
            return false;
        }
        const std::optional<std::string> bytes = bytesOfHex(field("hex"));
        if (!bytes) {
            error = path + ":" + std::to_string(number) + ": \"hex\" is not hexadecimal bytes";
            return false;
        }
        if (firstExchanged.empty())
            firstExchanged = field("serial");
        data.push_back({number, *t, dir == "tx", field("serial"), *bytes});
    }
    m_serial = !serial.empty() ? serial : !firstOpened.empty() ? firstOpened : firstExchanged;
    // Without a recorded open for this serial both ids stay empty.
    if (const auto found = ids.find(m_serial); found != ids.end())
        std::tie(m_vid, m_pid) = found->second;
    for (const Data &one : data) {
        // A line that names no reader was made with no reader open.
        if (!one.serial.empty() && one.serial != m_serial)
            continue;
        if (one.tx) {
            // A write of no bytes sends nothing there is to match.
            if (!one.bytes.empty())
                m_commands.push_back({one.line, one.t, one.bytes, {}});
        } else if (!m_commands.empty() && !one.bytes.empty()) {
            // Replies belong to the latest command before them; bytes received before the first
            // command are dropped.
            m_commands.back().replies.emplace_back(one.t, one.bytes);
        }
    }
    if (m_commands.empty()) {
        error = path + ": the trace holds no command sent to "
                + (m_serial.empty() ? std::string("a reader") : "reader " + m_serial);
        return false;
    }
    return true;
}

// Works on a stream: one call may bring part of a command or several at once, and the position is
// kept between calls.
void TraceReplay::receive(const uint8_t *bytes, std::size_t count, std::vector<Reply> &replies,
                          std::vector<int> &matchedLines)
{
    for (std::size_t i = 0; i < count && !m_diverged; ++i) {
        const char byte = char(bytes[i]);
        const std::string rest(reinterpret_cast<const char *>(bytes) + i, count - i);
        if (m_next >= m_commands.size()) {
            diverge(rest);
            break;
        }
        const Command &command = m_commands[m_next];
        // The index is always valid: load stores no command without bytes, and m_matched returns
        // to 0 as soon as a command is complete.
        if (command.bytes[m_matched] != byte) {
            // The matched bytes are put back in front, so the report shows the whole command: with
            // "MODE=1;" expected and "MODE=0;" sent, five bytes matched and the text still reads
            // "MODE=0;".
            diverge(command.bytes.substr(0, m_matched) + rest);
            break;
        }
        if (++m_matched < command.bytes.size())
            continue;
        for (const auto &[t, reply] : command.replies) {
            // Each delay counts from the command, not from the reply before it: a command at 1.250
            // and a reply at 1.262 give 12 ms. A reply stamped earlier than its command is sent
            // with no delay.
            const auto after = std::chrono::milliseconds(std::max<long long>(0, std::llround((t - command.t) * 1000)));
            replies.push_back({after, reply});
        }
        matchedLines.push_back(command.line);
        ++m_next;
        m_matched = 0;
    }
}

void TraceReplay::stall()
{
    // A pause between two commands is no divergence; only a command already begun can stall.
    if (partial())
        diverge(m_commands[m_next].bytes.substr(0, m_matched));
}

void TraceReplay::diverge(const std::string &got)
{
    m_diverged = true;
    // Reached when bytes come after the last command was matched. The line named is the one after
    // the last that held a record: 41 when that was 40.
    if (m_next >= m_commands.size()) {
        m_divergedLine = m_lastLine + 1;
        m_divergence = "line " + std::to_string(m_divergedLine) + ": the trace ends here, got " + shown(got);
        return;
    }
    const Command &command = m_commands[m_next];
    m_divergedLine = command.line;
    m_divergence = "line " + std::to_string(command.line) + ": expected " + shown(command.bytes) + ", got "
                   + shown(got);
}

std::string TraceReplay::endReport() const
{
    if (m_diverged)
        return m_divergence;
    if (m_next < m_commands.size()) {
        // A command that came only in part counts as not sent: with 10 recorded and 7 completed,
        // this says 3 of 10.
        const std::size_t left = m_commands.size() - m_next;
        return "line " + std::to_string(m_commands[m_next].line) + ": the program stopped here, "
               + std::to_string(left) + " of " + std::to_string(m_commands.size())
               + " recorded commands not sent; next expected " + shown(m_commands[m_next].bytes);
    }
    return {};
}
