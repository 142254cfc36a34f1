// Linked into every program of the sanitizer build, and only there.
//
// Qt's raster painting hands large fills to a pool of threads. The
// application object stops that pool as it goes, but a pool thread can still
// be letting go of its thread data after it has reported itself finished; a
// program that ends right then (a window closed just after it painted) leaves
// that data behind, and the leak check at exit counts it as lost, about one
// run in several on a loaded machine. The leak check's own handler was
// registered when the sanitizer started, so this one, registered later, runs
// before it: it waits until no pool thread is left, so that the check sees
// only what the program itself left.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The name Qt gives its pool threads (what the kernel keeps of it: 15 bytes).
constexpr char PoolThreadName[] = "Thread (pooled)";
// A pool thread ends in microseconds; one that never ends must not hold the
// program's exit for long.
constexpr auto MostWait = std::chrono::seconds(2);

bool IsPoolThread(const char *task)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char name[32] = {};
    const ssize_t got = read(fd, name, sizeof name - 1);
    close(fd);
    if (got <= 0)
        return false;
    name[std::strcspn(name, "\n")] = '\0';
    return std::strcmp(name, PoolThreadName) == 0;
}

bool PoolThreadLeft()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool left = false;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] != '.' && IsPoolThread(entry->d_name)) {
            left = true;
            break;
        }
    }
    closedir(tasks);
    return left;
}

void WaitForPoolThreads()
{
    const auto deadline = std::chrono::steady_clock::now() + MostWait;
    while (PoolThreadLeft() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const int Registered = std::atexit(WaitForPoolThreads);

} // namespace
