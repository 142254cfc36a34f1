// reader-cli's JSON card table: any bytes read as one. What it takes, written
// as cards read --format json writes it and read again, is the same table.
#include "files/cardjson.h"
#include "cards/cardtablemodel.h"
#include "fuzzcheck.h"

#include <cstdint>

using namespace cards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<cards::ParsedCardJson> read = cards::ParseCardJson(input);
    if (!read || !read->problems.isEmpty())
        return 0;

    const std::optional<cards::ParsedCardJson> back = cards::ParseCardJson(cards::FormatCardJson(read->rows));
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->problems.isEmpty());
    FUZZ_CHECK(back->rows.size() == read->rows.size());
    for (qsizetype i = 0; i < read->rows.size(); ++i) {
        FUZZ_CHECK(back->rows[i][ColumnCardNumber] == read->rows[i][ColumnCardNumber]);
        FUZZ_CHECK(back->rows[i][ColumnOutputs] == read->rows[i][ColumnOutputs]);
        FUZZ_CHECK(read->rows[i][ColumnOutputs].size() == 4);
    }
    return 0;
}
