#include "QelEngine/Common/Log.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/SpinLock.h"
#include "QelEngine/Common/StringUtils.h"

#include "Host/Os/Process.h"

#include <atomic>
#include <cstring>

namespace Qel {

namespace {

constexpr size_t MessageBufferSize = 512;

SpinLockByte g_logLock{0};
std::atomic<bool> g_inListener{false};
FatalErrorCallback g_fatalCallback = nullptr;
int g_fatalUserValue = 0;
Detail::FatalExitHook g_fatalExitHook = nullptr;

// Each thread formats its fatal message into its own buffer, so two threads failing at once
// cannot garble each other's text.
thread_local char t_message[MessageBufferSize];

bool HasLongAnglePrefix(const char* text)
{
    return text[0] == '<' && text[1] != '\0';
}

void LogPrefixed(const char* prefix, const char* text)
{
    if (!text)
        return;
    if (HasLongAnglePrefix(text)) {
        DebugOutput(text + 1);
        return;
    }
    DebugOutput(prefix);
    DebugOutput(text);
}

[[noreturn]] void FatalExit(const char* caption)
{
    Host::Os::BreakIntoDebugger();
    // Only an application that already exists hears of it: creating one here could fail in turn
    // (during start-up, or on another thread) and recurse.
    if (!Application::IsDestroyed()) {
        if (Application* app = Application::InstanceIfExists())
            app->NotifyFatalError(std::string(t_message));
    }
    if (g_fatalExitHook)
        g_fatalExitHook(caption, t_message);
    if (g_fatalCallback)
        g_fatalCallback(caption, t_message, g_fatalUserValue);
    Host::Os::ExitNow(1);
}

} // namespace

void DebugOutput(const char* text)
{
    if (!text)
        return;
    SpinLockAcquire(g_logLock);
    Host::Os::WriteDebugOutput(text);
    SpinLockRelease(g_logLock);

    if (Application::IsDestroyed())
        return;
    if (g_inListener.exchange(true, std::memory_order_acquire))
        return; // a log call made while the listener runs goes to the debugger only
    if (Application* app = Application::InstanceIfExists())
        app->NotifyLogMessage(text);
    g_inListener.store(false, std::memory_order_release);
}

void Trace(const char* text)
{
    if (text)
        DebugOutput(text);
}

void Trace(const std::string& text)
{
    DebugOutput(text.c_str());
}

void Error(const char* text)
{
    LogPrefixed("Error: ", text);
}

void Error(const std::string& text)
{
    LogPrefixed("Error: ", text.c_str());
}

void Warning(const char* text)
{
    LogPrefixed("Warning: ", text);
}

void Warning(const std::string& text)
{
    LogPrefixed("Warning: ", text.c_str());
}

void AssertionFailed(const char* file, int line)
{
    Snprintf(MessageBufferSize, t_message, "Assertion failed in file \"%s\", line %d", file, line);
    DebugOutput(t_message);
    DebugOutput("\n");
    FatalExit("Assertion failed");
}

void AssertionFailed(const char* file, int line, const char* text)
{
    Snprintf(MessageBufferSize, t_message, "Assertion failed in file \"%s\", line %d:\n  %s", file, line,
             text ? text : "");
    DebugOutput(t_message);
    DebugOutput("\n");
    FatalExit("Assertion failed");
}

void AssertionFailed(const char* file, int line, const std::string& text)
{
    AssertionFailed(file, line, text.c_str());
}

void Panic(const char* file, int line, const char* text)
{
    if (!text)
        text = "";
    if (HasLongAnglePrefix(text))
        Snprintf(MessageBufferSize, t_message, "%s", text + 1);
    else
        Snprintf(MessageBufferSize, t_message, "Panic error in file \"%s\", line %d:\n  %s", file, line, text);
    DebugOutput(t_message);
    DebugOutput("\n");
    FatalExit("Panic error");
}

void Panic(const char* file, int line, const std::string& text)
{
    Panic(file, line, text.c_str());
}

void SetFatalErrorCallback(FatalErrorCallback callback, int userValue)
{
    g_fatalCallback = callback;
    g_fatalUserValue = userValue;
}

namespace Detail {
void SetFatalExitHook(FatalExitHook hook)
{
    g_fatalExitHook = hook;
}
} // namespace Detail

} // namespace Qel
