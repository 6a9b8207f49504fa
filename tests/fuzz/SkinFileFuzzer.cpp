// Feeds arbitrary bytes to the application's skin as "Skin\Default.skin", read as the application
// reads it, and uses it as the menus do: a panel of a button, a slider, an edit and a pointer
// picture finds its looks and cursors in the skin by name, each control takes the focus and gets
// steps, "OK" and typing between frames, and the panel is drawn (on a device that records the
// drawing, with the system font for the texts). A syntax or content error is the expected outcome
// for bad input (the fatal path throws here instead of ending the process); a crash, a hang, a
// leak or undefined behaviour is a failure. The seeds are the demo data's skin, copied by the
// build.

#include "../QelEngine/PyraSources/RecordingDevice.h"
#include "../QelEngine/PyraSources/SizedRenderWindow.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Slider.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "FuzzSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Fuzz {

class RecordingRenderer final : public Qel::DX8Renderer {
public:
    RecordingRenderer() : DX8Renderer([this] { return std::make_unique<Qel::Testing::RecordingDriver>(&device); }) {}
    Qel::Testing::RecordingDevice* device = nullptr;
};

class FrameHost final : public ::Host::Gpu::SurfaceHost {
public:
    ::Host::Gpu::Size ClientSize() const override { return {64, 64}; }
};

// The panel the skin dresses.
const char* const kPanel = R"("Qel::Scene" {
	Name "Options"
	Size [ 400.00000 300.00000 ]
	Actors [
		"Qel::Button" { Name "Ok" Position [ 10.00000 10.00000 ] Size [ 80.00000 20.00000 ] Text "OK" }
		"Qel::Slider" { Name "Music" Position [ 10.00000 50.00000 ] Size [ 200.00000 20.00000 ] Value 7.00000 }
		"Qel::Edit" { Name "Player" Position [ 10.00000 90.00000 ] Size [ 200.00000 20.00000 ] MaxLength 8 }
		"Qel::Button" { Name "Close" VisualName "Qel::Button" Position [ 300.00000 10.00000 ] Size [ 40.00000 20.00000 ] }
		"Qel::Image" { Name "Pointer" Size [ 32.00000 32.00000 ] }
	]
})";

struct Stage {
    Stage() : window(64, 64), folder("qelskin")
    {
        Qel::GameRenderWindowSubsystem::Set(&window);
        renderer.Initialize();
        renderer.SetRenderContext(renderer.CreateRenderContext(&host, false));
        Qel::RendererSubsystem::Set(&renderer);
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        folder.Write("Data/Panel.scene", kPanel);
        folder.Mount();
    }

    Qel::Testing::SizedRenderWindow window;
    FrameHost host;
    RecordingRenderer renderer;
    GameTest::StageFolder folder;
};

std::vector<Qel::InputEvent> Events()
{
    std::vector<Qel::InputEvent> events;
    for (const char* action : {"OK", "INCREASE", "DECREASE"})
        events.emplace_back(Qel::ButtonPressed, "VIRTUAL", 0, action);
    events.emplace_back(Qel::ButtonRepeated, "KEYBOARD", 0, "BACKSPACE");
    for (uint16_t code : {0x41, 0xE9, 0x20AC}) {
        Qel::InputEvent typed(Qel::Character, "KEYBOARD", 0, "");
        typed.SetCharacter(code);
        events.push_back(typed);
    }
    return events;
}

void Draw(Stage& stage, Qel::Actor& root)
{
    root.AcquireResources();
    stage.renderer.BeginRenderFrame();
    stage.renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(400, 300));
    root.RenderStandalone();
    stage.renderer.EndRenderFrame();
    root.ReleaseResources();
    stage.renderer.device->ClearLog();
}

void Dress(Stage& stage)
{
    std::unique_ptr<Qel::Actor> panel(Qel::LoadActor("Data/Panel.scene"));
    if (auto* pointer = Qel::DynamicCast<Qel::Image>(panel->FindChild("Pointer", false))) {
        pointer->SetCursor(0, "Default");
        pointer->SetCursor(1, "Hand");
    }
    Qel::FocusNavigator& navigator = *Qel::Application::Instance().focusNavigator;
    navigator.SetRoot(panel.get());
    static const std::vector<Qel::InputEvent> events = Events();
    for (const char* name : {"Ok", "Music", "Player", "Close"}) {
        auto* control = Qel::DynamicCast<Qel::SkinnedControl>(panel->FindChild(name, false));
        if (!control)
            continue;
        navigator.SetFocus(control);
        for (const Qel::InputEvent& event : events)
            control->OnFocusedInput(event);
        navigator.SetInputSuspension(0);
        navigator.Update(10);
        panel->Advance(30);
        Qel::Actor::DeleteQueuedActors();
        Draw(stage, *panel);
    }
    navigator.SetFocus(nullptr);
    navigator.SetRoot(nullptr);
}

} // namespace Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static Fuzz::Stage stage;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    stage.folder.Write("Skin/Default.skin", std::string(reinterpret_cast<const char*>(data), size));
    Qel::Application& application = Qel::Application::Instance();
    try {
        std::unique_ptr<Qel::Actor> loaded(Qel::LoadActor("Skin/Default.skin"));
        if (auto* scene = Qel::DynamicCast<Qel::Scene>(loaded.get())) {
            loaded.release();
            application.skinScene.reset(scene);
            application.focusNavigator = std::make_unique<Qel::FocusNavigator>();
            Fuzz::Dress(stage);
        }
    } catch (const Fuzz::FatalError&) {
        Fuzz::SeedRefused("SkinFileFuzzer", "the skin ended with an error");
    }
    application.focusNavigator.reset();
    application.skinScene.reset();
    Qel::Actor::DeleteQueuedActors();
    Fuzz::CheckHeaps();
    return 0;
}
