// Picking in the level window with the real mouse, through the X server: every look of every
// placeable class, and every level graphic the editor places, is picked by what it is, never by
// the light its scene draws round it (halos, glows, a lamp's reach), which the window still draws.

#include "Editor/Common/Coin.h"
#include "Editor/Common/Creature.h"
#include "Editor/Common/Crusher.h"
#include "Editor/Common/FishSchool.h"
#include "Editor/Common/GameObject.h"
#include "Editor/Common/LevelGraphics.h"
#include "Editor/Common/NewLevelItems.h"
#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/SceneCache.h"
#include "Editor/Common/ToxicJunk.h"
#include "Editor/Shell/LevelGraphicsList.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/NewGraphicState.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/PlaceableClasses.h"

#include "tests/Editor/Window/WindowTestSupport.h"
#include "tests/Support/DemoData.h"
#include "tests/Support/ToolkitPump.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/RenderState.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VisualBodyTests {

class StillClock : public Qel::FrameClock {
public:
    uint64_t Counter() override { return 1000; }
    uint64_t Frequency() override { return 1000000; }
    void Sleep(int) override {}
    void SleepMicroseconds(int) override {}
    void Yield() override {}
};

// A part as the designer sees it in the window: light when it is added onto what lies below, or
// fainter than half, as the look hands its colour and blend down to it.
bool SeenAsLight(const Qel::RenderState& withinLook)
{
    return withinLook.blendMode == Qel::BlendMode::Add || withinLook.color.GetAlpha() < 128;
}

// Adds the rectangles of the visible pictures below the actor, in the coordinates its state maps
// to, the light ones to `light` and the others to `body`.
void AddParts(const Qel::Actor& holder, const Qel::RenderState& state, const Qel::RenderState& withinLook,
              Qel::Aabb2& body, Qel::Aabb2& light)
{
    for (const auto& entry : holder.GetChildren()) {
        const Qel::Actor* part = entry.item;
        if (!part || !part->IsVisible())
            continue;
        const Qel::RenderState partState = part->ComputeRenderState(state);
        const Qel::RenderState partWithinLook = part->ComputeRenderState(withinLook);
        const Qel::ClassInfo* info = part->GetClassInfo();
        if (info == &Qel::Graphic::StaticClassInfo() || info == &Qel::Scene::StaticClassInfo()) {
            AddParts(*part, partState, partWithinLook, body, light);
            continue;
        }
        const auto* picture = Qel::DynamicCast<Qel::Graphic>(part);
        if (!picture)
            continue;
        const Qel::Vector2 size = picture->GetSize();
        for (const Qel::Vector2& corner : {Qel::Vector2(0.0f, 0.0f), Qel::Vector2(size.x, 0.0f),
                                           Qel::Vector2(0.0f, size.y), Qel::Vector2(size.x, size.y)})
            (SeenAsLight(partWithinLook) ? light : body).AddPoint(partState.matrix.TransformPoint(corner));
    }
}

// The box of a graphic's pictures in its own coordinates, or of its size when it has none.
Qel::Aabb2 OwnBox(const Qel::Graphic& graphic)
{
    const Qel::Aabb2 box = GetGraphicBounds(graphic);
    return box.IsEmpty() ? Qel::Aabb2({0.0f, 0.0f}, graphic.GetSize()) : box;
}

// The box of the look's body in world units. A look of light alone is all body; a picture with
// no parts is its own body.
Qel::Aabb2 BodyBox(const Qel::Graphic& look)
{
    Qel::Aabb2 body, light;
    const Qel::Actor* parent = look.GetParent();
    const Qel::RenderState state = look.ComputeRenderState(parent ? parent->GetWorldRenderState() : Qel::RenderState());
    AddParts(look, state, Qel::RenderState(), body, light);
    if (!body.IsEmpty())
        return body;
    if (!light.IsEmpty())
        return light;
    const Qel::Aabb2 own = OwnBox(look);
    for (const Qel::Vector2& corner : {own.min, own.max, Qel::Vector2(own.min.x, own.max.y), Qel::Vector2(own.max.x, own.min.y)})
        body.AddPoint(look.GetWorldTransform().TransformPoint(corner));
    return body;
}

// A look of a placeable class: the class made as the new-object tool makes it, then set to one of
// its kinds.
struct Look {
    std::string name;
    std::function<GameObject*()> make;
};

GameObject* MakeObject(const std::string& className)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(className);
    auto* object = info ? Qel::DynamicCast<GameObject>(info->CreateInstance()) : nullptr;
    if (object)
        object->InitNewObject();
    return object;
}

