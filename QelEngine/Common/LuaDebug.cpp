/*
 * Turns Lua call stacks and values into text and counts live coroutines. WriteCallStack does the
 * walking for both call stack functions and writes through a sink type, either a growing string or
 * a fixed buffer. The value functions sit in the global table LDB, and the detailed one calls back
 * through LDB.tostring, so a script that replaces that field changes its output. Private tables
 * live in the Lua registry under the addresses of two static chars, which no string key can
 * collide with.
 */
#include "QelEngine/Common/LuaDebug.h"

#include <lua.hpp>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace Qel {

namespace {

lua_State* g_mainState = nullptr;
// Raised by NewLuaThread and lowered by the watch's finaliser. Atomic, so another thread can read
// it while Lua runs.
std::atomic<int> g_liveThreads{0};

// Addresses used as light-userdata keys in the registry.
char g_privateTableKey;
char g_threadWatchKey;

// Appends into a fixed buffer, cutting what does not fit.
class FixedText {
public:
    FixedText(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity)
    {
        if (m_capacity > 0)
            m_buffer[0] = '\0';
    }
    void Append(const char* text)
    {
        if (!text)
            return;
        // One byte stays reserved for the terminator: capacity 4 keeps "abc" of "abcdef". The 1 is
        // added on the left because m_capacity - 1 would wrap round for capacity 0.
        while (*text && m_length + 1 < m_capacity)
            m_buffer[m_length++] = *text++;
        if (m_capacity > 0)
            m_buffer[m_length] = '\0';
    }
    void Append(int value)
    {
        // The longest int, "-2147483648", takes 11 characters and the terminator.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", value);
        Append(digits);
    }
    size_t Length() const { return m_length; }

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
};

class StringText {
public:
    explicit StringText(std::string& out) : m_out(out) {}
    void Append(const char* text)
    {
        if (text)
            m_out += text;
    }
    void Append(int value) { m_out += std::to_string(value); }

private:
    std::string& m_out;
};

template <class Text>
void WriteCallStack(lua_State* L, Text& out)
{
    lua_Debug ar;
    // Level 0 is the running function; lua_getstack returns 0 past the outermost one, which ends
    // the walk.
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Snl", &ar))
            break;
        if (ar.name) {
            out.Append(ar.name);
        } else if (ar.what && std::strcmp(ar.what, "main") == 0) {
            out.Append("main_chunk");
        } else if (ar.what && (std::strcmp(ar.what, "C") == 0 || std::strcmp(ar.what, "tail") == 0)) {
            out.Append("?");
        } else {
            out.Append("no name [defined <");
            out.Append(ar.short_src);
            out.Append(":");
            out.Append(ar.linedefined);
            out.Append(">]");
        }
        // C functions report line -1 and end after their name. The source is the full chunk name,
        // so code loaded from a file reads like "update; @main.lua:12".
        if (ar.currentline >= 0) {
            out.Append("; ");
            out.Append(ar.source);
            out.Append(":");
            out.Append(ar.currentline);
        }
        out.Append("\n");
    }
}

// ---- value texts

// The basic conversion of the value at index, pushed as a string.
void PushBasicText(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNONE:
        lua_pushliteral(L, "none");
        break;
    case LUA_TNIL:
        lua_pushliteral(L, "nil");
        break;
    case LUA_TBOOLEAN:
        lua_pushstring(L, lua_toboolean(L, index) ? "true" : "false");
        break;
    case LUA_TNUMBER:
        // Converted on a copy, so the value on the stack stays a number.
        lua_pushvalue(L, index);
        lua_tostring(L, -1);
        break;
    case LUA_TSTRING:
        lua_pushvalue(L, index);
        break;
    default:
        lua_pushfstring(L, "%s: %p", luaL_typename(L, index), lua_topointer(L, index));
        break;
    }
}

int LdbToString(lua_State* L)
{
    PushBasicText(L, 1);
    return 1;
}

int LdbToStringForVarValue(lua_State* L)
{
    // The metamethod's result is returned as it is. It runs unprotected, so an error in it goes on
    // to the caller.
    if (luaL_callmeta(L, 1, "__tostring"))
        return 1;
    switch (lua_type(L, 1)) {
    case LUA_TNONE:
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
        PushBasicText(L, 1);
        break;
    default:
        // The address alone, without the type name that LDB.tostring puts before it.
        lua_pushfstring(L, "%p", lua_topointer(L, 1));
        break;
    }
    return 1;
}

// The text of the value at index by LDB.tostring when the program provides one (the basic
// conversion when there is none or the call fails), pushed.
void PushDetailValueText(lua_State* L, int index)
{
    // Made absolute, since the pushes below would shift what a negative index refers to: with 5
    // values on the stack, -2 becomes 5 - 2 + 1 = 4.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_getglobal(L, "LDB");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "tostring");
        lua_remove(L, -2);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, index);
            if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1))
                return;
        }
    }
    // Exactly one value is left to drop on each way here: an LDB that is no table, a field that is
    // no function, a result that is no string, or the error message.
    lua_pop(L, 1);
    PushBasicText(L, index);
}

