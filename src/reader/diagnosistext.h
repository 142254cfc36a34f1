#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The message for one diagnosis line of the bridge: what stands in the way of
// a port, in Russian, with what the user can do about it. A line of a kind
// this tool does not know is shown as the bridge wrote it.
QString DiagnosisText(const QString &bridgeLine);

// The programs that a "busy" line names as holding the port of the reader
// with that serial ("minicom (pid 4242)"), none when it could not tell; nothing
// when the line is not the busy line of that reader.
std::optional<QStringList> BusyHolders(const QString &bridgeLine, const QString &serial);
