/*
 * Finds entries whose card number is unreadable, zero, oddly written or repeated, and puts the
 * findings into words. CheckCardTable works on plain rows and returns findings; the other
 * functions turn these into log lines or into the question asked before a write. Findings carry
 * row indexes from 0, and rowList alone converts them to the ordinals shown to the user, so
 * indexes must not be shifted earlier.
 */
#include "cards/cardtablecheck.h"

#include "platform/logsink.h"
#include "platform/showntext.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

namespace cards {

namespace {

QString rowList(const QList<int> &rows)
{
    QStringList ordinals;
    for (int row : rows)
        ordinals << QString::number(row + 1);
    return ordinals.join(QStringLiteral(", "));
}

} // namespace

QList<CardRow> EntryRows(const CardTableModel &table)
{
    QList<CardRow> entries;
    entries.reserve(table.entryCount());
    for (int r = 0; r < table.entryCount(); ++r)
        entries.append(table.row(r));
    return entries;
}

// Works in two passes: the first parses each number once and groups the rows by value, the second
// reports in row order. The grouping must be complete first, because a duplicate is reported at
// its first row together with all later ones.
QList<CardTableFinding> CheckCardTable(const QList<CardRow> &entries)
{
    QList<std::optional<CardNumber>> numbers;
    numbers.reserve(entries.size());
    QHash<CardNumber, QList<int>> rowsOf;
    for (int row = 0; row < entries.size(); ++row) {
        numbers.append(ParseCardNumber(entries[row][ColumnCardNumber]));
        // Unreadable and zero numbers both give 0 here and stay out of the grouping, so several
        // empty cells are not reported as duplicates of each other.
        if (numbers.last().value_or(0) != 0)
            rowsOf[*numbers.last()].append(row);
    }

    QList<CardTableFinding> findings;
    for (int row = 0; row < entries.size(); ++row) {
        const std::optional<CardNumber> &number = numbers[row];
        const QString &text = entries[row][ColumnCardNumber];
        if (!number) {
            findings.append({CardTableFinding::Kind::Unreadable, {row}, 0, text});
            continue;
        }
        // This does not end the row's checks: an oddly written number that also repeats gives two
        // findings. A zero is left to the next test, whatever its spelling.
        if (*number != 0 && !IsPlainCardNumberText(text))
            findings.append({CardTableFinding::Kind::NotPlain, {row}, *number, text});
        if (*number == 0) {
            // With "42", "7" and "0042" in rows 0 to 2, the group for 42 is {0, 2}: row 0 reports
            // both rows, and row 2 stays silent because it is not the first.
            findings.append({CardTableFinding::Kind::Zero, {row}, 0, text});
        } else if (const QList<int> &rows = rowsOf[*number]; rows.size() > 1 && rows.first() == row) {
            findings.append({CardTableFinding::Kind::Duplicate, rows, *number, QString()});
        }
    }
    return findings;
}

QString CardTableFindingText(const CardTableFinding &finding)
{
    switch (finding.kind) {
    case CardTableFinding::Kind::Duplicate:
        return QCoreApplication::translate("CardTableCheck", "Номер карты %1 повторяется в строках %2")
            .arg(CardNumberText(finding.number), rowList(finding.rows));
    case CardTableFinding::Kind::Zero:
        return QCoreApplication::translate("CardTableCheck", "Строка %1: номер карты 0").arg(rowList(finding.rows));
    case CardTableFinding::Kind::NotPlain:
        return QCoreApplication::translate("CardTableCheck", "Строка %1: номер карты «%2» считыватель получит как %3")
            .arg(rowList(finding.rows), ShownValue(finding.text), CardNumberText(finding.number));
    case CardTableFinding::Kind::Unreadable:
        // An empty cell gets its own wording, as there is no text to quote.
        if (finding.text.isEmpty())
            return QCoreApplication::translate("CardTableCheck", "Строка %1: нет номера карты").arg(rowList(finding.rows));
        return QCoreApplication::translate("CardTableCheck", "Строка %1: номер карты «%2» не читается как число")
            .arg(rowList(finding.rows), ShownValue(finding.text));
    }
    return QString();
}

QString UnreadableCardsQuestion(const QList<CardTableFinding> &findings)
{
    // A full table may hold many: the first few name the rest.
    constexpr int NamedRows = 10;
    QList<int> rows;
    for (const CardTableFinding &finding : findings) {
        if (finding.kind == CardTableFinding::Kind::Unreadable)
            rows += finding.rows;
    }
    if (rows.isEmpty())
        return QString();
    QString named = rowList(rows.mid(0, NamedRows));
    // Exactly 10 rows are named in full; with 12, the first 10 are followed by the ellipsis.
    if (rows.size() > NamedRows)
        named += QStringLiteral(", …");
    return QCoreApplication::translate("CardTableCheck",
                                       "Строки, в которых номер карты не читается как число: %1. Считыватель "
                                       "получит эти карты с номером 0.\nЗаписать таблицу в считыватель?")
        .arg(named);
}

void LogCardTableFindings(const QList<CardTableFinding> &findings, LogSink &log)
{
    for (const CardTableFinding &finding : findings)
        log.ColorLog(CardTableFindingText(finding), LogColour::Red);
}

QList<CardTableFinding> CheckCardTableCommand(const CardTableModel &table, LogSink &log)
{
    const QList<CardTableFinding> findings = CheckCardTable(EntryRows(table));
    if (findings.isEmpty()) {
        log.ColorLog(QCoreApplication::translate("CardTableCheck", "Проверка таблицы: замечаний нет (карт - %1)").arg(table.entryCount()),
                     LogColour::Black);
        return findings;
    }
    LogCardTableFindings(findings, log);
    // This counts findings, not rows: a number standing in three rows adds one, while a single row
    // can add two.
    log.ColorLog(QCoreApplication::translate("CardTableCheck", "Проверка таблицы: замечаний - %1").arg(findings.size()), LogColour::Red);
    return findings;
}

} // namespace cards
