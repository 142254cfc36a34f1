#include "reader/bridgediagnostics.h"

#include "reader/diagnosistext.h"
#include "platform/showntext.h"

#include <QByteArray>

namespace {

// Room for the usual handful of lines in one call.
constexpr quint32 FirstBufferBytes = 4096;
// A longer text than this is not a diagnosis; it is not fetched.
constexpr quint32 MaxDiagnosisBytes = 1024 * 1024;

QByteArray DiagnosisBytes(const ReaderBridge &bridge)
{
    QByteArray buffer(FirstBufferBytes, '\0');
    quint32 length = 0;
    int32_t result = bridge.GetDiagnostics(buffer.data(), quint32(buffer.size()), &length);
    if (result != 0 && length >= quint32(buffer.size()) && length < MaxDiagnosisBytes) {
        buffer = QByteArray(qsizetype(length) + 1, '\0');
        result = bridge.GetDiagnostics(buffer.data(), quint32(buffer.size()), &length);
    }
    if (result != 0)
        return {};
    // Never past the buffer, whatever the length says or the NUL is missing.
    return QByteArray(buffer.constData(), qstrnlen(buffer.constData(), qMin<quint32>(length, quint32(buffer.size()))));
}

} // namespace

QStringList ReaderDiagnoses(const ReaderBridge &bridge)
{
    if (!bridge.GetDiagnostics)
        return {};
    QStringList messages;
    const QList<QByteArray> lines = DiagnosisBytes(bridge).split('\n');
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // The fields hold names from sysfs and /proc: each is read with its
        // control characters and stray bytes escaped, the tabs between them kept.
        QStringList fields;
        for (const QByteArray &field : line.split('\t'))
            fields << ShownBytes(field);
        const QString message = DiagnosisText(fields.join(QLatin1Char('\t')));
        if (!messages.contains(message))
            messages << message;
    }
    return messages;
}

std::optional<QStringList> ReaderHolders(const ReaderBridge &bridge, const QString &serial)
{
    if (!bridge.GetDiagnostics)
        return std::nullopt;
    const QList<QByteArray> lines = DiagnosisBytes(bridge).split('\n');
    for (const QByteArray &line : lines) {
        if (std::optional<QStringList> holders = BusyHolders(QString::fromUtf8(line), serial))
            return holders;
    }
    return std::nullopt;
}

std::optional<QString> ReaderShortOfDescriptors(const ReaderBridge &bridge, const QString &serial)
{
    if (!bridge.GetDiagnostics)
        return std::nullopt;
    const QList<QByteArray> lines = DiagnosisBytes(bridge).split('\n');
    for (const QByteArray &line : lines) {
        const QString text = QString::fromUtf8(line);
        if (IsShortOfDescriptors(text, serial))
            return DiagnosisText(text);
    }
    return std::nullopt;
}
