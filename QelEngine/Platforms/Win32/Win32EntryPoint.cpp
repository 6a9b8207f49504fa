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
#include "QelEngine/Platforms/Win32/Win32MemoryLimits.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "Host/Os/Crash.h"
#include "Host/Os/File.h"
#include "Host/Os/Process.h"
#include "Host/Os/Thread.h"
#include "Host/Os/Time.h"

#include <atomic>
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
    ProgramStart::Begin();
    // Before anything writes: the sound system's start already sizes a shared memory file.
    Host::Os::FailWritesPastTheFileSizeLimit();
    MemoryLimits::OfThisProgram().EndIfShort();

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
        ProgramStart::EndIfStarting(e);
        EndWithBox(e.what());
    } catch (...) {
        EndWithBox(UnknownExceptionText());
    }

    // From here on the window's messages reach no engine code.
    Qel::Application::Instance().quit = true;
    return result;
}

} // namespace Qel::Win32
