#pragma once

#include "cli/exitcode.h"

#include <QString>

namespace cli {

// Ends a command: the message goes to standard error and the code becomes
// the exit status. A message may span lines.
struct CliFailure
{
    int code = ExitRefused;
    QString message;
};

} // namespace cli
