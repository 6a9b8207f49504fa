// Controls: enabled in the hierarchy, the focus rules and how the focus is lost; the focus
// navigator's focus state; cursors registered by graphics and found under the pointers.

#include "SceneTestSupport.h"
#include "StandInActors.h"
#include "TempFolder.h"

#include "Support/FatalMessage.h"

#include "QelEngine/Common/BundleSystem.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Control.h"
#include "QelEngine/Common/CursorManager.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ControlTesting {

// A control that takes the focus and records its focus calls.
class Field : public Qel::RTTIClass<Field, Qel::Control> {
public:
    static constexpr std::string_view ClassName = "ControlTesting::Field";
    // A plain Control does not take the focus unless told to, so tests use one wherever a refusal
    // is needed.
    Field() { SetFocusable(true); }
    void OnFocus() override { calls.push_back("focus " + GetName()); }
    void OnBlur() override { calls.push_back("blur " + GetName()); }
    // Shared by all fields, so one list shows the order of calls across several controls. The
    // fixture empties it before each test.
    static inline std::vector<std::string> calls;
};

} // namespace ControlTesting

QEL_REGISTER_CLASS(ControlTesting::Field);

namespace {

using ControlTesting::Field;
using QelTest::AddChild;
using QelTest::MakeMarker;
using StandIn::Frame;
using Qel::Actor;
using Qel::Control;
using Qel::Graphic;
using Qel::Scene;
using Qel::Vector2;

// The application's navigator, cursor manager and skin for the test's duration.
class ApplicationServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application is one object for the whole process, and controls find these services
        // through it. They must be in place before a test focuses a control or sets a cursor.
        app.focusNavigator = std::make_unique<Qel::FocusNavigator>();
        app.cursorManager = std::make_unique<Qel::CursorManager>();
        app.skinScene = std::make_unique<Scene>();
        Field::calls.clear();
    }
    void TearDown() override
    {
        // The skin goes while the cursor manager still exists, because graphics unregister their
        // cursors when destroyed. Scenes local to a test are already gone by now.
        app.skinScene.reset();
        app.skinPath.clear();
        app.cursorManager.reset();
        app.focusNavigator.reset();
    }

    Qel::FocusNavigator& Navigator() { return *app.focusNavigator; }

    Qel::Application& app = Qel::Application::Instance();
};

TEST(ControlTest, EnabledInHierarchyPassesOverActorsOfOtherClasses)
{
    Scene screen;
    auto* frame = AddChild<Frame>(screen);
    auto* dialog = AddChild<Scene>(*frame);
    auto* field = AddChild<Field>(*dialog);
    EXPECT_TRUE(field->IsEnabledInHierarchy());
    screen.SetEnabled(false);
    // The dialog and the field are still enabled themselves. The answer comes from the screen,
    // reached past the Frame in between.
    EXPECT_FALSE(field->IsEnabledInHierarchy());
    EXPECT_FALSE(dialog->IsEnabledInHierarchy());
    screen.SetEnabled(true);
    field->SetEnabled(false);
    EXPECT_FALSE(field->IsEnabledInHierarchy());
    // Disabling a child has no effect on its parent.
    EXPECT_TRUE(dialog->IsEnabledInHierarchy());
}

TEST(ControlTest, CanFocusNeedsFocusableEnabledAndVisibleInTheHierarchy)
{
    Scene screen;
    auto* field = AddChild<Field>(screen);
    auto* plain = AddChild<Control>(screen);
    EXPECT_FALSE(field->CanFocus()); // unsettled until the first update
    // An update of zero milliseconds is enough to settle visibility, so other tests here also call
    // it before they set the focus.
    screen.Update(0);
    EXPECT_TRUE(field->CanFocus());
    EXPECT_FALSE(plain->CanFocus());
    screen.SetVisible(false);
    EXPECT_FALSE(field->CanFocus());
    // Made visible again first, so that only the disabled screen can explain the refusal below.
    screen.SetVisible(true);
    screen.SetEnabled(false);
    EXPECT_FALSE(field->CanFocus());
}

