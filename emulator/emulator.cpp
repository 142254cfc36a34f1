/*
 * Runs a card reader emulated on a pseudo-terminal-like port: one poll loop takes the tool's bytes
 * from the terminal, hands them to the protocol or to a trace replay, and sends the replies back
 * when they fall due. The protocol answers by calling back into send(), saveSettings(),
 * storeCardTable() and dropConnection(). Replies wait in m_pending until due, then in m_outgoing
 * until the terminal takes them. Console lines from standard input or the control FIFO change the
 * same state between port reads, all on one thread, so nothing is locked. Every way of losing the
 * port goes through unplug().
 */
#include "emulator.h"

#include "cardrecord.h"
#include "consolecommand.h"
#include "statefile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes taken from the port in one read call.
constexpr std::size_t kReadChunk = 4096;
// With --strict-pacing: the least time between a block's acknowledgement going
// out and the next block coming in. The tool pauses 5 ms; some of that passes
// before the emulator takes the block from the port.
constexpr std::chrono::milliseconds kBlockPause{4};
constexpr mode_t kFifoMode = 0600;
// Replies waiting for a program that sends commands but never reads: beyond
// this they are lost, as bytes are on a serial line that nobody drains.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

// SIGINT and SIGTERM wake the poll loop through this pipe, so that the
// registry link is removed on the way out.
int g_signalPipe[2] = {-1, -1};

// Only write() is called here, because a signal handler may use nothing but async-signal-safe
// functions; the loop in run() does the actual shutdown.
void onSignal(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(g_signalPipe[1], &byte, 1);
}

