// Scenes: notifications climbing consecutive scenes, submission to render lists, and scene files
// read and written back.

#include "SceneTestSupport.h"
#include "StandInActors.h"

#include "TempFolder.h"

#include "Support/FatalMessage.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/ScrapMemory.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SceneTests {

using Qel::Actor;
using Qel::Scene;

// A screen or dialog that records the notifications it receives in one shared log and then
// either swallows them, hands them to the base behaviour, or calls its parent scene directly.
class RecordingScene : public Qel::RTTIClass<RecordingScene, Scene> {
public:
    static constexpr std::string_view ClassName = "SceneTests::RecordingScene";

    enum class Forward { None, Base, Parent };

    // One list for all instances, so the entries of several scenes stand in the order of the
    // calls. It also lives on between tests, so a test has to clear it before reading it.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }

    // All five handlers follow this pattern: record first, then pass on. An inner scene's entry
    // therefore stands before that of the scene it calls.
    void OnButtonClicked(Qel::Button* button) override
    {
        Record("clicked");
        if (forward == Forward::Base)
            Scene::OnButtonClicked(button);
        else if (Scene* parent = ParentScene())
            parent->OnButtonClicked(button);
    }
    void OnControlNotify(Qel::Control* control, int state, std::string& stateName) override
    {
        // A null control is logged as "-", so tests can send notifications without building one.
        // The state name is passed on as the same string object, not a copy.
        Record("notify " + (control ? control->GetName() : std::string("-")) + " " + std::to_string(state) + " " +
               stateName);
        if (forward == Forward::Base)
            Scene::OnControlNotify(control, state, stateName);
        else if (Scene* parent = ParentScene())
            parent->OnControlNotify(control, state, stateName);
    }
    void OnSliderChanged(Qel::Slider* slider) override
    {
        Record("slider");
        if (forward == Forward::Base)
            Scene::OnSliderChanged(slider);
        else if (Scene* parent = ParentScene())
            parent->OnSliderChanged(slider);
    }
    void OnEditCommitted(Qel::Edit* edit) override
    {
        Record("committed");
        if (forward == Forward::Base)
            Scene::OnEditCommitted(edit);
        else if (Scene* parent = ParentScene())
            parent->OnEditCommitted(edit);
    }
    bool OnEditCharTyped(Qel::Edit* edit, const std::u16string& proposedText) override
    {
        // Turns each UTF-16 unit into one byte, which keeps ASCII text such as "fish" readable, so
        // the tests type nothing else.
        Record("typed " + std::string(proposedText.begin(), proposedText.end()));
        if (forward == Forward::Base)
            return Scene::OnEditCharTyped(edit, proposedText);
        // Unlike the other handlers this one has an answer, and whatever the parent says is
        // returned unchanged.
        if (Scene* parent = ParentScene())
            return parent->OnEditCharTyped(edit, proposedText);
        // Reached when the scene swallows the notification, or when it should call its parent but
        // that is no scene.
        return accept;
    }

    Forward forward = Forward::None;
    // The answer of OnEditCharTyped when this scene ends the chain. It has no effect in the Base
    // mode, where Scene decides.
    bool accept = false;

private:
    // The scene's name starts each entry and tells the scenes apart, so a recording scene needs a
    // name before the first notification.
    void Record(const std::string& what) { Log().push_back(GetName() + ": " + what); }
    // Null in every mode but Parent, which is why the handlers' else branches do nothing when the
    // mode is None.
    Scene* ParentScene() const { return forward == Forward::Parent ? Qel::DynamicCast<Scene>(GetParent()) : nullptr; }
};

// A leaf graphic that submits itself to render lists.
class Tile : public Qel::RTTIClass<Tile, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "SceneTests::Tile";

    // The state arrives with the tile's own position already applied and is stored as it is, so a
    // test can read the final matrix from the item. Equal arguments for every tile let neighbours
    // share one batch.
    void SubmitToRenderList(const Qel::RenderState& state, Qel::RenderList* list) override
    {
        list->Add(this, state, nullptr, 0, 0);
    }
};

