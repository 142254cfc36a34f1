#pragma once

#include <QString>

// The message for one diagnosis line of the bridge: what stands in the way of
// a port, in Russian, with what the user can do about it. A line of a kind
// this tool does not know is shown as the bridge wrote it.
QString DiagnosisText(const QString &bridgeLine);
