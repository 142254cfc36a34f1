/*
 * Turns a plan file into rows of checked values and a list of faults tied to lines of the file.
 * ReadSitePlan loads the records, maps the header to column positions, takes each row by itself,
 * then compares the rows with one another and with the attached readers. A file that gives no plan
 * throws CliFailure at once, whereas a bad row only adds a fault, so one run can report many.
 * Faulty rows stay in the plan with the offending setting left unset, so a caller has to look at
 * the faults before it uses the rows.
 */
#include "cli/siteplan.h"
#include "cli/clitext.h"

#include "cli/cardfiles.h"
#include "cli/clifailure.h"
#include "cli/exitcode.h"
#include "cli/openreader.h"
#include "files/cardcsv.h"
#include "files/cardxlsx.h"
#include "files/readernames.h"
#include "platform/showntext.h"
#include "settings/settingrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <array>

namespace cli {

namespace {

// The values index ColumnNames and the array of column positions, so the order here and there must
// agree; ColumnCount stays last because it sizes both. A new column also belongs in the list of
// names that HeaderColumns writes out in its error text.
enum Column { Serial, Name, Line, Mode, Address, Speed, Table, ColumnCount };

constexpr std::array<const char *, ColumnCount> ColumnNames{"serial", "name", "line", "mode", "address", "speed", "table"};

// The format is told from the content, not from the file's extension: bytes that look like a zip
// package are read as a workbook, anything else as CSV with a separator worked out from the same
// bytes.
QList<cards::SheetRecord> PlanRecords(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot read the plan %1: %2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (cards::LooksLikeZipPackage(bytes)) {
        QString why;
        if (std::optional<QList<cards::SheetRecord>> records = cards::WorkbookSheetRecords(bytes, &why))
            return *records;
        throw CliFailure{ExitUsage, ReaderCli::tr("cannot read the plan %1: %2").arg(path, why)};
    }
    return cards::CsvRecords(bytes, cards::CsvSeparatorOf(bytes));
}

// A column of -1, which the header does not have, and a row shorter than the header both give an
// empty string, so callers treat an absent column like an empty cell.
QString Cell(const cards::SheetRecord &record, int column)
{
    return column >= 0 && column < record.cells.size() ? record.cells.at(column).text.trimmed() : QString();
}

// A record with no cells counts as blank too, since all_of is true for an empty range.
bool IsBlank(const cards::SheetRecord &record)
{
    return std::all_of(record.cells.begin(), record.cells.end(),
                       [](const cards::SheetCell &cell) { return cell.text.trimmed().isEmpty(); });
}

// The columns of the header by name; an unknown or repeated name is refused,
// since a value under it would be left out unseen.
std::array<int, ColumnCount> HeaderColumns(const QString &path, const cards::SheetRecord &header)
{
    std::array<int, ColumnCount> columns;
    // -1 marks a column not seen yet; the test for a repeated name and the one for a missing
    // serial column both rely on it.
    columns.fill(-1);
    for (int i = 0; i < header.cells.size(); ++i) {
        // Names match whatever their case or surrounding spaces. Columns without a name are passed
        // over but still counted: the header cells "Serial", "" and "Mode" put serial at 0 and
        // mode at 2.
        const QString name = header.cells.at(i).text.trimmed().toCaseFolded();
        if (name.isEmpty())
            continue;
        const auto known = std::find_if(ColumnNames.begin(), ColumnNames.end(),
                                        [&](const char *n) { return name == QLatin1String(n); });
        // The test for an unknown name must come first, because known is then the end iterator and
        // would index past the array.
        if (known == ColumnNames.end() || columns[std::size_t(known - ColumnNames.begin())] >= 0)
            throw CliFailure{ExitUsage, ReaderCli::tr("%1:%2: the column \"%3\" is none of %4, or stands twice")
                                            .arg(path).arg(header.line).arg(ShownText(header.cells.at(i).text),
                                                 QStringLiteral("serial, name, line, mode, address, speed, table"))};
        columns[std::size_t(known - ColumnNames.begin())] = i;
    }
    if (columns[Serial] < 0)
        throw CliFailure{ExitUsage, ReaderCli::tr("%1:%2: the header names no serial column").arg(path).arg(header.line)};
    return columns;
}

// One row's own values, each checked by the rules the settings command keeps.
PlanRow TakeRow(const cards::SheetRecord &record, const std::array<int, ColumnCount> &columns, const QDir &folder,
                QList<PlanFault> &faults)
{
    PlanRow row;
    row.line = record.line;
    // A fault does not end the row: the checks after it still run, so one row can be named for
    // several reasons.
    const auto fault = [&](const QString &text) { faults << PlanFault{record.line, text}; };
    row.serial = Cell(record, columns[Serial]);
    row.name = Cell(record, columns[Name]);
    row.busLine = Cell(record, columns[Line]);
    if (row.serial.isEmpty())
        fault(ReaderCli::tr("no serial"));
    if (const std::optional<QString> problem = readernames::TextProblem(row.name))
        fault(ReaderCli::tr("the name is not taken: %1").arg(*problem));
    if (const QString mode = Cell(record, columns[Mode]); !mode.isEmpty()) {
        // Compared as text before it is converted, so that "01" or "+1" is refused although toInt
        // would read it as 1.
        if (mode == QLatin1String("0") || mode == QLatin1String("1"))
            row.mode = mode.toInt();
        else
            fault(ReaderCli::tr("mode is 0 (every card) or 1 (only listed cards), not \"%1\"").arg(ShownText(mode)));
    }
    if (const QString address = Cell(record, columns[Address]); !address.isEmpty()) {
        // An accepted address is brought to one form, since it is read as hexadecimal and written
        // back as two upper-case digits: "0a" becomes 10 and then "0A".
        if (IsAddressText(address) && CheckStationAddress(address) == StationAddress::Station)
            row.address = QStringLiteral("%1").arg(address.toInt(nullptr, 16), 2, 16, QLatin1Char('0')).toUpper();
        else
            fault(ReaderCli::tr("address is a Modbus station address, 01 to F7, not \"%1\"").arg(ShownText(address)));
    }
    if (const QString speed = Cell(record, columns[Speed]); !speed.isEmpty()) {
        bool ok = false;
        const int value = speed.toInt(&ok);
        if (ok && IsReaderSpeed(value))
            row.speed = value;
        else
            fault(ReaderCli::tr("speed is one of %1, not \"%2\"").arg(ReaderSpeedsText(), ShownText(speed)));
    }
    row.table = Cell(record, columns[Table]);
    if (!row.table.isEmpty()) {
        // A relative table path starts from the plan's own folder, not the working directory, so a
        // plan and its tables can be moved together; an absolute path is kept.
        const QString path = QDir::cleanPath(folder.absoluteFilePath(row.table));
        // A table that cannot be read becomes a fault of this row instead of ending the whole
        // reading. The cards are set only when the strict check finds nothing, so a row that names
        // a table but has no cards is at fault.
        try {
            const QList<cards::CardRow> rows = ReadCardFile(path);
            const QStringList problems = StrictFindings(rows);
            if (problems.isEmpty())
                row.cards = rows;
            else
                fault(ReaderCli::tr("table %1: %2").arg(ShownText(row.table), problems.join(QStringLiteral("; "))));
        } catch (const CliFailure &failure) {
            fault(ReaderCli::tr("table %1: %2").arg(ShownText(row.table), failure.message));
        }
    }
    return row;
}

// What the rows say together: a serial twice, two readers of one line at one
// address, two speeds on one line. Each row at fault is named, with the row
// it clashes with.
void CheckTogether(const QList<PlanRow> &rows, QList<PlanFault> &faults)
{
    QHash<QString, int> serialAt;
    QHash<QString, QHash<int, int>> addressAt; // line -> address -> row's line
    QHash<QString, std::pair<int, int>> speedOf; // line -> (speed, first row's line)
    for (const PlanRow &row : rows) {
        if (!row.serial.isEmpty()) {
            if (const auto first = serialAt.constFind(row.serial); first != serialAt.constEnd())
                faults << PlanFault{row.line, ReaderCli::tr("serial %1 stands in line %2 too").arg(ShownText(row.serial)).arg(*first)};
            else
                serialAt.insert(row.serial, row.line);
        }
        // Address and speed can clash only on a shared RS485 line, so a row that names none is
        // left out from here on; its serial has been compared already.
        if (row.busLine.isEmpty())
            continue;
        // A setting that failed its own check is unset and takes no part in the comparison, which
        // spares it a second fault.
        if (row.address) {
            QHash<int, int> &taken = addressAt[row.busLine];
            const int address = row.address->toInt(nullptr, 16);
            if (const auto first = taken.constFind(address); first != taken.constEnd())
                faults << PlanFault{row.line, ReaderCli::tr("address %1 on RS485 line %2 is line %3's of the plan too")
                                                  .arg(*row.address, ShownText(row.busLine)).arg(*first)};
            else
                taken.insert(address, row.line);
        }
        if (row.speed) {
            if (const auto first = speedOf.constFind(row.busLine); first == speedOf.constEnd())
                speedOf.insert(row.busLine, {*row.speed, row.line});
            else if (first->first != *row.speed)
                faults << PlanFault{row.line, ReaderCli::tr("speed %1 on RS485 line %2, where line %3 of the plan has %4")
                                                  .arg(*row.speed).arg(ShownText(row.busLine)).arg(first->second).arg(first->first)};
        }
    }
}

void CheckAttached(const QList<PlanRow> &rows, const QList<AttachedReader> &attached, QList<PlanFault> &faults)
{
    for (const PlanRow &row : rows) {
        // TakeRow has already reported the empty serial; looking it up would only add a misleading
        // second fault.
        if (row.serial.isEmpty())
            continue;
        const int found = ReadersWithSerial(attached, row.serial.toLatin1());
        if (found == 0)
            faults << PlanFault{row.line, ReaderCli::tr("reader %1 is missing: not attached").arg(ShownText(row.serial))};
        else if (found > 1)
            faults << PlanFault{row.line, ReaderCli::tr("reader %1: %2 readers attached have that serial")
                                              .arg(ShownText(row.serial)).arg(found)};
    }
}

} // namespace

SitePlan ReadSitePlan(const QString &path, const QList<AttachedReader> &attached)
{
    SitePlan plan;
    plan.path = path;
    const QList<cards::SheetRecord> records = PlanRecords(path);
    qsizetype next = 0;
    while (next < records.size() && IsBlank(records.at(next)))
        ++next;
    if (next == records.size())
        throw CliFailure{ExitUsage, ReaderCli::tr("%1: the plan is empty").arg(path)};
    // Moves past the header as well, so that the loop below begins at the first row under it.
    const std::array<int, ColumnCount> columns = HeaderColumns(path, records.at(next++));
    const QDir folder = QFileInfo(path).absoluteDir();
    for (; next < records.size(); ++next) {
        const cards::SheetRecord &record = records.at(next);
        if (IsBlank(record))
            continue;
        // The row is taken all the same, so its other faults are reported along with this one.
        if (record.unclosedQuote)
            plan.faults << PlanFault{record.line, ReaderCli::tr("a quote is not closed")};
        plan.rows << TakeRow(record, columns, folder, plan.faults);
    }
    if (plan.rows.isEmpty())
        throw CliFailure{ExitUsage, ReaderCli::tr("%1: the plan names no reader").arg(path)};
    CheckTogether(plan.rows, plan.faults);
    CheckAttached(plan.rows, attached, plan.faults);
    // The faults arrive check by check, not line by line. A stable sort orders them by line and
    // keeps, within one line, the row's own faults before those from comparing rows and from the
    // attached readers.
    std::stable_sort(plan.faults.begin(), plan.faults.end(),
                     [](const PlanFault &a, const PlanFault &b) { return a.line < b.line; });
    return plan;
}

QString PlanFaultText(const SitePlan &plan, const PlanFault &fault)
{
    return QStringLiteral("%1:%2: %3").arg(plan.path).arg(fault.line).arg(fault.text);
}

} // namespace cli
