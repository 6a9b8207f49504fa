// A program on the engine's entry point whose main fails on request, for the tests of what the
// entry point makes of it: exit codes, exceptions, crashes on the main thread and on others.
//
//   EntryPointProbe return N | std-exception TEXT | int-exception | segv | fpe | abort |
//                   thread-panic | thread-segv | lua | save-profile BYTES |
//                   no-memory HOW [started]
//
// save-profile writes a profile of BYTES bytes, each the byte's index, and ends with the profile
// system's status. no-memory fails to get memory while the program starts, or once it has started
// (as the game after its first frame): HOW is "new" (operator new), "allocate" (the memory
// manager's Allocate), "thread-new" (operator new on a thread of the engine) or "device" (the
// graphics device under an address space limit that leaves the driver too little).

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/LuaDebug.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Platforms/Win32/Win32CriticalSection.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"
#include "QelEngine/Platforms/Win32/Win32Thread.h"

#include <lua.hpp>
#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Writing to a page without access: a real fault, not one a sanitizer reports first.
void Fault()
{
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// A worker takes an engine lock and fails while holding it; the main thread waits for that lock.
int FailOnWorker(bool crash)
{
    static Qel::Win32::CriticalSection lock;
    static std::atomic<bool> held{false};
    std::thread worker([crash] {
        lock.Lock();
        held = true;
        if (crash)
            Fault();
        QEL_PANIC("worker failed while holding a lock");
    });
    while (!held)
        std::this_thread::yield();
    lock.Lock(); // never taken: the process ends first
    std::printf("the main thread got the lock\n");
    worker.join();
    return 0;
}

int ThrowFromLua(lua_State*)
{
    throw 42;
}

int CallArgument(lua_State* L)
{
    lua_call(L, 0, 0);
    return 0;
}

int RunLua()
{
    lua_State* L = luaL_newstate();
    Qel::SetLuaMainState(L);
    lua_register(L, "fail", &ThrowFromLua);
    lua_register(L, "call", &CallArgument);
    const char* script = "local function inner()\n"
                         "  fail()\n"
                         "end\n"
                         "call(inner)\n";
    if (luaL_loadbuffer(L, script, std::strlen(script), "@known.lua") != 0)
        return 3;
    lua_call(L, 0, 0);
    return 0;
}

int SaveProfile(int bytes)
{
    Qel::MemoryStream payload(bytes, 0);
    for (int i = 0; i < bytes; ++i) {
        const auto byte = static_cast<uint8_t>(i);
        payload.Write(&byte, 1);
    }
    return Qel::ProfileSystem::Instance().Save(payload);
}

// More than any heap holds.
constexpr size_t TooMuch = size_t(1) << 40;

class AllocatingThread : public Qel::Win32::Thread {
public:
    ~AllocatingThread() override { Wait(); }
    int Run() override
    {
        volatile char* block = new char[TooMuch];
        block[0] = 1;
        return 0;
    }
};

// What the process holds of address space, in bytes.
size_t AddressSpaceInUse()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[128];
    size_t kilobytes = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %zu", &kilobytes) == 1)
            break;
    if (status)
        std::fclose(status);
    return kilobytes * 1024;
}

int FailToGetMemory(const std::string& how)
{
    if (how == "new") {
        volatile char* block = new char[TooMuch];
        block[0] = 1;
    } else if (how == "allocate") {
        Qel::MemoryManager::Allocate(TooMuch);
    } else if (how == "thread-new") {
        AllocatingThread thread;
        thread.Create();
        thread.Wait();
        std::printf("the thread ended\n");
    } else if (how == "device") {
        // Room for little more than what the process holds: the driver's libraries do not fit.
        const rlimit limit{AddressSpaceInUse() + (size_t(96) << 20), RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        Qel::Application::Instance().Initialize();
    }
    return 0;
}

} // namespace

int GameMain(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const char* value = argc > 2 ? argv[2] : "";
    if (mode == "return")
        return std::atoi(value);
    if (mode == "std-exception")
        throw std::runtime_error(value);
    if (mode == "int-exception")
        throw 7;
    if (mode == "segv")
        Fault();
    if (mode == "fpe")
        std::raise(SIGFPE);
    if (mode == "abort")
        std::abort();
    if (mode == "thread-panic")
        return FailOnWorker(false);
    if (mode == "thread-segv")
        return FailOnWorker(true);
    if (mode == "lua")
        return RunLua();
    if (mode == "save-profile")
        return SaveProfile(std::atoi(value));
    if (mode == "no-memory") {
        if (argc > 3 && std::string(argv[3]) == "started")
            Qel::Win32::ProgramStart::End();
        return FailToGetMemory(value);
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
