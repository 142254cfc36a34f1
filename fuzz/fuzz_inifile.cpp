// CR.ini: any file text, the window state value read from it, and the
// rewrite of that one key. Input: the value to write up to the first line
// feed, then the file's text.
//
// The rewrite changes at most the text of one line and adds lines; every
// other byte, line ends included, stays as it was. The key then reads as the
// value written, and writing it again changes nothing.
#include "fuzzcheck.h"
#include "state/inifile.h"
#include "state/windowstatetext.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace {

constexpr char Section[] = "COMMON";
constexpr char Key[] = "MainForm";
constexpr char OtherKey[] = "Other";

bool HoldsLineEnd(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n');
}

// A value that reads back as written: no blanks around it, no enclosing quotes.
bool ReadsBackAsItself(QByteArrayView value)
{
    const QByteArray trimmed = value.toByteArray().trimmed();
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return trimmed == value && !quoted;
}

void CheckWindowState(QByteArrayView text)
{
    const WindowStateNumbers numbers = ParseWindowState(text);
    FUZZ_CHECK(numbers.count >= 0 && numbers.count <= WindowStateFieldCount);
    for (int i = numbers.count; i < WindowStateFieldCount; ++i)
        FUZZ_CHECK(numbers.values[i] == 0);
    const WindowStateNumbers again = ParseWindowState(FormatWindowState(numbers.values));
    FUZZ_CHECK(again.count == WindowStateFieldCount);
    FUZZ_CHECK(again.values == numbers.values);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray value = lineEnd < 0 ? input : input.first(lineEnd);
    const QByteArray content = lineEnd < 0 ? QByteArray() : input.sliced(lineEnd + 1);

    const std::optional<QByteArray> old = IniValue(content, Section, Key);
    if (old)
        CheckWindowState(*old);
    CheckWindowState(value);

    const QByteArray updated = WithIniValue(content, Section, Key, value);
    // What differs between the texts lies between their common start and common end.
    const qsizetype shorter = std::min(content.size(), updated.size());
    qsizetype head = 0;
    while (head < shorter && content[head] == updated[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && content[content.size() - 1 - tail] == updated[updated.size() - 1 - tail])
        ++tail;
    const QByteArrayView removed = QByteArrayView(content).sliced(head, content.size() - head - tail);
    FUZZ_CHECK(!HoldsLineEnd(removed));
    FUZZ_CHECK(updated.contains(QByteArray(Key) + '=' + value));

    // The tool writes values of one line; a line end in a value would make lines of its own.
    if (HoldsLineEnd(value))
        return 0;
    if (ReadsBackAsItself(value))
        FUZZ_CHECK(IniValue(updated, Section, Key) == value);
    FUZZ_CHECK(IniValue(updated, Section, OtherKey) == IniValue(content, Section, OtherKey));
    FUZZ_CHECK(WithIniValue(updated, Section, Key, value) == updated);
    return 0;
}