namespace {

using QelTest::AddChild;
using QelTest::MountTestData;
using QelTest::WriteText;

std::unique_ptr<Actor> Load(const std::string& path)
{
    // Has to come before the load, since the path is relative to the mounted data folder. Calling
    // it again costs nothing, as the mount happens once.
    MountTestData();
    return std::unique_ptr<Actor>(Qel::LoadActor(path));
}

// Sends each of the five notifications into the scene and returns what the log recorded, with the
// answer of OnEditCharTyped appended.
std::vector<std::string> SendAll(Scene& scene, Qel::Control* control)
{
    // Without this the entries of an earlier round would stand in front of the new ones.
    RecordingScene::Log().clear();
    scene.OnButtonClicked(nullptr);
    // Needs a variable because the handler takes the string by non-const reference.
    std::string press = "Press";
    scene.OnControlNotify(control, 2, press);
    scene.OnSliderChanged(nullptr);
    scene.OnEditCommitted(nullptr);
    const bool accepted = scene.OnEditCharTyped(nullptr, u"fish");
    // Works on a copy, so the answer added below does not end up in the shared log.
    std::vector<std::string> log = RecordingScene::Log();
    log.push_back(accepted ? "accepted" : "refused");
    return log;
}

// What SendAll returns when everything reaches a scene named "screen" that refuses typed text,
// sent with a control named "ok". Other senders change the second entry.
const std::vector<std::string> ScreenGotAll{
    "screen: clicked", "screen: notify ok 2 Press", "screen: slider", "screen: committed", "screen: typed fish",
    "refused"};

TEST(SceneNotificationTest, NotificationsClimbConsecutiveScenesWithTheirArguments)
{
    RecordingScene screen;
    screen.SetName("screen");
    Scene* dialog = AddChild<Scene>(screen, "dialog");
    // The chain is panel, dialog, screen. The two inner scenes record nothing, so each entry in
    // the log has climbed through both, and a RootScene is a link like a plain Scene.
    Scene* panel = AddChild<Qel::RootScene>(*dialog, "panel");
    auto* ok = AddChild<Qel::Control>(*panel, "ok");
    EXPECT_EQ(SendAll(*panel, ok), ScreenGotAll) << "the screen's answer comes back down";

    screen.accept = true;
    RecordingScene::Log().clear();
    // True is also what a chain without a listener answers, so the log is checked as well to show
    // that the screen was asked.
    EXPECT_TRUE(panel->OnEditCharTyped(nullptr, u"x"));
    EXPECT_EQ(RecordingScene::Log(), std::vector<std::string>{"screen: typed x"});
}

TEST(SceneNotificationTest, AModalDialogKeepsItsButtonsNotificationsUnlessItPassesThemOn)
{
    RecordingScene screen;
    screen.SetName("screen");
    auto* dialog = AddChild<RecordingScene>(screen, "dialog");
    dialog->SetModal(true);
    dialog->accept = false;
    Scene* buttons = AddChild<Scene>(*dialog, "buttons");
    auto* ok = AddChild<Qel::Control>(*buttons, "ok");

    // The override ends the chain itself.
    const std::vector<std::string> dialogOnly{
        "dialog: clicked", "dialog: notify ok 2 Press", "dialog: slider", "dialog: committed", "dialog: typed fish",
        "refused"};
    // The screen above would log too if it were called, so the absence of its entries shows that
    // nothing went further.
    EXPECT_EQ(SendAll(*buttons, ok), dialogOnly);

    // The base behaviour of a modal scene stops: OnEditCharTyped accepts.
    dialog->forward = RecordingScene::Forward::Base;
    // The dialog still records all five, since its override runs before the base is called. Only
    // the answer changes: Scene accepts, although the dialog's own flag is false.
    std::vector<std::string> stopped = dialogOnly;
    stopped.back() = "accepted";
    EXPECT_EQ(SendAll(*buttons, ok), stopped);

    // The dialog's override calls the screen itself.
    dialog->forward = RecordingScene::Forward::Parent;
    std::vector<std::string> both;
    // Every entry of the dialog is followed at once by the screen's, because each call is passed
    // on before the next is sent. The loop leaves out the last element, the answer, which appears
    // once: five pairs and "refused".
    for (size_t i = 0; i + 1 < dialogOnly.size(); ++i) {
        both.push_back(dialogOnly[i]);
        both.push_back(ScreenGotAll[i]);
    }
    both.push_back("refused");
    EXPECT_EQ(SendAll(*buttons, ok), both);

    // A modal scene without an override stops the chain too.
    Scene* modalPanel = AddChild<Scene>(screen, "modal panel");
    modalPanel->SetModal(true);
    Scene* inner = AddChild<Scene>(*modalPanel, "inner");
    // The control belongs to the other dialog, which does not matter: the chain starts from the
    // scene that is called, and the control is only an argument. Neither inner scene records, and
    // the silent screen shows that the modal one stopped the chain.
    EXPECT_EQ(SendAll(*inner, ok), std::vector<std::string>{"accepted"});
}

TEST(SceneNotificationTest, AParentOfAnotherClassEndsTheChain)
{
    RecordingScene screen;
    screen.SetName("screen");
    // A sprite between two scenes breaks the chain: only the direct parent is looked at, and the
    // screen further up is not searched for.
    auto* folder = AddChild<StandIn::Sprite>(screen, "folder");
    auto* panel = AddChild<Scene>(*folder, "panel");
    EXPECT_EQ(SendAll(*panel, nullptr), std::vector<std::string>{"accepted"});

    // Without a parent the base behaviour ends the chain in the same way and accepts the text.
    Scene orphan;
    EXPECT_EQ(SendAll(orphan, nullptr), std::vector<std::string>{"accepted"});
}

TEST(SceneRenderListTest, ARenderTargetSceneIsOneItemWithoutItsChildren)
{
    Qel::ScrapMemory scrap;
    Scene scene;
    auto* first = AddChild<Tile>(scene, "first");
    first->SetPosition({10.0f, 0.0f});
    auto* second = AddChild<Tile>(scene, "second");
    second->SetPosition({0.0f, 5.0f});
    scene.Update(0); // graphics draw from their first update on

    Qel::RenderState state;
    // No scaling or rotation, only a shift by (100, 200), so expected positions are plain sums
    // with those of the children.
    state.matrix = Qel::Matrix32(1, 0, 0, 1, 100, 200);
    state.blendMode = Qel::BlendMode::Add;
    {
        // The block ends this list before the loop below builds others on the same scrap memory.
        Qel::RenderList list(scrap);
        scene.SubmitToRenderList(state, &list);
        const Qel::RenderList::Batch* batch = list.GetFirstBatch();
        ASSERT_NE(batch, nullptr);
        // Both tiles were added with the same arguments and so landed in a single batch.
        EXPECT_EQ(batch->next, nullptr);
        const Qel::RenderList::Item* item = batch->first;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->actor, second) << "last child first";
        // The second tile sits at (0, 5): 100 + 0 and 200 + 5. The first sits at (10, 0), which
        // gives the 110 below.
        EXPECT_FLOAT_EQ(item->state.matrix.tx, 100.0f);
        EXPECT_FLOAT_EQ(item->state.matrix.ty, 205.0f);
        ASSERT_NE(item->next, nullptr);
        EXPECT_EQ(item->next->actor, first);
        EXPECT_FLOAT_EQ(item->next->state.matrix.tx, 110.0f);
        EXPECT_EQ(item->next->next, nullptr);
    }

