// The game's real frame: the in-game screen on demo levels, as the program runs it, headless at
// 1024 x 768 on the software GL driver, with fixed 10 ms frames and the arrow keys scripted to swim
// the avatar round in a square (a second each way). Printed:
// - launch to the first frame of Level01: the device started (the driver loaded, its shaders
//   compiled), the data mounted with its tuning and tilesets, the screen made (the level read and
//   spawned), and the first frame updated, drawn and read back; copying the demo data aside
//   beforehand, which the program does not do, is left out;
// - per frame of each level, as median, 90th percentile and largest: the level's update, the rest
//   of the screen's update (input routing, the HUD, music and effects), the submission (the
//   screen's drawing handed to the renderer and its commands flushed to the driver), and the
//   driver's drawing, measured by reading the frame back (which waits for the drawing to finish)
//   less a second read-back of the finished frame (the copy alone); each as median, 90th and 99.9th
//   percentile and largest;
// - the program's resident memory over each level's frames, lowest and highest.
// With QEL_SLOW_FRAMES set, each frame whose update and submission took over 4 ms of processor
// time is printed with its span on the monotonic clock, to pick its samples out of a profile
// recorded on that clock.
// The levels are Level01 and one from each later stretch of the story, whose generated levels
// bring in the classes of their stage; other levels can be named on the command line ("Level07").
// The main thread's parts are on its processor time, the driver's (which draws on threads of its
// own) on the wall clock.

#include "Support/DemoScreen.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/PyraSources/Common/RenderContext.h"

#include "BenchMemory.h"
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int Frames = 800;
constexpr int FrameMs = 10;
// Each arrow key is held this many frames in turn.
constexpr int KeyFrames = 100;

using Bench::ThreadMilliseconds;

double WallMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double MonoSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Frames are read back on demand only.
class QuietHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {Width, Height}; }
    bool TakesFrames() const override { return false; }
    void ShowFrame(const uint32_t*, int, int) override {}
};

// An actor that notes the thread's time when it is updated: put next to the level among the
// screen's children, two of them take the level's update between them.
class TimeMark : public Qel::Actor {
public:
    void Update(int32_t) override { at = ThreadMilliseconds(); }
    double at = 0.0;
};

struct Figures {
    std::vector<double> values;
    void Print(const char* what) const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-52s %8.3f %8.3f %8.3f %8.3f ms\n", what, sorted[sorted.size() / 2],
                    sorted[sorted.size() * 9 / 10], sorted[sorted.size() * 999 / 1000], sorted.back());
    }
};

// The benchmark runs in its own folder, where the build's relative paths start.
void EnterProgramFolder()
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::current_path(self.parent_path());
}

// The screen's frame drawn and handed to the driver, as the program draws it.
void DrawFrame(Qel::DX8Renderer& renderer, GameScreen& game)
{
    game.AcquireResources();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(Qel::Color(0xFF000000u));
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(float(Width), float(Height)));
    game.RenderStandalone();
    renderer.EndRenderFrame();
    game.ReleaseResources();
}

