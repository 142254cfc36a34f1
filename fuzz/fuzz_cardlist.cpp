// The card list file: any bytes read as a card list, then the rows written
// and read again. A file the tool wrote must read back as exactly what it
// wrote: the same texts, except the characters it reported as replaced, and
// writing what it reads back gives the same bytes.
#include "files/cardlistformat.h"
#include "cards/cardtablemodel.h"
#include "fuzzcheck.h"

#include <QSet>

#include <cstdint>

using namespace cards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedCardList read = ParseCardList(input);
    FUZZ_CHECK(read.rows.size() <= MaxTableRows);

    const CardListBytes written = FormatCardList(read.rows);
    const ParsedCardList back = ParseCardList(written.bytes);
    FUZZ_CHECK(back.droppedLines == 0);
    FUZZ_CHECK(back.rows.size() == read.rows.size());

    QSet<int> replaced;
    for (const CardListReplacement &replacement : written.replacements)
        replaced.insert(replacement.ordinal);
    for (qsizetype i = 0; i < read.rows.size(); ++i) {
        const CardRow &before = read.rows[i];
        const CardRow &after = back.rows[i];
        FUZZ_CHECK(after[ColumnOrdinal] == before[ColumnOrdinal]);
        FUZZ_CHECK(after[ColumnOutputs] == QString::asprintf("%04d", CardListOutputsValue(before[ColumnOutputs])));
        if (!replaced.contains(int(i) + 1)) {
            FUZZ_CHECK(after[ColumnSurname] == before[ColumnSurname]);
            FUZZ_CHECK(after[ColumnCardNumber] == before[ColumnCardNumber]);
        }
    }
    const CardListBytes again = FormatCardList(back.rows);
    FUZZ_CHECK(again.bytes == written.bytes);
    FUZZ_CHECK(again.replacements.isEmpty());
    return 0;
}