    // The first and the last of the four targets, the two ends of the valid range.
    for (Qel::RenderTargetNumber target : {Qel::RenderTargetNumber::A, Qel::RenderTargetNumber::D}) {
        scene.SetRenderTarget(target);
        Qel::RenderList list(scrap);
        scene.SubmitToRenderList(state, &list);
        const Qel::RenderList::Batch* batch = list.GetFirstBatch();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->texture, nullptr);
        EXPECT_EQ(batch->drawMode, 0);
        // The batch's own blend mode is 0 although the item's state says Add: the caller's state
        // travels with the item and does not select the batch.
        EXPECT_EQ(batch->blendMode, 0);
        ASSERT_NE(batch->first, nullptr);
        // The scene adds itself in place of its tiles, with the caller's matrix as it came: ty
        // stays 200, without the second tile's 5.
        EXPECT_EQ(batch->first->actor, &scene);
        EXPECT_FLOAT_EQ(batch->first->state.matrix.ty, 200.0f);
        EXPECT_EQ(batch->first->state.blendMode, Qel::BlendMode::Add);
        EXPECT_EQ(batch->first->next, nullptr);
        EXPECT_EQ(batch->next, nullptr);
    }
}

TEST(SceneRenderListTest, ARenderTargetOutsideTheFourTargetsCountsAsNone)
{
    // Such a value draws the children on screen, so they are what the list receives.
    Qel::ScrapMemory scrap;
    // The valid values run from 0 for None to 4 for D, so these lie just beyond either end.
    for (int value : {5, -1}) {
        Scene scene;
        AddChild<Tile>(scene, "tile");
        scene.Update(0);
        // The cast brings in a number that has no enumerator. The setter keeps it, so the code
        // that uses the target has to check the range.
        scene.SetRenderTarget(static_cast<Qel::RenderTargetNumber>(value));
        EXPECT_EQ(scene.GetRenderTargetTexture(), nullptr) << value;
        Qel::RenderList list(scrap);
        scene.SubmitToRenderList(Qel::RenderState(), &list);
        ASSERT_NE(list.GetFirstBatch(), nullptr);
        EXPECT_EQ(list.GetFirstBatch()->first->actor, scene.GetChildren().Get(0u)) << value;
    }
}