TEST_F(ApplicationServicesTest, FocusMovesWithStampsAndBlurs)
{
    Scene screen;
    auto* a = AddChild<Field>(screen, "a");
    auto* b = AddChild<Field>(screen, "b");
    auto* plain = AddChild<Control>(screen, "plain");
    screen.Update(0);
    // The counter is static and goes on from test to test, so stamps are compared with this
    // reading and not with fixed numbers.
    const int32_t stamp = Qel::FocusNavigator::GetFocusStampCounter();

    Navigator().SetFocus(a);
    EXPECT_TRUE(a->IsFocused());
    EXPECT_EQ(a->GetFocusStamp(), stamp);
    Navigator().SetFocus(a); // already focused: no new stamp, no calls
    // The refusal must leave the focus with a: the recorded calls show a's single blur directly
    // before b's focus.
    Navigator().SetFocus(plain); // cannot take the focus
    Navigator().SetFocus(b);
    EXPECT_EQ(b->GetFocusStamp(), stamp + 1);
    EXPECT_FALSE(a->IsFocused());
    Navigator().SetFocus(nullptr);
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    EXPECT_EQ(Field::calls, (std::vector<std::string>{"focus a", "blur a", "focus b", "blur b"}));
    // A stamp is the counter's value at the time of focusing, after which the counter moves on. a
    // got stamp, b got stamp + 1, and neither the repeated, the refused nor the null call used one
    // up.
    EXPECT_EQ(Qel::FocusNavigator::GetFocusStampCounter(), stamp + 2);
}

TEST_F(ApplicationServicesTest, HidingDisablingOrMakingTransparentDropsTheFocus)
{
    Scene screen;
    auto* field = AddChild<Field>(screen, "f");
    screen.Update(0);
    struct Case {
        const char* change;
        void (*apply)(Field&);
        bool drops;
    };
    // Setting Enabled or Visible to the value it already has keeps the focus, but SetTransparent
    // drops it even without a change.
    const Case cases[] = {
        {"same Enabled", [](Field& f) { f.SetEnabled(true); }, false},
        {"same Visible", [](Field& f) { f.SetVisible(true); }, false},
        {"Modal", [](Field& f) { f.SetModal(true); }, false},
        {"Enabled false", [](Field& f) { f.SetEnabled(false); }, true},
        {"Visible false", [](Field& f) { f.SetVisible(false); }, true},
        {"same Transparent", [](Field& f) { f.SetTransparent(false); }, true},
        {"DropFocus", [](Field& f) { f.DropFocus(); }, true},
    };
    for (const Case& c : cases) {
        // Some cases leave the field disabled or hidden, and it could not take the focus again for
        // the next one.
        field->SetEnabled(true);
        field->SetVisible(true);
        Navigator().SetFocus(field);
        ASSERT_TRUE(field->IsFocused()) << c.change;
        c.apply(*field);
        EXPECT_EQ(!field->IsFocused(), c.drops) << c.change;
    }
    // The same changes on a control without the focus leave the focus where it is.
    auto* other = AddChild<Field>(screen, "o");
    // The new field needs its first update, like the other one.
    screen.Update(0);
    field->SetTransparent(false);
    Navigator().SetFocus(field);
    other->SetEnabled(false);
    other->SetTransparent(true);
    other->SetVisible(false);
    EXPECT_TRUE(field->IsFocused());
}

TEST_F(ApplicationServicesTest, ADestroyedControlIsForgottenAndNoNavigatorMeansNoFocus)
{
    auto* field = new Field;
    field->Update(0);
    Navigator().SetFocus(field);
    // The field is deleted while it has the focus, so the navigator must drop its pointer by
    // itself.
    delete field;
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    // Runs one below and one past the valid pointer numbers, and these answer null too.
    for (int pointer = -1; pointer <= Qel::FocusNavigator::PointerCount; ++pointer)
        EXPECT_EQ(Navigator().GetPointerControl(pointer), nullptr);

    Field alone;
    alone.Update(0);
    Navigator().SetFocus(&alone);
    // The navigator goes while the control has the focus. The control keeps no answer of its own,
    // so it reports no focus afterwards.
    app.focusNavigator.reset();
    EXPECT_FALSE(alone.IsFocused());
    EXPECT_FALSE(alone.IsPointerControl(0));
    alone.SetEnabled(false); // no navigator: nothing to drop
}

