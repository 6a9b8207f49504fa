#include "QelEngine/Common/LuaProfiler.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include "Host/Os/Time.h"

#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace Qel {

namespace {

// One function's figures, a full userdata in the registry's "prof_table".
struct FunctionRecord {
    int64_t calls;
    int64_t depth; // active calls of the function
    int64_t total; // counter ticks of its outermost calls
    int64_t callees; // ticks spent in other functions
};
static_assert(sizeof(FunctionRecord) == 32);

struct CallRecord {
    int64_t entry;
    int64_t callees;
    FunctionRecord* function;
};

constexpr const char* TableKey = "prof_table";

struct Profiler {
    int starts = 0;
    uint64_t startTime = 0;
    // The first entry is the base; calls are pushed above it.
    std::vector<CallRecord> calls;
    bool warnAtBase = false;
    LuaProfilerOutput output = nullptr;
    void* outputUser = nullptr;
    Detail::LuaProfilerClock clock = &Host::Os::Counter;
    uint64_t frequency = 0;
};

Profiler& State()
{
    static Profiler profiler;
    return profiler;
}

uint64_t Frequency()
{
    Profiler& p = State();
    return p.frequency ? p.frequency : Host::Os::CounterFrequency();
}

void Output(const std::string& text)
{
    Profiler& p = State();
    if (p.output)
        p.output(text.c_str(), p.outputUser);
    else
        Trace(text);
}

int64_t Now()
{
    Profiler& p = State();
    return int64_t(p.clock() - p.startTime);
}

// Pushes the registry's "prof_table", made on first use.
void PushTable(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, TableKey);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, TableKey);
}

void Leave(int64_t now)
{
    Profiler& p = State();
    if (p.calls.size() <= 1) {
        if (p.warnAtBase) {
            Output("WARNING: prof_leave at stack base, ignored\n");
            p.warnAtBase = false;
        }
        return;
    }
    const CallRecord call = p.calls.back();
    p.calls.pop_back();
    const int64_t elapsed = now - call.entry;
    p.calls.back().callees += elapsed;
    if (!call.function)
        return; // the call of "start" that was running when the hook went in
    FunctionRecord& f = *call.function;
    f.callees += call.callees;
    if (--f.depth == 0)
        f.total += elapsed;
    else
        f.callees -= elapsed; // a nested call of the same function: its time is inside the outer one
}

void Hook(lua_State* L, lua_Debug* ar)
{
    const int64_t now = Now();
    PushTable(L);
    switch (ar->event) {
    case LUA_HOOKCALL: {
        lua_getinfo(L, "nS", ar);
        lua_pushfstring(L, "%s.%d:%s", ar->source ? ar->source : "?", ar->linedefined, ar->name ? ar->name : "?");
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        auto* record = static_cast<FunctionRecord*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (!record) {
            record = static_cast<FunctionRecord*>(lua_newuserdata(L, sizeof(FunctionRecord)));
            *record = FunctionRecord{};
            lua_rawset(L, -3); // the table keeps the record alive
        } else {
            lua_pop(L, 1);
        }
        ++record->calls;
        ++record->depth;
        State().calls.push_back({now, 0, record});
        break;
    }
    case LUA_HOOKRET:
    case LUA_HOOKTAILRET:
        Leave(now);
        break;
    default:
        Output(Sprintf("ERROR: invalid profiler event %d\n", ar->event));
        break;
    }
    lua_pop(L, 1);
}

// Ends the run when this is the last outstanding start. Called from "stop" or "dump", whose own
// call the hook has recorded: that call is closed first and does not count as left open.
void Stop(lua_State* L)
{
    Profiler& p = State();
    if (p.starts <= 0)
        return;
    if (--p.starts > 0)
        return;
    if (p.calls.size() > 1)
        Leave(Now());
    if (p.calls.size() > 1)
        Output("WARNING: profiler stopped at a different stack level.\n");
    const int64_t now = Now();
    while (p.calls.size() > 1)
        Leave(now);
    p.calls.clear();
    p.calls.shrink_to_fit();
    lua_sethook(L, nullptr, 0, 0);
}

int Start(lua_State* L)
{
    Profiler& p = State();
    if (p.starts++ > 0)
        return 0;
    lua_sethook(L, &Hook, LUA_MASKCALL | LUA_MASKRET, 0);
    p.warnAtBase = true;
    p.startTime = p.clock();
    // The base, and this call of "start", whose return the hook will see.
    p.calls.assign(1, CallRecord{0, 0, nullptr});
    p.calls.push_back(CallRecord{0, 0, nullptr});
    return 0;
}

int StopFunction(lua_State* L)
{
    Stop(L);
    return 0;
}

double Seconds(int64_t ticks)
{
    return double(ticks * 10000 / int64_t(Frequency())) / 10000.0;
}

int Dump(lua_State* L)
{
    Profiler& p = State();
    if (p.starts > 0) {
        p.starts = 1;
        Stop(L);
    }
    struct Entry {
        std::string module;
        std::string function;
        int64_t calls;
        int64_t total;
        int64_t own;
    };
    std::vector<Entry> entries;
    PushTable(L);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        const auto* record = static_cast<const FunctionRecord*>(lua_touserdata(L, -1));
        if (record && lua_type(L, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(L, -2);
            const size_t colon = key.rfind(':');
            Entry e;
            e.module = colon == std::string::npos ? key : key.substr(0, colon);
            e.function = colon == std::string::npos ? std::string() : key.substr(colon + 1);
            e.calls = record->calls;
            e.total = record->total;
            e.own = record->total - record->callees;
            entries.push_back(std::move(e));
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.total > b.total; });

    const std::string dashes = std::string(90, '-') + "\n";
    Output(Sprintf("%8s %11s %11s %25s %s\n", "Calls", "Full Time", "Own Time", "Function", "Module"));
    Output(dashes);
    double ownSum = 0.0;
    for (const Entry& e : entries) {
        Output(Sprintf("%8d %11.4f %11.4f %25s %s\n", int(e.calls), Seconds(e.total), Seconds(e.own),
                       e.function.c_str(), e.module.c_str()));
        ownSum += Seconds(e.own);
    }
    Output(dashes);
    Output(Sprintf("  Total:  %11.4f\n", ownSum));
    return 0;
}

} // namespace

void SetLuaProfilerOutput(LuaProfilerOutput output, void* userValue)
{
    State().output = output;
    State().outputUser = userValue;
}

void RegisterLuaProfiler(lua_State* L, const char* tableName)
{
    static const luaL_Reg functions[] = {
        {"start", &Start},
        {"stop", &StopFunction},
        {"dump", &Dump},
        {nullptr, nullptr},
    };
    luaL_register(L, tableName, functions);
    lua_pop(L, 1);
}

namespace Detail {
void SetLuaProfilerClock(LuaProfilerClock counter, uint64_t frequency)
{
    State().clock = counter ? counter : &Host::Os::Counter;
    State().frequency = counter ? frequency : 0;
}
} // namespace Detail

} // namespace Qel
