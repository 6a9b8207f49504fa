#pragma once
// The engine's log and its one way to die: assertions and panics.

#include <string>

namespace Qel {

// The log sink: debugger output (standard error) and the application listener's log hook.
void DebugOutput(const char* text);

// Log a piece of text unchanged; callers add "\n" themselves. A null text is ignored.
void Trace(const char* text);
void Trace(const std::string& text);

// Log "Error: " / "Warning: " and the text. A text that starts with '<' and has more characters
// is logged alone, without the prefix and the '<'.
void Error(const char* text);
void Error(const std::string& text);
void Warning(const char* text);
void Warning(const std::string& text);

// Fatal: "Assertion failed in file \"%s\", line %d" [":\n  %s"]. Never returns.
[[noreturn]] void AssertionFailed(const char* file, int line);
[[noreturn]] void AssertionFailed(const char* file, int line, const char* text);
[[noreturn]] void AssertionFailed(const char* file, int line, const std::string& text);

// Fatal: "Panic error in file \"%s\", line %d:\n  %s", or the text alone after a leading '<'.
[[noreturn]] void Panic(const char* file, int line, const char* text);
[[noreturn]] void Panic(const char* file, int line, const std::string& text);

// Receives (caption, message, user value) on the fatal path; the entry point shows a message box.
using FatalErrorCallback = void (*)(const char* caption, const char* message, int userValue);
void SetFatalErrorCallback(FatalErrorCallback callback, int userValue);

namespace Detail {
// For fuzzers and tests that must survive a fatal error: when set, the fatal path calls the hook
// after logging instead of ending the process. The hook must not return (it throws or jumps).
using FatalExitHook = void (*)(const char* caption, const char* message);
void SetFatalExitHook(FatalExitHook hook);

// The source path as messages show it, relative to the checkout: the build maps the checkout's
// absolute path away, and a compiler cache may hand over paths relative to the build folder.
constexpr const char* SourcePath(const char* file)
{
    while (file[0] == '.' && file[1] == '.' && file[2] == '/')
        file += 3;
    return file;
}
} // namespace Detail

} // namespace Qel

#define QEL_SOURCE_PATH ::Qel::Detail::SourcePath(__FILE__)
#define QEL_ASSERT(cond) ((cond) ? (void)0 : ::Qel::AssertionFailed(QEL_SOURCE_PATH, __LINE__))
#define QEL_ASSERT_MSG(cond, text) ((cond) ? (void)0 : ::Qel::AssertionFailed(QEL_SOURCE_PATH, __LINE__, (text)))
#define QEL_PANIC(text) ::Qel::Panic(QEL_SOURCE_PATH, __LINE__, (text))
