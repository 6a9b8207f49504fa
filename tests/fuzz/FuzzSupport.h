#pragma once
// What the fuzz targets share: the fatal path turned into an exception, a headless device behind a
// window of a fixed size and the bytes of a memory stream. Their data folders, tilesets and scene
// libraries come from tests/Support/StageFolder.h and SceneLibraries.h.

#include "FuzzFatal.h"

#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/Device.h"

#include "tests/QelEngine/PyraSources/SizedRenderWindow.h"
#include "tests/Support/SceneLibraries.h"
#include "tests/Support/StageFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Fuzz {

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

// The system font as the game always has one: a level draws text (a house's counter, score
// popups). Made once for the process, kept while it runs.
inline void StartSystemFont()
{
    if (Qel::FontSubsystem::GetIfExists())
        return;
    Qel::FontSubsystem().Create();
    Qel::FontSubsystem::Get().LoadSystemFont();
}

// The character, item and effect libraries the game tests play with: the demo data's, with the
// tests' stand-ins, so that a level may place any of the game's classes and reach play.
inline void WriteGameSceneLibraries(const GameTest::StageFolder& folder)
{
    for (const char* name : GameTest::kSceneLibraryNames)
        folder.Write(std::string("Data/") + name, GameTest::TestSceneLibrary(name));
}

// Under the build's seed check (FUZZ_SEED_CHECK set) a target whose seeds must be taken ends
// with a message when one is refused: a committed seed that the current reader refuses no longer
// leads anywhere and is to be made again.
inline void SeedRefused(const char* target, const std::string& why)
{
    if (!std::getenv("FUZZ_SEED_CHECK"))
        return;
    std::fprintf(stderr, "%s: a seed no longer loads: %s\n", target, why.c_str());
    std::abort();
}

// The folder a target writes the seeds it makes from the current writer to, when the build asks
// for them (FUZZ_MAKE_SEEDS set); null otherwise.
inline const char* SeedFolder()
{
    return std::getenv("FUZZ_MAKE_SEEDS");
}

// The sanitizers do not see inside the engine's heaps: a target checks them after every input.
inline void CheckHeaps()
{
    if (const char* failure = Qel::MemoryManager::CheckHeap()) {
        std::fprintf(stderr, "heap check failed: %s\n", failure);
        std::abort();
    }
}

inline std::string Bytes(Qel::MemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

} // namespace Fuzz
