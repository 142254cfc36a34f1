// Makes every write beyond the first few bytes of any file fail, as on a full
// disk, for as long as the object lives (RLIMIT_FSIZE, with SIGXFSZ ignored so
// that the write returns an error instead of ending the process). A
// per-process file size limit is POSIX's: on Windows the object limits
// nothing and active() is false, and the cases that need it are left out
// there.
#ifndef TESTS_SUPPORT_FILESIZELIMIT_H
#define TESTS_SUPPORT_FILESIZELIMIT_H

#include <QtGlobal>

#ifndef Q_OS_UNIX
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long) {}
    bool active() const { return false; }
};
#else
#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        if (m_previousHandler != SIG_ERR)
            std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit is in force.
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = SIG_ERR;
    bool m_active = false;
};
#endif

#endif
