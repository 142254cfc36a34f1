#pragma once

#include <QMap>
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

    QString command;     // "list", "info", "settings", "cards read", "cards write", "cards compare", "cards diff", "history", "undo", "backup", "restore", "watch", "allow", "name", "cards grant", "cards revoke", "report"
    QString file;        // FILE of cards write and cards compare, A of cards diff; "-" is standard input
    QString otherFile;   // B of cards diff: a FILE or reader:SERIAL
    QString from;        // --from DIR of cards write: each reader's own file, SERIAL.<format>; of restore a DIR or FILE
    QString reader;      // --reader SERIAL; empty: the only reader attached
    bool all = false;    // --all
    bool verify = false; // --verify
    bool json = false;   // --json
    bool save = false;   // --save
    bool force = false;  // --force of settings: an address that is no station's and a value the reader holds go out all the same; of cards write: a reader that holds the cards already is written all the same
    bool strict = false; // --strict of cards write: repeated card numbers refuse the file too
    bool dryRun = false;  // --dry-run of settings, cards write, undo and restore: print what would change, send nothing
    QString to;           // --to ID of undo: the snapshot to go back to; empty, the newest
    bool gitInit = false; // --git-init of history: make the snapshots' folder a git repository
    bool noSnapshot = false; // --no-snapshot of cards write, settings, undo and restore: write without keeping what the reader held
    bool verbose = false;
    QString trace;       // --trace FILE: every exchange with the bridge, one JSON line each
    QString output;      // -o FILE of cards read; empty or "-": standard output; with --all a folder; -o DIR of backup; of report its .pdf or .html
    QString format;      // --format of cards read: one of CardFormats()
    std::optional<int> mode;
    std::optional<QString> address;
    std::optional<int> speed;
    QString usbId;       // VVVV:PPPP of allow, lower-cased
    QString card;        // NUMBER of cards grant and cards revoke, as typed (checked)
    QString outputs;     // --outputs CODE of cards grant, as typed (checked)
    std::optional<QString> surname; // --surname TEXT of cards grant: kept on no reader
    std::optional<QString> readerName; // TEXT of name: the reader's new name ("" removes it)
    std::optional<QString> place;      // --place P of name
    QMap<int, QString> outputLabels;   // --output N=LABEL of name, by output 1 to 4
};

// Throws CliFailure (bad usage) with the problem and a pointer to --help.
CliRequest ParseCommandLine(const QStringList &arguments);

// The text of --help.
QString HelpText();

} // namespace cli
