#include "console.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli::console {

namespace {

bool progressShown = false;
thread_local Capture *capture = nullptr;

void Write(std::FILE *stream, const QByteArray &bytes)
{
    if (capture) {
        (stream == stdout ? capture->out : capture->err) += bytes;
        return;
    }
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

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
    Write(stdout, line.toUtf8() + '\n');
}

void OutBytes(const QByteArray &bytes)
{
    Write(stdout, bytes);
}

bool OutFlushed()
{
    if (capture)
        return true;
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void Err(const QString &line)
{
    ErrBytes(line.toUtf8() + '\n');
}

void ErrBytes(const QByteArray &bytes)
{
    EndProgress();
    Write(stderr, bytes);
    if (!capture)
        std::fflush(stderr);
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
    Write(stderr, "\r" + text.toUtf8() + "\x1b[K");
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
