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
// Set while the thread runs its fatal exit. A fatal error raised inside it (by the listener, the
// callback or what they call) ends the process at once, its message logged: entering the fatal
// exit again could raise the same error again, until the stack ran out.
thread_local bool t_inFatalExit = false;

bool HasLongAnglePrefix(const char* text)
{
    return text[0] == '<' && text[1] != '\0';
}

// Puts the text after the message's first `used` characters, cut at the message's 511. A text cut
// keeps its last line when that is short, in place of its end before it: that is where the
// readers name the file and the line of what they refused.
void AppendFitted(size_t used, const char* text)
{
    constexpr char Cut[] = "...";
    constexpr size_t CutLength = sizeof(Cut) - 1;
    if (used + 1 >= MessageBufferSize)
        return; // the header filled the message
    char* out = t_message + used;
    const size_t room = MessageBufferSize - used;
    const size_t length = std::strlen(text);
    const char* lastLine = std::strrchr(text, '\n');
    const size_t tail = lastLine ? length - static_cast<size_t>(lastLine - text) : 0;
    if (length < room || tail == 0 || tail + CutLength >= room / 2) {
        Snprintf(room, out, "%s", text);
        return;
    }
    const size_t head = room - 1 - CutLength - tail;
    std::memcpy(out, text, head);
    std::memcpy(out + head, Cut, CutLength);
    std::memcpy(out + head + CutLength, lastLine, tail + 1);
}

// The fatal message: "<kind> in file "<file>", line <line>:" and the text fitted after it.
void ComposeFatalMessage(const char* kind, const char* file, int line, const char* text)
{
    Snprintf(MessageBufferSize, t_message, "%s in file \"%s\", line %d:\n  ", kind, file, line);
    AppendFitted(std::strlen(t_message), text);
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
    if (t_inFatalExit)
        Host::Os::ExitNow(1);
    // A test's hook leaves by an exception; the thread may fail again later.
    struct Inside {
        Inside() { t_inFatalExit = true; }
        ~Inside() { t_inFatalExit = false; }
    } inside;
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
    ComposeFatalMessage("Assertion failed", file, line, text ? text : "");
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
        AppendFitted(0, text + 1);
    else
        ComposeFatalMessage("Panic error", file, line, text);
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
