#pragma once

#include "reader/readerbridge.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A record of every exchange with the bridge, for the support of a reader
// that misbehaves: one JSON object a line, written as it happens, so that a
// program that dies mid-run leaves every line up to its last call.
//
//   {"t":0.412,"dir":"tx","serial":"OV000123","hex":"4e 55 4d ...","text":"NUMBER=?;"}
//   {"t":0.415,"dir":"rx","serial":"OV000123","hex":"4e 55 ...","text":"NUMBER=OV000123;"}
//   {"t":0.401,"event":"open","serial":"OV000123","vid":"1209","pid":"0001"}
//
// "t" is seconds since the trace began; "dir" is tx for what went to the
// reader (one write) and rx for what came back (one read; "hex" empty when
// the read brought nothing); "result" stands only where the bridge call
// failed. Events: start (the program), open, close and gone (the reader left
// the bridge's list, or could no longer be opened, while open).
//
// The trace sits in the bridge table itself (Traced), so every caller, the
// window's reader thread and reader-cli alike, is recorded without knowing.
// One trace a process, as there is one bridge: the entry points are plain C
// functions.
namespace exchangetrace {

// The bytes as two lower-case hexadecimal digits each, blank-separated.
QByteArray HexOf(QByteArrayView bytes);
// The bytes as printable text: ASCII letters, digits and signs as they are,
// every other byte as ".", one character a byte.
QByteArray TextOf(QByteArrayView bytes);
// Text inside JSON quotes: '"' and '\' escaped, every other byte printable.
QByteArray JsonText(QByteArrayView text);

// One line of data (without its newline); result 0 is left out.
QByteArray DataLine(qint64 elapsedMs, bool toReader, QByteArrayView serial, QByteArrayView bytes,
                    qint32 result = 0);
// One line of an event: its name, the serial (left out when empty), and
// further "key":"value" pairs, already in JSON text.
QByteArray EventLine(qint64 elapsedMs, QByteArrayView event, QByteArrayView serial,
                     const QList<std::pair<QByteArray, QByteArray>> &more = {});

// Starts a trace in the file at path, created or emptied, and records the
// program's name and version as its first line; a reader open already gets
// its open event at once. False, with the reason in error, when the file
// cannot be opened for writing; nothing else is ever written.
bool Start(const QString &path, const QString &program, const QString &version, QString *error = nullptr);
// Ends the trace and closes its file. The reason a write failed, if one did
// (the trace stops at that line), else empty.
QString Stop();
bool IsRecording();
// The file of the trace running now; empty when none.
QString RecordingPath();

// A table that forwards every call to bridge and records it while a trace
// runs. Null for null; the traced table of a traced table is itself.
const ReaderBridge *Traced(const ReaderBridge *bridge);

} // namespace exchangetrace
