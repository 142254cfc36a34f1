// The allow-list of reader IDs, as text: plain C++, read by the bridges for
// Linux and for Windows alike.
#ifndef OVUSB_ALLOWLIST_H
#define OVUSB_ALLOWLIST_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ovusb {

using VidPid = std::pair<uint16_t, uint16_t>;

// The allow-list's text: one "vvvv:pppp" a line; a UTF-8 byte-order mark at
// the start, comments from '#' to the end of a line, blank lines and lines
// that are not such a pair are ignored.
std::vector<VidPid> parseAllowList(const std::string &text);

// The text without spaces, tabs and line ends at either end.
std::string trimmed(const std::string &text);

} // namespace ovusb

#endif
