#pragma once
// What the benchmarks of the editor's windows share: they run under an X server of their own
// (tools/run-under-xvfb.sh, which they start themselves when no display is set), from their own
// folder, on the toolkit and the engine's renderer, with the demo data mounted for the tilesets
// and the graphics, in the editor's display mode with the objects' looks from the game's scene
// files, as the editor runs. The target defines RUN_UNDER_XVFB and PELAMIRA_GAME_DIR, relative to
// the benchmark's folder.

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/SceneCache.h"
#include "src/Common/Tileset.h"

#include "tests/QelEngine/PyraSources/RendererTestSupport.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "BenchSupport.h"

#include <wx/app.h>
#include <wx/init.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Bench {

// The editor's display mode: the objects show their looks, as in the editor.
constexpr int EditorToolMode = 2;

// Starts the toolkit and the renderer, mounts the demo data, loads its tilesets and returns what
// measure() returns, letting all of it go afterwards; 1 when the toolkit does not start. measure
// destroys the windows it made.
template <class Measure>
int RunOnToolkit(const char* name, Measure measure)
{
    static int argc = 1;
    static std::string program;
    program = name;
    static char* argv[] = {program.data(), nullptr};
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "%s: the toolkit does not start (no X display?)\n", name);
        return 1;
    }
    Qel::VarManager::Instance().SetInt("BackBufferAlpha", 0);
    Window gameWindow(64, 48);
    Qel::Testing::FrameHost mainHost(64, 48);
    Qel::DX8Renderer renderer;
    StartRenderer(gameWindow, renderer, mainHost);
    Qel::Actor::SetToolMode(EditorToolMode);
    Qel::BundleSystem::Instance().MountPlainBundle(PELAMIRA_GAME_DIR);
    Qel::DirectoryAttributes::Instance().LoadAll();
    LoadTilesets(false);
    // The engine's fonts, for the texts some objects show, and the objects' looks, which go before
    // the textures are let go of.
    Qel::FontSubsystem().Create();
    Qel::FontSubsystem::Get().LoadSystemFont();
    int result = 0;
    {
        SceneCache scenes;
        ObjectVisuals visuals(scenes);
        ObjectVisuals::Scope visualsInUse(visuals);
        result = measure();
    }

    Qel::FontSubsystem::Get().UnloadAll();
    Qel::FontSubsystem::Destroy();
    UnloadTilesets();
    Qel::TextureManager& textures = Qel::TextureManager::Instance();
    while (textures.UnloadUnreferenced(100)) {
    }
    Qel::Actor::SetToolMode(0);
    Qel::RendererSubsystem::Set(nullptr);
    renderer.DestroyAllRenderContexts();
    wxEntryCleanup();
    return result;
}

// The benchmark's main: from its own folder, under an X server (started here again under one of
// its own when no display is set), on the default heap, through RunOnToolkit.
template <class Measure>
int EditorBenchMain(int argc, char** argv, const char* name, Measure measure)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::current_path(self.parent_path());
    if (!std::getenv("DISPLAY") && (argc < 2 || std::string(argv[1]) != "--under-x")) {
        const std::string script = RUN_UNDER_XVFB;
        const std::string path = self.string();
        execl(script.c_str(), script.c_str(), path.c_str(), "--under-x", static_cast<char*>(nullptr));
        std::perror((std::string(name) + ": run-under-xvfb.sh").c_str());
        return 1;
    }
    CreateDefaultHeap();
    return RunOnToolkit(name, measure);
}

} // namespace Bench
