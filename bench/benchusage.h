// A benchmark's command line. "--help" (or "-h") prints its usage and ends
// the program with 0; an option it does not know, or more operands than it
// takes, prints a line and the usage to standard error and ends it with 2.
// A benchmark asked something it does not understand measures nothing: a run
// takes seconds to minutes and its figures would answer another question.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// The operands, in order; "--" ends the options. usage begins "Usage: NAME".
inline std::vector<std::string> Operands(int argc, char **argv, const char *name, const char *usage,
                                         std::size_t mostOperands)
{
    std::vector<std::string> operands;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (!optionsEnd && argument[0] == '-' && argument[1] != '\0') {
            if (std::strcmp(argument, "--") == 0) {
                optionsEnd = true;
                continue;
            }
            if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
                std::fputs(usage, stdout);
                std::exit(0);
            }
            std::fprintf(stderr, "%s: unknown option %s\n", name, argument);
            std::fputs(usage, stderr);
            std::exit(2);
        }
        operands.emplace_back(argument);
    }
    if (operands.size() > mostOperands) {
        std::fprintf(stderr, "%s: too many operands\n", name);
        std::fputs(usage, stderr);
        std::exit(2);
    }
    return operands;
}

} // namespace bench
