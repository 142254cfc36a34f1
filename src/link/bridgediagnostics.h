#pragma once

#include "readerbridge.h"

#include <QStringList>

// What the bridge says stands in the way of the ports it did not list or
// could not open: one message a problem, in Russian with its fix (DiagnosisText),
// each once. Empty for a bridge without VX_GetDiagnostics or when it fails.
// Shared by the window's event log and the command-line tool's error output.
QStringList ReaderDiagnoses(const ReaderBridge &bridge);
