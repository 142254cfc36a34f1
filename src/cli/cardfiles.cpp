#include "cli/cardfiles.h"
#include "cli/clitext.h"

#include "files/cardfile.h"
#include "cards/cardtablecheck.h"
#include "files/wholefile.h"
#include "cli/clifailure.h"
#include "cli/console.h"
#include "platform/showntext.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace cli {

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot read %1: %2").arg(ShownCardFile(path), file.errorString())};
    // Read as it comes, a piece at a time: a buffer of the largest size
    // allowed, made up front, would cost more than reading a whole table.
    constexpr qint64 PieceBytes = 64 * 1024;
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = file.read(PieceBytes);
        if (file.error() != QFileDevice::NoError)
            throw CliFailure{ExitUsage, ReaderCli::tr("cannot read %1: %2").arg(ShownCardFile(path), file.errorString())};
        if (piece.isEmpty())
            return bytes;
        bytes += piece;
        if (bytes.size() > cards::MaxCardFileBytes)
            throw CliFailure{ExitUsage, ReaderCli::tr("%1 is too large for a card file").arg(ShownCardFile(path))};
    }
}

// A file with entries that cannot be taken is refused whole, naming them.
void RefuseIfAny(const QStringList &problems, const QString &shown)
{
    if (!problems.isEmpty()) {
        // One line per problem, whatever the file's lines hold.
        QStringList lines;
        for (const QString &problem : problems)
            lines << ShownText(problem);
        throw CliFailure{ExitUsage, ReaderCli::tr("%1: not every card can be taken, nothing was written:\n%2")
                                        .arg(shown, lines.join(QLatin1Char('\n')))};
    }
}

QList<cards::CardRow> TakeCsv(const cards::ParsedCardCsv &csv, const QString &shown)
{
    for (const cards::CardCsvNote &note : csv.changed + csv.warned)
        console::Err(shown + QStringLiteral(": ") + ShownText(note.text));
    QStringList problems;
    for (const cards::CardCsvNote &note : csv.refused)
        problems << note.text;
    if (csv.recordsOverLimit > 0)
        problems << cards::CsvOverLimitText(csv);
    if (!csv.ok)
        problems << csv.errorText;
    RefuseIfAny(problems, shown);
    return csv.rows;
}

// An entry without a readable card number, or with the number 0, would reach
// the reader as card 0. A file with such lines is most likely not a card file
// at all (a JSON export, a wrong file), and writing it would replace a good
// table with rubbish; so it is refused whole. Repeated numbers and numbers
// not written plainly ("-1", "0xFF") stay warnings.
void RefuseEntriesWithoutCard(const QList<cards::CardRow> &rows, const QString &shown)
{
    QStringList problems;
    for (const cards::CardTableFinding &finding : cards::CheckCardTable(rows)) {
        if (finding.kind == cards::CardTableFinding::Kind::Zero
            || finding.kind == cards::CardTableFinding::Kind::Unreadable)
            problems << cards::CardTableFindingText(finding);
    }
    RefuseIfAny(problems, shown);
}

} // namespace

QList<cards::CardRow> ReadCardFile(const QString &path)
{
    cards::ParsedCardFile parsed = cards::ParseCardFile(ReadAll(path));
    // The CSV import itself refuses entries without a card, line by line.
    if (parsed.csv)
        return TakeCsv(*parsed.csv, ShownCardFile(path));
    QList<cards::CardRow> rows;
    if (parsed.json) {
        // What cards read --format json gave, taken back.
        RefuseIfAny(parsed.json->problems, ShownCardFile(path));
        rows = std::move(parsed.json->rows);
    } else {
        rows = std::move(parsed.list->rows);
    }
    if (rows.size() > cards::MaxCards) {
        throw CliFailure{ExitUsage, ReaderCli::tr("%1 holds more than %2 cards, more than a reader takes")
                                        .arg(ShownCardFile(path))
                                        .arg(cards::MaxCards)};
    }
    if (rows.isEmpty())
        throw CliFailure{ExitUsage, ReaderCli::tr("%1 holds no card").arg(ShownCardFile(path))};
    RefuseEntriesWithoutCard(rows, ShownCardFile(path));
    const QString changes = cards::CardListOutputsChangesText(cards::CardListOutputsChanges(rows));
    if (!changes.isEmpty())
        console::Err(ShownCardFile(path) + QStringLiteral(": ") + changes);
    return rows;
}

void WriteOutput(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty() || path == QLatin1String("-")) {
        console::OutBytes(bytes);
        if (!console::OutFlushed())
            throw CliFailure{ExitUsage, ReaderCli::tr("cannot write to standard output")};
        return;
    }
    // A regular file is replaced whole; a device or a pipe (/dev/null,
    // /dev/stdout, a FIFO) is written into as a shell redirection does.
    if (const std::optional<QString> reason = cards::WriteWholeFile(path, bytes, cards::OtherTarget::WriteInto))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot write %1: %2").arg(path, *reason)};
}

QStringList StrictFindings(const QList<cards::CardRow> &rows)
{
    QStringList problems;
    for (const cards::CardTableFinding &finding : cards::CheckCardTable(rows)) {
        if (finding.kind != cards::CardTableFinding::Kind::NotPlain)
            problems << ShownText(cards::CardTableFindingText(finding));
    }
    return problems;
}

QString ShownCardFile(const QString &path)
{
    return path == QLatin1String("-") ? ReaderCli::tr("standard input") : path;
}

} // namespace cli