TEST(ControlArchiveTest, PropertiesRoundTripThroughTheirSetters)
{
    Field field;
    const Qel::ClassInfo& info = Control::StaticClassInfo();
    std::vector<Qel::PropertyInfo*> properties;
    info.GetProperties(properties, false);
    std::vector<std::string> names;
    for (const Qel::PropertyInfo* property : properties)
        names.push_back(property->GetName());
    // The order is checked along with the names.
    EXPECT_EQ(names, (std::vector<std::string>{"Transparent", "Enabled", "DefaultFocus", "Modal"}));
    Field other;
    other.SetTransparent(true);
    other.SetEnabled(false);
    other.SetDefaultFocus(true);
    other.SetModal(true);
    // Assign copies property by property, so a property missing from the list above would keep its
    // old value here.
    field.Assign(other);
    EXPECT_TRUE(field.IsTransparent());
    EXPECT_FALSE(field.IsEnabled());
    EXPECT_TRUE(field.IsDefaultFocus());
    EXPECT_TRUE(field.IsModal());
}

TEST_F(ApplicationServicesTest, GraphicsRegisterTheSkinsCursorsAndAnswerThemUnderThePointer)
{
    Qel::CursorManager& cursors = *app.cursorManager;
    auto* arrow = AddChild<Scene>(*app.skinScene, "Arrow");
    // Both markers are required of a cursor scene, and registering one without them is a fatal
    // error.
    arrow->GetMarkers().Add(MakeMarker("Loop", 0));
    arrow->GetMarkers().Add(MakeMarker("FadeOut", 10));
    AddChild<Actor>(*app.skinScene, "NotAGraphic");

    Scene screen;
    screen.SetSize({200, 200});
    auto* button = AddChild<Graphic>(screen, "button");
    // The button covers 10 to 30 both ways, the label 15 to 55 across and 15 to 20 down. So (12,
    // 12) meets only the button, (16, 16) both, (40, 16) only the label and (50, 50) neither.
    button->SetPosition({10, 10});
    button->SetSize({20, 20});
    auto* label = AddChild<Graphic>(screen, "label");
    label->SetPosition({15, 15});
    label->SetSize({40, 5});
    screen.Update(0);

    button->SetCursor(1, "Arrow");
    const int32_t id = button->GetCursorId(1);
    EXPECT_NE(id, 0);
    ASSERT_NE(cursors.FindCursor(id), nullptr);
    EXPECT_NE(cursors.FindCursor(id), arrow); // a clone of the skin's cursor
    EXPECT_EQ(cursors.FindCursor(id)->GetName(), "Arrow");

    const Qel::RenderState identity;
    EXPECT_EQ(screen.GetCursorAt(identity, 1, {12, 12}), id);
    // Cursors are kept per pointer, and only pointer 1 was given one.
    EXPECT_EQ(screen.GetCursorAt(identity, 0, {12, 12}), 0); // another pointer
    EXPECT_EQ(screen.GetCursorAt(identity, 1, {50, 50}), 0);
    // The first child with a cursor under the point answers first.
    label->SetCursor(1, "Arrow");
    // The button was added before the label, so it answers where they overlap.
    EXPECT_EQ(screen.GetCursorAt(identity, 1, {16, 16}), id);
    EXPECT_EQ(screen.GetCursorAt(identity, 1, {40, 16}), label->GetCursorId(1));
    // Each graphic registers its own clone, even when both name the same skin cursor.
    EXPECT_EQ(cursors.GetRegisteredCount(), 2);

    // Replacing a cursor unregisters the old one; names that are no graphic of the skin clear it.
    for (const char* name : {"NotAGraphic", "Missing"}) {
        // Gives the button a live cursor again, since the previous round ended with it cleared.
        button->SetCursor(1, "Arrow");
        const int32_t old = button->GetCursorId(1);
        button->SetCursor(1, name);
        EXPECT_EQ(button->GetCursorId(1), 0) << name;
        EXPECT_EQ(cursors.FindCursor(old), nullptr) << name;
    }
    // Pointer numbers outside the range are ignored, and asking for such an id gives 0.
    button->SetCursor(-1, "Arrow");
    button->SetCursor(4, "Arrow");
    EXPECT_EQ(button->GetCursorId(4), 0);

    // A destroyed graphic unregisters its cursors.
    screen.GetChildren().Clear();
    // Clearing the children destroys the button and the label, and the label still had a cursor
    // registered.
    EXPECT_EQ(cursors.GetRegisteredCount(), 0);
}

