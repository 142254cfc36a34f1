#pragma once

#include <QByteArray>
#include <QString>

class QJsonDocument;

// reader-cli's standard streams: results on standard output, errors and
// progress on standard error, texts in UTF-8 (on a Windows console, in wide
// characters, which it shows whatever its code page). Texts reach the terminal with
// their control characters escaped (ShownText), line feeds kept.
namespace cli::console {

// For the program's run: on Windows both streams are set to binary, so that
// a card file's bytes reach a pipe or a file as they are (no line end made
// into CR LF), and a console that shows standard error is given the escapes
// that redraw the progress line, and given back as it was at the end. Text
// for a console goes to it in wide characters (see Out). Nothing elsewhere.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

#ifdef Q_OS_WIN
private:
    unsigned long m_savedErrMode = 0;
    bool m_errModeSet = false;
#endif
};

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
void OutBytes(const QByteArray &bytes); // as they are: a card file's bytes
// False once standard output can no longer be written (a closed pipe, a full
// disk); reason, when given, gets why.
bool OutFlushed(QString *reason = nullptr);
void Err(const QString &line);
void ErrBytes(const QByteArray &bytes); // as they are

// The document as indented JSON text in which the characters that JSON lets
// stand raw but a terminal acts on (DEL, C1 controls, bidi controls) are
// written as \u escapes too: the value read back is the same.
QByteArray JsonText(const QJsonDocument &document);

bool ErrIsTerminal();
// Rewrites the progress line in place; nothing unless standard error is a terminal.
void Progress(const QString &text);
// Ends a progress line that was shown, so the next text starts on a line of its own.
void EndProgress();

} // namespace cli::console
