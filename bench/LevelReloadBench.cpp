// A death's level reload in the in-game screen, on a demo level (Level23 unless named), headless
// at 1024 x 768 on the software GL driver with fixed 10 ms frames: the level played a little, a
// checkpoint taken, then the avatar failed over and over, each time the screen fading out and
// bringing the level back from the checkpoint as the game does.
//
//   LevelReloadBench [Level23] [--deaths=N] [--afresh] [--quick]
//
// With --afresh no checkpoint is taken: each death starts the level from its file.
// Printed, over the deaths: the processor time of the frame that replaced the level and of the
// largest frame of the fade before it and of the frames after it (update and submission), median and
// largest; and after each death the resident memory and the engine's heap in use, to see whether a
// level played over and over keeps memory.
// With QEL_PERF_CONTROL and QEL_PERF_ACK naming the control and answer pipes of a profiler started
// paused (perf record --control fifo:PIPE,ACK -D -1), the profile covers the frames that replaced the level only (after the
// first death, which tells how many frames the fade takes); so does valgrind's callgrind given
// --collect-atstart=no --toggle-collect='*ProfiledFrame*'.
// With --quick two deaths are played, with fewer frames between (as in the test suite, where the
// figures are not judged).

#include "Support/DemoScreen.h"

#include "src/Game/Level.h"
#include "src/Game/Profile.h"

#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/PyraSources/Common/RenderContext.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "BenchMemory.h"
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int FrameMs = 10;
constexpr int DefaultDeaths = 20;
// Frames played before the checkpoint, and after each restart before the next death; fewer in the
// quick mode.
constexpr int PlayFrames = 150;
constexpr int QuickPlayFrames = 20;

using Bench::EnterProgramFolder;
using Bench::Profiler;
using Bench::ThreadMilliseconds;

// A frame that replaced the level, under the profiler.
template <class Frame>
[[gnu::noinline]] double ProfiledFrame(Frame& frame)
{
    Profiler("enable");
    const double ms = frame();
    Profiler("disable");
    return ms;
}

struct Figures {
    std::vector<double> values;
    void Print(const char* what) const
    {
        if (values.empty())
            return;
        std::printf("  %-52s %8.3f %8.3f ms\n", what, Bench::Median(values),
                    *std::max_element(values.begin(), values.end()));
    }
};

} // namespace

int main(int argc, char** argv)
{
    EnterProgramFolder();
    Bench::CreateDefaultHeap();
    std::string name = "Level23";
    int deaths = DefaultDeaths;
    bool afresh = false;
    int playFrames = PlayFrames;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--deaths="))
            deaths = std::clamp(std::atoi(arg.c_str() + 9), 1, 10000);
        else if (arg == "--afresh")
            afresh = true;
        else if (arg == "--quick") {
            deaths = 2;
            playFrames = QuickPlayFrames;
        }
        else
            name = arg;
    }

    Bench::Window window(Width, Height);
    Bench::DiscardingHost host(Width, Height);
    Qel::DX8Renderer renderer;
    Qel::RenderContext* context = Bench::StartRenderer(window, renderer, host);
    int failed = 0;
    {
        GameTest::DemoLevelData demo;
        GameTest::DemoScreen screen(demo, "Data/Levels/" + name + ".vql");
        if (!screen.screen->GetLevel()) {
            std::fprintf(stderr, "the in-game screen started no level on %s\n", name.c_str());
            return 1;
        }
        auto frame = [&] {
            const double start = ThreadMilliseconds();
            screen.Frame(FrameMs);
            screen.screen->AcquireResources();
            renderer.BeginRenderFrame();
            renderer.ClearScreen(Qel::Color(0xFF000000u));
            renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(float(Width), float(Height)));
            screen.screen->RenderStandalone();
            renderer.EndRenderFrame();
            screen.screen->ReleaseResources();
            const double ms = ThreadMilliseconds() - start;
            int w = 0, h = 0;
            context->CaptureBackBuffer(w, h);
            return ms;
        };
        for (int i = 0; i < playFrames; ++i)
            frame();
        if (!afresh)
            screen.screen->RequestCheckpoint();
        for (int i = 0; i < 5; ++i)
            frame();
        if (!afresh && !screen.screen->GetProfile().GetSavedGame()) {
            std::fprintf(stderr, "no checkpoint was taken on %s\n", name.c_str());
            return 1;
        }

        Figures replacing, fade, after;
        std::vector<long> residentKb;
        std::vector<size_t> heapKb;
        int fadeFrames = 0;
        for (int death = 0; death < deaths; ++death) {
            Level* level = screen.screen->GetLevel();
            level->Fail();
            double fadeMax = 0.0;
            int frames = 0;
            for (; screen.screen->GetLevel() == level && frames < 1000; ++frames) {
                // The fade lasts as long at every death: the first tells which frame replaces.
                const double ms = frames + 1 == fadeFrames ? ProfiledFrame(frame) : frame();
                if (screen.screen->GetLevel() == level)
                    fadeMax = std::max(fadeMax, ms);
                else
                    replacing.values.push_back(ms);
            }
            if (screen.screen->GetLevel() == level || !screen.screen->GetLevel()) {
                std::fprintf(stderr, "the level was not reloaded after death %d\n", death + 1);
                failed = 1;
                break;
            }
            fadeFrames = frames;
            fade.values.push_back(fadeMax);
            double afterMax = 0.0;
            for (int i = 0; i < playFrames; ++i)
                afterMax = std::max(afterMax, frame());
            after.values.push_back(afterMax);
            residentKb.push_back(Bench::ResidentKb());
            heapKb.push_back(Qel::MemoryManager::GetHeapAllocateSize() / 1024);
        }
        std::printf("%s, %d deaths, each %s: update and submission (processor), median and largest\n",
                    name.c_str(), int(replacing.values.size()),
                    afresh ? "starting the level afresh" : "reloaded from the checkpoint");
        replacing.Print("the frame that replaced the level");
        fade.Print("largest frame of the fade before it");
        after.Print(Qel::Sprintf("largest of the %d frames after it", playFrames).c_str());
        std::printf("  resident memory / heap in use after each death (MiB):");
        for (size_t i = 0; i < residentKb.size(); ++i)
            std::printf(" %.1f/%.1f", double(residentKb[i]) / 1024, double(heapKb[i]) / 1024);
        std::printf("\n");
    }
    Qel::RendererSubsystem::Set(nullptr);
    while (Qel::TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return failed;
}
