// A program that starts as the engine's programs do: the classes register during static
// initialisation, then main creates the "Common" heap as the entry point does. (The test programs
// create "Common" before anything else, so they cannot show what a normal start logs.)
//
// Arguments, in any combination:
//   report  lists the tracked blocks of "SafeHeap", where the class registrations allocated;
//   device  opens the headless graphics device, draws a textured triangle fan (the driver
//           compiles its shaders), reads the pixels back and closes the device, as a game run
//           does, so that the GL driver is loaded and used;
//   leak    leaves one block of its own allocated, filled with "PROBE-LEAK";
//   cached  at exit, after this thread's cache went back to the heap, reports the leaks of
//           "Common" while a second thread's cache counts blocks whose marks are gone, as when
//           that thread takes them out of its cache meanwhile; the thread then ends;
//   ahead   with cached: the second thread first fills its cache with small blocks, which lie
//           in front of the others.
// Or, alone:
//   exhaust allocates blocks of 1 KiB with operator new until "SafeHeap" runs out, before main
//           creates "Common", as an overgrown static initialisation would.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/Scene.h"

#include "Host/Gpu/Device.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// Naming the classes links their registrations in.
[[maybe_unused]] static const Qel::ClassInfo* const g_classes[] = {&Qel::Scene::StaticClassInfo()};

namespace {

char* volatile g_leak = nullptr;

class Host16 final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {16, 16}; }
};

bool UseTheDevice()
{
    std::string error;
    std::unique_ptr<Host::Gpu::Driver> driver = Host::Gpu::CreateDriver();
    Host16 host;
    std::unique_ptr<Host::Gpu::Device> device = driver->CreateDevice(&host, error);
    if (!device) {
        std::printf("no device: %s\n", error.c_str());
        return false;
    }
    std::unique_ptr<Host::Gpu::Surface> surface = device->NewWindowSurface(host, 16, 16, true);
    std::unique_ptr<Host::Gpu::Texture> texture = device->NewTexture(2, 2, 2, Host::Gpu::Format::BGRA8, false);
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    device->Upload(*texture, 0, {0, 0, 2, 2}, texels, 8);
    device->BuildMipChain(*texture);
    device->SetTarget(surface.get());
    device->Clear(0xFF000000u);
    device->Bind(0, texture.get());
    device->SetBlend(true);
    device->SetBlendFactors(Host::Gpu::Factor::SrcAlpha, Host::Gpu::Factor::InvSrcAlpha);
    // Identity transforms: positions are clip coordinates.
    const Host::Gpu::TexturedVertex fan[4] = {{-1, -1, 0, 0xFFFFFFFFu, 0, 0},
                                              {1, -1, 0, 0xFFFFFFFFu, 1, 0},
                                              {1, 1, 0, 0xFFFFFFFFu, 1, 1},
                                              {-1, 1, 0, 0xFFFFFFFFu, 0, 1}};
    device->Draw(Host::Gpu::Topology::TriangleFan, Host::Gpu::Layout::Textured, fan, 4);
    const bool drawn = device->Read(*surface)[0] != 0xFF000000u;
    device->Present(*surface);
    device->Bind(0, nullptr);
    device->SetTarget(nullptr);
    return drawn;
}

// A thread that frees blocks of 1000 bytes, which it took past its cache (from the heap itself),
// into its cache, and keeps them there until it is told to end.
struct CachingThread {
    static constexpr size_t Blocks = 20; // fewer than its list of their size holds
    void* blocks[Blocks] = {};
    bool smallOnesAhead = false;
    std::atomic<bool> cached{false};
    std::atomic<bool> end{false};
    std::thread thread;

    void Start()
    {
        // Nothing else goes through the thread's cache: its blocks are the first a report meets.
        thread = std::thread([this] {
            Qel::MemoryHeap* common = Qel::MemoryManager::GetDefaultHeap();
            if (smallOnesAhead) {
                void* small[40];
                for (void*& p : small)
                    p = Qel::MemoryManager::Allocate(24); // through the cache, which takes a batch
                for (void* p : small)
                    Qel::MemoryManager::Deallocate(p);
            }
            // (A larger block, where a free one would leave too little behind, is put aside.)
            void* aside[Blocks];
            size_t made = 0, putAside = 0;
            while (made < Blocks && putAside < Blocks) {
                void* p = Qel::MemoryManager::Allocate(1000, common);
                if (Qel::MemoryHeap::UsableSize(p) == 1000)
                    blocks[made++] = p;
                else
                    aside[putAside++] = p;
            }
            for (size_t i = 0; i < made; ++i)
                Qel::MemoryManager::Deallocate(blocks[i]);
            for (size_t i = 0; i < putAside; ++i)
                Qel::MemoryManager::Deallocate(aside[i]);
            cached.store(true, std::memory_order_release);
            while (!end.load(std::memory_order_acquire))
                std::this_thread::yield();
        });
        while (!cached.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
};

CachingThread g_caching;

void ReportWhileBlocksLeaveACache()
{
    g_caching.Start();
    // A cached block carries its cache's tag in its heap field; its thread, taking it for use,
    // writes the block's distance back to the heap there.
    auto* const base = reinterpret_cast<uint8_t*>(Qel::MemoryManager::GetDefaultHeap());
    for (void* p : g_caching.blocks) {
        if (p) {
            uint8_t* const block = static_cast<uint8_t*>(p) - Qel::HeapLayout::BlockHeader;
            std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(block + 4))
                .store(static_cast<uint32_t>(block - base), std::memory_order_relaxed);
        }
    }
    Qel::MemoryManager::Report(Qel::MemoryManager::GetDefaultHeap(), true, false);
    g_caching.end.store(true, std::memory_order_release);
    g_caching.thread.join();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "exhaust") == 0) {
        for (;;)
            g_leak = new char[1024];
    }
    Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                   Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "report") == 0) {
            Qel::MemoryManager::Report(Qel::MemoryManager::GetSafeHeap(), true, false);
        } else if (std::strcmp(argv[i], "device") == 0) {
            if (!UseTheDevice())
                return 2;
        } else if (std::strcmp(argv[i], "leak") == 0) {
            g_leak = new char[10];
            std::memcpy(g_leak, "PROBE-LEAK", 10);
        } else if (std::strcmp(argv[i], "ahead") == 0) {
            g_caching.smallOnesAhead = true;
        } else if (std::strcmp(argv[i], "cached") == 0) {
            Qel::MemoryManager::Deallocate(Qel::MemoryManager::Allocate(16)); // this thread's cache is live now,
            // and goes back to the heap before exit handlers run
            std::atexit(&ReportWhileBlocksLeaveACache);
        }
    }
    return 0;
}
