#pragma once
// What the fuzz targets share: the fatal path turned into an exception, a headless device behind a
// window of a fixed size, a scratch folder, the bytes of a memory stream, and the scenes a level
// needs to play.

#include "src/Common/Tileset.h"

#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/Device.h"

#include "tests/QelEngine/PyraSources/SizedRenderWindow.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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

// A new folder under the temporary directory, named from prefix ("qeltiles" gives "qeltiles-XXXXXX").
inline std::string MakeScratchFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

inline std::string Bytes(Qel::MemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// A tileset scene of one 8 x 8 image for every piece shape.
inline std::string PieceScene()
{
    std::string scene = "\"Qel::Scene\" {\n Actors [\n";
    for (int shape = 1; shape < 16; ++shape)
        scene += std::string("  \"Qel::Image\" { Name \"") + GetTilePieceName(shape) + "\" Size [ 8 8 ] }\n";
    scene += " ]\n}\n";
    return scene;
}

// The effects and characters scenes a playing level and its avatar take their graphics from, into
// folder's "Data"; extraEffects are more actors of the effects scene.
inline void WriteLevelScenes(const std::string& folder, const std::string& extraEffects = {})
{
    std::ofstream(folder + "/Data/effects.scene")
        << "\"Qel::Scene\" {\n Actors [\n"
           "  \"Qel::Scene\" { Name \"Cursor\" Markers [ \"Qel::Marker\" { Name \"Min\" } "
           "\"Qel::Marker\" { Name \"Max\" Frame 10 } ] }\n"
           "  \"Qel::Scene\" { Name \"SuperGlow\" }\n"
           "  \"Qel::Scene\" { Name \"Invincibility\" }\n"
           "  \"Qel::Scene\" { Name \"Ink\" }\n"
           "  \"Qel::Scene\" { Name \"Whirl\" }\n"
           "  \"Qel::Scene\" { Name \"Outline\" }\n"
           "  \"Qel::Scene\" { Name \"RingWeak\" }\n"
           "  \"Qel::Scene\" { Name \"RingStrong\" }\n"
           "  \"Qel::Scene\" { Name \"RingDefender\" }\n"
           "  \"Qel::Graphic\" { Name \"DefaultLight\" Size [ 64 64 ] }\n"
        << extraEffects << " ]\n}\n";
    std::ofstream(folder + "/Data/characters.scene")
        << "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"Avatar\" }\n"
           "  \"Qel::Scene\" { Name \"AvatarGlow\" }\n ]\n}\n";
}

} // namespace Fuzz
