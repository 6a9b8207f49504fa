// Skinned controls: skins cloned from the skin scene and driven through their markers, buttons
// clicked through their skin's timeline, sliders dragged along their rail, edits typed into; their
// properties and descriptors. The input tests go through host events, the input system and the
// focus navigator, frame by frame.

#include "ControlFrameSupport.h"
#include "StandInActors.h"
#include "TempFolder.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Slider.h"
#include "QelEngine/Common/Spline.h"
#include "QelEngine/Common/TextPresenter.h"
#include "QelEngine/Common/Visual.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace SkinTesting {

// A dialog that records the notifications of its controls in one log, and may refuse typed text
// or run an action on a click.
class Dialog : public Qel::RTTIClass<Dialog, Qel::Scene> {
public:
    static constexpr std::string_view ClassName = "SkinTesting::Dialog";

    void OnButtonClicked(Qel::Button* button) override
    {
        log.push_back("clicked " + button->GetName());
        if (onClick)
            onClick(button);
    }
    void OnControlNotify(Qel::Control* control, int state, std::string& name) override
    {
        log.push_back(control->GetName() + " " + std::to_string(state) + " " + name);
        if (const auto renamed = renames.find(name); renamed != renames.end())
            name = renamed->second;
    }
    void OnSliderChanged(Qel::Slider* slider) override
    {
        log.push_back(slider->GetName() + " = " + std::to_string(int(slider->GetValue() * 100.0f + 0.5f) / 100.0f).substr(0, 5));
    }
    void OnEditCommitted(Qel::Edit* edit) override
    {
        log.push_back(edit->GetName() + " \"" + edit->GetText() + "\"");
        if (onCommit)
            onCommit(edit);
    }
    bool OnEditCharTyped(Qel::Edit*, const std::u16string& proposed) override
    {
        return refusedCharacter == 0 || proposed.back() != refusedCharacter;
    }

    std::vector<std::string> log;
    std::function<void(Qel::Button*)> onClick;
    std::function<void(Qel::Edit*)> onCommit;
    char16_t refusedCharacter = 0;
    // The markers the dialog has its buttons play in place of a state's own.
    std::map<std::string, std::string> renames;
};

// A button that holds children of its own.
class FramedButton : public Qel::RTTIClass<FramedButton, Qel::Button> {
public:
    static constexpr std::string_view ClassName = "SkinTesting::FramedButton";
    FramedButton() { SetContainer(true); }
};

} // namespace SkinTesting

QEL_REGISTER_CLASS(SkinTesting::Dialog);
QEL_REGISTER_CLASS(SkinTesting::FramedButton);

namespace {

using QelTest::AddChild;
using QelTest::MakeMarker;
using Qel::Button;
using Qel::Edit;
using Qel::MarkerCommand;
using Qel::Scene;
using Qel::Slider;
using Qel::Vector2;
using Qel::Visual;
using SkinTesting::Dialog;
using Log = std::vector<std::string>;
using Markers = std::vector<std::tuple<std::string, int32_t, MarkerCommand>>;

constexpr MarkerCommand Stop = MarkerCommand::Stop;
constexpr MarkerCommand None = MarkerCommand::None;

// A button skin: each state a segment of its own that stops; "Press" lasts 4 frames (200 ms).
Markers ButtonMarkers()
{
    return {{"Normal", 0, None}, {"NormalEnd", 1, Stop}, {"Focus", 2, None},   {"FocusEnd", 3, Stop},
            {"Press", 4, None},  {"PressEnd", 8, Stop},  {"Disable", 10, None}, {"DisableEnd", 11, Stop}};
}

// The application's skin scene, without the input system, for the tests that need no frames.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override { app.skinScene = std::make_unique<Scene>(); }
    void TearDown() override { app.skinScene.reset(); }

    Visual* AddTemplate(const std::string& name, const Markers& markers = {})
    {
        Visual* visual = AddChild<Visual>(*app.skinScene, name);
        for (const auto& [marker, frame, command] : markers)
            visual->GetMarkers().Add(MakeMarker(marker, frame, command));
        return visual;
    }

    Qel::Application& app = Qel::Application::Instance();
};

