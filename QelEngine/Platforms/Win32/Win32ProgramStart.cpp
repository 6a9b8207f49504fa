#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"

#include "QelEngine/Platforms/Win32/Win32MemoryLimits.h"

#include "Host/Os/Process.h"
#include "Host/Os/Thread.h"
#include "Host/Os/Time.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <system_error>

namespace Qel::Win32 {

namespace {

enum class Phase { Before, Starting, Started };

std::atomic<Phase> g_phase{Phase::Before};
// The thread that tells of the failure; the first one wins.
std::atomic<Host::Os::ThreadId> g_teller{0};

// The exception's text when it says that memory or a thread could not be had, else null.
const char* WantOfMemory(const std::exception& error)
{
    // A size computed wrong, not memory short.
    if (dynamic_cast<const std::bad_array_new_length*>(&error))
        return nullptr;
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return error.what();
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_code& code = system->code();
        const bool errnoValue = code.category() == std::generic_category() || code.category() == std::system_category();
        if (errnoValue && (code.value() == EAGAIN || code.value() == ENOMEM))
            return error.what();
    }
    return nullptr;
}

// Appends text at `used`, lines joined into one; returns the new length (cut at the buffer's end).
size_t Append(char* buffer, size_t size, size_t used, const char* text)
{
    for (; *text && used + 1 < size; ++text)
        buffer[used++] = *text == '\n' || *text == '\r' ? ' ' : *text;
    buffer[used] = '\0';
    return used;
}

} // namespace

void ProgramStart::Begin()
{
    Phase before = Phase::Before;
    g_phase.compare_exchange_strong(before, Phase::Starting);
}

void ProgramStart::End()
{
    g_phase.store(Phase::Started);
}

bool ProgramStart::IsOn()
{
    return g_phase.load() == Phase::Starting;
}

void ProgramStart::EndIfStarting(const char* what)
{
    if (IsOn())
        EndForWantOfMemory(what);
}

void ProgramStart::EndIfStarting(const std::exception& error)
{
    if (!IsOn())
        return;
    if (const char* what = WantOfMemory(error))
        EndForWantOfMemory(what);
}

void ProgramStart::EndIfStarting(const std::exception_ptr& error)
{
    if (!IsOn() || !error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        EndIfStarting(e);
    } catch (...) {
    }
}

void ProgramStart::EndWithoutMemorySystem(const char* what)
{
    // Nothing of the heaps is held.
    MemoryLimits(0).EndIfShort();
    EndForWantOfMemory(what);
}

void ProgramStart::EndForWantOfMemory(const char* what)
{
    const Host::Os::ThreadId self = Host::Os::CurrentThreadId();
    Host::Os::ThreadId teller = 0;
    if (!g_teller.compare_exchange_strong(teller, self)) {
        if (teller == self)
            Host::Os::ExitNow(1); // failed again while telling
        for (;;)
            Host::Os::SleepMs(1000); // the first one ends the process
    }
    char text[640];
    size_t used =
        Append(text, sizeof text, 0, "The program could not get the memory or the threads it needs to start (");
    // The failure's own words, which a driver may make long, leave room for the limits.
    char said[320];
    Append(said, sizeof said, 0, what ? what : "");
    used = Append(text, sizeof text, used, said);
    used = Append(text, sizeof text, used, ")");
    const auto mib = [](size_t bytes) { return static_cast<unsigned long long>(bytes >> 20); };
    const size_t data = Host::Os::DataSizeLimit(), space = Host::Os::AddressSpaceLimit();
    char limits[200] = "";
    if (data != 0 && space != 0)
        std::snprintf(limits, sizeof limits,
                      ", under the data size limit (ulimit -d) of %llu MiB and the address space limit (ulimit -v) of "
                      "%llu MiB",
                      mib(data), mib(space));
    else if (data != 0)
        std::snprintf(limits, sizeof limits, ", under the data size limit (ulimit -d) of %llu MiB", mib(data));
    else if (space != 0)
        std::snprintf(limits, sizeof limits, ", under the address space limit (ulimit -v) of %llu MiB", mib(space));
    Append(text, sizeof text, used, limits);
    Host::Os::ShowMessageBox("Not enough memory", text);
    Host::Os::ExitNow(1);
}

} // namespace Qel::Win32