std::vector<Look> EveryLook()
{
    std::vector<Look> looks;
    for (const std::string& name : PlaceableClasses())
        looks.push_back({name, [name] { return MakeObject(name); }});
    const auto kind = [](const char* className, int value, auto set) {
        return Look{std::string(className) + " kind " + std::to_string(value), [=] {
                        GameObject* object = MakeObject(className);
                        set(*object, value);
                        return object;
                    }};
    };
    for (int value = 0; value <= 13; ++value)
        looks.push_back(kind("Crusher", value, [](GameObject& object, int v) {
            Qel::DynamicCast<Crusher>(&object)->SetVisualKind(CrusherVisual(v));
        }));
    looks.push_back(kind("FishSchool", 1, [](GameObject& object, int v) {
        Qel::DynamicCast<FishSchool>(&object)->SetVisualKind(FishSchoolVisual(v));
    }));
    for (int value = 1; value <= 3; ++value)
        looks.push_back(kind("ToxicJunk", value, [](GameObject& object, int v) {
            Qel::DynamicCast<ToxicJunk>(&object)->SetVisualKind(ToxicJunkVisual(v));
        }));
    return looks;
}

class VisualBodyGlTest : public EditorWindowTest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // As the editor program runs: in its display mode, with the engine's fonts for the texts
        // of looks, the coins' sizes of the tuning and the demo data's looks.
        ASSERT_EQ(Qel::Actor::GetToolMode(), 0);
        Qel::Actor::SetToolMode(2);
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        savedCoinScale = std::exchange(g_vars.CoinScale, {1.0f});
        demo = std::make_unique<GameTest::DemoData>();
        visuals.emplace(scenes);
        inUse.emplace(*visuals);

        frame->SetSize(wxSize(1000, 800));
        frame->Raise();
        window = new EditorWindow(frame, wxID_ANY, demo->HostPath(""), &clock);
        window->SetTimerActive(false);
        window->SetClientSize(wxSize(480, 360));
        ASSERT_EQ(window->NewLevel(20, 20, 2.0f), "");
        // 64 pixels to a game unit.
        window->SetZoom(4);
        window->SetViewCenter(kAt);
        window->SetPopupMenuHook([](wxMenu&) {});
        Step();
        window->SetFocus();
        QelTest::PumpToolkitUntil([&] { return window->HasFocus(); });
    }
    void TearDown() override
    {
        if (frame) {
            frame->Destroy();
            frame = nullptr;
            wxTheApp->ProcessIdle();
        }
        inUse.reset();
        visuals.reset();
        g_vars.CoinScale = savedCoinScale;
        if (Qel::FontSubsystem::GetIfExists()) {
            Qel::FontSubsystem::Get().UnloadAll();
            Qel::FontSubsystem::Destroy();
        }
        Qel::Actor::SetToolMode(0);
        demo.reset();
        WindowFixture::TearDown();
    }

    // One step of the level: new looks settle and become hittable.
    void Step()
    {
        wxTimerEvent tick(window->GetTimer());
        window->OnTimer(tick);
        window->NotifyIdle();
    }

    // The client pixel of a world point, and back.
    wxPoint Pixel(const Qel::Vector2& world) const
    {
        const Qel::Vector2 at = window->GetView().WorldToScreen(world);
        return wxPoint(int(at.x + 0.5f), int(at.y + 0.5f));
    }
    Qel::Vector2 World(const wxPoint& pixel) const { return window->PixelToWorld({float(pixel.x), float(pixel.y)}); }
    bool InView(const wxPoint& pixel) const
    {
        const wxSize size = window->GetClientSize();
        return pixel.x >= 2 && pixel.y >= 2 && pixel.x < size.x - 2 && pixel.y < size.y - 2;
    }

    // Before a press at the client pixel: long enough after the last one near it that the two make
    // no double click. The press must end with Released().
    void AwayFromTheLastPress(const wxPoint& pixel)
    {
        const int doubleClick = std::max(500, wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC)) + 50;
        const auto near = [&](const wxPoint& other) { return std::abs(other.x - pixel.x) + std::abs(other.y - pixel.y) < 16; };
        while (near(lastPress) && std::chrono::steady_clock::now() - lastPressTime < std::chrono::milliseconds(doubleClick))
            QelTest::PumpToolkitUntil([] { return false; }, 2);
        lastPress = pixel;
        lastPressTime = std::chrono::steady_clock::now();
    }

    // The pixel nearest to the given one, within a unit, that meets the test; wxDefaultPosition for
    // none.
    static wxPoint Nearest(const wxPoint& from, const std::function<bool(const wxPoint&)>& test)
    {
        for (int r = 0; r < 64; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (std::max(std::abs(dx), std::abs(dy)) == r && test(from + wxPoint(dx, dy)))
                        return from + wxPoint(dx, dy);
        return wxDefaultPosition;
    }

    // Until the window has seen the button's release, which a next press near it must not follow
    // too soon.
    void Released()
    {
        QelTest::PumpToolkitUntil([] { return !wxGetMouseState().LeftIsDown(); }, 100);
        QelTest::PumpToolkitUntil([] { return false; }, 3);
        lastPressTime = std::chrono::steady_clock::now();
    }

    // A click at the client pixel; what the Properties pane then shows.
    Qel::Object* ClickAt(const wxPoint& pixel)
    {
        AwayFromTheLastPress(pixel);
        Qel::Object* const before = window->GetShownObject();
        input.MouseMove(window->ClientToScreen(pixel));
        input.MouseClick();
        QelTest::PumpToolkitUntil([&] { return window->GetShownObject() != before; }, 100);
        Released();
        return window->GetShownObject();
    }

    // A press at the client pixel and a move away from it in the direction; true when it starts a
    // box selection with nothing picked. The release ends it.
    bool PressStartsABox(const wxPoint& pixel, const wxPoint& away)
    {
        AwayFromTheLastPress(pixel);
        input.MouseMove(window->ClientToScreen(pixel));
        input.MouseDown();
        QelTest::PumpToolkitUntil([] { return false; }, 4);
        input.MouseMove(window->ClientToScreen(pixel + away));
        const auto boxing = [&] {
            EditObjectState* tool = window->GetEditObjectState();
            return tool && tool->GetTool().IsBoxSelecting();
        };
        QelTest::PumpToolkitUntil(boxing, 100);
        const bool started = boxing() && window->GetShownObject() == nullptr && !window->IsDragging();
        input.MouseUp();
        QelTest::PumpToolkitUntil([&] { return !boxing(); }, 100);
        Released();
        return started;
    }

    // The four points half a unit past the body's box, left, right, above and below its middle,
    // and the direction of each.
    static std::vector<std::pair<Qel::Vector2, Qel::Vector2>> PastTheBody(const Qel::Aabb2& body)
    {
        const Qel::Vector2 middle = body.GetCenter();
        return {{{body.min.x - 0.5f, middle.y}, {-1.0f, 0.0f}},
                {{body.max.x + 0.5f, middle.y}, {1.0f, 0.0f}},
                {{middle.x, body.min.y - 0.5f}, {0.0f, -1.0f}},
                {{middle.x, body.max.y + 0.5f}, {0.0f, 1.0f}}};
    }

    static constexpr Qel::Vector2 kAt{20.0f, 20.0f};
    std::vector<float> savedCoinScale;
    std::unique_ptr<GameTest::DemoData> demo;
    SceneCache scenes;
    std::optional<ObjectVisuals> visuals;
    std::optional<ObjectVisuals::Scope> inUse;
    StillClock clock;
    EditorWindow* window = nullptr;
    wxUIActionSimulator input;
    wxPoint lastPress = wxDefaultPosition;
    std::chrono::steady_clock::time_point lastPressTime;
};