TEST_F(SkinTest, TheTemplateIsTheSkinScenesVisualNamedByVisualNameOrTheClass)
{
    Visual* byClass = AddTemplate("Qel::Button");
    Visual* named = AddTemplate("Round");
    AddTemplate("round");
    AddChild<StandIn::Frame>(*app.skinScene, "Plain"); // a graphic that is no visual

    Button button;
    EXPECT_EQ(button.FindSkinTemplate(), byClass);
    Slider slider; // its class has no template
    EXPECT_EQ(slider.FindSkinTemplate(), nullptr);
    EXPECT_EQ(slider.GetSkin(), nullptr);
    struct Case {
        const char* visualName;
        Visual* found;
    };
    for (const Case& c : {Case{"Round", named}, Case{"ROUND", nullptr}, Case{"Plain", nullptr}, Case{"", byClass}}) {
        button.SetVisualName(c.visualName);
        EXPECT_EQ(button.FindSkinTemplate(), c.found) << c.visualName;
    }

    // The skin is a clone made on first use, kept until VisualName changes.
    Visual* skin = button.GetSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_NE(skin, byClass);
    EXPECT_EQ(skin->GetName(), "Qel::Button");
    EXPECT_EQ(button.GetSkin(), skin);
    button.SetSuppressSkin(true);
    EXPECT_EQ(button.GetSkin(), skin); // suppressing keeps a skin already made
    button.SetVisualName("Round");
    EXPECT_EQ(button.GetSkinInstance(), nullptr);
    EXPECT_EQ(button.GetSkin(), nullptr); // and makes none
    button.SetSuppressSkin(false);
    ASSERT_NE(button.GetSkin(), nullptr);
    EXPECT_EQ(button.GetSkin()->GetName(), "Round");

    // Without a skin scene there is no template.
    app.skinScene.reset();
    Edit edit;
    EXPECT_EQ(edit.FindSkinTemplate(), nullptr);
    EXPECT_EQ(edit.GetSkin(), nullptr);
}

TEST_F(SkinTest, ASkinFromAFileResolvesItsPathsInTheSkinsFolderAndGivesTheContentSize)
{
    QelTest::TempFolder folder;
    folder.Write("Skin/Default.skin", "\"Qel::Scene\" {\n"
                                      "\tActors [\n"
                                      "\t\t\"Qel::Visual\" {\n"
                                      "\t\t\tName \"Qel::Edit\"\n"
                                      "\t\t\tSize [ 120.00000 30.00000 ]\n"
                                      "\t\t\tControlClass \"Qel::Edit\"\n"
                                      "\t\t\tActors [ \"Qel::Image\" { Name \"Frame\" TexturePath \"edit.png\" } ]\n"
                                      "\t\t}\n"
                                      "\t]\n"
                                      "}\n");
    Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
    app.skinScene.reset(Qel::DynamicCast<Scene>(Qel::LoadActor("Skin", "Default.skin")));
    ASSERT_NE(app.skinScene, nullptr);

    Scene screen;
    auto* edit = AddChild<Edit>(screen, "name");
    const Visual* skin = edit->GetSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetControlClass(), "Qel::Edit");
    EXPECT_EQ(skin->GetBasePath(), "Skin/");
    const auto* frame = Qel::DynamicCast<Qel::Image>(skin->FindChild("Frame", false));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ResolvePath(frame->GetTexturePath()), "Skin/edit.png");

    EXPECT_VEC(edit->GetContentBounds(), 120.0f, 30.0f, 0.0f);
    edit->SetSuppressSkin(true);
    EXPECT_VEC(edit->GetContentBounds(), 100.0f, 100.0f, 0.0f);
}

TEST_F(SkinTest, TheSkinIsPlacedOverTheControlAndDrawnBeforeItsChildren)
{
    Visual* look = AddTemplate("Qel::Button", ButtonMarkers());
    AddChild<StandIn::Probe>(*look, "skin part");
    look->SetPosition(Vector2(5, 5));
    look->SetScale(Vector2(2, 2));
    look->SetVisible(false);
    look->SetAttributes(Qel::Actor::HiddenInTool);

    Scene screen;
    auto* button = AddChild<SkinTesting::FramedButton>(screen, "ok");
    button->SetVisualName("Qel::Button");
    button->SetSize(Vector2(60, 20));
    AddChild<StandIn::Probe>(*button, "child");
    StandIn::Probe::Log().clear();
    screen.Update(10);
    Visual* skin = button->GetSkinInstance();
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->GetVisible());
    EXPECT_EQ(skin->GetAttributes(), 0u);
    EXPECT_VEC(skin->GetPosition(), 0, 0, 0);
    EXPECT_VEC(skin->GetScale(), 1, 1, 0);
    EXPECT_VEC(skin->GetSize(), 60, 20, 0);
    // The control's child and the skin's part each advance once.
    // (The skin's first marker played it at once.)
    EXPECT_EQ(StandIn::Probe::Log(), (Log{"skin part:0", "child:10", "skin part:10"}));

    StandIn::Probe::Log().clear();
    screen.Render(Qel::RenderState());
    EXPECT_EQ(StandIn::Probe::Log(), (Log{"render skin part", "render child"}));
    button->SetSuppressSkin(true);
    StandIn::Probe::Log().clear();
    screen.Render(Qel::RenderState());
    EXPECT_EQ(StandIn::Probe::Log(), (Log{"render child"}));
}