// Moves the string on top onto the end of the text at index base.
void AppendTop(lua_State* L, int base)
{
    // With "a" at base and "b" on top, a copy of "a" goes under "b", the concat leaves "ab" and
    // the replace stores it at base, so the stack ends one slot lower.
    lua_pushvalue(L, base);
    lua_insert(L, -2);
    lua_concat(L, 2);
    lua_replace(L, base);
}

int LdbToStringDetail(lua_State* L)
{
    // Counted before the text is pushed, so the loop sees only the arguments. The text is on top
    // again after each of them, which makes it the value returned at the end.
    const int count = lua_gettop(L);
    lua_pushliteral(L, "");
    const int text = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        luaL_checkstack(L, 8, "tostring_detail");
        if (i > 1) {
            lua_pushliteral(L, ",\n");
            AppendTop(L, text);
        }
        // A __tostring speaks for the whole value, so neither metatable nor fields are listed
        // after it.
        if (luaL_callmeta(L, i, "__tostring")) {
            AppendTop(L, text);
            continue;
        }
        PushDetailValueText(L, i);
        AppendTop(L, text);
        if (!lua_istable(L, i))
            continue;
        if (lua_getmetatable(L, i)) {
            lua_pushliteral(L, ",\n    (*metatable) = ");
            AppendTop(L, text);
            PushDetailValueText(L, -1);
            AppendTop(L, text);
            lua_pop(L, 1);
        }
        // When the registry itself is listed, the entry of the private table is left out.
        const bool isRegistry = lua_rawequal(L, i, LUA_REGISTRYINDEX);
        lua_pushnil(L);
        // Goes one level deep: a nested table appears as its own short text. The key must stay
        // unchanged for lua_next, so its text is made from a copy; converting a number key in
        // place would confuse the traversal.
        while (lua_next(L, i)) {
            // Stack: ... key value
            if (!(isRegistry && lua_islightuserdata(L, -2) && lua_touserdata(L, -2) == &g_privateTableKey)) {
                lua_pushliteral(L, ",\n    ");
                AppendTop(L, text);
                PushDetailValueText(L, -2);
                AppendTop(L, text);
                lua_pushliteral(L, " = ");
                AppendTop(L, text);
                PushDetailValueText(L, -1);
                AppendTop(L, text);
            }
            lua_pop(L, 1);
        }
    }
    return 1;
}

int LdbGetLuaVarTable(lua_State* L)
{
    lua_pushlightuserdata(L, &g_privateTableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    return 1;
}

// A coroutine's watch: collected after its thread, and counts the thread down.
int ThreadWatchCollected(lua_State*)
{
    // Relaxed order is enough, as the count guards no other data.
    g_liveThreads.fetch_sub(1, std::memory_order_relaxed);
    return 0;
}

} // namespace

void SetLuaMainState(lua_State* state)
{
    g_mainState = state;
}

lua_State* GetLuaMainState()
{
    return g_mainState;
}

lua_State* NewLuaThread(lua_State* L)
{
    // The registry keeps a table whose weak keys are the threads and whose values are watches
    // with a finaliser: once Lua frees a thread its entry goes, and the watch's finaliser counts.
    lua_pushlightuserdata(L, &g_threadWatchKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        // The watch table, followed by its metatable, which makes the keys weak.
        lua_newtable(L);
        lua_newtable(L);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, &g_threadWatchKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_State* thread = lua_newthread(L);
    lua_pushvalue(L, -1);
    // Its content is not used; it is a userdata because Lua 5.1 runs __gc for userdata but not for
    // tables.
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &ThreadWatchCollected);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    // Stack: watches thread thread watch
    lua_rawset(L, -4);
    // Leaves just the thread on L's stack. The watch table holds it weakly, so the caller must
    // keep a reference to it elsewhere before popping it.
    lua_remove(L, -2);
    g_liveThreads.fetch_add(1, std::memory_order_relaxed);
    return thread;
}

int GetLiveLuaThreadCount()
{
    return g_liveThreads.load(std::memory_order_relaxed);
}

std::string GetLuaCallStack(lua_State* state)
{
    std::string text;
    if (state) {
        StringText out(text);
        WriteCallStack(state, out);
    }
    return text;
}

size_t FormatLuaCallStack(lua_State* state, char* buffer, size_t capacity)
{
    // The constructor already terminates the buffer, so a null state yields an empty string and
    // length 0.
    FixedText out(buffer, capacity);
    if (state)
        WriteCallStack(state, out);
    return out.Length();
}

void RegisterLuaDebugFunctions(lua_State* L)
{
    lua_pushlightuserdata(L, &g_privateTableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // Registering again on the same state keeps the private table and what it holds.
    const bool exists = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!exists) {
        lua_pushlightuserdata(L, &g_privateTableKey);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    static const luaL_Reg functions[] = {
        {"tostring", &LdbToString},
        {"tostring_for_varvalue", &LdbToStringForVarValue},
        {"tostring_detail", &LdbToStringDetail},
        {"get_luavar_table", &LdbGetLuaVarTable},
        {nullptr, nullptr},
    };
    // Fills an existing global LDB or creates one, and leaves it on the stack, hence the pop.
    luaL_register(L, "LDB", functions);
    lua_pop(L, 1);
}

} // namespace Qel
