#include "cli/openreader.h"
#include "cli/clitext.h"

#include "reader/bridgediagnostics.h"
#include "reader/exchangetrace.h"
#include "cli/clifailure.h"
#include "cli/console.h"
#include "reader/readercommands.h"
#include "reader/readertext.h"
#include "platform/tablewritemarker.h"
#include "reader/leftovercommand.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace cli {

namespace {

// The bytes of a serial that a listed device entry holds, without its NUL.
constexpr qsizetype ListedSerialBytes = sizeof(BridgeDeviceEntry::serial) - 1;

QString ReaderListText(const QList<AttachedReader> &readers)
{
    QStringList lines;
    for (const AttachedReader &reader : readers)
        lines << QStringLiteral("  %1  %2").arg(QString::fromLatin1(reader.serial), UsbIdText(reader));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString NoReaderText(const ReaderBridge &bridge, const QString &what)
{
    QStringList lines{what};
    lines << ReaderDiagnoses(bridge);
    return lines.join(QLatin1Char('\n'));
}

const ReaderBridge &LoadBridge()
{
    QStringList placesTried;
    const ReaderBridge *bridge = LoadReaderBridge(QCoreApplication::applicationDirPath(), &placesTried);
    if (!bridge)
        throw CliFailure{ExitNoReader, MissingBridgeText() + QLatin1Char('\n') + BridgeNotLoadedText(placesTried)};
    // --trace: every call of the run goes through the trace's table.
    return exchangetrace::IsRecording() ? *exchangetrace::Traced(bridge) : *bridge;
}

QList<AttachedReader> AttachedReaders(const ReaderBridge &bridge)
{
    std::optional<QList<AttachedReader>> readers = ListAttachedReaders(bridge);
    if (!readers)
        throw CliFailure{ExitNoReader, ReaderCli::tr("the bridge could not list the readers")};
    return *readers;
}

int ReadersWithSerial(const QList<AttachedReader> &readers, const QByteArray &serial)
{
    return int(std::count_if(readers.cbegin(), readers.cend(),
                             [&](const AttachedReader &reader) { return reader.serial == serial; }));
}

QString SharedSerialText(const QByteArray &serial, int readers)
{
    return ReaderCli::tr("%1 readers report the serial %2 and cannot be told apart; attach them one at a time")
        .arg(readers)
        .arg(QString::fromLatin1(serial));
}

QList<AttachedReader> UsableReaders(const QList<AttachedReader> &readers, int &status, const QString &untouched)
{
    QList<AttachedReader> usable;
    QList<QByteArray> seen;
    for (const AttachedReader &reader : readers) {
        if (seen.contains(reader.serial))
            continue;
        seen << reader.serial;
        if (const int sharing = ReadersWithSerial(readers, reader.serial); sharing > 1) {
            console::Err(QStringLiteral("reader-cli: ") + SharedSerialText(reader.serial, sharing)
                         + QStringLiteral("; ") + untouched);
            status = std::max(status, int(ExitUsage));
            continue;
        }
        usable << reader;
    }
    return usable;
}

QList<AttachedReader> ChosenReaders(const ReaderBridge &bridge, const QString &serial, bool all)
{
    if (!all)
        return {PickReader(bridge, serial)};
    const QList<AttachedReader> readers = AttachedReaders(bridge);
    if (readers.isEmpty())
        throw CliFailure{ExitNoReader, NoReaderText(bridge, ReaderCli::tr("no reader found"))};
    return readers;
}

AttachedReader PickReader(const ReaderBridge &bridge, const QString &serial)
{
    const QList<AttachedReader> readers = AttachedReaders(bridge);
    if (readers.isEmpty())
        throw CliFailure{ExitNoReader, NoReaderText(bridge, ReaderCli::tr("no reader found"))};
    if (!serial.isEmpty()) {
        // The bridge lists a serial cut to the room of its entry; the reader
        // itself (info) reports it whole. Either names the reader.
        const QByteArray listed = serial.toLatin1().left(ListedSerialBytes);
        for (const AttachedReader &reader : readers) {
            if (reader.serial != listed)
                continue;
            if (const int sharing = ReadersWithSerial(readers, reader.serial); sharing > 1)
                throw CliFailure{ExitUsage, SharedSerialText(reader.serial, sharing)};
            return reader;
        }
        throw CliFailure{ExitNoReader, NoReaderText(bridge, ReaderCli::tr("reader %1 not found; attached:\n%2")
                                                                    .arg(serial, ReaderListText(readers)))};
    }
    if (readers.size() > 1) {
        throw CliFailure{ExitUsage, ReaderCli::tr("%1 readers attached; choose one with --reader SERIAL:\n%2")
                                        .arg(readers.size())
                                        .arg(ReaderListText(readers))};
    }
    return readers.first();
}

OpenReader::OpenReader(const ReaderBridge &bridge, const AttachedReader &reader, const QString &asked)
    : m_reader(reader)
{
    m_link.bridge = &bridge;
    const QByteArray serial = reader.serial;
    if (bridge.OpenDevice(VX_FLAGS_DEFAULT, serial.constData(), &m_link.DeviceHandle) != 0) {
        m_link.DeviceHandle = nullptr;
        // The bridge notes why the open failed (the program holding the port, a
        // refused access), so the message can name the cause.
        const QString serialText = QString::fromLatin1(serial);
        if (const std::optional<QStringList> holders = ReaderHolders(bridge, serialText))
            throw CliFailure{ExitNoReader, ReaderCli::tr("reader %1 is %2").arg(serialText, InUseText(*holders))};
        if (const std::optional<QString> shortage = ReaderShortOfDescriptors(bridge, serialText))
            throw CliFailure{ExitNoReader, *shortage};
        throw CliFailure{ExitNoReader,
                         NoReaderText(bridge, ReaderCli::tr("reader %1 could not be opened").arg(serialText))};
    }
    m_link.SetTimeouts(ReaderTimeoutMs, ReaderTimeoutMs);
    m_link.LinkFlags = LinkOpen | LinkReady;
    m_link.ReaderSerial = serial;
    // A program that died writing the card table may have left the reader
    // taking bytes as table data: nothing goes out until it has given up.
    if (WaitOutCutOffTableWrite(m_link)) {
        console::Err(ReaderCli::tr("reader-cli: %1: an earlier card table write was cut off; waited until the "
                                    "reader dropped it")
                         .arg(QString::fromLatin1(serial)));
    }
    if (asked.toLatin1().size() > ListedSerialBytes) {
        // Readers whose serials differ only past the listed bytes are one
        // entry to the bridge: the reader's own answer tells them apart.
        const std::optional<QString> reported = Query(ReaderCommands::QueryNumber);
        if (reported != asked) {
            bridge.CloseDevice(&m_link.DeviceHandle);
            throw CliFailure{ExitNoReader, ReaderCli::tr("reader %1 not found: the reader listed as %2 reports %3")
                                               .arg(asked, QString::fromLatin1(serial),
                                                    reported ? ReaderCli::tr("the serial ") + *reported
                                                             : ReaderCli::tr("no serial"))};
        }
    }
}

OpenReader::~OpenReader()
{
    if (m_link.DeviceHandle)
        m_link.bridge->CloseDevice(&m_link.DeviceHandle);
}

std::optional<QString> OpenReader::Query(QByteArrayView command)
{
    m_link.SendCommand(command);
    if (m_link.ReadReply() != 0 || IsRefusal(m_link))
        return std::nullopt;
    return DecodeReaderText(m_link.ReplyValue());
}

bool OpenReader::StillAttached()
{
    // Opening a reader that is open gives its handle back; one whose port
    // went away is opened again on its new port, or not found. The port keeps
    // its time-outs across that.
    VX_HANDLE handle = m_link.DeviceHandle;
    if (m_link.bridge->OpenDevice(VX_FLAGS_DEFAULT, m_reader.serial.constData(), &handle) != 0)
        return false;
    if (handle != m_link.DeviceHandle) {
        // Not the session's handle after all: let it go and keep the session's.
        m_link.bridge->CloseDevice(&handle);
        return false;
    }
    return true;
}

int OpenReader::FailureStatus()
{
    if (StillAttached())
        return ExitRefused;
    console::Err(ReaderCli::tr("reader-cli: reader %1 went away").arg(serial()));
    return ExitNoReader;
}

bool IsRefusal(const ReaderLink &link)
{
    return IsRefusalReply(link.ReplyName());
}

QString InUseText(const QStringList &holders)
{
    if (holders.isEmpty())
        return ReaderCli::tr("in use by another program");
    return ReaderCli::tr("in use by ") + holders.join(QStringLiteral(", "));
}

QString UsbIdText(const AttachedReader &reader)
{
    return QString::asprintf("%04x:%04x", reader.vid, reader.pid);
}

} // namespace cli
