#pragma once
// Runs a call that should end the program on the engine's fatal path, in this process: for the
// call, the fatal path's exit becomes an exception, so a table of fatal cases needs no child
// process per case. For calls that fail before they change anything (a lookup, a factory); the
// fatal path's own end of the process is checked by the log's death tests.

#include "QelEngine/Common/Log.h"

#include <functional>
#include <optional>
#include <string>

namespace QelTest {

// The fatal path's message if the call ended there; none when it returned.
inline std::optional<std::string> FatalMessageOf(const std::function<void()>& call)
{
    struct FatalExit {
        std::string message;
    };
    struct HookScope {
        HookScope()
        {
            Qel::Detail::SetFatalExitHook([](const char*, const char* message) { throw FatalExit{message}; });
        }
        ~HookScope() { Qel::Detail::SetFatalExitHook(nullptr); }
    };
    HookScope hook;
    try {
        call();
    } catch (const FatalExit& exit) {
        return exit.message;
    }
    return std::nullopt;
}

} // namespace QelTest