TEST(SceneClassTest, RegistrationAndDescriptor)
{
    Scene scene;
    EXPECT_TRUE(scene.IsContainer());
    EXPECT_EQ(scene.GetRenderTarget(), Qel::RenderTargetNumber::None);
    EXPECT_EQ(scene.GetTexture(), nullptr);
    EXPECT_EQ(Scene::StaticClassInfo().GetName(), "Qel::Scene");
    EXPECT_EQ(Qel::RootScene::StaticClassInfo().GetName(), "Qel::RootScene");
    EXPECT_EQ(Qel::RootScene::StaticClassInfo().GetBase(), &Scene::StaticClassInfo());
    // The literals join into one string without line breaks. The value names stand in the order of
    // the enumerators, from None at 0 to D at 4.
    EXPECT_EQ(Scene::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Scene'\tProperties ["
              "\t\t'Metadata::EnumProperty' { Name 'RenderTarget' "
              "Values 'None,A (256x256),B (256x256),C (512x512),D (1024x1024)' }"
              "\t]}");
}

TEST(SceneFileTest, TheMenuSceneIsReadAndWrittenBackByteForByte)
{
    // An image's default HitTestMethod is Contents, so the title writes none.
    MountTestData();
    // The raw bytes, read before the scene is loaded, are the measure for what is written at the
    // end.
    const std::string file = Qel::ReadFileToString("scenes/menu.scene");
    std::unique_ptr<Actor> menu = Load("scenes/menu.scene");
    auto* scene = Qel::DynamicCast<Scene>(menu.get());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetName(), "Menu");
    EXPECT_EQ(scene->GetSize(), Qel::Vector2(800.0f, 600.0f));
    auto* title = Qel::DynamicCast<Qel::Image>(scene->GetChild("Title", false));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetTexturePath(), "Images/Title.png");
    EXPECT_EQ(title->GetTextureKey(), "scenes/images/title");
    EXPECT_EQ(title->GetHitTestMethod(), Qel::HitTestMethod::Contents);
    EXPECT_EQ(title->GetPosition(), Qel::Vector2(400.0f, 100.0f));
    EXPECT_EQ(title->GetPivot(), Qel::Vector2(0.5f, 0.5f));
    EXPECT_EQ(title->GetParent(), scene);
    ASSERT_EQ(scene->GetMarkers().GetCount(), 2u);
    EXPECT_EQ(scene->GetMarkers().Get("Idle")->frame, 20);
    EXPECT_EQ(scene->GetMarkers().Get("Idle")->command, Qel::MarkerCommand::Stop);
    // The strictest check of the writer: field order, indentation, number format and the omission
    // of default values all have to match the file.
    EXPECT_EQ(WriteText(*scene), file);
}