// Frames of the in-game screen on one level; false when it could not start.
bool MeasureLevel(Qel::DX8Renderer& renderer, Qel::RenderContext* context, const GameTest::DemoLevelData& demo,
                  const std::string& name)
{
    std::optional<GameTest::DemoScreen> screen(std::in_place, demo, "Data/Levels/" + name + ".vql");
    Level* level = screen->screen->GetLevel();
    if (!level) {
        std::fprintf(stderr, "the in-game screen started no level on %s\n", name.c_str());
        return false;
    }
    auto draw = [&] { DrawFrame(renderer, *screen->screen); };
    auto readBack = [&] {
        int w = 0, h = 0;
        return context->CaptureBackBuffer(w, h);
    };

    // The marks round the level: children update from the last to the first.
    Qel::Scene& game = *screen->screen;
    auto before = std::make_unique<TimeMark>();
    auto after = std::make_unique<TimeMark>();
    const auto at = uint32_t(game.GetChildren().GetIndex(level));
    game.GetChildren().InsertAt(at + 1, before.get());
    game.GetChildren().InsertAt(at, after.get());

    static const char* const keys[] = {"RIGHT_ARROW", "DOWN_ARROW", "LEFT_ARROW", "UP_ARROW"};
    Figures levelMs, screenRestMs, submitMs, driverMs, mainMs;
    const char* held = nullptr;
    float swum = 0.0f;
    Qel::Vector2 last = level->GetAvatar() ? level->GetAvatar()->GetPosition() : Qel::Vector2();
    const size_t objects = level->GetObjects().GetCount();
    long lowestKb = 0, highestKb = 0;
    for (int frame = -20; frame < Frames; ++frame) {
        const char* key = keys[((frame + 20) / KeyFrames) % 4];
        if (key != held) {
            if (held)
                GameTest::DemoScreen::Key(held, false);
            GameTest::DemoScreen::Key(key, true);
            held = key;
        }
        const double mono0 = MonoSeconds();
        const double start = ThreadMilliseconds();
        screen->Frame(FrameMs);
        const double updated = ThreadMilliseconds();
        draw();
        const double submitted = ThreadMilliseconds();
        const double readStart = WallMilliseconds();
        readBack();
        const double finished = WallMilliseconds();
        readBack();
        const double copied = WallMilliseconds();
        // A level the avatar lost or won is replaced; its frames so far are what it gave.
        if (screen->screen->GetLevel() != level)
            break;
        if (const Avatar* avatar = level->GetAvatar()) {
            swum += (avatar->GetPosition() - last).GetLength();
            last = avatar->GetPosition();
        }
        if (frame < 0)
            continue;
        const double levelPart = after->at - before->at;
        levelMs.values.push_back(levelPart);
        screenRestMs.values.push_back(updated - start - levelPart);
        submitMs.values.push_back(submitted - updated);
        driverMs.values.push_back(std::max(0.0, (finished - readStart) - (copied - finished)));
        mainMs.values.push_back(submitted - start);
        if (std::getenv("QEL_SLOW_FRAMES") && submitted - start > 4.0)
            std::fprintf(stderr, "slow frame %d: %.3f ms, wall %.6f..%.6f\n", frame, submitted - start, mono0, MonoSeconds());
        const long residentKb = Bench::ResidentKb();
        lowestKb = frame == 0 ? residentKb : std::min(lowestKb, residentKb);
        highestKb = std::max(highestKb, residentKb);
    }
    if (held)
        GameTest::DemoScreen::Key(held, false);
    if (screen->screen->GetLevel() == level) {
        game.GetChildren().Remove(after.get());
        game.GetChildren().Remove(before.get());
    }

    std::printf("%s, %zu objects at the start: per frame over %zu frames (the avatar swam %.0f units): median, "
                "90th and 99.9th percentile, largest\n",
                name.c_str(), objects, levelMs.values.size(), double(swum));
    if (levelMs.values.empty())
        return true;
    levelMs.Print("level update (processor)");
    screenRestMs.Print("input, HUD and the rest of the screen (processor)");
    submitMs.Print("submission to the renderer and driver (processor)");
    mainMs.Print("update and submission together (processor)");
    driverMs.Print("driver's drawing, finished (wall)");
    std::printf("  %-52s %8.1f %8.1f MiB\n", "resident memory while it plays, lowest and highest", double(lowestKb) / 1024,
                double(highestKb) / 1024);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const double launch = WallMilliseconds();
    const double launchProcessor = ThreadMilliseconds();
    EnterProgramFolder();
    Bench::CreateDefaultHeap();

    std::vector<std::string> levels;
    for (int i = 1; i < argc; ++i)
        levels.emplace_back(argv[i]);
    if (levels.empty())
        levels = {"Level01", "Level13", "Level22", "Level31", "Level42", "Level50"};

    // Launch: the device, the data, the screen, the first frame.
    double mark = WallMilliseconds();
    const double startMs = mark - launch;
    Bench::Window window(Width, Height);
    QuietHost host;
    Qel::DX8Renderer renderer;
    Qel::RenderContext* context = Bench::StartRenderer(window, renderer, host);
    const double deviceMs = WallMilliseconds() - mark;

    // The harness copies the data aside before mounting it; a copy made and dropped first tells
    // how long that takes (its mount stays behind, empty).
    std::optional<GameTest::DemoData> trial(std::in_place);
    trial.reset();
    mark = WallMilliseconds();
    trial.emplace();
    const double copyMs = WallMilliseconds() - mark;
    trial.reset();
    mark = WallMilliseconds();
    GameTest::DemoLevelData demo;
    const double dataMs = WallMilliseconds() - mark;

    {
        mark = WallMilliseconds();
        GameTest::DemoScreen screen(demo);
        if (!screen.screen->GetLevel()) {
            std::fprintf(stderr, "the in-game screen started no level\n");
            return 1;
        }
        const double screenMs = WallMilliseconds() - mark;
        mark = WallMilliseconds();
        screen.Frame(FrameMs);
        DrawFrame(renderer, *screen.screen);
        int w = 0, h = 0;
        context->CaptureBackBuffer(w, h);
        const double firstFrameMs = WallMilliseconds() - mark;
        // The steps below from the program's start, without the copies the harness makes.
        const double totalMs = startMs + deviceMs + (dataMs - copyMs) + screenMs + firstFrameMs;

        std::printf("the in-game screen at %d x %d headless, %d ms frames\n", Width, Height, FrameMs);
        std::printf("launch to the first frame of Level01 %27.1f ms wall\n", totalMs);
        // The main thread's own part, copies included, which other programs' load disturbs less.
        std::printf("  %-52s %8.1f ms\n", "the main thread's processor time (copies included)",
                    ThreadMilliseconds() - launchProcessor);
        std::printf("  %-52s %8.1f ms\n", "device started", deviceMs);
        std::printf("  %-52s %8.1f ms\n", "data copied aside and mounted, tuning and tilesets", dataMs);
        std::printf("  %-52s %8.1f ms\n", "screen made, level read and spawned", screenMs);
        std::printf("  %-52s %8.1f ms\n", "first frame updated, drawn and read back", firstFrameMs);
        std::printf("  %-52s %8.1f ms\n", "(of which copying the data aside, left out)", copyMs);
    }

    int failed = 0;
    for (const std::string& name : levels)
        failed += MeasureLevel(renderer, context, demo, name) ? 0 : 1;

    Qel::RendererSubsystem::Set(nullptr);
    while (Qel::TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return failed == 0 ? 0 : 1;
}