// The skin is a file: a cursor of it without its markers is named with the skin's file.
TEST_F(ApplicationServicesTest, ASkinCursorWithoutItsMarkersIsNamedWithTheSkin)
{
    QelTest::TempFolder data;
    const std::string markers =
        "Markers [ \"Qel::Marker\" { Name \"Loop\" } \"Qel::Marker\" { Name \"FadeOut\" Frame 5 } ]";
    // Three cursors in one skin: one complete and two that each lack one of the required markers.
    data.Write("ControlTestSkin/Cursors.skin",
               "\"Qel::Scene\" {\n\tActors [\n"
               "\t\t\"Qel::Scene\" { Name \"Whole\" " + markers + " }\n"
               "\t\t\"Qel::Scene\" { Name \"NoLoop\" Markers [ \"Qel::Marker\" { Name \"FadeOut\" } ] }\n"
               "\t\t\"Qel::Scene\" { Name \"NoFade\" Markers [ \"Qel::Marker\" { Name \"Loop\" } ] }\n"
               "\t]\n}\n");
    // LoadActor finds the skin by bundle path, so the folder has to be mounted first.
    Qel::BundleSystem::Instance().MountPlainBundle(data.Path());
    // The cast relies on the root object of the skin text being a Qel::Scene. The application's
    // pointer takes over ownership.
    app.skinScene.reset(static_cast<Scene*>(Qel::LoadActor("ControlTestSkin/Cursors.skin")));
    // Set by hand because the skin was loaded by hand. The expected messages end with this path.
    app.skinPath = "ControlTestSkin/Cursors.skin";
    Scene pointer;
    EXPECT_EQ(QelTest::FatalMessageOf([&] { pointer.SetCursor(0, "Whole"); }), std::nullopt);
    // The id set inside the call is visible here, so FatalMessageOf runs it in this process and
    // not in a child as death tests do.
    EXPECT_NE(pointer.GetCursorId(0), 0);
    const struct {
        const char* cursor;
        const char* message;
    } cases[] = {
        {"NoLoop", "Marker 'Loop' not found in cursor \"NoLoop\"\n File: ControlTestSkin/Cursors.skin"},
        {"NoFade", "Marker 'FadeOut' not found in cursor \"NoFade\"\n File: ControlTestSkin/Cursors.skin"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> message = QelTest::FatalMessageOf([&] { pointer.SetCursor(0, c.cursor); });
        ASSERT_TRUE(message) << c.cursor;
        // Only the end is compared, as the message may have text in front.
        EXPECT_TRUE(message->ends_with(c.message)) << *message;
    }
    // Clears the cursor of pointer 0 while the cursor manager is still there.
    pointer.SetCursorScene(0, nullptr);
}

TEST_F(ApplicationServicesTest, CursorIdsAreNeverReusedAndClearDropsTheTemplates)
{
    Qel::CursorManager& cursors = *app.cursorManager;
    Scene cursor;
    cursor.GetMarkers().Add(MakeMarker("Loop", 0));
    cursor.GetMarkers().Add(MakeMarker("FadeOut", 5));
    // 0 stands for no cursor, so no registered cursor gets it as an id.
    EXPECT_EQ(cursors.RegisterCursor(nullptr), 0);
    const int32_t first = cursors.RegisterCursor(&cursor);
    cursors.UnregisterCursor(first);
    const int32_t second = cursors.RegisterCursor(&cursor);
    // The first id was free again by now, yet the next one is handed out. An id kept too long
    // therefore finds nothing instead of another cursor.
    EXPECT_EQ(second, first + 1);
    cursors.UnregisterCursor(0);
    // Ids that are not registered are ignored, and the count below stays at 1.
    cursors.UnregisterCursor(999);
    EXPECT_EQ(cursors.FindCursor(0), nullptr);
    EXPECT_EQ(cursors.GetRegisteredCount(), 1);
    cursors.Clear();
    EXPECT_EQ(cursors.FindCursor(second), nullptr);
}

TEST_F(ApplicationServicesTest, CursorScenesNeedTheirLoopAndFadeOutMarkers)
{
    Scene noLoop;
    noLoop.GetMarkers().Add(MakeMarker("FadeOut", 5));
    // Registering checks the markers at once, so an incomplete cursor is reported here and not
    // when it is first shown.
    EXPECT_DEATH(app.cursorManager->RegisterCursor(&noLoop), "Marker 'Loop' not found in cursor");
    Scene noFade;
    noFade.GetMarkers().Add(MakeMarker("Loop", 0));
    EXPECT_DEATH(app.cursorManager->RegisterCursor(&noFade), "Marker 'FadeOut' not found in cursor");
}

} // namespace
