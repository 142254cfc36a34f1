/*
 * Wraps the bridge's function table so that list, open, close, read and write calls go to the real
 * bridge and are then recorded as JSON lines while a trace runs. Traced fills the one static table
 * and keeps the real one in g_inner, which the forwarding functions load on each call, so it has
 * to run before them. They share one TraceState, whose mutex is never held across a bridge call.
 * Start and Stop switch g_recording, while the maps of listed and open readers are kept up either
 * way.
 */
#include "reader/exchangetrace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace exchangetrace {

namespace {

// Keyed by handle in TraceState::open: reads and writes carry only a handle, so the serial for
// their lines is looked up here.
struct OpenReader
{
    QByteArray serial;
    // Set once by NoteGone, so repeated listings do not repeat the event. The entry itself stays
    // until TracedClose, and later data lines still find their serial.
    bool gone = false;
};

// The ids last listed for a serial. OpenDevice is given the serial alone, so OpenLine takes them
// from here.
struct Listed
{
    quint16 vid = 0;
    quint16 pid = 0;
};

// Everything the trace keeps, under one lock: the reader thread records,
// the window's thread starts and stops.
struct TraceState
{
    QMutex mutex;
    QFile file;
    QElapsedTimer clock;
    // Outlives the file's closing so that Stop can still return it; the next Start clears it.
    QString writeError;
    // Kept while no trace runs too, so that a trace begun later still names
    // the reader of every line.
    QHash<VX_HANDLE, OpenReader> open;
    QHash<QByteArray, Listed> listed;
};

TraceState &State()
{
    static TraceState state;
    return state;
}

// Read without the lock on every call: a call with no trace running costs
// one load.
std::atomic<bool> g_recording{false};
// Atomic because the forwarding functions load it without taking the mutex.
std::atomic<const ReaderBridge *> g_inner{nullptr};
ReaderBridge g_traced;

QByteArray SerialOf(const BridgeDeviceEntry &entry)
{
    return QByteArray(entry.serial, qstrnlen(entry.serial, sizeof entry.serial));
}

// Pads to four lower-case digits: 1 gives "0001", 0xAB gives "00ab".
QByteArray Id(quint16 id)
{
    return QByteArray::number(id, 16).rightJustified(4, '0');
}

// Under the lock. One write call a line, unbuffered: once it returns, the
// line is the system's, whatever becomes of the program.
void WriteLine(TraceState &state, const QByteArray &line)
{
    // Tested again under the lock: a caller may have seen the flag set just before Stop closed the
    // file, and the event callers do not test it at all.
    if (!g_recording.load())
        return;
    const QByteArray whole = line + '\n';
    // A short write counts as a failure too, since it leaves a cut line; the trace ends there.
    if (state.file.write(whole) != whole.size()) {
        // Taken before close(), which clears the device's error string.
        state.writeError = state.file.errorString();
        g_recording.store(false);
        state.file.close();
    }
}

QByteArray OpenLine(TraceState &state, const QByteArray &serial, qint32 result)
{
    QList<std::pair<QByteArray, QByteArray>> more;
    if (const auto listed = state.listed.constFind(serial); listed != state.listed.cend())
        more = {{"vid", Id(listed->vid)}, {"pid", Id(listed->pid)}};
    if (result != 0)
        more.append({"result", QByteArray::number(result)});
    return EventLine(state.clock.elapsed(), "open", serial, more);
}

void NoteGone(TraceState &state, OpenReader &reader)
{
    if (reader.gone)
        return;
    reader.gone = true;
    WriteLine(state, EventLine(state.clock.elapsed(), "gone", reader.serial));
}

int32_t TracedList(uint32_t flags, BridgeDeviceEntry *list, uint32_t *count)
{
    const int32_t result = g_inner.load()->GetListDevices(flags, list, count);
    // A count-only call passes no array, so there are no serials to compare, and a failed call
    // tells nothing about which readers are present.
    if (result != 0 || !list || !count)
        return result;
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    QList<QByteArray> serials;
    for (uint32_t i = 0; i < *count; ++i) {
        serials << SerialOf(list[i]);
        state.listed.insert(serials.last(), {list[i].vid, list[i].pid});
    }
    for (OpenReader &reader : state.open) {
        if (!serials.contains(reader.serial))
            NoteGone(state, reader);
    }
    return result;
}

int32_t TracedOpen(uint32_t flags, const char *serial, VX_HANDLE *handle)
{
    const int32_t result = g_inner.load()->OpenDevice(flags, serial, handle);
    if (!serial || !handle)
        return result;
    const QByteArray name(serial);
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    if (result == 0) {
        // The bridge hands back the handle it has for a reader open already.
        if (!state.open.contains(*handle)) {
            state.open.insert(*handle, {name, false});
            WriteLine(state, OpenLine(state, name, 0));
        }
        return result;
    }
    // Asked again for the reader that is open: it is no longer there.
    bool heldOpen = false;
    // Searched by serial, because a failed open yields no handle to look up.
    for (OpenReader &reader : state.open) {
        if (reader.serial == name) {
            NoteGone(state, reader);
            heldOpen = true;
        }
    }
    if (!heldOpen)
        WriteLine(state, OpenLine(state, name, result));
    return result;
}

int32_t TracedClose(VX_HANDLE *handle)
{
    // Copied first: the bridge gets a pointer to the handle and can overwrite it, and the map is
    // keyed by the old value.
    const VX_HANDLE closing = handle ? *handle : nullptr;
    const int32_t result = g_inner.load()->CloseDevice(handle);
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    if (const auto reader = state.open.constFind(closing); reader != state.open.cend()) {
        WriteLine(state, EventLine(state.clock.elapsed(), "close", reader->serial));
        state.open.erase(reader);
    }
    return result;
}

// A negative time means now, read under the same lock as the write. For a handle not in the map
// the serial stays empty, and DataLine leaves the key out.
void RecordData(qint64 at, VX_HANDLE handle, bool toReader, const void *bytes, uint32_t size, int32_t result)
{
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    const auto reader = state.open.constFind(handle);
    const QByteArray serial = reader == state.open.cend() ? QByteArray() : reader->serial;
    WriteLine(state, DataLine(at < 0 ? state.clock.elapsed() : at, toReader, serial,
                              QByteArrayView(static_cast<const char *>(bytes), qsizetype(size)), result));
}

qint64 Now()
{
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    // The clock is invalid until the first Start, and an invalid timer has no meaningful elapsed
    // time.
    return state.clock.isValid() ? state.clock.elapsed() : 0;
}

int32_t TracedWrite(VX_HANDLE handle, const void *buffer, uint32_t size, uint32_t *written)
{
    // Timed as it goes out, so that the reply's time counts from it; recorded
    // once the bridge has said how it went.
    const qint64 at = g_recording.load() ? Now() : 0;
    const int32_t result = g_inner.load()->Write(handle, buffer, size, written);
    if (g_recording.load() && buffer)
        RecordData(at, handle, true, buffer, size, result);
    return result;
}

// Bounds the bytes to record by the caller's buffer: a count of 70 for a 64-byte buffer gives 64,
// and no count at all gives 0.
uint32_t Delivered(const uint32_t *received, uint32_t size)
{
    return received ? qMin(*received, size) : 0;
}

int32_t TracedRead(VX_HANDLE handle, void *buffer, uint32_t size, uint32_t *received)
{
    const int32_t result = g_inner.load()->Read(handle, buffer, size, received);
    if (g_recording.load() && buffer)
        RecordData(-1, handle, false, buffer, Delivered(received, size), result);
    return result;
}

int32_t TracedReadNotTimeOut(VX_HANDLE handle, void *buffer, uint32_t size, uint32_t *received)
{
    const int32_t result = g_inner.load()->ReadNotTimeOut(handle, buffer, size, received);
    if (g_recording.load() && buffer)
        RecordData(-1, handle, false, buffer, Delivered(received, size), result);
    return result;
}

} // namespace

