// Collects the text that comes from a file descriptor into lines, with a cap
// on the length of one line.
#ifndef EMULATOR_LINEREADER_H
#define EMULATOR_LINEREADER_H

#include <string>
#include <vector>

class LineReader
{
public:
    enum class Status { Open, Closed };

    explicit LineReader(int fd) : m_fd(fd) {}
    int fd() const { return m_fd; }
    // Reads what is there and returns the complete lines; Closed at end of file.
    Status read(std::vector<std::string> &lines);

private:
    int m_fd;
    std::string m_partial;
    bool m_overlong = false;
};

#endif
