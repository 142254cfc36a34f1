/*
 * Turns one command line into a CliRequest, or throws CliFailure with the usage status; it opens
 * no reader itself. QCommandLineParser splits the arguments, the command is looked up in one
 * static table of rules, its operands are taken off the remaining words, and options the rule does
 * not list are refused. A chain of small functions then checks the values and fills the request
 * they share. Its order matters: the common options go first, because later steps test or clear
 * what they stored. The usage text stands here too, next to the rules it describes.
 */
#include "cli/commandline.h"
#include "cli/clitext.h"

#include "cli/cardformats.h"
#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "reader/cardchange.h"
#include "settings/settingrules.h"
#include "files/readernames.h"
#include "platform/showntext.h"
#include "report/sitereport.h"

#include <QCommandLineParser>

namespace cli {

namespace {

// Translated when shown (HelpText), in the language of the run.
const char *const Usage = QT_TRANSLATE_NOOP("ReaderCli",
    "Usage:\n"
    "  reader-cli list [--json]                          every reader: serial, vid:pid, version, status\n"
    "  reader-cli info [--reader SERIAL|--all] [--json]  serial, version, mode, address, speed, fingerprint\n"
    "  reader-cli settings [--reader SERIAL|--all] [--mode 0|1] [--address HH] [--speed N] [--save] [--force] [--dry-run] [--no-snapshot]\n"
    "  reader-cli cards read [--reader SERIAL] [-o FILE] [--format list|csv|json|xlsx]\n"
    "  reader-cli cards read --all -o DIR [--format list|csv|json|xlsx]   one file per reader, DIR/SERIAL.txt|csv|json|xlsx\n"
    "  reader-cli cards write FILE [--reader SERIAL|--all] [--verify] [--strict] [--dry-run] [--force] [--no-snapshot]\n"
    "  reader-cli cards write --from DIR [--reader SERIAL|--all] [--verify] [--strict] [--dry-run] [--force] [--no-snapshot]\n"
    "                                                    each reader its own DIR/SERIAL file\n"
    "  reader-cli cards grant NUMBER --outputs CODE [--surname TEXT] [--reader SERIAL|--all] [--dry-run] [--no-snapshot]\n"
    "  reader-cli cards revoke NUMBER [--reader SERIAL|--all] [--dry-run] [--no-snapshot]\n"
    "                                                    one card given or taken, the reader's other cards as they\n"
    "                                                    were; verified; a reader that needs no change is skipped\n"
    "  reader-cli cards compare FILE [--reader SERIAL] [--json]\n"
    "  reader-cli cards diff A B [--json]                each a FILE or reader:SERIAL: cards added, removed, changed\n"
    "  reader-cli history [--reader SERIAL] [--json]     the snapshots kept of the reader, newest first: ID, cause,\n"
    "                                                    cards, fingerprint, what the write after it changed\n"
    "  reader-cli history --git-init                     make the snapshots' folder a git repository: each snapshot\n"
    "                                                    a commit from then on, those kept so far the first\n"
    "  reader-cli undo [--reader SERIAL] [--to ID] [--dry-run] [--no-snapshot]   write a snapshot back (the newest\n"
    "                                                    by default): settings that differ, then the table, verified\n"
    "  reader-cli backup [--reader SERIAL|--all] -o DIR [--json]   keep the table and settings of each reader\n"
    "                                                    in DIR/SERIAL.json, a snapshot file, with the fingerprint\n"
    "  reader-cli restore --from DIR|FILE [--reader SERIAL|--all] [--dry-run] [--no-snapshot]   write each reader's\n"
    "                                                    backup back: settings that differ, then the table, verified\n"
    "  reader-cli watch [--reader SERIAL|--all] [--json] print each card presented, one per line\n"
    "                                                    (with --all after its reader's serial)\n"
    "  reader-cli name [--reader SERIAL] [TEXT] [--place P] [--output N=LABEL]... [--json]   the reader's name,\n"
    "                                                    place and output labels (N 1 to 4), kept on this PC;\n"
    "                                                    without TEXT or options, shown; \"\" removes one\n"
    "  reader-cli report [--reader SERIAL|--all] -o FILE.pdf|FILE.html   the commissioning report: a page per\n"
    "                                                    reader (settings, fingerprint, cards, last verify), then\n"
    "                                                    the site's summary; A4 PDF or HTML, by FILE's extension\n"
    "  reader-cli plan check FILE                        check a site plan against itself and the readers attached\n"
    "  reader-cli plan apply FILE [--dry-run] [--force] [--no-snapshot]   every reader of the plan at once: its\n"
    "                                                    settings (saved) and its table (verified), its name kept\n"
    "%2"
    "  reader-cli --help | --version\n"
    "\n"
    "Options of every command:\n"
    "  -v, --verbose   narrate each step with the reader on standard error\n"
    "  --trace FILE    record every exchange with the reader in FILE, one JSON line each\n"
    "\n"
    "FILE is a card list file, CSV, JSON or an Excel workbook (.xlsx), told apart by content; \"-\" is standard input or output.\n"
    "Without --reader the only attached reader is used; --all works on every reader at once.\n"
    "--reader also takes a reader's name (reader-cli name), when no other reader has it; list and info show names.\n"
    "--speed is one of %1.\n"
    "--address is a Modbus station address, 01 to F7 (00 is broadcast, F8 to FF reserved);\n"
    "  --force sends 00 or F8 to FF all the same.\n"
    "settings sends no value the reader holds already (\"unchanged\"), unless --force, and leaves a reader\n"
    "  that holds them all as it is (\"skipped: unchanged\") unless --save; --dry-run prints what would go.\n"
    "--strict refuses a card file with a card number in more than one row (and, as always,\n"
    "  card 0 or more than 250 cards), naming each row; without it repeated numbers are warnings.\n"
    "cards write leaves a reader that holds those very cards already as it is (\"skipped: unchanged\"),\n"
    "  unless --force; --dry-run prints per reader what the write would change and sends nothing.\n"
    "NUMBER is a card number in decimal digits, not 0; CODE the outputs 4 3 2 1, each 0, 1 or 2 (0001).\n"
    "--surname is not kept: a reader holds no surnames (a card file does).\n"
    "--dry-run reads each reader and prints what the command would do; nothing is sent.\n"
    "Before every write the reader's table and settings are kept as a snapshot in the user's data folder\n"
    "  (reader-config/snapshots/SERIAL/); when none can be made nothing is written, unless --no-snapshot.\n"
    "  Where that folder is in a git work tree, each snapshot is also a commit of its file alone.\n"
    "A plan is a CSV file or a workbook (.xlsx) with the header serial,name,line,mode,address,speed,table\n"
    "  (any order) and a row per reader; an empty mode, address or speed is left as it is, table is a card\n"
    "  file from the plan's folder. A serial twice or not attached, two readers of one line at one address,\n"
    "  two speeds on one line, a value no reader takes or a table --strict refuses: each row named, nothing\n"
    "  sent. A reader that holds its row already is skipped (\"skipped: unchanged\") unless --force.\n"
    "restore takes each reader's file only when it holds that reader's serial; a FILE of another reader\n"
    "  goes only to the reader --reader names. With --all a reader without a file and a file without\n"
    "  a reader are named and left alone.\n"
    "Exit status: 0 done, 1 a reader refused or reported a value no reader holds, or a verify/compare\n"
    "found differences, 2 bad usage or unreadable file, 3 no reader, reader not found or gone meanwhile;\n"
    "  cards grant/revoke: 1 also a reader whose table cannot take the change (full, its last card);\n"
    "  plan check/apply: 2 also a plan with a fault;\n"
    "129, 130, 143 a card table write stopped by SIGHUP, SIGINT, SIGTERM (the reader's table unchanged);\n"
    "with --all the gravest of the readers' statuses.\n");

// The lines of allow in the usage, in this system's words: Windows has no
// root, lsusb or udev.
#ifdef Q_OS_WIN
const char *const AllowUsage = QT_TRANSLATE_NOOP("ReaderCli",
    "  reader-cli allow VVVV:PPPP                        as administrator: let the bridge open a reader model (Device\n"
    "                                                    Manager shows its ID as VID_VVVV&PID_PPPP)\n");
// Marked for translation here and translated by TakeOperands when allow comes without an ID, so
// the text must stay a plain literal in the ReaderCli context that tr() looks in.
const char *const AllowNeedsId = QT_TRANSLATE_NOOP("ReaderCli",
    "allow needs the reader model's USB ID, VVVV:PPPP (Device Manager shows it as VID_VVVV&PID_PPPP)");
#else
// Goes in at %2 of Usage, which has no line break of its own after that mark. The text must
// therefore end in a newline, or the --help line would run on from it. The branch above defines
// the same two names, as HelpText and TakeOperands use them on either system.
const char *const AllowUsage = QT_TRANSLATE_NOOP("ReaderCli",
    "  reader-cli allow VVVV:PPPP                        as root: let the bridge open a reader model (lsusb shows\n"
    "                                                    its ID) and udev give the user access to it\n");
// Shown when allow has no operand at all. An operand in the wrong form gets another message from
// TakeOperands, one that quotes it.
const char *const AllowNeedsId = QT_TRANSLATE_NOOP("ReaderCli",
    "allow needs the reader model's USB ID, VVVV:PPPP (lsusb shows it)");
#endif

// One row of the command table. TakeOperands and CheckOptionsBelong read it to decide what may
// follow the command, so a new command needs a row here before its words and options are accepted.
struct CommandRule
{
    // The lookup key and also the text shown in messages. A command of two words is written with
    // exactly one space, since TakeCommand joins them so: "cards" and "read" become "cards read".
    QString name;
    // True makes TakeOperands ask for one FILE, unless --from is given. For cards diff the value
    // is not consulted: its own branch comes first and takes two tables.
    bool takesFile;
    // Long names without dashes. Each must also be declared in ParseArguments, or the parser
    // refuses it as unknown before this list is looked at. CheckOptionsBelong lets --trace through
    // as well.
    QStringList options;  // the options it accepts besides --help and --verbose
};

const QList<CommandRule> &CommandRules()
{
    // Built once and kept until the program ends. TakeCommand returns a reference into this list
    // and compares iterators from separate calls, so both depend on getting the same list each
    // time, not a copy. The options mode, address and speed are listed for settings alone, and the
    // functions that read them rely on that instead of testing the command.
    static const QList<CommandRule> rules{
        {QStringLiteral("list"), false, {QStringLiteral("json")}},
        {QStringLiteral("info"), false, {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("json")}},
        {QStringLiteral("settings"), false,
         {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("mode"), QStringLiteral("address"),
          QStringLiteral("speed"), QStringLiteral("save"), QStringLiteral("force"), QStringLiteral("no-snapshot"),
          QStringLiteral("dry-run")}},
        {QStringLiteral("cards read"), false,
         {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("output"), QStringLiteral("format")}},
        {QStringLiteral("cards write"), true,
         {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("verify"), QStringLiteral("from"),
          QStringLiteral("strict"), QStringLiteral("no-snapshot"), QStringLiteral("dry-run"), QStringLiteral("force")}},
        {QStringLiteral("cards grant"), false,
         {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("outputs"), QStringLiteral("surname"),
          QStringLiteral("dry-run"), QStringLiteral("no-snapshot")}},
        {QStringLiteral("cards revoke"), false,
         {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("dry-run"), QStringLiteral("no-snapshot")}},
        {QStringLiteral("cards compare"), true, {QStringLiteral("reader"), QStringLiteral("json")}},
        {QStringLiteral("cards diff"), true, {QStringLiteral("json")}},
        {QStringLiteral("history"), false, {QStringLiteral("reader"), QStringLiteral("json"), QStringLiteral("git-init")}},
        {QStringLiteral("undo"), false,
         {QStringLiteral("reader"), QStringLiteral("to"), QStringLiteral("dry-run"), QStringLiteral("no-snapshot")}},
        {QStringLiteral("backup"), false,
         {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("output"), QStringLiteral("json")}},
        {QStringLiteral("restore"), false,
         {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("from"), QStringLiteral("dry-run"),
          QStringLiteral("no-snapshot")}},
        {QStringLiteral("watch"), false, {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("json")}},
        {QStringLiteral("allow"), false, {}},
        {QStringLiteral("name"), false,
         {QStringLiteral("reader"), QStringLiteral("place"), QStringLiteral("output"), QStringLiteral("json")}},
        {QStringLiteral("report"), false, {QStringLiteral("reader"), QStringLiteral("all"), QStringLiteral("output")}},
        {QStringLiteral("plan check"), true, {}},
        {QStringLiteral("plan apply"), true,
         {QStringLiteral("dry-run"), QStringLiteral("force"), QStringLiteral("no-snapshot")}},
    };
    // Handed out by reference to the static list, which keeps the rule that ParseCommandLine holds
    // valid through all its steps.
    return rules;
}

// Callers count on this not returning. TakeCommand dereferences its search result right after the
// call that handles "not found", and ParseNumber returns its value right after the one that
// handles a failed conversion; a return from here would let both go on with nothing usable. The
// problem comes already translated, and the hint follows it on a new line.
[[noreturn]] void BadUsage(const QString &problem)
{
    throw CliFailure{ExitUsage, problem + ReaderCli::tr("\nTry 'reader-cli --help'.")};
}

// The option's name is passed without dashes and serves the message alone. "19200" gives 19200;
// "0", "-5", "fast" and a number too large for an int all end as bad usage, so the result is at
// least 1.
int ParseNumber(const QString &name, const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt reports text that is no number, or one out of range, through ok and returns 0. Zero
    // and negative numbers convert well, which is why the value is tested too.
    if (!ok || value <= 0)
        BadUsage(ReaderCli::tr("--%1 takes a positive decimal number, not \"%2\"").arg(name, ShownValue(text)));
    return value;
}

// The words and options of the command line, or bad usage in Qt's words.
void ParseArguments(QCommandLineParser &parser, const QStringList &arguments)
{
    // Makes a single dash before a word mean a long option: -reader is read as --reader, not as
    // the letters r, e, a and so on. It also means that the value of -o must be a separate word or
    // follow an equals sign, since -oFILE would be looked up as an option named oFILE.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An entry with a third part takes a value; the others are switches. The descriptions are
    // empty because the parser's own help is not used: HelpText supplies the whole text. All
    // commands share this one list, and which option fits which command is settled later by
    // CheckOptionsBelong.
    const QList<QCommandLineOption> options{
        {{QStringLiteral("h"), QStringLiteral("help")}, QString()},
        {QStringLiteral("version"), QString()},
        {{QStringLiteral("v"), QStringLiteral("verbose")}, QString()},
        {QStringLiteral("reader"), QString(), QStringLiteral("SERIAL")},
        {QStringLiteral("all"), QString()},
        {QStringLiteral("verify"), QString()},
        {QStringLiteral("json"), QString()},
        {QStringLiteral("save"), QString()},
        {QStringLiteral("force"), QString()},
        {QStringLiteral("strict"), QString()},
        {QStringLiteral("no-snapshot"), QString()},
        {QStringLiteral("dry-run"), QString()},
        {QStringLiteral("git-init"), QString()},
        {QStringLiteral("to"), QString(), QStringLiteral("ID")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("FILE")},
        {QStringLiteral("format"), QString(), QStringLiteral("FORMAT")},
        {QStringLiteral("mode"), QString(), QStringLiteral("MODE")},
        {QStringLiteral("address"), QString(), QStringLiteral("HH")},
        {QStringLiteral("speed"), QString(), QStringLiteral("N")},
        {QStringLiteral("from"), QString(), QStringLiteral("DIR")},
        {QStringLiteral("trace"), QString(), QStringLiteral("FILE")},
        {QStringLiteral("outputs"), QString(), QStringLiteral("CODE")},
        {QStringLiteral("surname"), QString(), QStringLiteral("TEXT")},
        {QStringLiteral("place"), QString(), QStringLiteral("P")},
    };
    parser.addOptions(options);
    // parse() reports a failure and leaves the rest to the caller, where process() would print and
    // end the program itself. The first argument is skipped as the program's name, so the list
    // must begin with it.
    if (!parser.parse(arguments)) {
        // Qt's own text, but an unknown option not repeated whole, however long.
        const QStringList unknown = parser.unknownOptionNames();
        // The parser also fails for reasons other than an unknown name, such as an option whose
        // value is missing. Then the list of unknown names is empty and Qt's error text is the one
        // to show. Of several unknown options the first is named.
        BadUsage(unknown.isEmpty() ? parser.errorText()
                                   : ReaderCli::tr("Unknown option '%1'.").arg(ShownValue(unknown.first())));
    }
}

// The command's word ("cards" and the one after it) taken off the words.
const CommandRule &TakeCommand(QStringList &words, CliRequest &request)
{
    // takeFirst needs a list that is not empty, so each take in this function has its own test
    // before it.
    if (words.isEmpty())
        BadUsage(ReaderCli::tr("no command given"));
    // The words are consumed as they are understood. What is left in the list after this function
    // belongs to TakeOperands, which refuses any remainder.
    request.command = words.takeFirst();
    if (request.command == QLatin1String("cards")) {
        if (words.isEmpty())
            BadUsage(ReaderCli::tr("cards needs read, write or compare"));
        request.command += QLatin1Char(' ') + words.takeFirst();
    } else if (request.command == QLatin1String("plan")) {
        if (words.isEmpty())
            BadUsage(ReaderCli::tr("plan needs check or apply"));
        request.command += QLatin1Char(' ') + words.takeFirst();
    }
    // The whole joined name is matched, case included. A wrong second word is therefore caught
    // here and not above: "cards foo" passes the test for a missing word, finds no rule, and is
    // reported as the unknown command "cards foo".
    const auto rule = std::find_if(CommandRules().begin(), CommandRules().end(),
                                   [&](const CommandRule &r) { return r.name == request.command; });
    if (rule == CommandRules().end())
        BadUsage(ReaderCli::tr("unknown command \"%1\"").arg(ShownValue(request.command)));
    return *rule;
}

// The words after the command: allow's USB ID, a FILE, and nothing more.
void TakeOperands(const QCommandLineParser &parser, const CommandRule &rule, QStringList &words, CliRequest &request)
{
    // An ID is stored in the form ParseUsbId returns, not as typed. That function answers bad text
    // with an empty string, so the message quotes the word kept in id.
    if (request.command == QLatin1String("allow")) {
        if (words.isEmpty())
            BadUsage(ReaderCli::tr(AllowNeedsId));
        const QString id = words.takeFirst();
        request.usbId = ParseUsbId(id);
        if (request.usbId.isEmpty())
            BadUsage(ReaderCli::tr("allow takes a USB ID of four hexadecimal digits, a colon and four more "
                                    "(VVVV:PPPP), not \"%1\"")
                         .arg(ShownValue(id)));
    }
    // The number is kept as typed here. ReadCardChangeOptions checks it later, after the options
    // have been found to belong to the command.
    if (request.command == QLatin1String("cards grant") || request.command == QLatin1String("cards revoke")) {
        if (words.isEmpty())
            BadUsage(ReaderCli::tr("%1 needs a card NUMBER").arg(request.command));
        request.card = words.takeFirst();
    }
    // TEXT is optional, and its absence must stay distinct from an empty one: without it
    // readerName remains unset, while "" sets it to an empty text, which is how a name is removed.
    if (request.command == QLatin1String("name") && !words.isEmpty())
        request.readerName = words.takeFirst();
    if (request.command == QLatin1String("cards diff")) {
        // Both tables are needed, so the count is tested once before two words are taken. Whether
        // each is a file or reader:SERIAL is not looked at here.
        if (words.size() < 2)
            BadUsage(ReaderCli::tr("cards diff needs two tables, A and B: each a FILE or reader:SERIAL"));
        request.file = words.takeFirst();
        request.otherFile = words.takeFirst();
    } else if (rule.takesFile && parser.isSet(QStringLiteral("from"))) {
        // With --from the file stays unset, and RunCardsWrite chooses the folder because
        // request.from is not empty. An empty folder name also comes this way, as the option
        // counts as set; ReadCommonOptions refuses it afterwards, so a write cannot start with
        // neither.
        if (!words.isEmpty())
            BadUsage(ReaderCli::tr("%1 takes a FILE or --from DIR, not both").arg(request.command));
    } else if (rule.takesFile) {
        // One FILE is taken and no more. "cards write a.csv b.csv" stores a.csv, and b.csv is then
        // reported as unexpected by the last test.
        if (words.isEmpty())
            BadUsage(ReaderCli::tr("%1 needs a FILE").arg(request.command));
        request.file = words.takeFirst();
    }
    // Reached by all commands, including those without operands: "list now" fails here on "now"
    // instead of running as if the word had not been typed.
    if (!words.isEmpty())
        BadUsage(ReaderCli::tr("unexpected \"%1\"").arg(ShownValue(words.first())));
}

// Every option given belongs to the command (--verbose to all of them).
void CheckOptionsBelong(const QCommandLineParser &parser, const CommandRule &rule)
{
    // optionNames gives the names as the user wrote them, so -o arrives as "o" while the rules
    // hold "output". Without the mapping, "cards read -o FILE" would be refused. The short form of
    // help needs none, because ParseCommandLine has returned before this point when help was asked
    // for.
    for (const QString &name : parser.optionNames()) {
        const QString longName = name == QLatin1String("o") ? QStringLiteral("output")
                               : name == QLatin1String("v") ? QStringLiteral("verbose")
                                                            : name;
        // These two apply to every command and are left out of the rules, so they are let through
        // before the rule's list is searched.
        if (longName != QLatin1String("verbose") && longName != QLatin1String("trace")
            && !rule.options.contains(longName))
            BadUsage(ReaderCli::tr("%1 takes no --%2").arg(rule.name, longName));
    }
}

// The options that say which reader, which file and how.
void ReadCommonOptions(const QCommandLineParser &parser, CliRequest &request)
{
    request.verbose = parser.isSet(QStringLiteral("verbose"));
    request.trace = parser.value(QStringLiteral("trace"));
    // value() gives an empty string both for an option not given and for one given as empty. isSet
    // tells the two apart, here and in the like tests below.
    if (parser.isSet(QStringLiteral("trace")) && request.trace.isEmpty())
        BadUsage(ReaderCli::tr("--trace needs a file"));
    request.reader = parser.value(QStringLiteral("reader"));
    // Without this test --reader "" would look the same as no --reader, and the command would go
    // to the only attached reader although the user meant to name one.
    if (parser.isSet(QStringLiteral("reader")) && request.reader.isEmpty())
        BadUsage(ReaderCli::tr("--reader needs a serial number"));
    request.all = parser.isSet(QStringLiteral("all"));
    // Later code reads these as two ways of choosing readers, so a request leaves this function
    // with at most one of them.
    if (request.all && !request.reader.isEmpty())
        BadUsage(ReaderCli::tr("--reader and --all exclude each other"));
    request.verify = parser.isSet(QStringLiteral("verify"));
    request.json = parser.isSet(QStringLiteral("json"));
    request.save = parser.isSet(QStringLiteral("save"));
    request.force = parser.isSet(QStringLiteral("force"));
    request.strict = parser.isSet(QStringLiteral("strict"));
    request.noSnapshot = parser.isSet(QStringLiteral("no-snapshot"));
    request.dryRun = parser.isSet(QStringLiteral("dry-run"));
    request.gitInit = parser.isSet(QStringLiteral("git-init"));
    // Only --git-init with one of these is refused; --verbose and --trace may go with it. That
    // --git-init belongs to history has been checked before.
    if (request.gitInit && (!request.reader.isEmpty() || request.json))
        BadUsage(ReaderCli::tr("--git-init takes no --reader or --json: the snapshots of every reader share one folder"));
    request.to = parser.value(QStringLiteral("to"));
    if (parser.isSet(QStringLiteral("to")) && request.to.isEmpty())
        BadUsage(ReaderCli::tr("--to needs a snapshot's ID (reader-cli history lists them)"));
    // Limited to settings, where --force alters how those three values are sent. "settings --save
    // --force" is refused too, since it names none of them. Other commands that accept --force may
    // have it alone.
    if (request.command == QLatin1String("settings") && request.force && !parser.isSet(QStringLiteral("address"))
        && !parser.isSet(QStringLiteral("mode")) && !parser.isSet(QStringLiteral("speed")))
        BadUsage(ReaderCli::tr("--force goes with --mode, --address or --speed"));
    // Kept for whichever command was given, as a file, a folder or "-"; the functions that follow
    // judge it by command. For name it holds the last N=LABEL at this point, until ReadNameOptions
    // clears it.
    request.output = parser.value(QStringLiteral("output"));
    request.from = parser.value(QStringLiteral("from"));
    if (parser.isSet(QStringLiteral("from")) && request.from.isEmpty())
        BadUsage(ReaderCli::tr("--from needs a folder"));
}

// --format of cards read, and its -o DIR with --all.
void ReadCardsReadOptions(const QCommandLineParser &parser, CliRequest &request)
{
    if (request.command != QLatin1String("cards read"))
        return;
    // The default is set here and then passes the same test as a typed format.
    request.format = parser.isSet(QStringLiteral("format")) ? parser.value(QStringLiteral("format"))
                                                            : QStringLiteral("list");
    // RunCardsRead dereferences the result of FindCardFormat without testing it for null. This
    // check is what makes that valid, so it must stay ahead of the command and use the same
    // lookup.
    if (!FindCardFormat(request.format))
        BadUsage(ReaderCli::tr("--format is %1, not \"%2\"").arg(CardFormatNames(), ShownValue(request.format)));
    // With --all the output names a folder that gets a file per reader, so neither standard output
    // nor a missing -o will do. Reading a single reader has no such condition.
    if (request.all && (request.output.isEmpty() || request.output == QLatin1String("-")))
        BadUsage(ReaderCli::tr("cards read --all needs -o DIR, the folder for one file per reader"));
}

// The folder of backup and restore: each reader's file is in it.
void ReadBackupOptions(CliRequest &request)
{
    // Unlike cards read, backup needs the folder for a single reader too, so --all plays no part
    // in the test.
    if (request.command == QLatin1String("backup") && (request.output.isEmpty() || request.output == QLatin1String("-")))
        BadUsage(ReaderCli::tr("backup needs -o DIR, the folder for one file per reader"));
    // A --from given as empty has been refused by ReadCommonOptions; what this meets is a restore
    // without the option.
    if (request.command == QLatin1String("restore") && request.from.isEmpty())
        BadUsage(ReaderCli::tr("restore needs --from DIR, the folder of the backups (or one backup file)"));
}

// NUMBER and --outputs of cards grant and revoke, checked by the rules the
// outputs column and the card numbers of a table follow.
void ReadCardChangeOptions(const QCommandLineParser &parser, CliRequest &request)
{
    const bool grant = request.command == QLatin1String("cards grant");
    if (!grant && request.command != QLatin1String("cards revoke"))
        return;
    // Filled by whichever check fails, then shown as it is. The checks serve as tests here: the
    // request keeps the number and the outputs as text.
    QString problem;
    if (!jobs::TypedCardNumber(request.card, &problem))
        BadUsage(problem);
    // A revoke is complete with its number. --outputs and --surname need no test for it, as its
    // rule does not list them and CheckOptionsBelong has refused them.
    if (!grant)
        return;
    if (!parser.isSet(QStringLiteral("outputs")))
        BadUsage(ReaderCli::tr("cards grant needs --outputs CODE, the card's outputs 4 3 2 1 (0001: output 1 pulses)"));
    request.outputs = parser.value(QStringLiteral("outputs"));
    if (!jobs::TypedOutputsCode(request.outputs, &problem))
        BadUsage(problem);
    // Set only when given, so that an absent surname is not turned into an empty one here.
    if (parser.isSet(QStringLiteral("surname")))
        request.surname = parser.value(QStringLiteral("surname"));
}

// -o FILE of report: a .pdf or .html file.
void ReadReportOptions(CliRequest &request)
{
    if (request.command != QLatin1String("report"))
        return;
    if (request.output.isEmpty() || request.output == QLatin1String("-"))
        BadUsage(ReaderCli::tr("report needs -o FILE.pdf or -o FILE.html"));
    // Tested before the command runs, so a path whose format cannot be told ends as bad usage and
    // no reader is asked for its data first.
    if (!report::FormatOfPath(request.output))
        BadUsage(ReaderCli::tr("report writes FILE.pdf or FILE.html, not \"%1\"").arg(ShownValue(request.output)));
}

void ReadModeOption(const QCommandLineParser &parser, CliRequest &request)
{
    if (!parser.isSet(QStringLiteral("mode")))
        return;
    const QString mode = parser.value(QStringLiteral("mode"));
    // The text is compared, not a number, so "00", "01" and "+1" are refused as well. After this
    // test the conversion below cannot fail.
    if (mode != QLatin1String("0") && mode != QLatin1String("1"))
        BadUsage(ReaderCli::tr("--mode is 0 (every card) or 1 (only listed cards), not \"%1\"").arg(ShownValue(mode)));
    request.mode = mode.toInt();
}

void ReadAddressOption(const QCommandLineParser &parser, CliRequest &request)
{
    if (!parser.isSet(QStringLiteral("address")))
        return;
    const QString address = parser.value(QStringLiteral("address"));
    // One or two hexadecimal digits, as the reader keeps an address, and
    // nothing else: a line end after them would go into the command.
    if (!IsAddressText(address))
        BadUsage(ReaderCli::tr("--address is one or two hexadecimal digits, not \"%1\"").arg(ShownValue(address)));
    // A reader takes 00 and F8 to FF, but no station on its Modbus line
    // then answers: sent only when asked for in so many words.
    const StationAddress station = CheckStationAddress(address);
    // --force lifts this range test but not the test of the digits above. "1F", station 31, passes
    // without it; "F8" passes only with it; "100" is refused either way.
    if (station != StationAddress::Station && !request.force)
        BadUsage((station == StationAddress::Broadcast
                      ? ReaderCli::tr("--address %1 is the broadcast address: a Modbus station address is 01 to F7 "
                                      "(00 is broadcast, F8 to FF reserved); --force sends it all the same")
                      : ReaderCli::tr("--address %1 is reserved: a Modbus station address is 01 to F7 "
                                      "(00 is broadcast, F8 to FF reserved); --force sends it all the same"))
                     .arg(address));
    // Stored as typed, one or two digits, not converted to a number or padded.
    request.address = address;
}

void ReadSpeedOption(const QCommandLineParser &parser, CliRequest &request)
{
    if (!parser.isSet(QStringLiteral("speed")))
        return;
    // Checked here, before anything reaches the reader: one it does not
    // take would only be refused after the settings before it were sent.
    request.speed = ParseNumber(QStringLiteral("speed"), parser.value(QStringLiteral("speed")));
    // The second of two tests: ParseNumber has refused text that is no positive number, and this
    // refuses a number that is not among the reader's speeds. The message lists those from the
    // same text that HelpText puts into the usage.
    if (!IsReaderSpeed(*request.speed))
        BadUsage(ReaderCli::tr("--speed is one of the reader's speeds %1, not %2")
                     .arg(ReaderSpeedsText())
                     .arg(*request.speed));
}

// One text of name: within the rules a name keeps.
QString CheckedNameText(const QString &what, const QString &text)
{
    // The text is checked as typed and cleaned afterwards, so the message quotes what the user
    // wrote while the caller stores the cleaned form.
    if (const std::optional<QString> problem = readernames::TextProblem(text))
        BadUsage(ReaderCli::tr("%1 \"%2\" is not taken: %3").arg(what, ShownValue(text), *problem));
    return readernames::Cleaned(text);
}

// TEXT, --place and each --output N=LABEL of name.
void ReadNameOptions(const QCommandLineParser &parser, CliRequest &request)
{
    if (request.command != QLatin1String("name"))
        return;
    // ReadCommonOptions has stored the last --output as if it were a file. For name the option
    // carries labels, so that value is dropped and all of them are read again below; this function
    // must therefore run after the common one.
    request.output.clear();
    if (request.readerName)
        request.readerName = CheckedNameText(ReaderCli::tr("the name"), *request.readerName);
    if (parser.isSet(QStringLiteral("place")))
        request.place = CheckedNameText(ReaderCli::tr("--place"), parser.value(QStringLiteral("place")));
    // values() gives each --output in turn, where value() would give the last alone.
    for (const QString &value : parser.values(QStringLiteral("output"))) {
        // The first equals sign divides number and label, so a label may hold more of them:
        // "2=Door=left" gives output 2 and the label "Door=left".
        const qsizetype equals = value.indexOf(QLatin1Char('='));
        // With no equals sign left(-1) returns the whole text, so a bare "3" would look like a
        // good number; the test for equals < 0 refuses it. The size is tested before at(0),
        // because "=Door" leaves the number empty.
        const QString number = value.left(equals);
        if (equals < 0 || number.size() != 1 || number.at(0) < QLatin1Char('1')
            || number.at(0) > QLatin1Char('0' + readernames::OutputCount))
            BadUsage(ReaderCli::tr("--output is N=LABEL, N an output 1 to 4, not \"%1\"").arg(ShownValue(value)));
        // The number is one digit from 1 up to OutputCount by now, so toInt cannot fail. The label
        // starts after the equals sign and follows the same rules as a name.
        request.outputLabels.insert(number.toInt(),
                                    CheckedNameText(ReaderCli::tr("--output %1").arg(number), value.mid(equals + 1)));
    }
}

} // namespace

// The marks are filled by number and not by their order in the text: %1 takes the speeds, %2 the
// lines of allow. Both go in with one arg() call, so a percent sign in an inserted text is not
// taken for another mark.
QString HelpText()
{
    return ReaderCli::tr(Usage).arg(ReaderSpeedsText(), ReaderCli::tr(AllowUsage));
}

// Takes the arguments with the program's name first. Either the returned request has passed all
// the checks here or CliFailure is thrown, so the commands can rely on what was checked, as
// RunCardsRead does for the format. Whether a reader is attached or a file can be read is left to
// them.
CliRequest ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    ParseArguments(parser, arguments);

