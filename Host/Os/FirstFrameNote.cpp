#include "Host/Os/FirstFrameNote.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Host::Os {

bool WriteFirstFrameNote()
{
    timespec now{}, process{}, thread{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The thread's first: the process's, read after it, holds at least as much.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    const char* path = std::getenv("QEL_FIRST_FRAME_FILE");
    if (!path || path[0] != '/')
        return false;
    char line[96];
    const auto seconds = [](const timespec& t) { return static_cast<long long>(t.tv_sec); };
    const int length = std::snprintf(line, sizeof line, "%lld.%09ld %lld.%09ld %lld.%09ld\n", seconds(now), now.tv_nsec,
                                     seconds(process), process.tv_nsec, seconds(thread), thread.tv_nsec);
    const int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const bool written = write(file, line, size_t(length)) == length;
    return close(file) == 0 && written;
}

} // namespace Host::Os
