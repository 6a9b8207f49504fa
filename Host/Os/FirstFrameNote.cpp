#include "Host/Os/FirstFrameNote.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Host::Os {

bool WriteFirstFrameNote()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv("QEL_FIRST_FRAME_FILE");
    if (!path || path[0] != '/')
        return false;
    char line[48];
    const int length =
        std::snprintf(line, sizeof line, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    const int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const bool written = write(file, line, size_t(length)) == length;
    return close(file) == 0 && written;
}

} // namespace Host::Os
