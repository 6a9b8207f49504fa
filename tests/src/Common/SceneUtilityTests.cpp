// The game's scene classes: the character, item and effect libraries, scenes that keep their own
// colours under a tinted parent (in pixels), scenes dragged by a pointer, and audio that follows
// where its owner is heard from.

#include "src/Common/DraggableScene.h"
#include "src/Common/GameUtils.h"
#include "src/Common/PositionalAudio.h"
#include "src/Common/SceneFromFile.h"
#include "src/Common/SceneIgnoresParentColor.h"

#include "Support/AudioFiles.h"
#include "Support/SceneLibraries.h"
#include "QelEngine/Common/LeafTestSupport.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SoundSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace SceneUtilityTests {

using Qel::Vector2;
using QelTest::AddChild;

// Libraries ------------------------------------------------------------------------------------

TEST(SceneLibraryTest, CharactersAreCopiedScaledToWorldUnits)
{
    GameTest::SceneLibraryScope libraries;
    std::unique_ptr<Qel::Graphic> avatar(GetCharacter("Avatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->GetName(), "Avatar");
    EXPECT_EQ(avatar->GetParent(), nullptr);
    EXPECT_EQ(avatar->GetScale(), Vector2(2.0f / 256.0f, 1.0f / 256.0f));
    EXPECT_EQ(avatar->GetSize(), Vector2(256, 128)) << "the scene stays in pixels";
    ASSERT_NE(avatar->GetMarkers().Find("Attack"), nullptr);

    // The avatar's eyes keep their own colour; audio follows the object that owns the scene.
    auto* eyes = Qel::DynamicCast<SceneIgnoresParentColor>(avatar->FindChild("Eyes", false));
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->GetPosition(), Vector2(10, 20));
    EXPECT_EQ(eyes->GetColor().value, 0xFFFFFF00u);
    EXPECT_NE(eyes->FindChild("Pupil", false), nullptr);
    auto* hum = Qel::DynamicCast<PositionalAudio>(avatar->FindChild("Hum", false));
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(hum->GetFile(), "hum.wav");
    EXPECT_EQ(hum->GetVolume(), 0.75f);

    // Found anywhere in the library, however deep.
    std::unique_ptr<Qel::Graphic> chomper(GetCharacter("Chomper"));
    EXPECT_EQ(chomper->GetScale(), Vector2(1.0f / 256.0f, 1.0f / 256.0f));
    EXPECT_NE(Qel::DynamicCast<PositionalAudio>(chomper->FindChild("Jaw/Bite", false)), nullptr);

    // Every call is a new copy; the library itself is not touched.
    std::unique_ptr<Qel::Graphic> second(GetCharacter("Avatar"));
    EXPECT_NE(second.get(), avatar.get());
    EXPECT_EQ(second->GetScale(), avatar->GetScale());
}

TEST(SceneLibraryTest, TheCoinAndTheExitKeepTheirColours)
{
    GameTest::SceneLibraryScope libraries;
    // The items library has no avatar: it loads all the same.
    std::unique_ptr<Qel::Graphic> coin(GetItem("Coin"));
    EXPECT_NE(Qel::DynamicCast<SceneIgnoresParentColor>(coin.get()), nullptr);
    EXPECT_EQ(coin->GetColor().value, 0xFFFFD700u);
    EXPECT_NE(coin->FindChild("Face", false), nullptr);
    std::unique_ptr<Qel::Graphic> exit(GetItem("Exit"));
    EXPECT_NE(Qel::DynamicCast<SceneIgnoresParentColor>(exit.get()), nullptr);
    std::unique_ptr<Qel::Graphic> fruit(GetItem("Fruit"));
    EXPECT_EQ(Qel::DynamicCast<SceneIgnoresParentColor>(fruit.get()), nullptr);
    EXPECT_EQ(fruit->GetScale(), Vector2(0.5f / 256.0f, 0.5f / 256.0f));
    std::unique_ptr<Qel::Graphic> score(GetEffect("Score"));
    EXPECT_NE(score->FindChild("Text", false), nullptr);
}

TEST(SceneLibraryTest, EverySceneOfTheDemoDataIsFoundUnderTheFixture)
{
    // The fixture stands for the demo's scenes of its names; the rest of the demo's libraries
    // come as they are, so a class whose scene only the demo data has finds it in the tests too.
    GameTest::SceneLibraryScope libraries;
    const struct {
        const char* file;
        Qel::Graphic* (*get)(const std::string&);
    } libraryFiles[] = {{"characters.scene", GetCharacter}, {"items.scene", GetItem}, {"effects.scene", GetEffect}};
    for (const auto& library : libraryFiles) {
        const std::string path = std::string(PELAMIRA_DATA_SOURCE_DIR) + "/Data/" + library.file;
        const std::unique_ptr<Qel::Object> demo = QelTest::ReadText(GameTest::ReadWholeFile(path), path);
        const auto* root = Qel::DynamicCast<Qel::Actor>(demo.get());
        ASSERT_NE(root, nullptr) << path;
        int found = 0;
        for (const auto& entry : root->GetChildren()) {
            if (!Qel::DynamicCast<Qel::Graphic>(entry.item))
                continue;
            std::unique_ptr<Qel::Graphic> scene(library.get(entry.item->GetName()));
            EXPECT_NE(scene, nullptr) << library.file << ": " << entry.item->GetName();
            ++found;
        }
        EXPECT_GT(found, 0) << path;
    }
    // A fixture's scene is the one found, not the demo's of the same name.
    std::unique_ptr<Qel::Graphic> avatar(GetCharacter("Avatar"));
    EXPECT_NE(avatar->FindChild("Eyes", false), nullptr);
}

// The scenes copied while a record lives are noted, each time one is; copies of them made ahead
// are handed out by name, each once, and the rest are dropped. A budget of no time still makes one
// copy a call.
TEST(SceneLibraryTest, CopiesMadeAheadAreThoseOfTheScenesNotedAndAreTakenByName)
{
    GameTest::SceneLibraryScope libraries;
    ASSERT_EQ(CountPreparedSceneCopies(), 0u);
    EXPECT_TRUE(PrepareSceneCopies(1000.0)) << "nothing noted yet";
    EXPECT_EQ(CountPreparedSceneCopies(), 0u);
    {
        const SceneUseRecord record;
        for (const char* name : {"Avatar", "Chomper", "Chomper"})
            std::unique_ptr<Qel::Graphic>(GetCharacter(name)).reset();
        std::unique_ptr<Qel::Graphic>(GetItem("Coin")).reset();
        std::unique_ptr<Qel::Graphic>(FindEffect("Score")).reset();
        EXPECT_EQ(FindEffect("NoSuchEffect"), nullptr);
    }
    // Outside a record nothing is noted.
    std::unique_ptr<Qel::Graphic>(GetItem("Exit")).reset();

    // One copy a call with no time to spend, the last call telling that all are made.
    for (size_t made = 1; made <= 5; ++made) {
        EXPECT_EQ(PrepareSceneCopies(0.0), made == 5) << made;
        EXPECT_EQ(CountPreparedSceneCopies(), made);
    }
    EXPECT_TRUE(PrepareSceneCopies(1000.0)) << "each noted scene is made once";
    EXPECT_EQ(CountPreparedSceneCopies(), 5u);

    struct Take {
        Qel::Graphic* (*get)(const std::string&);
        const char* name;
        size_t left; // copies made ahead after this one
    };
    const Take takes[] = {
        {GetItem, "Exit", 5},         // never noted: a new copy
        {GetCharacter, "Chomper", 4}, //
        {GetCharacter, "Chomper", 3}, //
        {GetCharacter, "Chomper", 3}, // both taken: a new copy
        {FindEffect, "Coin", 3},      // the name is the items' scene, not the effects'
        {GetItem, "Coin", 2},
    };
    std::vector<std::unique_ptr<Qel::Graphic>> taken;
    for (const Take& take : takes) {
        SCOPED_TRACE(take.name);
        if (take.get == FindEffect) {
            EXPECT_EQ(take.get(take.name), nullptr);
        } else {
            taken.emplace_back(take.get(take.name));
            ASSERT_NE(taken.back(), nullptr);
            EXPECT_EQ(taken.back()->GetName(), take.name);
        }
        EXPECT_EQ(CountPreparedSceneCopies(), take.left);
    }
    EXPECT_NE(taken[1], taken[2]);
    DropPreparedSceneCopies();
    EXPECT_EQ(CountPreparedSceneCopies(), 0u);
    // A record made since replaces the notes.
    {
        const SceneUseRecord record;
        std::unique_ptr<Qel::Graphic>(GetItem("Fruit")).reset();
    }
    EXPECT_TRUE(PrepareSceneCopies(1000.0));
    EXPECT_EQ(CountPreparedSceneCopies(), 1u);
    ReleaseSceneLibraries();
    EXPECT_EQ(CountPreparedSceneCopies(), 0u) << "the libraries' end drops them";
}

// A copy made ahead holds what a copy made when it is taken holds, in every library: the same
// text, scale, timeline and tree.
TEST(SceneLibraryTest, ACopyMadeAheadIsTheCopyMadeWhenTaken)
{
    GameTest::SceneLibraryScope libraries;
    const struct {
        Qel::Graphic* (*get)(const std::string&);
        const char* name;
    } scenes[] = {{GetCharacter, "Avatar"}, {GetCharacter, "Chomper"}, {GetItem, "Coin"}, {GetItem, "Exit"},
                  {GetEffect, "Score"}, {GetEffect, "Cursor"}};
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        {
            const SceneUseRecord record;
            std::unique_ptr<Qel::Graphic>(scene.get(scene.name)).reset();
        }
        ASSERT_TRUE(PrepareSceneCopies(1000.0));
        ASSERT_EQ(CountPreparedSceneCopies(), 1u);
        std::unique_ptr<Qel::Graphic> ahead(scene.get(scene.name));
        ASSERT_EQ(CountPreparedSceneCopies(), 0u);
        std::unique_ptr<Qel::Graphic> now(scene.get(scene.name));
        EXPECT_NE(ahead, now);
        EXPECT_EQ(QelTest::WriteText(*ahead), QelTest::WriteText(*now));
        EXPECT_EQ(ahead->GetScale(), now->GetScale());
        EXPECT_EQ(ahead->GetTime(), now->GetTime());
        EXPECT_EQ(ahead->IsPlaying(), now->IsPlaying());
        EXPECT_EQ(ahead->GetBasePath(), now->GetBasePath());
        EXPECT_EQ(ahead->GetParent(), nullptr);
    }
}