TEST(SceneFileTest, ARootSceneFileLoadsAsAScene)
{
    std::unique_ptr<Actor> loaded = Load("scenes/root.scene");
    auto* root = Qel::DynamicCast<Qel::RootScene>(loaded.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetRenderTarget(), Qel::RenderTargetNumber::B);
    EXPECT_TRUE(root->IsModal());
    EXPECT_TRUE(root->IsContainer());
    EXPECT_EQ(WriteText(*root), Qel::ReadFileToString("scenes/root.scene"));

    // Under a screen it passes nothing on while modal, and everything once it is not.
    RecordingScene screen;
    screen.SetName("screen");
    // From here the screen's tree holds the object and the smart pointer no longer deletes it. The
    // pointer root stays valid, since the object itself has not moved.
    screen.GetChildren().Add(loaded.release());
    auto* panel = Qel::DynamicCast<Scene>(root->GetChild("Panel", false));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(SendAll(*panel, nullptr), std::vector<std::string>{"accepted"});
    root->SetModal(false);
    std::vector<std::string> expected = ScreenGotAll;
    // SendAll gets no control here, so the name in the second entry is "-" in place of "ok".
    expected[1] = "screen: notify - 2 Press";
    EXPECT_EQ(SendAll(*panel, nullptr), expected);
}

TEST(SceneFileTest, LegacyFieldsLoadAndAreDroppedOnSaving)
{
    std::unique_ptr<Actor> old = Load("scenes/legacy.scene");
    auto* scene = Qel::DynamicCast<Scene>(old.get());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetRenderTarget(), Qel::RenderTargetNumber::D);
    // Spelled out instead of compared with the file, because saving does not bring the legacy
    // fields back. The render target is written as its number, 4 for D.
    EXPECT_EQ(WriteText(*scene), "\"Qel::Scene\" {\n"
                             "\tName \"Old\"\n"
                             "\tRenderTarget 4\n"
                             "\tActors [\n"
                             "\t\t\"Qel::Graphic\" {\n"
                             "\t\t\tName \"Backdrop\"\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n");
}

TEST(SceneFileDeathTest, BadFieldsAndChildrenOfNonContainersAreFatal)
{
    // The expected text is a regular expression, so the dot in the file name is escaped. The load
    // runs in the child process, and the message has to end with the file and the line.
    EXPECT_DEATH(Load("scenes/unknown-field.scene"),
                 "Unknown field or collection: Texture in Qel::Graphic\n File: scenes/unknown-field\\.scene, line 6");
    EXPECT_DEATH(Load("scenes/leaf-with-children.scene"),
                 "Owner actor isn't a container: the Qel::Graphic \"Leaf\" cannot hold a Qel::Scene\n"
                 " File: scenes/leaf-with-children\\.scene, line 6");
}

