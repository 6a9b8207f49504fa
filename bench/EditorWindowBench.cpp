// The editor's level window at 1280 x 800, drawing through the engine's renderer on the software GL
// driver, under an X server of its own (tools/run-under-xvfb.sh, which it starts itself when no
// display is set), in the editor's display mode (the objects' looks shown, EditorBenchRun.h).
// Measured, as medians:
// - on the benchmark level of 256 x 256 cells with 2,000 objects (EditorBenchLevel.h), one frame
//   as the window makes it: the level stepped (a timer tick and an idle), drawn into the window's
//   render context, read back and put on the window, at zoom index 7 (a level pixel a pixel, the
//   20 ms timer period the target) and at zoom index 0 (the whole level in view);
// - on the demo's Level50, each step a designer takes as the window runs it: opening the file, the first frame, saving it, one dab of the tile brush
//   (a left press in the view) with the frame that shows it, its undo with its frame, and a frame
//   at zoom index 7;
// - making the Additional-graphic page's previews, one 75 x 75 preview per demo graphic: the
//   window, its graphic and its first picture.
//
// Frames, LevelRuns and PreviewRuns set how long it runs.

#include "EditorBenchLevel.h"

#include "Editor/Common/SceneCache.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/PreviewWindow.h"

#include "tests/QelEngine/Common/TempFolder.h"

#include "EditorBenchRun.h"
#include "BenchQuick.h"

#include <wx/dcclient.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Width = 1280, Height = 800;
const int Frames = Bench::Scaled(60, 2);
constexpr int PreviewSide = 75;
const int PreviewRuns = Bench::Scaled(5, 1);
const int LevelRuns = Bench::Scaled(9, 1);
// The demo level, relative to the demo's folder, and its copy's in the project.
constexpr const char* DemoLevel = "Data/Levels/Level50.vql";
constexpr const char* DemoLevelCopy = "Levels/Level50.vql";

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One frame of the window: stepped, drawn, read back and shown. The level steps by the time since
// the last frame, as the window's own clock tells it.
void Frame(EditorWindow& window)
{
    wxTimerEvent tick(window.GetTimer());
    window.OnTimer(tick);
    window.NotifyIdle();
    window.Paint();
    wxClientDC dc(&window);
    dc.DrawBitmap(window.GetFrame(), 0, 0);
}

double MedianFrameMs(EditorWindow& window)
{
    std::vector<double> frames;
    for (int i = 0; i < Frames + 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Frame(window);
        // The first frames fill the caches.
        if (i >= 5)
            frames.push_back(Since(start));
    }
    return Bench::Median(frames);
}

// The view at the zoom index, centred on the point.
void ViewAt(EditorWindow& window, int index, const Qel::Vector2& centre)
{
    window.GetView().SetZoom(index, {Width * 0.5f, Height * 0.5f});
    window.SetViewCenter(centre);
    window.ScrollTo(window.GetView().GetViewOrigin());
}

// The steps on the demo level, each one's median in milliseconds.
struct LevelSteps {
    double open = 0, firstFrame = 0, save = 0, dab = 0, undo = 0, frame = 0;
    size_t objects = 0;
};

// A left press and release at the pixel, as the mouse gives them to the view.
void Click(EditorWindow& window, const wxPoint& pixel)
{
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetPosition(pixel);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.SetEventObject(&window);
        window.ProcessWindowEvent(event);
    }
}

// Opens the demo level in the window LevelRuns times, each time through the steps; false with the
// reason on the error stream when a step fails.
bool MeasureDemoLevel(EditorWindow& window, LevelSteps& steps)
{
    std::vector<double> open, firstFrame, save, dab, undo, frame;
    for (int run = 0; run < LevelRuns; ++run) {
        std::string message;
        auto start = std::chrono::steady_clock::now();
        if (!window.LoadLevel(DemoLevelCopy, message)) {
            std::fprintf(stderr, "EditorWindowBench: %s\n", message.c_str());
            return false;
        }
        open.push_back(Since(start));
        // The view where the window puts it on opening, at a level pixel a pixel.
        ViewAt(window, 7, window.GetView().GetVisibleRect().GetCenter());
        start = std::chrono::steady_clock::now();
        Frame(window);
        firstFrame.push_back(Since(start));

        start = std::chrono::steady_clock::now();
        if (!window.SaveLevel(false)) {
            std::fprintf(stderr, "EditorWindowBench: the level was not saved\n");
            return false;
        }
        save.push_back(Since(start));

        // A dab of the first tileset at the vertex in the middle of the view: the view's tile brush.
        window.SetState(std::make_unique<EditTilesetState>(window, uint8_t(1), EditTilesetState::Hooks{}));
        const size_t history = window.GetUndoStack().GetSize();
        start = std::chrono::steady_clock::now();
        Click(window, wxPoint(Width / 2, Height / 2));
        Frame(window);
        dab.push_back(Since(start));
        if (window.GetUndoStack().GetSize() != history + 1) {
            std::fprintf(stderr, "EditorWindowBench: the dab made no step of the history\n");
            return false;
        }
        start = std::chrono::steady_clock::now();
        window.Undo();
        Frame(window);
        undo.push_back(Since(start));
        window.SetState(nullptr);
        if (run == 0)
            steps.frame = MedianFrameMs(window);
        steps.objects = window.GetDocument().GetObjects().GetCount();
    }
    steps.open = Bench::Median(open);
    steps.firstFrame = Bench::Median(firstFrame);
    steps.save = Bench::Median(save);
    steps.dab = Bench::Median(dab);
    steps.undo = Bench::Median(undo);
    return true;
}

