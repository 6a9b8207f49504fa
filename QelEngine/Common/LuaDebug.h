#pragma once
// Debugging help for programs that embed Lua 5.1: the call stack as text for crash reports, the
// "LDB" value-to-text functions, the registered main state and the count of live coroutines.

#include <cstddef>
#include <string>

struct lua_State;

namespace Qel {

// The program's main Lua state; null (the default) when it runs no Lua. The crash report of the
// entry point appends its call stack.
void SetLuaMainState(lua_State* state);
lua_State* GetLuaMainState();

// lua_newthread that counts the coroutine while it lives: pushes the new thread and returns it.
lua_State* NewLuaThread(lua_State* state);
// Coroutines made through NewLuaThread that Lua has not freed yet.
int GetLiveLuaThreadCount();

// One line per active function, innermost first: its name, or "main_chunk", "?" for C functions
// and tail calls, or "no name [defined <source:line>]"; then "; source:line" when the line is known.
std::string GetLuaCallStack(lua_State* state);
// The same into a buffer of capacity bytes, cut to fit and always terminated; allocates nothing
// from the engine's heaps, for the crash path. Returns the length written.
size_t FormatLuaCallStack(lua_State* state, char* buffer, size_t capacity);

// Registers the global table "LDB" with "tostring", "tostring_for_varvalue", "tostring_detail"
// and "get_luavar_table".
void RegisterLuaDebugFunctions(lua_State* state);

} // namespace Qel
