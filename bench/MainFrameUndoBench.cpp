// Undo of tile dabs through the editor's main frame, under an X server of its own (it starts
// tools/run-under-xvfb.sh itself when no display is set): a new level whose main layer is made
// 256 x 256 cells of 256 level pixels, the tile brush chosen with the first tileset's button, then
// single-vertex dabs at distinct vertices given as left presses to the level window, then Edit >
// Undo for every one of them and Edit > Redo for every one, each step followed by the frame's idle
// handler, as the toolkit runs them. Reported per step (median and worst), in total, and the
// resident memory the history holds. The same on 1,000 dabs and on a 64 x 64 level shows whether
// the costs grow with the level or the history. A second pass does it all again with the Properties
// pane showing the main layer, whose rows are shown anew after the steps that change it. The demo
// data gives the tilesets.

#include "Editor/Shell/BitmapToggle.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Shell/ToolsPane.h"
#include "Editor/Window/EditTilesetState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/Properties/PropertyEditor.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include "tests/QelEngine/Common/TempFolder.h"

#include "BenchMemory.h"
#include "BenchTable.h"
#include "EditorBenchRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Width = 1280, Height = 800;
// A cell is 256 level pixels.
constexpr float TileSize = Pixels::ToGameUnits(256.0f);

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "MainFrameUndoBench: %s\n", what);
    std::abort();
}