QByteArray HexOf(QByteArrayView bytes)
{
    return QByteArray(bytes.data(), bytes.size()).toHex(' ');
}

QByteArray TextOf(QByteArrayView bytes)
{
    // Starts as all dots, so only printable bytes need copying. Byte i of the text matches the two
    // digits at offset 3 * i of HexOf.
    QByteArray text(bytes.size(), '.');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7f)
            text[i] = char(byte);
    }
    return text;
}

QByteArray JsonText(QByteArrayView text)
{
    // Control and non-ASCII bytes become dots first, which leaves only the quote and the backslash
    // to escape. A two-byte UTF-8 letter therefore shows as two dots.
    QByteArray printable = TextOf(text);
    QByteArray quoted;
    quoted.reserve(printable.size() + 8);
    for (const char c : printable) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

namespace {

// Milliseconds to seconds with three fixed decimals: 412 gives "0.412", 5000 gives "5.000".
QByteArray Seconds(qint64 elapsedMs)
{
    return QByteArray::number(double(elapsedMs) / 1000.0, 'f', 3);
}

} // namespace

QByteArray DataLine(qint64 elapsedMs, bool toReader, QByteArrayView serial, QByteArrayView bytes, qint32 result)
{
    QByteArray line = "{\"t\":" + Seconds(elapsedMs) + ",\"dir\":\"" + (toReader ? "tx" : "rx") + '"';
    if (!serial.isEmpty())
        line += ",\"serial\":\"" + JsonText(serial) + '"';
    line += ",\"hex\":\"" + HexOf(bytes) + "\",\"text\":\"" + JsonText(bytes) + '"';
    if (result != 0)
        line += ",\"result\":" + QByteArray::number(result);
    return line + '}';
}

QByteArray EventLine(qint64 elapsedMs, QByteArrayView event, QByteArrayView serial,
                     const QList<std::pair<QByteArray, QByteArray>> &more)
{
    QByteArray line = "{\"t\":" + Seconds(elapsedMs) + ",\"event\":\"" + JsonText(event) + '"';
    if (!serial.isEmpty())
        line += ",\"serial\":\"" + JsonText(serial) + '"';
    for (const auto &[key, value] : more) {
        line += ",\"" + JsonText(key) + "\":";
        // The result is already a decimal number and goes in bare; other values are quoted as
        // strings.
        if (key == "result")
            line += value;
        else
            line += '"' + JsonText(value) + '"';
    }
    return line + '}';
}

bool Start(const QString &path, const QString &program, const QString &version, QString *error)
{
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    // A trace still running is ended first, as the same QFile object is about to be given another
    // name and opened again.
    if (g_recording.load()) {
        g_recording.store(false);
        state.file.close();
    }
    state.file.setFileName(path);
    state.writeError.clear();
    if (path.isEmpty() || !state.file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = path.isEmpty() ? QStringLiteral("no file name") : state.file.errorString();
        return false;
    }
    state.clock.start();
    // Must precede the first WriteLine, which drops lines while the flag is off.
    g_recording.store(true);
    WriteLine(state, EventLine(0, "start", {}, {{"program", program.toUtf8()}, {"version", version.toUtf8()}}));
    for (const OpenReader &reader : std::as_const(state.open)) {
        if (!reader.gone)
            WriteLine(state, OpenLine(state, reader.serial, 0));
    }
    // WriteLine clears the flag when a write fails, so finding it still set means the opening
    // lines all went out.
    if (!g_recording.load()) {
        if (error)
            *error = state.writeError;
        return false;
    }
    return true;
}

QString Stop()
{
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    // Cleared under the lock, so no line can be halfway written when the file closes.
    g_recording.store(false);
    state.file.close();
    return state.writeError;
}

bool IsRecording()
{
    return g_recording.load();
}

QString RecordingPath()
{
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    return g_recording.load() ? state.file.fileName() : QString();
}

const ReaderBridge *Traced(const ReaderBridge *bridge)
{
    // Wrapping the traced table in itself would make g_inner point at it, and every forwarded call
    // would then recurse without end.
    if (!bridge || bridge == &g_traced)
        return bridge;
    TraceState &state = State();
    QMutexLocker lock(&state.mutex);
    // There is one table for the process, so a later call with another bridge redirects everyone
    // who already holds it.
    g_inner.store(bridge);
    g_traced.GetListDevices = TracedList;
    g_traced.OpenDevice = TracedOpen;
    g_traced.CloseDevice = TracedClose;
    g_traced.Read = TracedRead;
    g_traced.ReadNotTimeOut = TracedReadNotTimeOut;
    g_traced.Write = TracedWrite;
    // Nothing of these goes over the wire: the bridge's own.
    g_traced.Purge = bridge->Purge;
    g_traced.SetTimeouts = bridge->SetTimeouts;
    g_traced.GetDiagnostics = bridge->GetDiagnostics;
    return &g_traced;
}

} // namespace exchangetrace
