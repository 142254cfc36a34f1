#pragma once

#include "reader/readerbridge.h"

#include <QStringList>

#include <optional>

// What the bridge says stands in the way of the ports it did not list or
// could not open: one message a problem, in Russian with its fix (DiagnosisText),
// each once. Empty for a bridge without VX_GetDiagnostics or when it fails.
// Shared by the window's event log and the command-line tool's error output.
QStringList ReaderDiagnoses(const ReaderBridge &bridge);

// The programs holding the reader with that serial, as the bridge found them
// when its open was refused; nothing when the bridge does not say it is busy.
std::optional<QStringList> ReaderHolders(const ReaderBridge &bridge, const QString &serial);

// The message of the bridge's line saying that the reader with that serial
// could not be opened for lack of file descriptors; nothing without one.
std::optional<QString> ReaderShortOfDescriptors(const ReaderBridge &bridge, const QString &serial);
