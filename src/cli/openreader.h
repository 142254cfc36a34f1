#pragma once

#include "reader/readerlink.h"
#include "reader/readerlist.h"

#include <QString>

namespace cli {

// The bridge, loaded as the window loads it. Throws CliFailure (no reader)
// with the window's missing-bridge text when it cannot be loaded.
const ReaderBridge &LoadBridge();

// The readers attached now. Throws CliFailure (no reader) when the bridge
// cannot list.
QList<AttachedReader> AttachedReaders(const ReaderBridge &bridge);

// What says that no reader (or not the one asked for) is attached, followed
// by the bridge's diagnoses of the ports it left out, when it offers them.
QString NoReaderText(const ReaderBridge &bridge, const QString &what);

// How many of the readers report this serial. The bridge opens a reader by
// its serial, so of readers that share one only the first can be reached:
// a command refuses them rather than work on one reader twice.
int ReadersWithSerial(const QList<AttachedReader> &readers, const QByteArray &serial);
// Why readers that share a serial are not used.
QString SharedSerialText(const QByteArray &serial, int readers);

// The readers of the list but those that share a serial: each of those is
// named once on standard error with `untouched` ("nothing was written to
// them"), and the status becomes bad usage.
QList<AttachedReader> UsableReaders(const QList<AttachedReader> &readers, int &status, const QString &untouched);

// The reader a command works on: the one with that serial, or with an empty
// serial the only one attached. Throws CliFailure: no reader or the serial
// not attached (no reader), several attached and none chosen, or several
// with that serial (bad usage).
AttachedReader PickReader(const ReaderBridge &bridge, const QString &serial);

// The readers a command works on: with all (--all) every one attached,
// else the one PickReader gives. Throws CliFailure (no reader) when none is
// attached.
QList<AttachedReader> ChosenReaders(const ReaderBridge &bridge, const QString &serial, bool all);

// One reader, open for the life of the session and closed at its end.
class OpenReader
{
public:
    // Opens the reader by its serial. Throws CliFailure (no reader) when it
    // cannot be opened: gone meanwhile, or held by another program, which is
    // then named as the bridge found it. A serial `asked` for longer than a
    // listed entry holds named the reader by its first bytes only: the reader
    // must then report that serial itself, or it is not the one asked for.
    OpenReader(const ReaderBridge &bridge, const AttachedReader &reader, const QString &asked = {});
    ~OpenReader();
    OpenReader(const OpenReader &) = delete;
    OpenReader &operator=(const OpenReader &) = delete;

    ReaderLink &link() { return m_link; }
    const AttachedReader &reader() const { return m_reader; }
    QString serial() const { return QString::fromLatin1(m_reader.serial); }

    // One query and its reply value as text; nothing when no reply came.
    std::optional<QString> Query(QByteArrayView command);
    // Whether the reader can still be reached. A reader unplugged and plugged
    // in again comes back on a new port; the bridge then opens that one under
    // the same handle, so the session goes on with it.
    bool StillAttached();
    // The exit status of an exchange that failed: refused (the reader did not
    // answer as asked), or no reader when it has gone meanwhile, which is
    // then said on standard error.
    int FailureStatus();

private:
    ReaderLink m_link;
    AttachedReader m_reader;
};

// Whether the last reply was the reader's refusal, "ERROR=<command name>;":
// a reply, but no answer to what was asked.
bool IsRefusal(const ReaderLink &link);

// "in use by minicom (pid 4242)", from the holders the bridge names; "in use
// by another program" when it names none.
QString InUseText(const QStringList &holders);

// "vvvv:pppp" in lower-case hexadecimal, as USB IDs are written.
QString UsbIdText(const AttachedReader &reader);

} // namespace cli