TEST(SceneLibraryDeathTest, MissingNamesAreFatal)
{
    GameTest::SceneLibraryScope libraries;
    EXPECT_DEATH(GetCharacter("Nobody"), "Character Nobody not found.");
    EXPECT_DEATH(GetItem("Avatar"), "Item Avatar not found.");
    EXPECT_DEATH(GetEffect("Coin"), "Effect Coin not found.");
    EXPECT_DEATH(GetCharacter("NotAGraphic"), "NotAGraphic in Data.characters.scene is not a graphic");
}

// Colours --------------------------------------------------------------------------------------

class SceneColourGlTest : public QelTest::LeafTest {};

TEST_F(SceneColourGlTest, AParentsTintDoesNotReachASceneThatIgnoresIt)
{
    WritePng("pics/white.png", 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    Qel::Scene root;
    root.SetSize(Vector2(32, 32));
    Qel::Scene* faded = AddChild<Qel::Scene>(root, "faded");
    faded->SetColor(Qel::Color(0x80FF0000u)); // half alpha, red
    auto* own = AddChild<SceneIgnoresParentColor>(*faded, "own");
    Qel::Scene* plain = AddChild<Qel::Scene>(*faded, "plain");
    for (Qel::Scene* holder : {static_cast<Qel::Scene*>(own), plain}) {
        Qel::Image* image = AddChild<Qel::Image>(*holder, "image");
        image->SetTexturePath("pics/white.png");
        image->SetSize(Vector2(8, 8));
    }
    plain->SetPosition(Vector2(16, 0));
    root.Update(0);
    std::vector<uint32_t> frame = DrawFrame(root);
    EXPECT_TRUE(Qel::Testing::Near(At(frame, 3, 3), 0xFFFFFFFFu)) << "full white, full alpha";
    EXPECT_TRUE(Qel::Testing::Near(At(frame, 19, 3) | 0xFF000000u, 0xFF800000u)) << "half red";

    // Its own colour still counts, and is handed down to its children.
    own->SetColor(Qel::Color(0xFF0000FFu));
    frame = DrawFrame(root);
    EXPECT_TRUE(Qel::Testing::Near(At(frame, 3, 3), 0xFF0000FFu));
}

// Dragging -------------------------------------------------------------------------------------

// The pointer 0 over the logical 1024 x 768 screen of a window of the same size, and the
// application's focus navigator with the scene under that pointer.
class DraggableSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qel::Application& application = Qel::Application::Instance();
        savedScreen = application.screenRectangle;
        application.screenRectangle = Qel::Aabb2(0, 0, 1024, 768);
        if (!application.focusNavigator) {
            application.focusNavigator = std::make_unique<Qel::FocusNavigator>();
            ownNavigator = true;
        }
        application.focusNavigator->SetPointerControl(0, &scene);
        scene.SetPosition(Vector2(200, 300));
        scene.SetClickHandler([this] { ++clicks; });
        PointerAt(Vector2(100, 100));
    }

    void TearDown() override
    {
        Qel::Application& application = Qel::Application::Instance();
        application.focusNavigator->SetPointerControl(0, nullptr);
        if (ownNavigator)
            application.focusNavigator.reset();
        application.screenRectangle = savedScreen;
    }

    static void PointerAt(Vector2 at, int pointer = 0)
    {
        Qel::VirtualInputDevice& device = Qel::InputSystem::Instance().GetVirtualDevice(pointer);
        device.SetAxisValue("X", at.x);
        device.SetAxisValue("Y", at.y);
    }

    void Button(int type, int pointer = 0)
    {
        scene.OnInput(Qel::InputEvent(type, "VIRTUAL", pointer, "BUTTON_A"));
    }

    Qel::Testing::RenderWindowScope window{1024, 768};
    Qel::Aabb2 savedScreen;
    bool ownNavigator = false;
    DraggableScene scene;
    int clicks = 0;
};

