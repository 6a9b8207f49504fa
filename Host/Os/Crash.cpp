#include "Host/Os/Crash.h"

#include <csignal>
#include <cstdlib>
#include <sys/mman.h>

namespace Host::Os {

namespace {

constexpr int Signals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT};

CrashHandler g_handler = nullptr;
void* g_alternateStack = nullptr;
constexpr size_t AlternateStackSize = 256 * 1024;

CrashKind KindOf(int signal)
{
    switch (signal) {
    case SIGFPE: return CrashKind::Arithmetic;
    case SIGILL: return CrashKind::IllegalInstruction;
    case SIGBUS: return CrashKind::Bus;
    case SIGABRT: return CrashKind::Abort;
    default: return CrashKind::Segmentation;
    }
}

void OnSignal(int signal)
{
    CrashHandler handler = g_handler;
    if (handler)
        handler(KindOf(signal));
    // A handler that returns (or none at all): die the default way.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

bool InstallCrashHandler(CrashHandler handler)
{
    g_handler = handler;
    if (!g_alternateStack) {
        // Outside every heap, so that a corrupted heap cannot take the stack with it.
        void* stack = ::mmap(nullptr, AlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack != MAP_FAILED) {
            stack_t ss{};
            ss.ss_sp = stack;
            ss.ss_size = AlternateStackSize;
            if (::sigaltstack(&ss, nullptr) == 0)
                g_alternateStack = stack;
            else
                ::munmap(stack, AlternateStackSize);
        }
    }
    bool ok = true;
    for (int signal : Signals) {
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        // No deferral: a crash inside the handler reaches it again, which then ends at once.
        action.sa_flags = SA_ONSTACK | SA_NODEFER;
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    }
    return ok;
}

void RemoveCrashHandler()
{
    g_handler = nullptr;
    for (int signal : Signals)
        std::signal(signal, SIG_DFL);
}

} // namespace Host::Os