// Each look alone in the middle of the view. A click on it picks it: at its position, or, where
// its picture is open there (a ring), at the nearest pixel of its body. Half a unit past its body
// (past its radius for a creature), wherever the light round it is drawn, a click picks nothing
// and a press starts a box selection. A light shows its glow while it is selected, so it is
// clicked first each time.
TEST_F(VisualBodyGlTest, EveryLookIsPickedByItsBodyNeverByTheLightRoundIt)
{
    std::set<std::string> lit;
    int shown = 0;
    for (const Look& look : EveryLook()) {
        SCOPED_TRACE(look.name);
        GameObject* object = look.make();
        ASSERT_NE(object, nullptr);
        object->SetPosition(kAt);
        window->AddObject(object);
        // Each look a unit and a half left or right of the last, so that clicks on two of them
        // never make a double click.
        window->SetViewCenter(kAt + Qel::Vector2(shown++ % 2 ? 1.5f : -1.5f, 0.0f));
        Step();
        ASSERT_NE(object->GetVisual(), nullptr);
        EXPECT_EQ(visuals->GetWarnings(), std::vector<std::string>()) << "a look shown by the stand-in";

        // Where it is clicked: its position, else the body's pixel nearest to it.
        Qel::Aabb2 body = BodyBox(*object->GetVisual());
        ASSERT_FALSE(body.IsEmpty());
        const wxPoint centre = Nearest(Pixel(kAt), [&](const wxPoint& pixel) {
            return object->HitTest(World(pixel)) && body.Contains(World(pixel));
        });
        ASSERT_NE(centre, wxDefaultPosition) << "no pixel of its body near its position";

        // Past its radius, for a creature whose body is smaller.
        if (auto* creature = Qel::DynamicCast<Creature>(object)) {
            const float r = creature->GetRadius();
            body.AddPoint(kAt - Qel::Vector2(r, r));
            body.AddPoint(kAt + Qel::Vector2(r, r));
        }
        ASSERT_EQ(ClickAt(centre), object) << "the click at its middle, where its body is hit: " << object->HitTest(World(centre));
        EXPECT_TRUE(object->IsSelected());
        for (const auto& [past, direction] : PastTheBody(body)) {
            if (!object->IsSelected()) {
                ASSERT_EQ(ClickAt(centre), object) << "the click at its middle";
            }
            const wxPoint spot = Pixel(past);
            // Only where the look draws its light: before it, the whole look's hit test.
            if (!InView(spot) || !object->GetVisual()->HitTest(World(spot)))
                continue;
            ASSERT_FALSE(body.Contains(World(spot)));
            lit.insert(look.name);
            EXPECT_TRUE(PressStartsABox(spot, wxPoint(int(direction.x * 24), int(direction.y * 24))))
                << "a press at " << past.x - kAt.x << ", " << past.y - kAt.y << " from it";
            EXPECT_FALSE(object->IsSelected());
        }
        window->GetEditObjectState()->GetTool().ClearSelection();
        window->RemoveObject(object);
        delete object;
    }
    // The looks whose light reaches that far: a floor, so that the test cannot pass on nothing.
    for (const char* name : {"Stem", "FriendsHouse", "Exit", "Light", "Merger", "Crusher kind 11"})
        EXPECT_TRUE(lit.count(name)) << name << " shows no light half a unit past its body";
    std::string names;
    for (const std::string& name : lit)
        names += " " + name;
    std::cout << "Light drawn half a unit past the body of:" << names << "\n";
}