bool installSignalHandlers()
{
    // The pipe must exist before the handlers that write to it. Non-blocking, so that a burst of
    // signals filling it cannot hang the handler.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader of our output that goes away must not kill the process, which would leave the
    // registry link behind; the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// Flushed line by line, so that a script reading through a pipe sees "ready" and the other lines
// as they happen.
void printLine(const std::string &line)
{
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

void printError(const std::string &line)
{
    std::fputs(("reader-emulator: " + line + '\n').c_str(), stderr);
    std::fflush(stderr);
}

std::string settingsText(const ReaderSettings &settings)
{
    return "mode " + std::to_string(settings.mode) + ", address " + settings.address + ", speed "
           + std::to_string(settings.speed);
}

} // namespace

Emulator::Emulator(const EmulatorOptions &options, const ReaderState &state)
    : m_options(options)
    , m_saved(state)
    , m_protocol(*this, {options.serial, options.version}, state, options.dropAfterBytes)
    , m_link(options.vid, options.pid, options.serial)
{
    m_protocol.setCorruptRecord(options.corruptRecord);
    m_protocol.setRefusedCommands(options.refusedCommands);
    m_protocol.setOddAnswers(options.oddAnswers);
}

// The protocol is still built, with a default state, and console commands reach it, but in a
// replay serveMaster() passes the port's bytes to m_replay alone.
Emulator::Emulator(const EmulatorOptions &options, std::unique_ptr<TraceReplay> replay)
    : Emulator(options, ReaderState{})
{
    m_replay = std::move(replay);
}

// After a normal run() the port is unplugged already and unplug() does nothing; here it covers the
// early returns. A FIFO that existed beforehand is left in place.
Emulator::~Emulator()
{
    unplug();
    if (m_fifoWriter >= 0)
        close(m_fifoWriter);
    if (m_fifo)
        close(m_fifo->fd());
    if (m_createdFifo)
        unlink(m_options.controlFifo.c_str());
}

// Returns the exit code: 2 when the control FIFO cannot be set up, 1 when signals, the port or
// poll fail, otherwise 0 or the replay's verdict. The FIFO is opened before plug(), so whoever
// waits for the "ready" line can use it at once.
int Emulator::run()
{
    if (!installSignalHandlers()) {
        printError(std::string("cannot set up signal handling: ") + std::strerror(errno));
        return 1;
    }
    if (!m_options.controlFifo.empty() && !openControlFifo())
        return 2;
    if (m_options.readStdin)
        m_stdin = std::make_unique<LineReader>(STDIN_FILENO);
    if (!plug())
        return 1;

    while (!m_quit) {
        // Both calls come before the poll set is built, so that POLLOUT is asked for only when the
        // terminal has left bytes untaken; asking with nothing to send would make poll return at
        // once, over and over.
        flushReplies();
        endIdleTableWrite();
        std::vector<pollfd> fds;
        fds.push_back({g_signalPipe[0], POLLIN, 0});
        const int master = m_terminal.masterFd();
        if (master >= 0)
            fds.push_back({master, short(POLLIN | (m_outgoing.empty() ? 0 : POLLOUT)), 0});
        if (m_stdin)
            fds.push_back({m_stdin->fd(), POLLIN, 0});
        if (m_fifo)
            fds.push_back({m_fifo->fd(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), pollTimeoutMs()) < 0) {
            // A signal interrupted the wait. If it was ours, its byte is in the pipe already and
            // the next poll returns at once.
            if (errno == EINTR)
                continue;
            printError(std::string("poll failed: ") + std::strerror(errno));
            return 1;
        }
        for (const pollfd &pfd : fds) {
            if (!pfd.revents || m_quit)
                continue;
            std::vector<std::string> lines;
            if (pfd.fd == g_signalPipe[0]) {
                m_quit = true;
            } else if (pfd.fd == master) {
                if (m_terminal.masterFd() == master)
                    serveMaster(pfd.revents);
            } else if (m_stdin && pfd.fd == m_stdin->fd()) {
                // End of standard input quits as the quit command does; lines delivered by the
                // same read still run below.
                if (m_stdin->read(lines) == LineReader::Status::Closed)
                    m_quit = true;
            } else if (m_fifo && pfd.fd == m_fifo->fd()) {
                m_fifo->read(lines);
            }
            for (const std::string &line : lines)
                runConsoleLine(line);
        }
    }
    unplug();
    return m_replay ? replayEnd() : 0;
}

bool Emulator::openControlFifo()
{
    // lstat does not follow links, so a symbolic link is refused even when it leads to a FIFO.
    const std::string &path = m_options.controlFifo;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) {
            printError(path + " exists and is not a named pipe");
            return false;
        }
    } else if (mkfifo(path.c_str(), kFifoMode) == 0) {
        // Noted before the opens below, so that the destructor removes the FIFO even if one of
        // them fails.
        m_createdFifo = true;
    } else {
        printError("cannot create the named pipe " + path + ": " + std::strerror(errno));
        return false;
    }
    // The reading end comes first: a non-blocking open for writing fails while the FIFO has no
    // reader, whereas one for reading succeeds without a writer.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Holding a writer ourselves keeps the pipe from reporting end of file
    // each time one `echo` into it finishes.
    m_fifoWriter = reader < 0 ? -1 : open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0 || m_fifoWriter < 0) {
        printError("cannot open the named pipe " + path + ": " + std::strerror(errno));
        if (reader >= 0)
            close(reader);
        return false;
    }
    m_fifo = std::make_unique<LineReader>(reader);
    return true;
}

bool Emulator::plug()
{
    std::string error;
    // The link needs the device path, which exists only once the terminal is open. If the link
    // fails, the terminal is closed again, so isOpen() stays false and a later plug command can
    // retry.
    if (!m_terminal.open(error) || !m_link.create(m_terminal.devicePath(), error)) {
        m_terminal.close();
        printError(error);
        return false;
    }
    printLine("ready " + m_link.path());
    return true;
}

// Does nothing when the port is closed already, so it may be called from any state. The link goes
// before the terminal, so that it never leads to a closed device, and queued replies are dropped
// lest the next connection receive them.
void Emulator::unplug()
{
    if (!m_terminal.isOpen())
        return;
    m_link.remove();
    m_terminal.close();
    m_pending.clear();
    m_outgoing.clear();
    m_protocol.resetConnection();
    printLine("unplugged");
}

void Emulator::serveMaster(short events)
{
    if (events & POLLIN) {
        unsigned char chunk[kReadChunk];
        const ssize_t count = read(m_terminal.masterFd(), chunk, sizeof chunk);
        if (count > 0) {
            // Table writes that stall are timed from here, whichever of the two receivers takes
            // the bytes.
            m_lastByteAt = Clock::now();
            if (m_replay)
                replayReceived(chunk, std::size_t(count));
            else
                m_protocol.receive(chunk, std::size_t(count));
        } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
            printError(std::string("the port failed: ") + std::strerror(errno));
            unplug();
            return;
        }
    }
    // Handling the bytes may have unplugged the port through dropConnection(), hence the second
    // look.
    if (m_terminal.isOpen() && (events & POLLOUT))
        flushReplies();
}

