#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Whose fixes a message gives: the same problem (a port left out of the
// allow-list, a port another program holds) is mended by other means on
// each system (udev and /etc on Linux, Device Manager and %ProgramData% on
// Windows).
enum class DiagnosisPlatform { Linux, Windows };

#ifdef Q_OS_WIN
inline constexpr DiagnosisPlatform ThisDiagnosisPlatform = DiagnosisPlatform::Windows;
#else
inline constexpr DiagnosisPlatform ThisDiagnosisPlatform = DiagnosisPlatform::Linux;
#endif

// The message for one diagnosis line of the bridge: what stands in the way of
// a port, in Russian, with what the user can do about it on that system. A
// line of a kind this tool does not know there is shown as the bridge wrote it.
QString DiagnosisText(const QString &bridgeLine, DiagnosisPlatform platform = ThisDiagnosisPlatform);

// The programs that a "busy" line names as holding the port of the reader
// with that serial ("minicom (pid 4242)"), none when it could not tell; nothing
// when the line is not the busy line of that reader.
std::optional<QStringList> BusyHolders(const QString &bridgeLine, const QString &serial);

// Whether the line says that the reader with that serial could not be opened
// for lack of file descriptors.
bool IsShortOfDescriptors(const QString &bridgeLine, const QString &serial);