std::vector<std::string> DemoGraphics()
{
    std::vector<std::string> names{"GradientCircle", "OcclusionCircle"};
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(PELAMIRA_GAME_DIR) + "/Data/LandscapeElements"))
        if (entry.is_regular_file() && entry.path().extension() != ".svg")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    names.insert(names.end(), files.begin(), files.end());
    return names;
}

int Measure()
{
    QelTest::TempFolder project;
    std::filesystem::create_directories(project / "Levels");
    Bench::MakeEditorLevel(project.Path());

    auto* frame = new wxFrame(nullptr, wxID_ANY, "EditorWindowBench", wxDefaultPosition, wxSize(Width + 40, Height + 80));
    frame->Show();
    auto* window = new EditorWindow(frame, wxID_ANY, project.Path());
    window->SetTimerActive(false);
    window->SetClientSize(Width, Height);
    std::string message;
    if (!window->LoadLevel("Levels/Bench.vql", message)) {
        std::fprintf(stderr, "EditorWindowBench: %s\n", message.c_str());
        frame->Destroy();
        wxTheApp->ProcessIdle();
        return 1;
    }
    const Qel::Vector2 centre = window->GetView().GetSceneBounds().GetCenter();
    std::vector<std::pair<int, double>> zooms;
    for (const int index : {7, 0}) {
        ViewAt(*window, index, centre);
        zooms.emplace_back(index, MedianFrameMs(*window));
    }

    std::filesystem::copy_file(std::string(PELAMIRA_GAME_DIR) + "/" + DemoLevel, project / DemoLevelCopy);
    LevelSteps demo;
    if (!MeasureDemoLevel(*window, demo)) {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        return 1;
    }

    const std::vector<std::string> graphics = DemoGraphics();
    std::vector<double> pages;
    for (int run = 0; run < PreviewRuns; ++run) {
        SceneCache scenes;
        std::vector<PreviewWindow*> previews;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < graphics.size(); ++i) {
            auto* preview = new PreviewWindow(frame, wxID_ANY, wxPoint(int(i) * PreviewSide, 0),
                                              wxSize(PreviewSide, PreviewSide), wxTAB_TRAVERSAL, scenes);
            preview->SetGraphic(graphics[i]);
            preview->Paint();
            previews.push_back(preview);
        }
        pages.push_back(Since(start));
        for (PreviewWindow* preview : previews)
            preview->Destroy();
        wxTheApp->ProcessIdle();
    }

    std::printf("level window of %d x %d pixels in tool mode %d\n", Width, Height, Bench::EditorToolMode);
    std::printf("level of %d x %d cells and %d objects (median of %d frames)\n", Bench::EditorLevelSide,
                Bench::EditorLevelSide, Bench::EditorLevelStems + 1, Frames);
    for (const auto& [index, ms] : zooms)
        std::printf("  %-44s %8.2f ms%s\n", ("a frame at zoom index " + std::to_string(index)).c_str(), ms,
                    index == 7 ? (ms < EditorWindow::TimerPeriodMs ? "  (under the 20 ms period)" : "  (OVER the 20 ms period)") : "");
    std::printf("  %-44s %8.2f ms (median of %d pages)\n",
                ("the previews of the " + std::to_string(graphics.size()) + " demo graphics").c_str(),
                Bench::Median(pages), PreviewRuns);
    std::printf("%s, %zu objects, as the editor runs it (median of %d runs; frames: of %d)\n", DemoLevel,
                demo.objects, LevelRuns, Frames);
    const std::pair<const char*, double> demoSteps[] = {
        {"opening it", demo.open},
        {"its first frame", demo.firstFrame},
        {"saving it", demo.save},
        {"a dab of the tile brush and its frame", demo.dab},
        {"the dab's undo and its frame", demo.undo},
        {"a frame at zoom index 7", demo.frame},
    };
    for (const auto& [step, ms] : demoSteps)
        std::printf("  %-44s %8.2f ms\n", step, ms);

    frame->Destroy();
    wxTheApp->ProcessIdle();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return Bench::EditorBenchMain(argc, argv, "EditorWindowBench", Measure);
}
