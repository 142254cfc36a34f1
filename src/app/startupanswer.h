#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What reader-config answers on its command line without opening its window:
// --help (or -h) and --version. Both are answered before any window or
// display is made, so that they work on a machine without a display and
// never open the window.
enum class StartupQuestion { Help, Version };

// The question among the arguments (the program's name first), if any; the
// first one counts, and nothing after "--" is an option.
std::optional<StartupQuestion> StartupQuestionOf(const QStringList &arguments);

// The answer, in the language of the translators installed.
QString StartupAnswer(StartupQuestion question);