TEST_F(DraggableSceneTest, AShortMoveIsAClickALongerOneADrag)
{
    Button(Qel::ButtonPressed);
    EXPECT_EQ(scene.GetDragState(), DraggableScene::DragState::Pressed);
    PointerAt(Vector2(150, 100)); // 50 units
    scene.Update(16);
    EXPECT_EQ(scene.GetDragState(), DraggableScene::DragState::Pressed);
    EXPECT_EQ(scene.GetPosition(), Vector2(200, 300));
    Button(Qel::ButtonReleased);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scene.GetDragState(), DraggableScene::DragState::Idle);

    PointerAt(Vector2(100, 100));
    Button(Qel::ButtonPressed);
    PointerAt(Vector2(161, 100)); // 61 units
    scene.Update(16);
    EXPECT_EQ(scene.GetDragState(), DraggableScene::DragState::Dragging);
    // A quarter of a second to catch up: after 16 ms the scene is sqrt(0.064) of the way.
    EXPECT_NEAR(scene.GetPosition().x, 200.0f + 61.0f * std::sqrt(0.064f), 1e-3f);
    EXPECT_EQ(scene.GetPosition().y, 300.0f);
    for (int i = 0; i < 6; ++i)
        scene.Update(40);
    EXPECT_EQ(scene.GetPosition(), Vector2(261, 300)) << "caught up";
    Button(Qel::ButtonReleased);
    EXPECT_EQ(clicks, 1) << "a drag is no click";
}

