#include "Host/Os/Process.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Host::Os {

namespace {

// The number after "name:" on its line of /proc/self/status; false when there is no such line.
// Read without allocating: the fatal path and the memory system's own start ask, when a failed
// allocation may be what they report.
bool ReadStatusNumber(const char* name, unsigned long long& value)
{
    const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const size_t nameLength = std::strlen(name);
    char line[128]; // a longer line is cut: the numbers looked for stand at its start
    size_t length = 0;
    bool found = false;
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(file, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && !found; ++i) {
            if (chunk[i] != '\n') {
                if (length < sizeof line - 1)
                    line[length++] = chunk[i];
                continue;
            }
            line[length] = '\0';
            if (length > nameLength && std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
                value = std::strtoull(line + nameLength + 1, nullptr, 10);
                found = true;
            }
            length = 0;
        }
        if (found)
            break;
    }
    ::close(file);
    return found;
}

// A limit of the process (its soft limit) in bytes; 0 when there is none.
size_t ResourceLimit(int resource)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<size_t>(limit.rlim_cur);
}

// A figure of /proc/self/status given in kB, in bytes; 0 when the system cannot say.
size_t StatusBytes(const char* name)
{
    unsigned long long kilobytes = 0;
    if (!ReadStatusNumber(name, kilobytes) || kilobytes > SIZE_MAX / 1024)
        return 0;
    return static_cast<size_t>(kilobytes) * 1024;
}

} // namespace

void WriteDebugOutput(std::string_view text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

bool IsDebuggerAttached()
{
    unsigned long long tracer = 0;
    return ReadStatusNumber("TracerPid", tracer) && tracer != 0;
}

void BreakIntoDebugger()
{
    if (IsDebuggerAttached())
        std::raise(SIGTRAP);
}

void ExitNow(int code)
{
    ::_exit(code);
}

size_t DataSizeLimit()
{
    return ResourceLimit(RLIMIT_DATA);
}

size_t DataSizeInUse()
{
    return StatusBytes("VmData");
}

size_t AddressSpaceLimit()
{
    return ResourceLimit(RLIMIT_AS);
}

size_t AddressSpaceInUse()
{
    return StatusBytes("VmSize");
}

size_t DefaultThreadStack()
{
    // The C library sizes a thread's stack once, from the stack size limit the process started
    // with (2 MiB when there is none); it says what that came to.
    pthread_attr_t attributes;
    size_t size = 0;
    if (::pthread_getattr_default_np(&attributes) == 0) {
        if (::pthread_attr_getstacksize(&attributes, &size) != 0)
            size = 0;
        ::pthread_attr_destroy(&attributes);
    }
    if (size > 0)
        return size;
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return size_t(8) << 20;
    return static_cast<size_t>(limit.rlim_cur);
}

bool HasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

void ShowMessageBox(const std::string& caption, const std::string& text)
{
    ShowMessageBox(caption.c_str(), text.c_str());
}

void ShowMessageBox(const char* caption, const char* text)
{
    if (HasDisplay() && !std::getenv("QEL_NO_MESSAGE_BOX")) {
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0)
            return;
    }
    WriteDebugOutput(caption);
    WriteDebugOutput(": ");
    WriteDebugOutput(text);
    WriteDebugOutput("\n");
}

size_t ProgramPath(char* buffer, size_t capacity)
{
    ssize_t n = ::readlink("/proc/self/exe", buffer, capacity);
    return n <= 0 || static_cast<size_t>(n) >= capacity ? 0 : static_cast<size_t>(n);
}

std::string ProgramPath()
{
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

} // namespace Host::Os
