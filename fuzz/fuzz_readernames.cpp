// The readers' names file: any bytes read as one. What it takes is within
// the rules of a name, and written again and read back it is the same.
#include "files/readernames.h"
#include "fuzzcheck.h"

#include <cstdint>

using namespace readernames;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    NamesBySerial read;
    if (ParseReaderNames(input, read)) {
        FUZZ_CHECK(read.isEmpty());
        return 0;
    }
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty());
        FUZZ_CHECK(!it->isEmpty());
        FUZZ_CHECK(!TextProblem(it->name) && !TextProblem(it->place));
        FUZZ_CHECK(it->name == Cleaned(it->name));
        for (const QString &label : it->outputs)
            FUZZ_CHECK(!TextProblem(label) && label == Cleaned(label));
    }
    NamesBySerial back;
    FUZZ_CHECK(!ParseReaderNames(FormatReaderNames(read), back));
    FUZZ_CHECK(back == read);
    return 0;
}
