#include "cli/console.h"
#include "cli/clitext.h"

#include "platform/showntext.h"

#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cli::console {

namespace {

bool progressShown = false;
thread_local Capture *capture = nullptr;

#ifdef Q_OS_WIN
// The console behind the stream, when it shows on one; null otherwise.
HANDLE ConsoleOf(std::FILE *stream)
{
    const HANDLE handle = ::GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// A console is written in wide characters, whatever its code page: the
// UTF-8 bytes of the text as the console's own characters would garble every
// Russian letter. A pipe or a file gets the UTF-8 bytes.
bool WriteToConsole(std::FILE *stream, const QByteArray &bytes)
{
    const HANDLE console = ConsoleOf(stream);
    if (!console)
        return false;
    std::fflush(stream);
    const QString text = QString::fromUtf8(bytes);
    DWORD written = 0;
    for (qsizetype done = 0; done < text.size(); done += qsizetype(written)) {
        const DWORD chunk = DWORD(std::min<qsizetype>(text.size() - done, 8192));
        if (!::WriteConsoleW(console, text.utf16() + done, chunk, &written, nullptr) || written == 0)
            break;
    }
    return true;
}
#endif

void Write(std::FILE *stream, const QByteArray &bytes)
{
    if (capture) {
        (stream == stdout ? capture->out : capture->err) += bytes;
        return;
    }
#ifdef Q_OS_WIN
    if (WriteToConsole(stream, bytes))
        return;
#endif
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

#ifdef Q_OS_WIN
Session::Session()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DWORD mode = 0;
    const HANDLE err = ConsoleOf(stderr);
    if (err && ::GetConsoleMode(err, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        && ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        m_savedErrMode = mode;
        m_errModeSet = true;
    }
}

Session::~Session()
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (m_errModeSet)
        ::SetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), m_savedErrMode);
}
#else
Session::Session() = default;
Session::~Session() = default;
#endif

// Captures may nest: each restores the one before it, so they must end in reverse order, on the
// thread that made them.
Capture::Capture() : m_outer(capture)
{
    capture = this;
}

Capture::~Capture()
{
    capture = m_outer;
}

void Out(const QString &line)
{
    Write(stdout, ShownText(line, LineBreaks::Kept).toUtf8() + '\n');
}

void OutBytes(const QByteArray &bytes)
{
    Write(stdout, bytes);
}

bool OutFlushed(QString *reason)
{
    if (capture)
        return true;
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const int error = errno;
    if (reason)
        *reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : ReaderCli::tr("write error");
    errno = error; // for the caller, who may tell a closed pipe from a full disk
    return false;
}

void Err(const QString &line)
{
    ErrBytes(ShownText(line, LineBreaks::Kept).toUtf8() + '\n');
}

void ErrBytes(const QByteArray &bytes)
{
    EndProgress();
    Write(stderr, bytes);
    if (!capture)
        std::fflush(stderr);
}

QByteArray JsonText(const QJsonDocument &document)
{
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Below a space only the layout's own line feeds stand raw: JSON
        // escapes the rest inside strings already.
        if (c.unicode() >= u' ' && NeedsEscaping(QStringView(&c, 1)))
            out += QString::asprintf("\\u%04x", unsigned(c.unicode()));
        else
            out += c;
    }
    return out.toUtf8();
}

bool ErrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void Progress(const QString &text)
{
    if (capture || !ErrIsTerminal())
        return;
    // Carriage return, the text, and the rest of the line cleared.
    Write(stderr, "\r" + ShownText(text).toUtf8() + "\x1b[K");
    std::fflush(stderr);
    progressShown = true;
}

void EndProgress()
{
    if (capture || !progressShown)
        return;
    Write(stderr, "\n");
    progressShown = false;
}

} // namespace cli::console
