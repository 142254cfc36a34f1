// The card table as an Excel workbook: any bytes read as one, then the table
// taken written and read again. Whatever the file, the read ends with a
// result; a table the tool wrote reads back as the same rows with nothing
// refused, changed or doubted.
#include "files/cardxlsx.h"
#include "cardrowchecks.h"
#include "fuzzcheck.h"

#include <cstdint>

using namespace cards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ParsedCardCsv read = ParseCardXlsx(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    CheckRowsTheReaderCanHold(read.rows);
    FUZZ_CHECK(read.lines.size() == read.rows.size());
    if (!read.ok) {
        FUZZ_CHECK(read.rows.isEmpty());
        FUZZ_CHECK(!read.errorText.isEmpty());
        return 0;
    }

    QString why;
    const std::optional<QByteArray> written = FormatCardXlsx(read.rows, &why);
    FUZZ_CHECK(written.has_value());
    const ParsedCardCsv back = ParseCardXlsx(*written);
    FUZZ_CHECK(back.ok);
    FUZZ_CHECK(back.refused.isEmpty());
    FUZZ_CHECK(back.changed.isEmpty());
    FUZZ_CHECK(back.recordsOverLimit == 0);
    FUZZ_CHECK(back.rows == read.rows);
    return 0;
}