TEST_F(DraggableSceneTest, ADraggedSceneStaysOnTheScreen)
{
    scene.SetPosition(Vector2(1000, 20));
    Button(Qel::ButtonPressed);
    PointerAt(Vector2(600, -400));
    for (int i = 0; i < 8; ++i)
        scene.Update(40);
    EXPECT_EQ(scene.GetPosition(), Vector2(1024, 0));
}

TEST_F(DraggableSceneTest, OnlyItsOwnPointerPressesAndReleasesIt)
{
    // A press from a pointer that is not over the scene does nothing.
    Button(Qel::ButtonPressed, 1);
    EXPECT_EQ(scene.GetDragState(), DraggableScene::DragState::Idle);
    scene.OnInput(Qel::InputEvent(Qel::ButtonPressed, "VIRTUAL", 0, "BUTTON_B"));
    EXPECT_EQ(scene.GetDragState(), DraggableScene::DragState::Idle);
    // Released by another pointer, it stays pressed.
    Button(Qel::ButtonPressed);
    Button(Qel::ButtonReleased, 1);
    EXPECT_EQ(scene.GetDragState(), DraggableScene::DragState::Pressed);
    EXPECT_EQ(clicks, 0);
    Button(Qel::ButtonReleased);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DraggableSceneTest, AClickMayDeleteTheScene)
{
    auto* owned = new DraggableScene;
    Qel::Application::Instance().focusNavigator->SetPointerControl(0, owned);
    owned->SetClickHandler([owned] { delete owned; });
    owned->OnInput(Qel::InputEvent(Qel::ButtonPressed, "VIRTUAL", 0, "BUTTON_A"));
    owned->OnInput(Qel::InputEvent(Qel::ButtonReleased, "VIRTUAL", 0, "BUTTON_A"));
    EXPECT_EQ(Qel::Application::Instance().focusNavigator->GetPointerControl(0), nullptr) << "it forgot itself";
}

