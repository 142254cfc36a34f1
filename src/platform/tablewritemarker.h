#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Table mode. After "WRITECARD=0,<B>;" a reader takes every byte as table
// data until B bytes have come or ReaderTableIdleMs pass without a byte; a
// table cut short is then dropped. A program that goes quiet in the middle of
// a write must therefore stay quiet for TableModeQuietMs (the reader's pause
// and some room for its clock) before it sends a command, or the command's
// bytes would complete the table.
inline constexpr int ReaderTableIdleMs = 1000;
inline constexpr int TableModeQuietMs = ReaderTableIdleMs + 200;

// A program that dies in the middle of a write (kill -9, a crash) cannot wait
// itself, so every write leaves a trace for the next program that opens the
// reader: a marker file per reader, named by its serial, in a private folder
// of the user's runtime folder ($XDG_RUNTIME_DIR/ovusb-writes/, else
// /tmp/ovusb-writes-<uid>/, mode 0700). The writer creates it before the
// command and holds an exclusive flock on it, which the system lets go of
// when the writer dies; it refreshes the file's time before every write of
// bytes, and removes the file once the write is over (after its quiet time
// when the write failed). Where there is no such folder, no marker is kept.
// On Windows the folder is ovusb-writes in the user's local application data
// (%LOCALAPPDATA%, else %TEMP%), and the lock is LockFileEx's, which the
// system lets go of in the same way.
class TableWriteMarker
{
public:
    // Nothing is marked for an empty serial.
    explicit TableWriteMarker(const QByteArray &serial);
    ~TableWriteMarker();
    TableWriteMarker(const TableWriteMarker &) = delete;
    TableWriteMarker &operator=(const TableWriteMarker &) = delete;

    // Before bytes go out: the time of the last bytes sent.
    void Touch();
#ifdef Q_OS_WIN
    bool isHeld() const { return m_handle != nullptr; }
#else
    bool isHeld() const { return m_fd >= 0; }
#endif

private:
    QString m_path;
#ifdef Q_OS_WIN
    void *m_handle = nullptr; // the marker's HANDLE while held
#else
    int m_fd = -1;
#endif
};

// The marker file of the reader with this serial; empty when there is no
// folder to keep it in.
QString TableWriteMarkerPath(const QByteArray &serial);

// When the marker of the reader with this serial is there and no live
// program holds it, a write was cut off: stays silent until TableModeQuietMs
// after the marker's last change, runs beforeRemoving, removes the marker and
// returns true. Otherwise returns false at once. `pause` waits the given
// milliseconds (a sleep on the calling thread when not given).
bool TakeCutOffTableWrite(const QByteArray &serial, const std::function<void(int milliseconds)> &pause,
                          const std::function<void()> &beforeRemoving);