TEST_F(SkinTest, WithContentsHitTestingTheSkinIsHitAsWellAsTheRectangle)
{
    Visual* look = AddTemplate("Qel::Button");
    auto* knob = AddChild<StandIn::Frame>(*look, "knob");
    knob->SetPosition(Vector2(100, 0));
    knob->SetSize(Vector2(10, 10));
    Scene screen;
    auto* button = AddChild<Button>(screen, "ok");
    button->SetSize(Vector2(50, 50));
    screen.Update(0);
    look->SetHitTestMethod(Qel::HitTestMethod::Contents);
    button->SetVisualName(""); // a fresh clone of the changed template
    screen.Update(0);

    EXPECT_TRUE(button->HitTest(Vector2(10, 10)));
    EXPECT_FALSE(button->HitTest(Vector2(105, 5))); // the rectangle decides
    button->SetHitTestMethod(Qel::HitTestMethod::Contents);
    EXPECT_TRUE(button->HitTest(Vector2(105, 5)));  // the skin's knob
    EXPECT_FALSE(button->HitTest(Vector2(10, 10))); // nothing of the skin there
}

TEST_F(SkinTest, PropertiesDefaultsAndDescriptors)
{
    struct Case {
        const Qel::ClassInfo& info;
        std::vector<std::string> properties;
        const char* descriptor;
    };
    const Case cases[] = {
        {Qel::SkinnedControl::StaticClassInfo(),
         {"VisualName", "SuppressSkin"},
         "'Metadata::Class' {\tName 'Qel::SkinnedControl'\tProperties [\t\t'Metadata::StringProperty' { Name "
         "'VisualName' }\t\t'Metadata::BoolProperty' { Name 'SuppressSkin' }\t]}"},
        {Button::StaticClassInfo(),
         {"Text"},
         "'Metadata::Class' {\tName 'Qel::Button'\tProperties [\t\t'Metadata::StringProperty' { Name 'Text' "
         "Localizable true }\t]}"},
        {Slider::StaticClassInfo(),
         {"RangeMin", "RangeMax", "Value", "Step"},
         "'Metadata::Class' {\tName 'Qel::Slider'\tProperties [\t\t'Metadata::FloatProperty' { Name 'RangeMin' "
         "}\t\t'Metadata::FloatProperty' { Name 'RangeMax' }\t\t'Metadata::FloatProperty' { Name 'Value' "
         "}\t\t'Metadata::FloatProperty' { Name 'Step' }\t]}"},
        {Edit::StaticClassInfo(),
         {"Text", "MaxLength", "ExclusiveMode", "CaretChar"},
         "'Metadata::Class' {\tName 'Qel::Edit'\tProperties [\t\t'Metadata::StringProperty' { Name 'Text' "
         "}\t\t'Metadata::IntProperty' { Name 'MaxLength' }\t\t'Metadata::BoolProperty' { Name 'ExclusiveMode' "
         "}\t\t'Metadata::StringProperty' { Name 'CaretChar' }\t]}"},
        {Visual::StaticClassInfo(), {"ControlClass"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<Qel::PropertyInfo*> properties;
        c.info.GetProperties(properties, false);
        std::vector<std::string> names;
        for (const Qel::PropertyInfo* property : properties)
            names.push_back(property->GetName());
        EXPECT_EQ(names, c.properties) << c.info.GetName();
        EXPECT_EQ(c.info.GetDescriptor(), c.descriptor) << c.info.GetName();
    }
    EXPECT_EQ(Button::StaticClassInfo().GetBase(), &Qel::SkinnedControl::StaticClassInfo());
    EXPECT_EQ(Qel::SkinnedControl::StaticClassInfo().GetBase(), &Qel::Control::StaticClassInfo());
    EXPECT_EQ(Visual::StaticClassInfo().GetBase(), &Qel::Graphic::StaticClassInfo());

    // Buttons, sliders and edits take the focus; their base does not. A visual holds children.
    EXPECT_TRUE(Button().IsFocusable());
    EXPECT_TRUE(Slider().IsFocusable());
    EXPECT_TRUE(Edit().IsFocusable());
    EXPECT_FALSE(Qel::SkinnedControl().IsFocusable());
    EXPECT_TRUE(Visual().IsContainer());
    const Slider slider;
    EXPECT_EQ(std::make_tuple(slider.GetRangeMin(), slider.GetRangeMax(), slider.GetValue(), slider.GetStep()),
              std::make_tuple(0.0f, 100.0f, 0.0f, 1.0f));
    const Edit edit;
    EXPECT_EQ(std::make_tuple(edit.GetMaxLength(), edit.GetExclusiveMode(), edit.GetCaretChar()),
              std::make_tuple(50, true, std::string("_")));
}

TEST_F(SkinTest, PropertiesRoundTripAndTheValueAndTextSettersNotify)
{
    const std::string text = "\"SkinTesting::Dialog\" {\n"
                             "\tActors [\n"
                             "\t\t\"Qel::Slider\" {\n"
                             "\t\t\tName \"volume\"\n"
                             "\t\t\tVisualName \"Thin\"\n"
                             "\t\t\tSuppressSkin true\n"
                             "\t\t\tRangeMin 10.00000\n"
                             "\t\t\tRangeMax 20.00000\n"
                             "\t\t\tValue 15.50000\n"
                             "\t\t\tStep 0.50000\n"
                             "\t\t}\n"
                             "\t\t\"Qel::Edit\" {\n"
                             "\t\t\tName \"name\"\n"
                             "\t\t\tText \"Kai\"\n"
                             "\t\t\tMaxLength 8\n"
                             "\t\t\tExclusiveMode false\n"
                             "\t\t\tCaretChar \"|\"\n"
                             "\t\t}\n"
                             "\t\t\"Qel::Button\" {\n"
                             "\t\t\tName \"ok\"\n"
                             "\t\t\tText \"$OK\"\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n";
    std::unique_ptr<Qel::Object> object = QelTest::ReadText(text);
    auto* dialog = Qel::DynamicCast<Dialog>(object.get());
    ASSERT_NE(dialog, nullptr);
    // Values read before the controls had a parent told nobody.
    EXPECT_EQ(dialog->log, Log{});
    EXPECT_EQ(QelTest::WriteText(*dialog), text);

    auto* slider = Qel::DynamicCast<Slider>(dialog->FindChild("volume", false));
    auto* edit = Qel::DynamicCast<Edit>(dialog->FindChild("name", false));
    ASSERT_TRUE(slider && edit);
    Slider::StaticClassInfo().GetProperty("Value", false)->CopyValue(slider, slider); // same value: still told
    auto* value = static_cast<Qel::TypedPropertyInfo<float>*>(Slider::StaticClassInfo().GetProperty("Value", false));
    value->SetValue(slider, 30.0f); // stored unclamped
    auto* textProperty = static_cast<Qel::TypedPropertyInfo<std::string>*>(Edit::StaticClassInfo().GetProperty("Text", false));
    textProperty->SetValue(edit, "Kai"); // unchanged: nothing
    textProperty->SetValue(edit, "Mo");
    EXPECT_EQ(dialog->log, (Log{"volume = 15.50", "volume = 30.00", "name \"Mo\""}));
}

TEST_F(SkinTest, EnablingRefreshesTheSkinAndButtonStatesAreToldBeforeTheyPlay)
{
    AddTemplate("Qel::Button", ButtonMarkers());
    Dialog dialog;
    auto* button = AddChild<Button>(dialog, "ok");
    EXPECT_EQ(Button::GetStateName(7), "");
    ASSERT_NE(button->GetSkin(), nullptr);
    EXPECT_EQ(dialog.log, (Log{"ok 0 Normal"}));
    EXPECT_EQ(button->GetSkinInstance()->GetFrame(), 0);
    button->SetEnabled(false);
    button->SetEnabled(false); // no change: no refresh
    EXPECT_EQ(dialog.log, (Log{"ok 0 Normal", "ok 3 Disable"}));
    EXPECT_EQ(button->GetSkinInstance()->GetFrame(), 10);
    EXPECT_TRUE(button->GetSkinInstance()->IsPlaying());
    // A state without a marker plays nothing.
    button->SetSkinState(9);
    EXPECT_EQ(dialog.log.back(), "ok 9 ");
    EXPECT_EQ(button->GetSkinInstance()->GetFrame(), 10);
}

TEST_F(SkinTest, TheDialogMayNameTheMarkerAStatePlays)
{
    Markers markers = ButtonMarkers();
    markers.push_back({"PressFailed", 12, None});
    markers.push_back({"PressFailedEnd", 14, Stop});
    AddTemplate("Qel::Button", markers);
    Dialog dialog;
    dialog.renames = {{"Press", "PressFailed"}};
    auto* button = AddChild<Button>(dialog, "ok");
    ASSERT_NE(button->GetSkin(), nullptr);
    button->SetSkinState(Button::StatePress);
    EXPECT_EQ(dialog.log.back(), "ok 2 Press") << "told the state's own name";
    EXPECT_EQ(button->GetSkinInstance()->GetFrame(), 12);
    dialog.renames.clear();
    button->SetSkinState(Button::StatePress);
    EXPECT_EQ(button->GetSkinInstance()->GetFrame(), 4);
}

// Frames through the input system --------------------------------------------------------------

class SkinnedControlInputGlTest : public QelTest::ControlFrameTest {
protected:
    // A dialog over the whole screen holding the controls.
    Dialog& MakeDialog()
    {
        dialog = AddChild<Dialog>(Root(), "dialog");
        dialog->SetSize(Vector2(Width, Height));
        return *dialog;
    }

    template <class T>
    T* Place(const std::string& name, float x, float y, float width, float height)
    {
        T* control = AddChild<T>(*dialog, name);
        control->SetPosition(Vector2(x, y));
        control->SetSize(Vector2(width, height));
        return control;
    }

    Log TakeLog()
    {
        Log log;
        log.swap(dialog->log);
        return log;
    }

    Dialog* dialog = nullptr;
};

TEST_F(SkinnedControlInputGlTest, AClickPlaysThePressSegmentHoldsInputBackAndIsReportedWhenItStops)
{
    Visual* look = AddTemplate<Visual>("Qel::Button", ButtonMarkers());
    auto* label = AddChild<Qel::TextPresenter>(*look, "label");
    MakeDialog();
    auto* ok = Place<Button>("ok", 100, 100, 80, 30);
    auto* other = Place<Button>("other", 300, 100, 80, 30);
    ok->SetText("Go");
    RunFrame();
    ASSERT_NE(ok->GetSkinInstance(), nullptr);
    const auto* shownLabel = Qel::DynamicCast<Qel::TextPresenter>(ok->GetSkinInstance()->FindChild("label", false));
    ASSERT_NE(shownLabel, nullptr);
    EXPECT_EQ(shownLabel->GetText(), "Go");
    EXPECT_EQ(label->GetText(), ""); // the template keeps its own
    EXPECT_EQ(TakeLog(), (Log{"other 0 Normal", "ok 0 Normal"})); // updated last child first

    MoveTo(110, 110); // hovered and focused
    EXPECT_EQ(TakeLog(), (Log{"ok 1 Focus"}));
    Press(110, 110);
    EXPECT_EQ(TakeLog(), (Log{"ok 2 Press"}));
    EXPECT_TRUE(ok->IsPressed());
    // Four frames of 50 ms each: 200 ms, less the 10 ms of the frame it was pressed in.
    EXPECT_EQ(Navigator().GetInputSuspension(), 190);

    // While the segment plays nothing reaches any control: not the release, not "NEXT" (the Tab key
    // itself waits for the press to end).
    Release(110, 110);
    Key(SDLK_TAB);
    EXPECT_EQ(Navigator().GetFocus(), ok);
    int frames = 0;
    while (ok->IsPressed() && frames < 100) {
        RunFrame();
        ++frames;
    }
    EXPECT_EQ(frames + 3, 20); // 200 ms of frames of 10 ms
    EXPECT_EQ(TakeLog(), (Log{"clicked ok", "ok 1 Focus"}));
    EXPECT_LE(Navigator().GetInputSuspension(), 0);

    // "OK" activates the focused button.
    Key(SDLK_TAB);
    EXPECT_EQ(Navigator().GetFocus(), other);
    Key(SDLK_RETURN);
    EXPECT_EQ(TakeLog(), (Log{"ok 0 Normal", "other 1 Focus", "other 2 Press"}));
    RunFrames(20);
    EXPECT_EQ(TakeLog(), (Log{"clicked other", "other 1 Focus"}));
    // "BUTTON_A" activates only the button the pointer hovers, not the focus elsewhere.
    MoveTo(600, 400);
    Navigator().SetFocus(ok);
    Press(600, 400);
    Release(600, 400);
    EXPECT_FALSE(ok->IsPressed());
}

TEST_F(SkinnedControlInputGlTest, PressSegmentsThatNeverStopOrAreMissing)
{
    struct Case {
        const char* what;
        Markers markers;
        int32_t suspension;
        int framesToClick; // frames of 10 ms after the press; -1: never
    };
    const Case cases[] = {
        {"a press segment that loops never clicks and holds nothing back",
         {{"Normal", 0, Stop}, {"Focus", 1, Stop}, {"Press", 2, None}, {"Again", 4, MarkerCommand::GoTo}},
         0,
         -1},
        {"a press segment that ends the skin with stop-and-delete",
         {{"Normal", 0, Stop}, {"Focus", 1, Stop}, {"Press", 2, None}, {"Gone", 4, MarkerCommand::StopAndDelete}},
         100,
         10},
        {"without a press marker the click comes with the next update", {{"Normal", 0, Stop}, {"Focus", 1, Stop}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Skin().GetChildren().Clear();
        Root().GetChildren().Clear();
        Visual* look = AddTemplate<Visual>("Qel::Button", c.markers);
        if (Qel::Marker* again = look->GetMarkers().Find("Again"))
            again->otherMarkerName = "Press";
        MakeDialog();
        auto* button = Place<Button>("b", 100, 100, 80, 30);
        RunFrame();
        MoveTo(600, 400);
        MoveTo(110, 110);
        TakeLog();
        TestSdl::Button(WindowId(), SDL_BUTTON_LEFT, true, 110, 110);
        RunInput();
        EXPECT_TRUE(button->IsPressed());
        EXPECT_EQ(Navigator().GetInputSuspension(), c.suspension);
        int frames = 0;
        while (button->IsPressed() && frames < 50) {
            RunFrame();
            ++frames;
        }
        if (c.framesToClick < 0) {
            EXPECT_TRUE(button->IsPressed());
            EXPECT_EQ(TakeLog(), (Log{"b 2 Press"}));
        } else {
            EXPECT_EQ(frames, c.framesToClick);
            EXPECT_EQ(TakeLog(), (Log{"b 2 Press", "clicked b", "b 1 Focus"}));
        }
        Release(110, 110);
        Navigator().SetInputSuspension(0);
    }
}

TEST_F(SkinnedControlInputGlTest, AButtonDeletedByItsOwnClickIsForgotten)
{
    AddTemplate<Visual>("Qel::Button", ButtonMarkers());
    MakeDialog();
    auto* ok = Place<Button>("ok", 100, 100, 80, 30);
    auto* stay = Place<Button>("stay", 300, 100, 80, 30);
    RunFrame();
    dialog->onClick = [](Button* clicked) { delete clicked; };
    MoveTo(110, 110);
    Press(110, 110);
    Release(110, 110);
    RunFrames(20);
    EXPECT_EQ(dialog->FindChild("ok", false), nullptr);
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    EXPECT_EQ(Navigator().GetPointerControl(0), nullptr);
    (void)ok;

    // A dialog closed through the deletion queue by its button.
    dialog->onClick = [this](Button*) { dialog->QueueForDeletion(); };
    MoveTo(310, 110);
    EXPECT_EQ(Navigator().GetFocus(), stay);
    Press(310, 110);
    Release(310, 110);
    RunFrames(20);
    EXPECT_EQ(Root().GetChildren().GetCount(), 0u);
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    Key(SDLK_TAB);
    Click(310, 110);
}

// A press tells the navigator where the pointer is, as a motion does: a button that came in under
// a pointer at rest, where nothing was or in front of the button the pointer hovered, is clicked by
// one press.
TEST_F(SkinnedControlInputGlTest, OnePressClicksTheButtonThatCameInUnderAPointerAtRest)
{
    AddTemplate<Visual>("Qel::Button", ButtonMarkers());
    for (const bool overAnother : {false, true}) {
        SCOPED_TRACE(overAnother ? "in front of the button the pointer hovered" : "where nothing was");
        Root().GetChildren().Clear();
        Dialog& front = MakeDialog();
        front.SetModal(true);
        front.SetVisible(false);
        Place<Button>("ok", 100, 100, 80, 30);
        Dialog* below = nullptr;
        if (overAnother) {
            below = &MakeDialog();
            Place<Button>("below", 100, 100, 80, 30);
        }
        RunFrame();
        MoveTo(600, 400);
        front.log.clear();
        MoveTo(110, 110);
        ASSERT_EQ(Navigator().GetPointerControl(0), below ? below->FindChild("below", false) : nullptr);

        // The dialog comes in front; the pointer does not move.
        front.SetVisible(true);
        RunFrame();
        Press(110, 110);
        Release(110, 110);
        RunFrames(20);
        EXPECT_EQ(front.log, (Log{"ok 1 Focus", "ok 2 Press", "clicked ok", "ok 1 Focus"}));
        EXPECT_EQ(Navigator().GetPointerControl(0), front.FindChild("ok", false));
        if (below) {
            EXPECT_EQ(below->log, (Log{"below 0 Normal", "below 1 Focus", "below 0 Normal"}));
        }
    }
}

// Text typed while a click's press plays is held back, not lost: it reaches the edit of the dialog
// that the click brings in (in front, at the end of the frame the click is told in, as the game
// puts its screens), before what is typed after it. Clicks and the virtual actions meanwhile ("NEXT"
// of the Tab key here) go unheard.
TEST_F(SkinnedControlInputGlTest, TextTypedWhileAPressPlaysReachesTheEditTheClickBringsIn)
{
    AddTemplate<Visual>("Qel::Button", ButtonMarkers());
    Visual* look = AddTemplate<Visual>("Qel::Edit", {{"Normal", 0, Stop}, {"Focus", 1, Stop}, {"Disable", 2, Stop}});
    AddChild<Qel::TextPresenter>(*look, "text");
    Dialog& list = MakeDialog();
    Place<Button>("new", 100, 100, 80, 30);
    bool clicked = false;
    list.onClick = [&](Button*) { clicked = true; };
    RunFrame();
    MoveTo(110, 110);
    Press(110, 110);
    Type("Y");
    Key(SDLK_TAB);
    Release(110, 110);
    Type("u");
    for (int frames = 0; !clicked && frames < 50; ++frames)
        RunFrame();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(Navigator().GetFocus(), list.FindChild("new", false)) << "\"NEXT\" during the press went unheard";

    auto* asking = new Dialog;
    asking->SetName("asking");
    asking->SetSize(Vector2(Width, Height));
    asking->SetModal(true);
    Root().GetChildren().InsertAt(0, asking);
    auto* name = AddChild<Edit>(*asking, "name");
    name->SetSize(Vector2(200, 30));
    Type("l"); // the dialog is not laid out yet
    EXPECT_EQ(name->GetText(), "");
    Type("!");
    EXPECT_EQ(name->GetText(), "Yul!");
    Type("?");
    EXPECT_EQ(name->GetText(), "Yul!?");
}

// The keys typed from a click on wait for the dialog it brings in, in whatever frame they come: in
// the press's own frame just after the button went down (a key typed just before it, in the same
// frame, is the clicked screen's), or in the frame after the one the click is told in, with nothing
// typed during the press.
TEST_F(SkinnedControlInputGlTest, KeysFromAClickOnWaitForTheDialogItBringsInWhateverFrameTheyCome)
{
    AddTemplate<Visual>("Qel::Button", ButtonMarkers());
    Visual* look = AddTemplate<Visual>("Qel::Edit", {{"Normal", 0, Stop}, {"Focus", 1, Stop}, {"Disable", 2, Stop}});
    AddChild<Qel::TextPresenter>(*look, "text");
    for (const bool inThePressFrame : {true, false}) {
        SCOPED_TRACE(inThePressFrame ? "typed in the press's frame" : "typed in the frame after the click is told");
        Dialog& list = MakeDialog();
        Place<Button>("new", 100, 100, 80, 30);
        auto* filter = Place<Edit>("filter", 100, 200, 200, 30);
        bool clicked = false;
        list.onClick = [&](Button*) { clicked = true; };
        RunFrame();
        MoveTo(110, 110);
        if (inThePressFrame) {
            TestSdl::Text(WindowId(), "x");
            TestSdl::Button(WindowId(), SDL_BUTTON_LEFT, true, 110, 110);
            TestSdl::Text(WindowId(), "Y");
            RunFrame();
        } else {
            Type("x");
            Press(110, 110);
        }
        ASSERT_TRUE(Qel::DynamicCast<Button>(list.FindChild("new", false))->IsPressed());
        Release(110, 110);
        for (int frames = 0; !clicked && frames < 50; ++frames)
            RunFrame();
        ASSERT_TRUE(clicked);

        // In front at the end of the frame the click is told in, as the game puts its screens.
        auto* asking = new Dialog;
        asking->SetName("asking");
        asking->SetSize(Vector2(Width, Height));
        asking->SetModal(true);
        Root().GetChildren().InsertAt(0, asking);
        auto* name = AddChild<Edit>(*asking, "name");
        name->SetSize(Vector2(200, 30));
        if (!inThePressFrame)
            Type("Y");
        Type("u");
        Type("l");
        EXPECT_EQ(filter->GetText(), "x");
        EXPECT_EQ(name->GetText(), "Yul");
        asking->QueueForDeletion();
        list.QueueForDeletion();
        RunFrame();
    }
}

// A slider skin: the rail runs from (0, 10) to (200, 10) of a 200 x 20 slider, the timeline
// stands between frames 0 and 20 unfocused and 40 and 60 focused.
Markers SliderMarkers()
{
    return {{"Normal", 0, None},      {"NormalLow", 1, None},  {"NormalHigh", 21, None}, {"Focus", 30, None},
            {"FocusLow", 40, None},   {"FocusHigh", 60, None}, {"Disable", 70, None},    {"DisableLow", 71, None},
            {"DisableHigh", 91, Stop}};
}

TEST_F(SkinnedControlInputGlTest, DraggingAlongTheRailMapsThePointerToTheValue)
{
    Visual* look = AddTemplate<Visual>("Qel::Slider", SliderMarkers());
    auto* rail = AddChild<Qel::Spline>(*look, "Rail");
    for (float x : {0.0f, 50.0f, 200.0f}) {
        auto* point = AddChild<Qel::SplinePoint>(*rail, "p");
        point->SetPosition(Vector2(x, 10));
        point->SetStraight(true);
    }
    AddChild<StandIn::Frame>(*look, "SliderThumb")->SetSize(Vector2(10, 20));
    MakeDialog();
    auto* slider = Place<Slider>("volume", 100, 200, 200, 20);
    slider->SetRangeMin(-50);
    slider->SetRangeMax(50);
    RunFrame();
    const Visual* skin = slider->GetSkinInstance();
    ASSERT_NE(skin, nullptr);
    // Value 0 of -50..50 stands halfway between the unfocused markers: frames 1 and 21.
    EXPECT_EQ(skin->GetTime(), 550);

    MoveTo(150, 210);
    Press(150, 210);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_EQ(slider->GetDraggingPointer(), 0);
    struct Step {
        int x, y;
        float value;
        int32_t time;
    };
    // The rail's 200 units over -50..50, shown between 2000 and 3000 ms while focused; its
    // middle point at 50 changes nothing of the distances.
    const Step steps[] = {
        {150, 210, -25.0f, 2250}, // where it was pressed
        {100, 215, -50.0f, 2000}, // the start
        {120, 205, -40.0f, 2100},
        {299, 210, 49.5f, 2995},
        {250, 219, 25.0f, 2750},
    };
    for (const Step& s : steps) {
        MoveTo(s.x, s.y);
        EXPECT_NEAR(slider->GetValue(), s.value, 0.01f) << s.x;
        EXPECT_EQ(skin->GetTime(), s.time) << s.x;
    }
    EXPECT_EQ(TakeLog().back(), "volume = 25.00"); // every event while dragging tells the dialog

    // The wheel steps the value while the slider has the focus, up to the bound, which it tells.
    Release(250, 210);
    EXPECT_FALSE(slider->IsDragging());
    TakeLog(); // the physical events of the release came before the virtual release
    slider->SetStep(20);
    Wheel(1);
    Wheel(1);
    Wheel(-1);
    EXPECT_EQ(TakeLog(), (Log{"volume = 45.00", "volume = 50.00", "volume = 30.00"}));

    // Leaving the slider while dragging takes its focus and ends the drag.
    Press(250, 210);
    EXPECT_TRUE(slider->IsDragging());
    MoveTo(250, 300);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(Navigator().GetFocus(), nullptr);
    Release(250, 300);

    // An empty range maps nothing.
    TakeLog();
    slider->SetRangeMax(-50);
    MoveTo(250, 210);
    Press(250, 210);
    MoveTo(200, 210);
    Release(200, 210);
    EXPECT_EQ(TakeLog(), Log{});
}

TEST_F(SkinnedControlInputGlTest, TypingFillsTheEditUpToItsLengthLimit)
{
    Visual* look = AddTemplate<Visual>("Qel::Edit", {{"Normal", 0, Stop}, {"Focus", 1, Stop}, {"Disable", 2, Stop}});
    AddChild<Qel::TextPresenter>(*look, "text");
    MakeDialog();
    auto* edit = Place<Edit>("name", 100, 100, 200, 30);
    edit->SetMaxLength(6);
    edit->SetCaretChar("\xE2\x96\x88x"); // a full block: three bytes
    RunFrame();
    const auto* shown = Qel::DynamicCast<Qel::TextPresenter>(edit->GetSkinInstance()->FindChild("text", false));
    ASSERT_NE(shown, nullptr);

    // An exclusive edit takes the keys without the focus. "é" and "€" are 2 and 3 bytes: after
    // "aé€" (6 bytes, 3 characters) the byte limit stops "x".
    Type("a");
    Type("\xC3\xA9");
    Type("\xE2\x82\xAC");
    Type("x");
    EXPECT_EQ(edit->GetText(), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(shown->GetText(), "a\xC3\xA9\xE2\x82\xAC\xE2\x96\x88");
    EXPECT_EQ(TakeLog(), (Log{"name \"a\"", "name \"a\xC3\xA9\"", "name \"a\xC3\xA9\xE2\x82\xAC\""}));

    // Backspace takes whole characters; control characters never enter, whether typed with a key
    // (Return, Escape) or as text.
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE);
    Key(SDLK_ESCAPE);
    Key(SDLK_RETURN);
    Type("\x14\x1F\x1B");
    Type(" ");
    EXPECT_EQ(edit->GetText(), "a ");

    // A character beyond the basic plane arrives as two halves and is appended whole: within 6
    // units, and the scene may refuse a character.
    edit->SetMaxLength(20);
    Type("\xF0\x9F\x90\x9F");
    EXPECT_EQ(edit->GetText(), "a \xF0\x9F\x90\x9F");
    dialog->refusedCharacter = u'7';
    Type("7");
    Type("8");
    Key(SDLK_BACKSPACE);
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(edit->GetText(), "a ");
    // The UTF-16 length counts too: with 2 bytes of 3 taken, a pair of halves makes 4 units.
    edit->SetMaxLength(3);
    Type("\xF0\x9F\x90\x9F");
    EXPECT_EQ(edit->GetText(), "a ");
    Type("\xE2\x82\xAC");
    Type("\xE2\x82\xAC");
    EXPECT_EQ(edit->GetText(), "a \xE2\x82\xAC");

    // Not exclusive: only the focused edit types.
    edit->SetMaxLength(10);
    edit->SetExclusiveMode(false);
    Type("b");
    EXPECT_EQ(edit->GetText(), "a \xE2\x82\xAC");
    MoveTo(110, 110);
    ASSERT_EQ(Navigator().GetFocus(), edit);
    Type("b");
    EXPECT_EQ(edit->GetText(), "a \xE2\x82\xAC" "b");
    EXPECT_EQ(edit->GetSkinInstance()->GetFrame(), 1); // "Focus"
}

TEST_F(SkinnedControlInputGlTest, EditsDeletedWhileTheTextIsCommittedAreNotReachedAgain)
{
    AddTemplate<Visual>("Qel::Edit", {});
    MakeDialog();
    auto* first = Place<Edit>("first", 100, 100, 200, 30);
    auto* second = Place<Edit>("second", 100, 200, 200, 30);
    RunFrame();
    Type("q");
    EXPECT_EQ(TakeLog(), (Log{"first \"q\"", "second \"q\""}));

    // The scene closes both edits from the first one's commit: the second is never reached.
    dialog->onCommit = [&](Edit* edit) {
        if (edit == first) {
            delete second;
            delete first;
        }
    };
    Type("r");
    EXPECT_EQ(TakeLog(), (Log{"first \"qr\""}));
    EXPECT_EQ(dialog->GetChildren().GetCount(), 0u);
    Type("s");
    EXPECT_EQ(TakeLog(), Log{});
}

} // namespace
