#pragma once

#include <QByteArray>
#include <QString>

// reader-cli's standard streams: results on standard output, errors and
// progress on standard error, texts in UTF-8.
namespace cli::console {

// While one lives, what its thread writes to either stream is held in it
// instead, and no progress line is drawn: a command that works on several
// readers at once prints each reader's texts whole, in a fixed order.
class Capture
{
public:
    Capture();
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    QByteArray out;
    QByteArray err;

private:
    Capture *m_outer;
};

void Out(const QString &line);          // the line and a line end
void OutBytes(const QByteArray &bytes); // as they are
// False once standard output can no longer be written (a closed pipe).
bool OutFlushed();
void Err(const QString &line);
void ErrBytes(const QByteArray &bytes); // as they are

bool ErrIsTerminal();
// Rewrites the progress line in place; nothing unless standard error is a terminal.
void Progress(const QString &text);
// Ends a progress line that was shown, so the next text starts on a line of its own.
void EndProgress();

} // namespace cli::console
