#include "cli/console.h"
#include "cli/clitext.h"

#include "platform/showntext.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
