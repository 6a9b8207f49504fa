#pragma once
// What the benchmarks share: the engine's default heap, a window of a fixed size for the headless
// device, the renderer started on a host, and the median of timings.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/SurfaceHost.h"

#include "tests/QelEngine/PyraSources/SizedRenderWindow.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Bench {

// As the engine's entry point does: the default heap for everything that follows.
inline void CreateDefaultHeap()
{
    Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                   Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
}

using Window = Qel::Testing::SizedRenderWindow;

// Makes window the game's window and renderer, drawing into host, the process's renderer.
inline Qel::RenderContext* StartRenderer(Window& window, Qel::DX8Renderer& renderer, Host::Gpu::SurfaceHost& host)
{
    Qel::GameRenderWindowSubsystem::Set(&window);
    renderer.Initialize();
    Qel::RenderContext* context = renderer.CreateRenderContext(&host, false);
    renderer.SetRenderContext(context);
    Qel::RendererSubsystem::Set(&renderer);
    return context;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace Bench