class Run {
public:
    explicit Run(MainFrame& main) : main(main) {}

    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&main);
        main.GetEventHandler()->ProcessEvent(event);
        Idle();
    }
    void Idle()
    {
        wxIdleEvent event;
        event.SetEventObject(&main);
        main.GetEventHandler()->ProcessEvent(event);
    }

    void Go(int side, int dabs, bool paneShowsLayer)
    {
        Command(wxID_NEW);
        EditorWindow& window = *main.GetActiveEditorWindow();
        window.SetClientSize(Width, Height);
        Layer& layer = *window.GetDocument().GetMainLayer();
        for (const std::string& refused : {layer.SetTileSize(TileSize), layer.SetTileLayerRect({0, 0, side - 1, side - 1})})
            if (!refused.empty())
                Fail(refused.c_str());
        window.UpdateSceneBounds();
        // The whole level in view: a vertex is five pixels wide.
        window.GetView().SetZoom(0, {Width * 0.5f, Height * 0.5f});
        window.CenterOnScene();
        window.ScrollTo(window.GetView().GetViewOrigin());
        if (paneShowsLayer) {
            // Shown anew: without a window manager the new level's tab is not yet the active one
            // when the pane first looks, and the pane lets go of what the level shows.
            window.ShowProperties(nullptr);
            window.ShowProperties(&layer);
            Idle();
            if (main.GetPropertyEditor().GetShownObject() != &layer)
                Fail("the Properties pane does not show the main layer");
        }

        // The first tileset's button gives the window the tile brush.
        BitmapToggle* button = main.GetToolsPane().GetTileButtons().at(1);
        wxCommandEvent toggled(EVT_BITMAP_TOGGLE, button->GetId());
        toggled.SetEventObject(button);
        toggled.SetInt(1);
        button->ProcessWindowEvent(toggled);
        if (!dynamic_cast<EditTilesetState*>(&window.GetState()))
            Fail("the tileset's button gave the window no tile brush");

        // Distinct vertices inside the grid and in view, in a random order; each pressed at the
        // middle of the square of points that pick it.
        const Qel::Aabb2 visible = window.GetView().GetVisibleRect();
        std::vector<wxPoint> pixels;
        for (int y = 2; y <= side - 4; ++y)
            for (int x = 2; x <= side - 4; ++x) {
                const Qel::Vector2 world((float(x) + 1.0f) * TileSize, (float(y) + 1.0f) * TileSize);
                if (!visible.Contains(world))
                    continue;
                const Qel::Vector2 pixel = window.GetView().WorldToScreen(world);
                pixels.emplace_back(int(std::lround(pixel.x)), int(std::lround(pixel.y)));
            }
        std::mt19937 random(60);
        std::shuffle(pixels.begin(), pixels.end(), random);
        if (int(pixels.size()) < dabs)
            Fail("fewer vertices in view than dabs");

        UndoStack& history = window.GetUndoStack();
        const long residentBefore = Bench::ResidentKb();
        const long peakBefore = Bench::PeakResidentKb();
        Bench::StepTimes dab, undo, redo;
        Bench::TimeSteps(dab, dabs, [&](int i) {
            Press(window, wxEVT_LEFT_DOWN, pixels[size_t(i)], true);
            Press(window, wxEVT_LEFT_UP, pixels[size_t(i)], false);
            Idle();
        });
        const long residentAfter = Bench::ResidentKb();
        const long peakAfter = Bench::PeakResidentKb();
        if (int(history.GetSize()) != dabs)
            Fail((std::to_string(history.GetSize()) + " steps in the history for " + std::to_string(dabs) + " dabs").c_str());
        Bench::TimeSteps(undo, dabs, [&](int) { Command(wxID_UNDO); });
        if (history.CanUndo())
            Fail("a step is left to undo");
        Bench::TimeSteps(redo, dabs, [&](int) { Command(wxID_REDO); });
        if (history.CanRedo())
            Fail("a step is left to redo");
        if (paneShowsLayer && main.GetPropertyEditor().GetShownObject() != &layer)
            Fail("the Properties pane no longer shows the main layer");

        const double growthKb = double(residentAfter - residentBefore);
        std::printf("%d x %d cells, %d dabs through the main frame%s:\n", side, side, dabs,
                    paneShowsLayer ? ", the Properties pane showing the layer" : "");
        for (const auto& [name, times] : {std::pair<const char*, const Bench::StepTimes*>{"dab ", &dab},
                                          std::pair<const char*, const Bench::StepTimes*>{"undo", &undo},
                                          std::pair<const char*, const Bench::StepTimes*>{"redo", &redo}})
            std::printf("  %s  median %.2f us, worst %.2f ms, total %.1f ms\n", name, times->Median() * 1000,
                        times->Worst(), times->total);
        Bench::PrintHistoryMemory(growthKb, peakAfter - peakBefore, dabs);
        std::printf("  targets: undo of all under 1 s: %s; no step over 5 ms: %s; history under 10 MB: %s\n",
                    undo.total < 1000.0 ? "yes" : "NO",
                    std::max({dab.Worst(), undo.Worst(), redo.Worst()}) < 5.0 ? "yes" : "NO",
                    growthKb < 10.0 * 1024 ? "yes" : "NO");

        // The document goes, unasked.
        for (wxWindow* w = &window; w; w = w->GetParent())
            if (auto* document = dynamic_cast<ChildFrame*>(w)) {
                document->Destroy();
                break;
            }
        wxTheApp->ProcessIdle();
    }

private:
    static void Press(EditorWindow& window, wxEventType type, const wxPoint& pixel, bool left)
    {
        wxMouseEvent event(type);
        event.SetEventObject(&window);
        event.SetPosition(pixel);
        event.SetLeftDown(left);
        window.ProcessWindowEvent(event);
    }

    MainFrame& main;
};

int Measure()
{
    QelTest::TempFolder project;
    auto* main = new MainFrame("MainFrameUndoBench", project.Path());
    main->Show();
    Run run(*main);
    for (const bool paneShowsLayer : {false, true}) {
        run.Go(256, 10000, paneShowsLayer);
        run.Go(256, 1000, paneShowsLayer);
        run.Go(64, 1000, paneShowsLayer);
    }

    main->Destroy();
    wxTheApp->ProcessIdle();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return Bench::EditorBenchMain(argc, argv, "MainFrameUndoBench", Measure);
}
