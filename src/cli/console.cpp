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

void Write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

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
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void Err(const QString &line)
{
    EndProgress();
    Write(stderr, line.toUtf8() + '\n');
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
    if (!ErrIsTerminal())
        return;
    // Carriage return, the text, and the rest of the line cleared.
    Write(stderr, "\r" + text.toUtf8() + "\x1b[K");
    std::fflush(stderr);
    progressShown = true;
}

void EndProgress()
{
    if (!progressShown)
        return;
    Write(stderr, "\n");
    progressShown = false;
}

} // namespace cli::console