void Emulator::flushReplies()
{
    const auto now = Clock::now();
    // Looking at the front is enough, because replies are queued in order of due time.
    while (!m_pending.empty() && m_pending.front().due <= now) {
        m_outgoing += m_pending.front().bytes;
        m_pending.pop_front();
    }
    while (!m_outgoing.empty() && m_terminal.isOpen()) {
        const ssize_t count = write(m_terminal.masterFd(), m_outgoing.data(), m_outgoing.size());
        // What the terminal did not take stays in m_outgoing, and run() polls for POLLOUT to
        // continue.
        if (count <= 0)
            return;
        m_lastSentAt = Clock::now();
        m_outgoing.erase(0, std::size_t(count));
    }
}

void Emulator::replayReceived(const unsigned char *bytes, std::size_t count)
{
    // Remembered so that a divergence is reported once, in the call where it appears.
    const bool wasDiverged = m_replay->diverged();
    std::vector<TraceReplay::Reply> replies;
    std::vector<int> lines;
    m_replay->receive(bytes, count, replies, lines);
    for (const int line : lines)
        printLine("replayed line " + std::to_string(line));
    if (!lines.empty()) {
        // What the reader sent after an earlier command came before this
        // one in the trace: it goes out first, at once.
        for (const PendingReply &late : m_pending)
            m_outgoing += late.bytes;
        m_pending.clear();
    }
    const auto now = Clock::now();
    for (const TraceReplay::Reply &reply : replies) {
        // Never earlier than the reply queued before it: with delays of 50 and 20 ms both are due
        // at 50 ms, and the trace's order holds. Replies are queued directly, so muting, the reply
        // delay and the queue limit in send() do not apply.
        const auto due = std::max(now + reply.after, m_pending.empty() ? now : m_pending.back().due);
        m_pending.push_back({due, reply.bytes});
    }
    if (m_replay->diverged() && !wasDiverged) {
        printError("replay: " + m_replay->divergence());
        printLine("replay diverged at line " + std::to_string(m_replay->divergedLine()));
    }
    flushReplies();
}

int Emulator::replayEnd()
{
    const std::string report = m_replay->endReport();
    if (report.empty()) {
        printLine("replay complete: " + std::to_string(m_replay->commandCount()) + " commands");
        return 0;
    }
    // Said once already when it happened.
    if (!m_replay->diverged())
        printError("replay: " + report);
    return 1;
}

void Emulator::endIdleTableWrite()
{
    if (m_replay && m_replay->partial() && Clock::now() - m_lastByteAt >= kTableIdleTime) {
        m_replay->stall();
        printError("replay: " + m_replay->divergence());
        printLine("replay diverged at line " + std::to_string(m_replay->divergedLine()));
    }
    if (m_protocol.receivingTable() && Clock::now() - m_lastByteAt >= kTableIdleTime)
        m_protocol.abandonTable();
}

