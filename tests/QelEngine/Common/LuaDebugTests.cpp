// The Lua helpers on a real Lua 5.1 state: the call-stack text, the LDB functions, the count of
// live coroutines and the hook profiler (on a clock the script itself moves).

#include "QelEngine/Common/LuaDebug.h"
#include "QelEngine/Common/LuaProfiler.h"
#include "QelEngine/Common/StringUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace LuaDebugTests {

using namespace Qel;

// Each test gets a fresh Lua state, so globals, hooks and registry entries do not carry over.
// Scripts leave their results in global variables, and the tests read those back as text through
// Global.
class LuaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override
    {
        // A test may close the state itself, and then sets L to null so that it is not closed
        // twice.
        if (L)
            lua_close(L);
    }

    // Runs a chunk named name; the test fails with Lua's message when it does not run.
    void Run(const std::string& script, const char* name = "=test")
    {
        // A failed ASSERT only leaves Run, not the test that called it. On failure Lua has left
        // its message on top of the stack, which is what gets printed.
        ASSERT_EQ(luaL_loadbuffer(L, script.data(), script.size(), name), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    }

    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        // Copied into a std::string before the pop, because Lua may collect the string once it is
        // off the stack. Numbers pass lua_isstring as well and come back as their text.
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<not a string>";
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

// ---- call stack

std::string g_captured;

void CaptureOnLine(lua_State* L, lua_Debug* ar)
{
    if (ar->event == LUA_HOOKLINE && ar->currentline == 2 && g_captured.empty())
        g_captured = GetLuaCallStack(L);
}

int CallArgument(lua_State* L)
{
    // With no arguments passed, lua_call takes the value on top of the stack, which is the
    // function this C function was given.
    lua_call(L, 0, 0);
    return 0;
}

// A Lua function called from a C function called from the main chunk: the Lua function has no
// name (C called it), the C function none either (it is the result of a call).
TEST_F(LuaTest, CallStackOfALuaFunctionCalledFromCFromTheMainChunk)
{
    lua_register(L, "call", &CallArgument);
    g_captured.clear();
    lua_sethook(L, &CaptureOnLine, LUA_MASKLINE, 0);
    Run("local function inner()\n"
        "  local x = 1\n"
        "end\n"
        "select(1, call)(inner)\n",
        "@known.lua");
    lua_sethook(L, nullptr, 0, 0);
    // Innermost call first, one line each. A nameless Lua function is identified by where it was
    // defined, a nameless C function by "?" alone. The current position keeps the '@' of the chunk
    // name, the place of definition does not.
    EXPECT_EQ(g_captured, "no name [defined <known.lua:1>]; @known.lua:2\n"
                          "?\n"
                          "main_chunk; @known.lua:4\n");

    // Named functions show their names; the buffer form cuts what does not fit.
    g_captured.clear();
    lua_sethook(L, &CaptureOnLine, LUA_MASKLINE, 0);
    Run("function walk()\n"
        "  local y = 2\n"
        "end\n"
        "walk()\n",
        "@named.lua");
    lua_sethook(L, nullptr, 0, 0);
    EXPECT_EQ(g_captured, "walk; @named.lua:2\nmain_chunk; @named.lua:4\n");
    EXPECT_EQ(GetLuaCallStack(L), ""); // nothing runs now
    char small[8];
    // A null state yields length 0 and still writes the terminator, which matters because the
    // buffer starts uninitialised.
    EXPECT_EQ(FormatLuaCallStack(nullptr, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

// ---- LDB

TEST_F(LuaTest, LdbTurnsValuesIntoText)
{
    RegisterLuaDebugFunctions(L);
    Run("n = 2.5\n"
        "a = LDB.tostring(nil) .. '|' .. LDB.tostring(true) .. '|' .. LDB.tostring(n) .. '|' ..\n"
        "    LDB.tostring('s') .. '|' .. LDB.tostring()\n"
        "kept = type(n)\n"
        "t = setmetatable({}, {__tostring = function() return 'custom' end})\n"
        "b = LDB.tostring_for_varvalue(t) .. '|' .. LDB.tostring_for_varvalue(false) .. '|' ..\n"
        "    LDB.tostring_for_varvalue({})\n"
        "c = LDB.tostring({})\n"
        "private = LDB.get_luavar_table()\n"
        "same = tostring(private == LDB.get_luavar_table() and type(private) == 'table')\n");
    // A call without any argument gives "none", which keeps it apart from an explicit nil.
    EXPECT_EQ(Global("a"), "nil|true|2.5|s|none");
    EXPECT_EQ(Global("kept"), "number");
    // The form for variable values respects __tostring, but shows a plain table as its bare
    // address, without the "table: " that LDB.tostring puts in front. The addresses differ from
    // run to run, hence the patterns.
    EXPECT_TRUE(std::regex_match(Global("b"), std::regex("custom\\|false\\|0x[0-9a-f]+"))) << Global("b");
    EXPECT_TRUE(std::regex_match(Global("c"), std::regex("table: 0x[0-9a-f]+"))) << Global("c");
    EXPECT_EQ(Global("same"), "true");
}

TEST_F(LuaTest, LdbDetailListsTheArgumentsAndTheEntriesOfTables)
{
    RegisterLuaDebugFunctions(L);
    Run("t = setmetatable({[1] = 'one'}, {})\n"
        "d = LDB.tostring_detail(7, t, setmetatable({}, {__tostring = function() return 'S' end}))\n");
    // Arguments are separated by a comma and a newline, and the contents of a table follow it as
    // indented lines, the metatable first. The last argument has a __tostring, so its text stands
    // alone and its metatable is not listed.
    const std::regex detail("7,\n"
                            "table: 0x[0-9a-f]+,\n    \\(\\*metatable\\) = table: 0x[0-9a-f]+,\n    1 = one,\n"
                            "S");
    EXPECT_TRUE(std::regex_match(Global("d"), detail)) << Global("d");

    // The program's own LDB.tostring decides the texts; the registry hides the toolkit's entry.
    Run("LDB.tostring = function(v) return '<' .. type(v) .. '>' end\n"
        "e = LDB.tostring_detail({x = 1})\n"
        "r = LDB.tostring_detail(debug.getregistry())\n");
    // The replaced function is used for the table, its keys and its values alike: {x = 1} becomes
    // "<table>" with "<string> = <number>" under it.
    EXPECT_EQ(Global("e"), "<table>,\n    <string> = <number>");
    EXPECT_EQ(Global("r").find("<userdata> = "), std::string::npos) << Global("r");
}

TEST_F(LuaTest, CoroutinesMadeThroughTheEngineAreCountedWhileTheyLive)
{
    // The count is not tied to one state, so the test compares against the value it started from.
    const int before = GetLiveLuaThreadCount();
    NewLuaThread(L);
    NewLuaThread(L);
    EXPECT_EQ(GetLiveLuaThreadCount(), before + 2);
    // Each new thread is held only by its stack slot, so the pop turns one of them into garbage.
    // Full collections then make its end happen here and not at some later allocation.
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(GetLiveLuaThreadCount(), before + 1);
    // Closing the state frees the thread that is still on the stack, which must bring the count
    // back to where it began.
    lua_close(L);
    L = nullptr;
    EXPECT_EQ(GetLiveLuaThreadCount(), before);
}

// ---- profiler

uint64_t g_now = 0;
// Profiler time stands still unless a script calls tick, which makes the reported times exact
// instead of dependent on the machine.
uint64_t Now()
{
    return g_now;
}
int Tick(lua_State* L)
{
    // The clock moves while tick is the running function, so the time is charged to tick as its
    // own and to its callers only as full time.
    g_now += uint64_t(luaL_checkinteger(L, 1));
    return 0;
}

// Adds the profiler, the scripted clock and a sink that appends the profiler's text to output.
class LuaProfilerTest : public LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_now = 1000;
        Detail::SetLuaProfilerClock(&Now, 10000); // one tick is 0.1 ms
        SetLuaProfilerOutput([](const char* text, void* user) { static_cast<std::string*>(user)->append(text); },
                             &output);
        RegisterLuaProfiler(L);
        lua_register(L, "tick", &Tick);
    }
    void TearDown() override
    {
        // The sink holds the address of a member and the clock is a global setting, so both are
        // put back before the fixture goes away.
        SetLuaProfilerOutput(nullptr, nullptr);
        Detail::SetLuaProfilerClock(nullptr, 0);
        LuaTest::TearDown();
    }

    std::string output;
};

TEST_F(LuaProfilerTest, StartsNestAndOnlyTheLastStopEndsTheRun)
{
    // Two starts need two stops: after the first stop the hook is still set, after the second it
    // is gone. Stopping prints no report, so output stays empty.
    Run("profiler.start() profiler.start() profiler.stop()\n"
        "running = tostring(debug.gethook() ~= nil)\n"
        "profiler.stop()\n"
        "stopped = tostring(debug.gethook() == nil)\n");
    EXPECT_EQ(Global("running"), "true");
    EXPECT_EQ(Global("stopped"), "true");
    EXPECT_EQ(output, "");
    Run("profiler.stop()"); // one too many: nothing happens
    EXPECT_EQ(lua_gethook(L), nullptr);
}

// Recursion counts every call, but a function's time only once; own time leaves out the callees.
TEST_F(LuaProfilerTest, DumpStopsTheRunAndReportsCallsFullAndOwnTime)
{
    // fact(2) runs fact three times with 10 ticks each, and work adds 5: 35 ticks at 10000 per
    // second are 0.0035 s. The full time of fact is 30 ticks, not the 30 + 20 + 10 that adding up
    // the nested calls would give. Its own time is zero, because the clock moves only inside tick.
    Run("local function work(n) tick(n) end\n"
        "local function fact(n)\n"
        "  tick(10)\n"
        "  if n > 0 then fact(n - 1) end\n"
        "end\n"
        "profiler.start()\n"
        "fact(2)\n"
        "work(5)\n"
        "profiler.dump()\n",
        "@prof.lua");
    EXPECT_EQ(lua_gethook(L), nullptr);
    const std::string dashes = std::string(90, '-') + "\n";
    const auto line = [](int calls, double full, double own, const char* function, const char* module) {
        return Sprintf("%8d %11.4f %11.4f %25s %s\n", calls, full, own, function, module);
    };
    // The rows run from the largest full time down. The module is the chunk name with the line of
    // definition, which Lua gives as -1 for C functions. dump is listed too, since it was called
    // while the profiler was still running.
    EXPECT_EQ(output, Sprintf("%8s %11s %11s %25s %s\n", "Calls", "Full Time", "Own Time", "Function", "Module") +
                          dashes + line(4, 0.0035, 0.0035, "tick", "=[C].-1") +
                          line(3, 0.0030, 0.0, "fact", "@prof.lua.2") + line(1, 0.0005, 0.0, "work", "@prof.lua.1") +
                          line(1, 0.0, 0.0, "dump", "=[C].-1") + dashes + Sprintf("  Total:  %11.4f\n", 0.0035));
}

TEST_F(LuaProfilerTest, StoppingAtAnotherLevelWarnsAndClosesTheOpenCalls)
{
    // The first run starts inside begin, which then returns past the level where profiling began.
    // The second starts in the main chunk and stops inside finish, with that call still open.
    // Neither may leave the hook set.
    Run("local function begin() profiler.start() end\n"
        "begin()\n"
        "profiler.stop()\n"
        "local function finish() profiler.stop() end\n"
        "profiler.start()\n"
        "finish()\n");
    EXPECT_EQ(output, "WARNING: prof_leave at stack base, ignored\n"
                      "WARNING: profiler stopped at a different stack level.\n");
    EXPECT_EQ(lua_gethook(L), nullptr);
}

} // namespace LuaDebugTests