    CliRequest request;
    request.help = parser.isSet(QStringLiteral("help"));
    request.version = parser.isSet(QStringLiteral("version"));
    // Returns before a command is asked for, so "reader-cli --help" alone is valid. The other
    // fields are then not filled in, and the caller has to look at these two flags first. An
    // unknown option still wins over --help, since parsing has failed by then.
    if (request.help || request.version)
        return request;

    QStringList words = parser.positionalArguments();
    const CommandRule &rule = TakeCommand(words, request);
    TakeOperands(parser, rule, words, request);
    // Placed before the values are read, so an option foreign to the command is refused as such,
    // whatever its value: "watch --speed x" is told that watch takes no --speed, not that x is no
    // number.
    CheckOptionsBelong(parser, rule);

    // Must precede the steps below: cards read, backup, restore and report test the output, all or
    // from it stores, and ReadAddressOption needs force to decide on a reserved address.
    ReadCommonOptions(parser, request);
    ReadCardsReadOptions(parser, request);
    ReadBackupOptions(request);
    ReadCardChangeOptions(parser, request);
    ReadReportOptions(request);
    ReadModeOption(parser, request);
    ReadAddressOption(parser, request);
    ReadSpeedOption(parser, request);
    ReadNameOptions(parser, request);
    return request;
}

} // namespace cli