int Emulator::pollTimeoutMs() const
{
    std::optional<Clock::time_point> wake;
    if (!m_pending.empty())
        wake = m_pending.front().due;
    if (m_protocol.receivingTable() || (m_replay && m_replay->partial()))
        wake = std::min(wake.value_or(Clock::time_point::max()), m_lastByteAt + kTableIdleTime);
    if (!wake)
        return -1;
    // Rounded up: 0.4 ms left gives 1, where rounding down would give 0 and spin until the reply
    // is due. A time already past gives 0, since a negative value would make poll wait without
    // limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void Emulator::send(const std::string &bytes)
{
    if (m_options.silent || !m_terminal.isOpen())
        return;
    std::size_t queued = m_outgoing.size();
    for (const PendingReply &reply : m_pending)
        queued += reply.bytes.size();
    // A reply is dropped whole, never cut: with 65530 bytes waiting, one of 10 bytes would pass
    // the 65536 limit and is lost.
    if (queued + bytes.size() > kMaxQueuedBytes) {
        printError("no one reads the port: reply dropped");
        return;
    }
    m_pending.push_back({Clock::now() + std::chrono::milliseconds(m_options.replyDelayMs), bytes});
    flushReplies();
}

void Emulator::report(const std::string &line)
{
    printLine(line);
}

bool Emulator::saveSettings(const ReaderSettings &settings)
{
    // Copied from m_saved so that the card table is written along with the new settings. m_saved
    // changes only once the file is written, or at once when there is no state file.
    ReaderState next = m_saved;
    next.settings = settings;
    std::string error;
    if (!m_options.stateFile.empty() && !saveStateFile(m_options.stateFile, next, error)) {
        printError(error);
        return false;
    }
    m_saved = next;
    return true;
}

bool Emulator::storeCardTable(const std::vector<uint8_t> &table)
{
    m_saved.cardTable = table;
    std::string error;
    if (!m_options.stateFile.empty() && !saveStateFile(m_options.stateFile, m_saved, error)) {
        printError(error);
        return false;
    }
    return true;
}

// The emulator keeps running without a port until a plug command comes.
void Emulator::dropConnection()
{
    unplug();
}

bool Emulator::readyForTableBlock(std::size_t block)
{
    if (!m_options.strictPacing)
        return true;
    // The block before this one (the command, for the first) is acknowledged
    // only once its acknowledgement has gone out; after a block's, the tool
    // pauses before the next.
    if (!m_pending.empty() || !m_outgoing.empty())
        return false;
    // The first block needs no pause. A later one coming 2 ms after the last bytes went out is too
    // early; after 6 ms it is accepted.
    return block == 0 || Clock::now() - m_lastSentAt >= kBlockPause;
}

void Emulator::runConsoleLine(const std::string &line)
{
    const ConsoleCommand command = parseConsoleCommand(line);
    switch (command.kind) {
    case ConsoleCommand::Present:
        m_protocol.presentCard(command.card);
        printLine("card " + std::to_string(command.card) + " presented");
        break;
    case ConsoleCommand::Remove:
        m_protocol.removeCard();
        printLine("card removed");
        break;
    case ConsoleCommand::Unplug:
        if (m_terminal.isOpen())
            unplug();
        else
            printLine("unplugged already");
        break;
    case ConsoleCommand::Plug:
        if (!m_terminal.isOpen())
            plug();
        else
            printLine("plugged already: " + m_link.path());
        break;
    case ConsoleCommand::Mute:
        // send() reads this flag, so replies queued before muting still go out.
        m_options.silent = true;
        printLine("muted");
        break;
    case ConsoleCommand::Unmute:
        m_options.silent = false;
        printLine("unmuted");
        break;
    case ConsoleCommand::Show:
        show();
        break;
    case ConsoleCommand::Help:
        std::fputs(kConsoleHelp, stdout);
        std::fflush(stdout);
        break;
    case ConsoleCommand::Quit:
        m_quit = true;
        break;
    case ConsoleCommand::Empty:
        break;
    case ConsoleCommand::Invalid:
        printError(command.error);
        break;
    }
}

void Emulator::show()
{
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", unsigned(m_options.vid), unsigned(m_options.pid));
    printLine("serial " + m_options.serial + ", version " + m_options.version + ", " + ids + ", "
              + (m_terminal.isOpen() ? "plugged " + m_link.path() : std::string("unplugged")));
    // The settings in force in the protocol and those last saved can differ, so both are shown.
    printLine("settings: " + settingsText(m_protocol.settings()) + "; saved: " + settingsText(m_saved.settings));
    printLine("card held: " + std::to_string(m_protocol.heldCard()));
    const auto &table = m_protocol.cardTable();
    printLine("card table: " + std::to_string(table.size() / kCardRecordBytes) + " cards");
    // The bound leaves out an incomplete record at the end: 30 bytes of 12-byte records list two
    // cards, at 0 and 12.
    for (std::size_t at = 0; at + kCardRecordBytes <= table.size(); at += kCardRecordBytes) {
        const CardRecord record = decodeCardRecord(table.data() + at);
        printLine("  " + std::to_string(at / kCardRecordBytes + 1) + ": " + std::to_string(record.number) + " "
                  + outputsCodeText(record.packedOutputs));
    }
}
