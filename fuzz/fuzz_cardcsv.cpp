// The card table as a CSV file: any bytes read as one, then the table taken
// written and read again. Whatever the file, the read ends with a result;
// a table the tool wrote reads back as the same rows with nothing refused or
// changed, and writing those rows gives the same bytes.
#include "files/cardcsv.h"
#include "cards/cardimage.h"
#include "cardrowchecks.h"
#include "fuzzcheck.h"

#include <cstdint>

using namespace cards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ParsedCardCsv read = ParseCardCsv(QByteArrayView(data, qsizetype(size)));
    CheckRowsTheReaderCanHold(read.rows);
    if (!read.ok) {
        FUZZ_CHECK(read.rows.isEmpty());
        return 0;
    }

    const QByteArray written = FormatCardCsv(read.rows);
    const ParsedCardCsv back = ParseCardCsv(written);
    FUZZ_CHECK(back.ok);
    FUZZ_CHECK(back.refused.isEmpty());
    FUZZ_CHECK(back.changed.isEmpty());
    FUZZ_CHECK(back.recordsOverLimit == 0);
    FUZZ_CHECK(back.rows == read.rows);
    FUZZ_CHECK(FormatCardCsv(back.rows) == written);
    return 0;
}