// Every level graphic of the Additional graphic page, placed with its tool by a click in the middle
// of the view: a click on it picks it (at its middle, or where its picture is open there, as the
// arch is, at the nearest pixel of it). Half a unit past its picture, a press starts a box selection.
TEST_F(VisualBodyGlTest, EveryLevelGraphicIsPickedByWhatItShows)
{
    const std::vector<std::string> names = ListLevelGraphics();
    ASSERT_GT(names.size(), 2u) << "no pictures in the demo data";
    Layer& layer = *window->GetDocument().GetMainLayer();
    int shown = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        window->SetViewCenter(kAt + Qel::Vector2(shown++ % 2 ? 1.5f : -1.5f, 0.0f));
        Step();
        window->SetState(std::make_unique<NewGraphicState>(*window, CreateLevelGraphic(name), [] {}));
        const wxPoint middle = Pixel(kAt);
        AwayFromTheLastPress(middle);
        input.MouseMove(window->ClientToScreen(middle + wxPoint(4, 4)));
        input.MouseMove(window->ClientToScreen(middle));
        QelTest::PumpToolkitUntil([&] { return window->GetPreview() != nullptr; }, 100);
        input.MouseClick();
        QelTest::PumpToolkitUntil([&] { return window->GetUndoStack().GetSize() == 1; }, 100);
        Released();
        ASSERT_EQ(window->GetUndoStack().GetSize(), 1u) << "not placed";
        window->SetState(nullptr);
        Step();
        auto* graphic = Qel::DynamicCast<Qel::Graphic>(layer.GetLevelGraphics()->GetChildren().Get(0));
        ASSERT_NE(graphic, nullptr);

        // Its picture's box in the world.
        Qel::Aabb2 box;
        const Qel::Aabb2 own = OwnBox(*graphic);
        for (const Qel::Vector2& corner : {own.min, own.max, Qel::Vector2(own.min.x, own.max.y), Qel::Vector2(own.max.x, own.min.y)})
            box.AddPoint(window->LayerToWorld(graphic->GetLocalTransform().TransformPoint(corner), layer));
        const wxPoint centre = Nearest(Pixel(box.GetCenter()), [&](const wxPoint& pixel) {
            return window->PickGraphic({float(pixel.x), float(pixel.y)}) == graphic;
        });
        ASSERT_NE(centre, wxDefaultPosition) << "no pixel of it near its middle";
        EXPECT_EQ(ClickAt(centre), graphic) << "the click at its middle";
        for (const auto& [past, direction] : PastTheBody(box)) {
            const wxPoint spot = Pixel(past);
            if (!InView(spot))
                continue;
            EXPECT_TRUE(PressStartsABox(spot, wxPoint(int(direction.x * 24), int(direction.y * 24))))
                << "a press at " << past.x - kAt.x << ", " << past.y - kAt.y << " from it";
        }
        window->GetEditObjectState()->GetTool().ClearSelection();
        // Undone, the graphic leaves the level, and the next placing drops it with the step.
        window->Undo();
    }
}

} // namespace VisualBodyTests
