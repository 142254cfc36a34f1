// The number texts of cells and replies: integer and card-number conversions
// and the outputs code, on any text.
#include "cards/cardtext.h"
#include "cards/conversionerror.h"
#include "cards/integerconversion.h"
#include "cards/outputscode.h"
#include "fuzzcheck.h"

#include <QString>

#include <cstdint>

using namespace cards;

namespace {

void CheckText(const QString &text)
{
    const auto value32 = ParseInteger32(text);
    const auto value64 = ParseInteger64(text);
    FUZZ_CHECK(TextToInteger32(text) == value32.value_or(0));
    FUZZ_CHECK(TextToInteger64(text) == value64.value_or(0));
    bool thrown = false;
    try {
        FUZZ_CHECK(StrictToInt(text) == *value32);
    } catch (const ConversionError &) {
        thrown = true;
    }
    FUZZ_CHECK(thrown == !value32.has_value());

    // Every value read is read again from its decimal and hexadecimal texts.
    if (value32) {
        FUZZ_CHECK(ParseInteger32(QString::number(*value32)) == value32);
        FUZZ_CHECK(ParseInteger32(QString::asprintf("$%X", unsigned(*value32))) == value32);
    }
    if (value64) {
        FUZZ_CHECK(ParseInteger64(QString::number(*value64)) == value64);
        FUZZ_CHECK(ParseInteger64(QString::asprintf("0x%llX", static_cast<unsigned long long>(*value64))) == value64);
    }
    // A decimal text the 32-bit reading takes reads the same at 64 bits.
    const qint32 decimal = DecimalTextToInteger32(text);
    if (decimal != 0) {
        FUZZ_CHECK(value32 == decimal);
        FUZZ_CHECK(value64 == decimal);
    }

    // A card number survives its text, as the grid shows it.
    const CardNumber card = TextToCardNumber(text);
    FUZZ_CHECK(TextToCardNumber(CardNumberText(card)) == card);
    if (value64)
        FUZZ_CHECK(card == CardNumber(*value64));

    // Whatever a cell holds becomes four digits of 0, 1 or 2 that pack and unpack unchanged.
    const QString code = NormaliseOutputsCode(text, AnyFourDigitCeiling);
    FUZZ_CHECK(code.size() == OutputCount);
    for (QChar c : code)
        FUZZ_CHECK(c >= u'0' && c <= u'2');
    FUZZ_CHECK(UnpackOutputsCode(PackOutputsCode(code)) == code);
    if (value32)
        FUZZ_CHECK(UnpackOutputsCode(quint32(*value32)).size() == OutputCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckText(QString::fromUtf8(bytes));
    CheckText(QString::fromLatin1(bytes));
    return 0;
}
