#include "Host/Os/Process.h"

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Host::Os {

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
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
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
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<size_t>(limit.rlim_cur);
}

size_t DataSizeInUse()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmData:", 0) == 0)
            return static_cast<size_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
    }
    return 0;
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
