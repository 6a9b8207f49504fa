#include "Host/Os/FirstFrameNote.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace Host::Os {

namespace {

// Creates the file at the absolute path, new, for the user alone, without following a symbolic link
// at any component: each folder on the way is opened relative to the one before it, as itself.
// A descriptor of the new file, or -1.
int CreateWithoutLinks(const char* path)
{
    std::string rest(path);
    int folder = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t at = 1;
    while (folder >= 0) {
        const size_t slash = rest.find('/', at);
        if (slash == std::string::npos)
            break;
        rest[slash] = '\0';
        int next = folder;
        if (slash > at) // an empty component ("//") stays where it is
            next = openat(folder, rest.c_str() + at, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next != folder)
            close(folder);
        folder = next;
        at = slash + 1;
    }
    if (folder < 0)
        return -1;
    const int file = at < rest.size() ? openat(folder, rest.c_str() + at, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                                      : -1; // the path names a folder
    close(folder);
    return file;
}

} // namespace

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
    const int file = CreateWithoutLinks(path);
    if (file < 0)
        return false;
    const bool written = write(file, line, size_t(length)) == length;
    return close(file) == 0 && written;
}

} // namespace Host::Os
