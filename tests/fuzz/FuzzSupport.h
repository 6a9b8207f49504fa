#pragma once
// What the fuzz targets share: the fatal path turned into an exception, a headless device behind a
// window of a fixed size and the bytes of a memory stream. Their data folders, tilesets and scene
// libraries come from tests/Support/StageFolder.h.

#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/Device.h"

#include "tests/QelEngine/PyraSources/SizedRenderWindow.h"
#include "tests/Support/StageFolder.h"

#include <string>

namespace Fuzz {

// Thrown by the fatal path instead of ending the process, so that bad input is an expected outcome.
struct FatalError {
};

[[noreturn]] inline void ThrowOnFatal(const char*, const char*)
{
    throw FatalError{};
}

using Window = Qel::Testing::SizedRenderWindow;

// A surface that shows nothing.
class NoHost final : public Host::Gpu::SurfaceHost {
public:
    NoHost(int width, int height) : size{width, height} {}

    Host::Gpu::Size ClientSize() const override { return size; }
    void ShowFrame(const uint32_t*, int, int) override {}

private:
    Host::Gpu::Size size;
};

// The headless device of a window of width x height, the process's renderer while it lives.
struct HeadlessDevice {
    HeadlessDevice(int width, int height) : window(width, height), host(width, height)
    {
        Qel::GameRenderWindowSubsystem::Set(&window);
        renderer.Initialize();
        renderer.SetRenderContext(renderer.CreateRenderContext(&host, false));
        Qel::RendererSubsystem::Set(&renderer);
    }

    Window window;
    NoHost host;
    Qel::DX8Renderer renderer;
};

inline std::string Bytes(Qel::MemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

} // namespace Fuzz
