/*
 * Recognises a card file by trying one format after another, and builds from it a surname lookup
 * by card number.
 */
#include "files/cardfile.h"

#include "cards/cardtablemodel.h"
#include "files/cardxlsx.h"
#include "files/wholefile.h"

namespace cards {

ParsedCardFile ParseCardFile(const QByteArray &bytes)
{
    ParsedCardFile parsed;
    // The order matters, as the card list takes whatever is left. ParseCardCsv sets the separator
    // only when a header names the number column, so such a file stays CSV even with other faults.
    if (LooksLikeZipPackage(bytes)) {
        parsed.csv = ParseCardXlsx(bytes);
    } else if (std::optional<ParsedCardJson> json = ParseCardJson(bytes)) {
        parsed.json = std::move(json);
    } else if (ParsedCardCsv csv = ParseCardCsv(bytes); !csv.separator.isNull()) {
        parsed.csv = std::move(csv);
    } else {
        parsed.list = ParseCardList(bytes);
    }
    return parsed;
}

std::optional<CardFileSurnames> ReadCardFileSurnames(const QString &path)
{
    QByteArray bytes;
    if (path.isEmpty() || ReadWholeFile(path, bytes, MaxCardFileBytes))
        return std::nullopt;
    const ParsedCardFile parsed = ParseCardFile(bytes);
    CardFileSurnames file;
    file.rows = parsed.csv ? parsed.csv->rows : parsed.json ? parsed.json->rows : parsed.list->rows;
    // A number that occurs twice keeps the surname of its later row.
    for (const CardRow &row : file.rows)
        file.surnames.insert(CardRecordOfRow(row).CardNumber, row[ColumnSurname]);
    return file;
}

} // namespace cards
