#include "allowlist.h"

#include "registry.h"

#include <sstream>

namespace ovusb {

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::vector<VidPid> parseAllowList(const std::string &text)
{
    std::vector<VidPid> allowed;
    // Editors on some systems put a UTF-8 byte-order mark before the first line.
    constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    const std::size_t skip = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    std::istringstream lines(text.substr(skip));
    std::string line;
    while (std::getline(lines, line)) {
        // A comment runs from '#' to the end of the line, after an ID too.
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        if (const auto pair = parseVidPid(line))
            allowed.push_back(*pair);
    }
    return allowed;
}

} // namespace ovusb
