#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

// One reader-cli command line, checked: every option belongs to the command
// and every value is well formed.
struct CliRequest
{
    bool help = false;
    bool version = false;

    QString command;     // "list", "info", "settings", "cards read", "cards write", "cards compare", "watch"
    QString file;        // FILE of cards write and cards compare; "-" is standard input
    QString reader;      // --reader SERIAL; empty: the only reader attached
    bool all = false;    // --all
    bool verify = false; // --verify
    bool json = false;   // --json
    bool save = false;   // --save
    bool verbose = false;
    QString output;      // -o FILE of cards read; empty or "-": standard output
    QString format;      // --format of cards read: "list", "csv" or "json"
    std::optional<int> mode;
    std::optional<QString> address;
    std::optional<int> speed;
};

// Throws CliFailure (bad usage) with the problem and a pointer to --help.
CliRequest ParseCommandLine(const QStringList &arguments);

// The text of --help.
QString HelpText();

} // namespace cli
