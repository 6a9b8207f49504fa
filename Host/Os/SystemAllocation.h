#pragma once
// Calls into libraries that keep C++ allocations of their own beyond our control: the GL driver
// and the compiler inside it allocate through the program's operator new, and some of what they
// allocate they never give back. While a SystemAllocationScope is open on a thread, the program's
// operator new serves that thread from the C library's allocator instead of the engine's heaps, so
// such blocks neither take heap space nor show in the engine's leak reports. operator delete tells
// the blocks apart by their address, whatever thread frees them and whenever.
//
// Open one around calls into such a library only: what our own code allocates inside is not the
// engine's to track either.

namespace Host::Os {

// The scopes open on this thread.
constinit inline thread_local int t_systemAllocationScopes = 0;

inline bool InSystemAllocationScope()
{
    return t_systemAllocationScopes != 0;
}

class SystemAllocationScope {
public:
    SystemAllocationScope() { ++t_systemAllocationScopes; }
    ~SystemAllocationScope() { --t_systemAllocationScopes; }
    SystemAllocationScope(const SystemAllocationScope&) = delete;
    SystemAllocationScope& operator=(const SystemAllocationScope&) = delete;
};

} // namespace Host::Os
