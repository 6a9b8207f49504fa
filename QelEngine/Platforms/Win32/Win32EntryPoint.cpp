#include "QelEngine/Platforms/Win32/Win32EntryPoint.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/LuaDebug.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/Thread.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32MemorySystem.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "Host/Os/Cpu.h"
#include "Host/Os/Crash.h"
#include "Host/Os/File.h"
#include "Host/Os/Process.h"
#include "Host/Os/Thread.h"
#include "Host/Os/Time.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

namespace Qel::Win32 {

namespace {

constexpr const char* UnhandledCaption = "Unhandled exception";
constexpr const char* UnknownException = "Unknown exception has occurred.";
constexpr const char* LuaStackHeading = "\nLua main state callstack:\n";

std::atomic<Host::Os::ThreadId> g_mainThread{0};
// The thread that reports a crash; the first one wins.
std::atomic<Host::Os::ThreadId> g_crashReporter{0};
// Built without allocating: the crash path may run while the crashed code holds a heap's lock.
char g_crashText[16384];

[[noreturn]] void EndWithBox(const char* text)
{
    Host::Os::ShowMessageBox(UnhandledCaption, text);
    Host::Os::ExitNow(1);
}

// Runs inside the crash signal on the crashing thread. It takes no lock and allocates nothing, and
// it never waits for another thread, so locks the crashed thread holds cannot stop it.
void OnCrash(Host::Os::CrashKind)
{
    const Host::Os::ThreadId self = Host::Os::CurrentThreadId();
    Host::Os::ThreadId reporter = 0;
    if (!g_crashReporter.compare_exchange_strong(reporter, self)) {
        if (reporter == self)
            Host::Os::ExitNow(1); // crashed again while reporting
        for (;;)
            Host::Os::SleepMs(1000); // the first crash ends the process
    }
    const char* text = UnknownExceptionText();
    if (Host::Os::HasDisplay()) {
        // The box may not come up in a crashed process; the text is written first in any case.
        Host::Os::WriteDebugOutput(UnhandledCaption);
        Host::Os::WriteDebugOutput(": ");
        Host::Os::WriteDebugOutput(text);
        Host::Os::WriteDebugOutput("\n");
    }
    EndWithBox(text);
}

// What the graphics driver and the threads hold besides the heaps, as the game and the editor
// measure at their first frame and in a level: the C library's heaps with the driver's blocks and
// the like, and the stacks of the threads. Each thread made without a stack size of its own gets
// the whole default stack (the stack size limit, ulimit -s), which counts against the data size
// limit as soon as the thread exists: the driver makes two such threads for every processor the
// process may run on (drawing and compiling), up to 32 processors; besides those there are at
// most about eight: the texture preloader, the sound loader and the stream worker, the memory
// system's page helper, a profile being saved, the sound device's thread, the driver's disk-cache
// thread and, in the editor, the toolkit's main loop. The engine's CPU sampler has a stack of its
// own of a few pages.
constexpr size_t DriverMemory = size_t(96) << 20;
constexpr int DriverThreadsPerProcessor = 2;
constexpr int MostProcessorsCounted = 32;
constexpr int OtherThreads = 8;

// A data size limit (ulimit -d) below what the program needs ends it before anything starts, in
// one line that says what is short. Started under it, the program would fail wherever the limit
// caught it: its heaps' growth, a thread's stack or a block of the driver, with a message that
// says nothing of the limit, or with none when the driver waits for a thread it could not make.
void CheckDataSizeLimit()
{
    const size_t limit = Host::Os::DataSizeLimit();
    if (limit == 0)
        return;
    // The heaps live in the memory system's reservation and may fill it.
    const size_t heaps = MemorySystemReservation();
    const size_t processors = size_t(std::clamp(Host::Os::ProcessorCount(), 1, MostProcessorsCounted));
    const size_t threads = DriverThreadsPerProcessor * processors + OtherThreads;
    const size_t inUse = Host::Os::DataSizeInUse();
    // Sums that stop at the largest size: a stack size limit of terabytes wraps nothing round.
    const auto sum = [](size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; };
    const size_t stack = Host::Os::DefaultThreadStack();
    const size_t stacks = stack > SIZE_MAX / threads ? SIZE_MAX : threads * stack;
    const size_t driver = sum(DriverMemory, stacks);
    const size_t needed = sum(sum(heaps, driver), inUse);
    if (limit >= needed)
        return;
    const auto mib = [](size_t bytes) {
        return static_cast<unsigned long long>((bytes >> 20) + ((bytes & ((size_t(1) << 20) - 1)) != 0));
    };
    char text[320];
    std::snprintf(text, sizeof text,
                  "The data size limit (ulimit -d) of %llu MiB is below the %llu MiB this program needs: %llu MiB for "
                  "its heaps, %llu MiB for the graphics driver and threads and %llu MiB in use at its start",
                  static_cast<unsigned long long>(limit >> 20), mib(needed), mib(heaps), mib(driver), mib(inUse));
    Host::Os::ShowMessageBox("Not enough memory", text);
    Host::Os::ExitNow(1);
}

} // namespace

const char* UnknownExceptionText()
{
    std::strcpy(g_crashText, UnknownException);
    // The Lua main state belongs to the main thread; another thread must not walk its stack.
    lua_State* lua = GetLuaMainState();
    if (lua && IsMainThread()) {
        size_t length = std::strlen(g_crashText);
        std::strcpy(g_crashText + length, LuaStackHeading);
        length += std::strlen(LuaStackHeading);
        FormatLuaCallStack(lua, g_crashText + length, sizeof g_crashText - length);
    }
    return g_crashText;
}

bool IsMainThread()
{
    const Host::Os::ThreadId main = g_mainThread.load(std::memory_order_relaxed);
    return main != 0 && main == Host::Os::CurrentThreadId();
}

void ShowErrorBox(const char* caption, const char* text, int /*userValue*/)
{
    // Shown by the failing thread itself, whichever it is: handing it to the main thread could wait
    // forever on a lock the failing thread holds.
    Host::Os::ShowMessageBox(caption ? caption : "", text ? text : "");
}

int RunProgram(int argc, char** argv, GameMainFunction gameMain)
{
    // Before anything writes: the sound system's start already sizes a shared memory file.
    Host::Os::FailWritesPastTheFileSizeLimit();
    CheckDataSizeLimit();

    // The first heap made after "SafeHeap" becomes the default one. A failure is logged by it.
    MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4, HeapFlagMayReduce | HeapFlagBestFit | HeapFlagQuiet, 20);

    FileSystem::Instance();
    BundleSystem::Instance();
    ProfileSystem::Instance();
    VarManager::Instance();
    TextureManager::Instance();
    SoundSystem::Instance();

    SetFatalErrorCallback(&ShowErrorBox, 0);
    Thread::GetCurrent()->SetTimerPeriod(8);
    g_mainThread.store(Host::Os::CurrentThreadId(), std::memory_order_relaxed);
    Host::Os::InstallCrashHandler(&OnCrash);

    int result = 0;
    try {
        result = gameMain(argc, argv);
    } catch (const std::exception& e) {
        EndWithBox(e.what());
    } catch (...) {
        EndWithBox(UnknownExceptionText());
    }

    // From here on the window's messages reach no engine code.
    Qel::Application::Instance().quit = true;
    return result;
}

} // namespace Qel::Win32