// Positional audio -------------------------------------------------------------------------------

class Placement : public SoundPlacement {
public:
    bool GetSoundVolumePan(float& v, float& p) const override
    {
        if (!inLevel)
            return false;
        v = volume;
        p = pan;
        return true;
    }
    bool inLevel = true;
    float volume = 0.5f;
    float pan = -0.25f;
};

class PositionalAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound.GetMixer()->StopDevice();
        const std::vector<uint8_t> wav = TestAudio::WavBytes(48000, 1, std::vector<int16_t>(48000, 1000));
        folder.Write("hum.wav", std::string(wav.begin(), wav.end()));
        Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
        audio = AddChild<PositionalAudio>(stage, "hum");
        audio->SetFile("hum.wav");
        audio->SetVolume(0.8f);
        stage.Update(0);
    }

    void TearDown() override
    {
        audio->StopSound();
        sound.Update(0.0f);
        sound.GetMixer()->StartDevice();
    }

    const Qel::SoundChannel& Slot() const
    {
        for (int i = 0; i < Qel::kSoundChannelCount; ++i)
            if (audio->GetChannel() != 0 && sound.GetChannel(i).GetHandle() == audio->GetChannel())
                return sound.GetChannel(i);
        ADD_FAILURE() << "no channel";
        return sound.GetChannel(0);
    }

    Qel::FileSystem& files = Qel::FileSystem::Instance();
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    QelTest::TempFolder folder;
    Qel::Scene stage;
    PositionalAudio* audio = nullptr;
    Placement owner;
};

TEST_F(PositionalAudioTest, VolumeAndPanFollowTheOwner)
{
    audio->SetOwner(&owner);
    audio->PerformAction();
    ASSERT_NE(audio->GetChannel(), 0u);
    // A new sound is placed at once.
    EXPECT_FLOAT_EQ(Slot().GetVolume(), 0.4f);
    EXPECT_FLOAT_EQ(Slot().GetPan(), -0.25f);

    owner.volume = 0.25f;
    owner.pan = 0.75f;
    stage.Update(16);
    EXPECT_FLOAT_EQ(Slot().GetVolume(), 0.2f);
    EXPECT_FLOAT_EQ(Slot().GetPan(), 0.75f);

    // A change of the audio's own volume keeps the owner's factor and pan.
    owner.volume = 1.0f;
    audio->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(Slot().GetVolume(), 0.125f);
    EXPECT_FLOAT_EQ(Slot().GetPan(), 0.75f);

    // An owner that left the level is heard as the audio alone: its own volume, centred.
    owner.inLevel = false;
    stage.Update(16);
    EXPECT_FLOAT_EQ(Slot().GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(Slot().GetPan(), 0.0f);
    EXPECT_EQ(audio->GetVolumeFactor(), 1.0f);
}

TEST_F(PositionalAudioTest, WithoutAnOwnerItIsAPlainAudioActor)
{
    audio->SetPan(-0.5f);
    audio->PerformAction();
    stage.Update(16);
    EXPECT_FLOAT_EQ(Slot().GetVolume(), 0.8f);
    EXPECT_FLOAT_EQ(Slot().GetPan(), -0.5f);
    audio->SetVolume(0.3f);
    EXPECT_FLOAT_EQ(Slot().GetVolume(), 0.3f);
}

} // namespace SceneUtilityTests
