#pragma once
// A call profiler for Lua 5.1 driven by the debug hook: calls, total and own time per function.
// Lua code controls it with "start", "stop" and "dump"; starts nest, and only the last stop ends
// a run. Its texts go to the output callback, or to the log when none is set.

#include <cstdint>

struct lua_State;

namespace Qel {

using LuaProfilerOutput = void (*)(const char* text, void* userValue);
void SetLuaProfilerOutput(LuaProfilerOutput output, void* userValue);

// Registers the global table of that name with "start", "stop" and "dump".
void RegisterLuaProfiler(lua_State* state, const char* tableName = "profiler");

namespace Detail {
// The profiler's clock (the host's counter unless replaced); for tests.
using LuaProfilerClock = uint64_t (*)();
void SetLuaProfilerClock(LuaProfilerClock counter, uint64_t frequency);
} // namespace Detail

} // namespace Qel