// What reading a scene file ends with: the reader's error (thrown inside a recoverable scope),
// "fatal: " and the fatal path's message, or nothing.
std::string DamageOf(const std::string& path)
{
    std::string message;
    // The error is caught inside the callback, so a thrown error leaves this empty and only the
    // fatal path fills it. An empty result of the whole function therefore means that the file
    // loaded.
    const std::optional<std::string> fatal = QelTest::FatalMessageOf([&] {
        try {
            // Has to be alive while the actor loads: within its scope the reader throws an
            // ArchiveError where it would otherwise end the process.
            Qel::RecoverableArchiveErrors recoverable;
            const std::unique_ptr<Actor> loaded(Qel::LoadActor(path));
        } catch (const Qel::ArchiveError& error) {
            message = error.what();
        }
    });
    // The prefix keeps the two outcomes apart, so a case that expects the reader's error fails if
    // the same text came by the fatal path.
    return fatal ? "fatal: " + *fatal : message;
}

// Damage that the code's own checks would only assert, and names from the file too long for a
// formatted message, are the reader's error at the file and the line.
TEST(SceneFileTest, DamageIsTheReadersErrorAtTheFileAndTheLine)
{
    const std::string longName(20000, 'Q');
    // Messages show the first 64 bytes of an overlong name followed by three dots, however long
    // the name is.
    const std::string shown = std::string(64, 'Q') + "...";
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"markers out of frame order",
         "\"Qel::Scene\" {\n\tMarkers [\n\t\t\"Qel::Marker\" { Name \"a\" Frame 10 }\n"
         "\t\t\"Qel::Marker\" { Name \"b\" Frame 5 }\n\t]\n}\n",
         "Markers must be inserted in frame order: \"b\" at frame 5 follows \"a\" at frame 10\n File: %, line 4"},
        {"two markers on one frame",
         "\"Qel::Scene\" {\n\tMarkers [\n\t\t\"Qel::Marker\" { Name \"a\" Frame 3 }\n"
         "\t\t\"Qel::Marker\" { Name \"b\" Frame 3 }\n\t]\n}\n",
         "Markers must be inserted in frame order: \"b\" at frame 3 follows \"a\" at frame 3\n File: %, line 4"},
        {"a file whose object is no actor", "\n\"Qel::Marker\" {\n\tName \"m\"\n}\n",
         "Scene file holds no actor: the file holds a Qel::Marker, not a Qel::Actor\n File: %, line 2"},
        {"a class name of 20,000 bytes", "\"Qel::Scene\" {\n\tActors [\n\t\t\"" + longName + "\" {\n\t\t}\n\t]\n}\n",
         "Unregistered class: " + shown + "\n File: %, line 3"},
        {"a field name of 20,000 bytes", "\"Qel::Scene\" {\n\t" + longName + " 1\n}\n",
         "Unknown field or collection: " + shown + " in Qel::Scene\n File: %, line 2"},
    };
    QelTest::TempFolder folder;
    Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counts up before use, so the first case is SceneDamage/1.scene and each case reads a
        // file of its own.
        const std::string path = "SceneDamage/" + std::to_string(++number) + ".scene";
        folder.Write(path, c.text);
        std::string expected = c.message;
        // Each expected message must contain the "%": without it find returns npos and replace
        // throws.
        expected.replace(expected.find('%'), 1, path);
        EXPECT_EQ(DamageOf(path), expected);
    }
}

TEST(SceneFileTest, AMarkerDroppedForItsFrameIsAWarningWhateverItsNameIsLong)
{
    QelTest::TempFolder folder;
    Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
    // A marker at frame -1 is dropped while the rest of the scene loads. Its name of 20,000 bytes
    // must pass through the warning without harm.
    folder.Write("SceneDamage/dropped.scene", "\"Qel::Scene\" {\n\tMarkers [\n\t\t\"Qel::Marker\" { Name \"" +
                                                  std::string(20000, 'm') + "\" Frame -1 }\n\t]\n}\n");
    // Empty means neither a thrown error nor a fatal message. The text of the warning is not
    // checked.
    EXPECT_EQ(DamageOf("SceneDamage/dropped.scene"), "");
}

} // namespace
} // namespace SceneTests

// Stands at global scope, outside the namespaces, so the class is spelled with its full name.
QEL_REGISTER_CLASS(SceneTests::RecordingScene);
QEL_REGISTER_CLASS(SceneTests::Tile);
