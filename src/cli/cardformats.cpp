/*
 * Holds one table of card file formats, each with a name and a function that turns card rows into
 * bytes; the lookup by name and the text listing the names both read it, so an entry added there
 * reaches both.
 */
#include "cli/cardformats.h"
#include "cli/clitext.h"

#include "files/cardjson.h"
#include "files/cardcsv.h"
#include "files/cardlistformat.h"
#include "files/cardxlsx.h"
#include "cli/clifailure.h"
#include "cli/exitcode.h"

#include <QStringList>

#include <algorithm>

namespace cli {

const QList<CardFormat> &CardFormats()
{
    // Built on the first call and kept from then on, so the pointers FindCardFormat gives into it
    // stay valid.
    static const QList<CardFormat> formats{
        {QStringLiteral("list"), QStringLiteral("txt"),
         [](const QList<cards::CardRow> &rows) { return cards::FormatCardList(rows).bytes; }},
        {QStringLiteral("csv"), QStringLiteral("csv"),
         [](const QList<cards::CardRow> &rows) { return cards::FormatCardCsv(rows); }},
        {QStringLiteral("json"), QStringLiteral("json"), cards::FormatCardJson},
        {QStringLiteral("xlsx"), QStringLiteral("xlsx"),
         [](const QList<cards::CardRow> &rows) {
             QString reason;
             if (const std::optional<QByteArray> workbook = cards::FormatCardXlsx(rows, &reason))
                 return *workbook;
             // The function returns only bytes, so a failed workbook leaves it as an exception.
             throw CliFailure{ExitUsage, ReaderCli::tr("cannot make the workbook: %1").arg(reason)};
         }},
    };
    return formats;
}

const CardFormat *FindCardFormat(const QString &name)
{
    const auto found = std::find_if(CardFormats().begin(), CardFormats().end(),
                                    [&](const CardFormat &format) { return format.name == name; });
    // The match is exact, case included: "CSV" gives null.
    return found == CardFormats().end() ? nullptr : &*found;
}

QString CardFormatNames()
{
    QStringList names;
    for (const CardFormat &format : CardFormats())
        names << format.name;
    // Taken off before the join: untranslated, the four names give "list, csv, json or xlsx".
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + ReaderCli::tr(" or ") + last;
}

} // namespace cli
