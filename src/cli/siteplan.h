// A site plan: one row per reader (serial, name, line, mode, address, speed,
// table), read from a CSV file or a workbook's first sheet, and checked
// whole before anything goes to any reader.
#pragma once

#include "cards/cardtablemodel.h"
#include "reader/readerlist.h"

#include <QList>
#include <QString>

#include <optional>

namespace cli {

struct PlanRow
{
    int line = 0;      // of the file, the header being line 1
    QString serial;
    QString name;      // empty: the name kept is left as it is
    QString busLine;   // the RS485 line; empty: on none that is checked
    std::optional<int> mode;
    std::optional<QString> address; // two upper-case hexadecimal digits
    std::optional<int> speed;
    QString table;     // the card file, as the row names it; empty: none
    std::optional<QList<cards::CardRow>> cards;
};

struct PlanFault
{
    int line = 0;
    QString text;
};

struct SitePlan
{
    QString path;
    QList<PlanRow> rows;
    QList<PlanFault> faults; // by line
};

// The plan read and checked against itself and the readers attached: every
// serial attached once and in one row, the settings within what a reader
// takes (an address a station's, 01 to F7), no two readers of one line at one
// address, one speed per line, each table readable and with no card number
// twice. Throws CliFailure (bad usage) when the file gives no plan at all
// (unreadable, no header naming the serial column, an unknown column).
SitePlan ReadSitePlan(const QString &path, const QList<AttachedReader> &attached);

// "plan.csv:4: ..." for each fault.
QString PlanFaultText(const SitePlan &plan, const PlanFault &fault);

} // namespace cli
