/*
 * Turns setting text into checked values: a refusal is an empty optional or false, and parseSpeed
 * builds on parseUnsigned.
 */
#include "settingrules.h"

#include "settings/readerspeeds.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

constexpr std::size_t kMaxAddressDigits = 2;

} // namespace

std::optional<uint64_t> parseUnsigned(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const uint64_t digit = uint64_t(c - '0');
        // Tests before multiplying, so value never wraps: 18446744073709551615 passes, while the
        // same number ending in 6 is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<int> parseMode(const std::string &text)
{
    if (text == "0" || text == "1")
        return text[0] - '0';
    return std::nullopt;
}

bool isValidAddress(const std::string &text)
{
    return !text.empty() && text.size() <= kMaxAddressDigits
           && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::optional<int> parseSpeed(const std::string &text)
{
    const auto value = parseUnsigned(text);
    // The bound is compared unsigned first, so a huge number is refused before the cast to a
    // signed type could change it.
    if (!value || *value > uint64_t(ReaderSpeeds.back()) || !IsReaderSpeed((long long)*value))
        return std::nullopt;
    return int(*value);
}
