// The editor's level window on the benchmark level of 256 x 256 cells with 2,000 objects
// (EditorBenchLevel.h), at 1280 x 800, drawing through the engine's renderer on the software GL
// driver, under an X server of its own (tools/run-under-xvfb.sh, which it starts itself when no
// display is set). Measured, as medians:
// - one frame as the window makes it: the level stepped (a timer tick and an idle), drawn into
//   the window's render context, read back and put on the window, at zoom index 7 (a level pixel a
//   pixel, the 20 ms timer period the target) and at zoom index 0 (the whole level in view);
// - making the Additional-graphic page's previews, one 75 x 75 preview per demo graphic: the
//   window, its graphic and its first picture.

#include "EditorBenchLevel.h"

#include "Editor/Common/SceneCache.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/PreviewWindow.h"

#include "tests/QelEngine/Common/TempFolder.h"

#include "EditorBenchRun.h"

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
constexpr int Frames = 60;
constexpr int PreviewSide = 75;
constexpr int PreviewRuns = 5;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The window's frames: stepped, drawn, read back and shown. The level steps by the time since the
// last frame, as the window's own clock tells it.
double MedianFrameMs(EditorWindow& window)
{
    std::vector<double> frames;
    for (int i = 0; i < Frames + 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        wxTimerEvent tick(window.GetTimer());
        window.OnTimer(tick);
        window.NotifyIdle();
        window.Paint();
        {
            wxClientDC dc(&window);
            dc.DrawBitmap(window.GetFrame(), 0, 0);
        }
        // The first frames fill the caches.
        if (i >= 5)
            frames.push_back(Since(start));
    }
    return Bench::Median(frames);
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
        window->GetView().SetZoom(index, {Width * 0.5f, Height * 0.5f});
        window->SetViewCenter(centre);
        window->ScrollTo(window->GetView().GetViewOrigin());
        zooms.emplace_back(index, MedianFrameMs(*window));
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

    std::printf("level window of %d x %d pixels on a level of %d x %d cells and %d objects (median of %d frames)\n",
                Width, Height, Bench::EditorLevelSide, Bench::EditorLevelSide, Bench::EditorLevelStems + 1, Frames);
    for (const auto& [index, ms] : zooms)
        std::printf("  %-44s %8.2f ms%s\n", ("a frame at zoom index " + std::to_string(index)).c_str(), ms,
                    index == 7 ? (ms < EditorWindow::TimerPeriodMs ? "  (under the 20 ms period)" : "  (OVER the 20 ms period)") : "");
    std::printf("  %-44s %8.2f ms (median of %d pages)\n",
                ("the previews of the " + std::to_string(graphics.size()) + " demo graphics").c_str(),
                Bench::Median(pages), PreviewRuns);

    frame->Destroy();
    wxTheApp->ProcessIdle();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return Bench::EditorBenchMain(argc, argv, "EditorWindowBench", Measure);
}
