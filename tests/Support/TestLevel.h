#pragma once
// The game tests' one level harness: a small level built in memory, run with fixed 10 ms frames
// on seeded random streams, with injected input and a recording in-game screen.
//
// A test describes the level, starts it, runs frames and looks at the level, its objects and what
// the HUD was told:
//
//     GameTest::TestLevel test;
//     test.Corners({".....",
//                   ".##..",
//                   "....."});          // the main layer's solid corners ('#': tileset 1, "Rock")
//     test.PlaceAvatar({1.5f, 3.5f});
//     Level& level = test.Start();
//     auto* crab = test.Add<GameTest::TestCreature>({4, 2}, "crab");
//     test.Run(100);                     // one second
//     EXPECT_EQ(test.screen.Calls("ShowArrow").size(), ...);
//
// The corner picture: character j of line i is corner entry (j, i), the corner point
// ((j + 1) x cell size, (i + 1) x cell size) plus the grid's offset; a grid of n lines of m
// characters has (m + 1) x (n + 1) cells. Every cell shows the piece of Rock that its four corners
// make (so the tile pieces and the corner boxes agree), in tile layer 0.
//
// Start writes the level file ("Levels/Test.vql" in a mounted temporary folder; LevelText shows
// it) and starts a Level on it as the in-game screen does. Objects can be put into the file
// (FileObject, by class name and properties, as the editor writes them) or added by code after
// the start (Add). The avatar is the game's own, named "avatar", the first object of the file.
//
// Drawing and the tile pieces' hit tests (IsPointBlocked and what uses it) need a graphics
// device: TestLevel(WithDevice) opens a headless one, and the suite's name ends in "GlTest" (see
// tests/CMakeLists.txt).
//
// For its lifetime the harness installs: RecordingServices (a 1024 x 768 window showing the
// logical screen 0, 0 .. 1024, 768), a RecordingGameScreen as the running in-game screen, the test
// tilesets and scene libraries, tuning variables of its own (the values below; a test changes
// `vars` before Start), and the seed 1 on random stream 0 and on the C library's rand. Everything
// is put back when it goes.
//
// The small test objects are the game's creature, progress-chain element and friends' house
// cut down to what a test sets by hand; each can write what it is told into a journal.

#include "src/Common/TileTestSupport.h"
#include "Support/RecordingServices.h"
#include "Support/SceneLibraries.h"
#include "Support/StageFolder.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Layer.h"
#include "src/Common/LevelFileWriter.h"
#include "src/Common/SoundManager.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameObject.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/ProgressChainElement.h"
#include "src/Game/SerializableClass.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/PyraSources/RendererTestSupport.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace GameTest {

// The in-game screen, writing down every call as one line ("ShowArrow 512.0 384.0 45.0 1.00",
// "HideArrow", "ShowGoalMessage Find the key", "UnlockAchievement OohShiny", "PlayBanner
// SonarJoined"). Running for its lifetime. An achievement is new the first time it is unlocked.
class RecordingGameScreen : public GameScreenHooks {
public:
    RecordingGameScreen() : m_previous(GameScreenHooks::GetRunning()) { GameScreenHooks::SetRunning(this); }
    ~RecordingGameScreen() override { GameScreenHooks::SetRunning(m_previous); }
    RecordingGameScreen(const RecordingGameScreen&) = delete;
    RecordingGameScreen& operator=(const RecordingGameScreen&) = delete;

    std::vector<std::string> calls;
    // Also receives every call when set (a test's journal of the frame).
    std::vector<std::string>* journal = nullptr;
    bool checkpointRequested = false;

    // The calls whose first word is the name.
    std::vector<std::string> Calls(const std::string& name) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call == name || call.starts_with(name + " "))
                found.push_back(call);
        return found;
    }
    std::string Last(const std::string& name) const
    {
        const std::vector<std::string> found = Calls(name);
        return found.empty() ? std::string() : found.back();
    }

    void ShowGoalMessage(const std::string& text, bool instant) override
    {
        Record("ShowGoalMessage " + text + (instant ? " (instant)" : ""));
    }
    void ShowArrow(const Qel::Vector2& at, float angle, float alpha) override
    {
        Record(Qel::Sprintf("ShowArrow %.1f %.1f %.1f %.2f", double(at.x), double(at.y), double(angle), double(alpha)));
    }
    void HideArrow() override { Record("HideArrow"); }
    void ShowHouseIcon(const Qel::Vector2& at, float alpha, bool open, int friendsToOpen) override
    {
        Record(Qel::Sprintf("ShowHouseIcon %.1f %.1f %.2f %s %d", double(at.x), double(at.y), double(alpha),
                            open ? "open" : "closed", friendsToOpen));
    }
    void ShowExitIcon(const Qel::Vector2& at, float alpha) override
    {
        Record(Qel::Sprintf("ShowExitIcon %.1f %.1f %.2f", double(at.x), double(at.y), double(alpha)));
    }
    void HideTargetIcons() override { Record("HideTargetIcons"); }

    void SignalHouseIcon() override { Record("SignalHouseIcon"); }
    void AddScore(int points) override { Record(Qel::Sprintf("AddScore %d", points)); }
    void AddCoins(int amount, bool refresh) override
    {
        Record(Qel::Sprintf("AddCoins %d%s", amount, refresh ? " (refresh)" : ""));
    }
    void SpawnCoinFlyEffect(const Qel::Vector2& world, float scale) override
    {
        Record(Qel::Sprintf("SpawnCoinFlyEffect %.2f %.2f %.2f", double(world.x), double(world.y), double(scale)));
    }
    void ShowSecretAreaFound(int points) override { Record(Qel::Sprintf("ShowSecretAreaFound %d", points)); }
    void PlayBanner(HudBanner banner) override { Record(std::string("PlayBanner ") + GetHudBannerName(banner)); }
    bool UnlockAchievement(Achievement id) override
    {
        Record(std::string("UnlockAchievement ") + GetAchievementName(id));
        return unlocked.insert(id).second;
    }
    void CheckAllHelpersAchievement() override { Record("CheckAllHelpersAchievement"); }
    void ShowInGameMenu(bool swimmerEscaped) override
    {
        Record(std::string("ShowInGameMenu") + (swimmerEscaped ? " (swimmer escaped)" : ""));
    }
    bool ShowChooseHelperDialog() override
    {
        Record("ShowChooseHelperDialog");
        return true;
    }
    Qel::Actor* GetOrbitModeIndicator() override { return &orbitModeIndicator; }
    void RequestCheckpoint() override
    {
        Record("RequestCheckpoint");
        checkpointRequested = true;
    }

    Qel::Scene orbitModeIndicator;
    std::set<Achievement> unlocked;

private:
    void Record(const std::string& call)
    {
        calls.push_back(call);
        if (journal)
            journal->push_back(call);
    }

    GameScreenHooks* m_previous;
};

// Writes "<what> <name>" into the journal when it has one.
class JournalObject {
public:
    std::vector<std::string>* journal = nullptr;

protected:
    void Note(const GameObject& self, const std::string& what) const
    {
        if (journal)
            journal->push_back(what + " " + self.GetName());
    }
};

// A creature that only writes down what it is told: an enemy or a friend by its flag, in the
// level's lists from the start, without behaviour of its own.
class TestCreature : public SerializableClass<TestCreature, Creature>, public JournalObject {
public:
    static constexpr std::string_view ClassName = "GameTest::TestCreature";

    bool isFriend = false;

    void Fields(StateIo& io) { io.Field(isFriend); }
    void Update(float) override { Note(*this, "Update"); }
    void QueueRender(RenderQueue&, LightQueue&, const Qel::Aabb2&) override { Note(*this, "QueueRender"); }
    void AddedToLevel(Level* level) override
    {
        SetFriend(isFriend);
        GameObject::AddedToLevel(level);
        (isFriend ? level->GetFriends() : level->GetEnemies()).Add(this);
    }
    void RemovedFromLevel(Level* level) override
    {
        (isFriend ? level->GetFriends() : level->GetEnemies()).Remove(this);
        GameObject::RemovedFromLevel(level);
    }
    void ForgetObject(GameObject* object) override { Note(*this, "Forget " + object->GetName() + " by"); }
};

// An element of the progress chain (an exit) that is completed when a test says so, and keeps
// the icons the level shows for it.
class TestProgressElement : public SerializableClass<TestProgressElement, ProgressChainElement>,
                            public JournalObject {
public:
    static constexpr std::string_view ClassName = "GameTest::TestProgressElement";

    bool completed = false;
    std::vector<std::string> icons;

    void Fields(StateIo& io) { io.Field(completed); }
    bool IsCompleted() const override { return completed; }
    void ShowHudIcon(float x, float y, float alpha) override
    {
        icons.push_back(Qel::Sprintf("%.1f %.1f %.2f", double(x), double(y), double(alpha)));
    }
};

// A friends' house whose door and collision state a test sets by hand: it does not update.
class TestHouse : public SerializableClass<TestHouse, FriendsHouse> {
public:
    static constexpr std::string_view ClassName = "GameTest::TestHouse";

    bool& filled = m_filled;
    bool& solid = m_solid;
    bool& doorClosed = m_doorClosed;
    float& closedTimer = m_closedTimer;

    void Fields(StateIo&) {}
    void Update(float) override {}
};

QEL_REGISTER_CLASS(TestCreature);
QEL_REGISTER_CLASS(TestProgressElement);
QEL_REGISTER_CLASS(TestHouse);

// The headless graphics device, the process's renderer while it lives: what draws, and what reads
// texels (the tile pieces' hit tests), needs it. A suite that uses it is named "...GlTest" (see
// tests/CMakeLists.txt).
class HeadlessDevice {
public:
    static constexpr int Side = 32;

    // A frame of width x height pixels (Side x Side unless a test needs a larger picture).
    explicit HeadlessDevice(int width = Side, int height = Side)
        : window(width, height), host(width, height)
    {
        Qel::VarManager::Instance().SetInt("BackBufferAlpha", 1);
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        Qel::RendererSubsystem::Set(&renderer);
    }
    ~HeadlessDevice()
    {
        Qel::TextureManager& manager = Qel::TextureManager::Instance();
        while (manager.UnloadUnreferenced(100)) {
        }
        Qel::RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;

    Qel::Testing::RenderWindowScope window;
    Qel::Testing::FrameHost host;
    Qel::DX8Renderer renderer;
    Qel::RenderContext* context = nullptr;
};

// One layer of the level file.
struct TestLayer {
    std::string name = "Main";
    bool main = true;
    // Written as the record's fields when they differ from the defaults.
    float speedFactor = 1.0f;
    float globalScale = 1.0f;
    Qel::Vector2 offset;
    // The corner picture; none: no tile grid.
    std::vector<std::string> corners;
    float cellSize = 1.0f;
    int offsetX = 0;
    int offsetY = 0;
    // Actors of the layer's graphics, in the text-archive form, positions in pixels.
    std::vector<std::string> graphics;
};

// An object's "Position" and "Name" lines in a level file, then more of its lines (the form of
// TestLevel::FileObject's fields).
inline std::string Placed(const char* name, Qel::Vector2 at, const std::string& more = {})
{
    return Qel::Sprintf("\t\tPosition [ %.5f %.5f ]\n\t\tName \"%s\"\n", double(at.x), double(at.y), name) + more;
}

class TestLevel {
public:
    enum Device { NoDevice, WithDevice };

    // The device's frame is width x height pixels.
    explicit TestLevel(Device device = NoDevice, int width = HeadlessDevice::Side, int height = HeadlessDevice::Side)
    {
        if (device == WithDevice)
            m_device = std::make_unique<HeadlessDevice>(width, height);
        tilesets.emplace();
        MountFolder();
        ReleaseSceneLibraries();
        m_savedVars = std::make_unique<GameVariables>(g_vars);
        g_vars = GameVariables();
        g_vars.DefaultCameraRadius = 5.0f;
        g_vars.CameraFollowRadius = 2.0f;
        g_vars.MaxMouseRadius = 100.0f;
        g_vars.TemporaryInvincibilityTime = 3.0f;
        g_vars.FriendsIconsFlashPeriod = 1.0f;
        g_vars.HouseIconFlashPeriod = 0.5f;
        g_vars.DebrisWindowWidth = 40.0f;
        g_vars.DebrisWindowHeight = 30.0f;
        Qel::SetRandomSeed(1, 0);
        std::srand(1);
        layers.push_back(TestLayer());
        Qel::VirtualInputDevice& pointerDevice = Qel::InputSystem::Instance().GetVirtualDevice(0);
        m_savedPointer = {pointerDevice.GetAxis("X").value, pointerDevice.GetAxis("Y").value};
        m_cursorWasVisible = IsSystemCursorVisible();
    }
    ~TestLevel()
    {
        level.reset();
        // Presets the level's sounds named without the manager started are left as found.
        g_soundManager.SetPresets(std::move(m_savedPresets), std::move(m_savedPresetNames));
        SetSystemCursorVisible(m_cursorWasVisible, true);
        Qel::VirtualInputDevice& pointerDevice = Qel::InputSystem::Instance().GetVirtualDevice(0);
        pointerDevice.SetAxisValue("X", m_savedPointer.x);
        pointerDevice.SetAxisValue("Y", m_savedPointer.y);
        ReleaseSceneLibraries();
        tilesets.reset();
        m_device.reset();
        g_vars = *m_savedVars;
    }
    TestLevel(const TestLevel&) = delete;
    TestLevel& operator=(const TestLevel&) = delete;

    RecordingServices services;
    RecordingGameScreen screen;
    std::optional<TilesetScope> tilesets;
    // The layers of the file, in order; the first one is the main layer until a test changes it.
    std::vector<TestLayer> layers;
    std::unique_ptr<Level> level;
    // What the test objects write down, when a test hands it to them.
    std::vector<std::string> journal;

    // The main layer's corner picture.
    void Corners(const std::vector<std::string>& picture, float cellSize = 1.0f)
    {
        MainLayer().corners = picture;
        MainLayer().cellSize = cellSize;
    }
    void PlaceAvatar(const Qel::Vector2& position) { m_avatarPosition = position; }
    // The avatar's fields in the file, in place of its position and the name "avatar" (the form
    // of FileObject's fields).
    void AvatarFields(const std::string& fields) { m_avatarFields = fields; }
    // An object of the file: its class name and its fields as the writer puts them, one a line
    // after two tabs ("\t\tPosition [ 1.00000 2.00000 ]\n").
    void FileObject(const std::string& className, const std::string& fields = {})
    {
        m_fileObjects.push_back("\t\"" + className + "\" {\n" + fields + "\t}\n");
    }

    // The level file's text as Start writes it.
    std::string LevelText() const
    {
        std::string text = "\"Qel::Scene\" {\n\tName \"LayerGraphics\"\n\tActors [\n";
        for (const TestLayer& layer : layers) {
            text += "\t\t\"Qel::Scene\" {\n\t\t\tName \"LevelGraphics\"\n";
            if (!layer.graphics.empty()) {
                text += "\t\t\tActors [\n";
                for (const std::string& graphic : layer.graphics)
                    text += graphic;
                text += "\t\t\t]\n";
            }
            text += "\t\t}\n";
        }
        text += "\t]\n}\n[\n";
        for (const TestLayer& layer : layers)
            text += LayerRecord(layer);
        text += "][\n";
        text += "\t\"Avatar\" {\n" +
                (m_avatarFields ? *m_avatarFields
                                : Qel::Sprintf("\t\tPosition [ %.5f %.5f ]\n", double(m_avatarPosition.x),
                                               double(m_avatarPosition.y)) +
                                      "\t\tName \"avatar\"\n") +
                "\t}\n";
        for (const std::string& object : m_fileObjects)
            text += object;
        text += "]";
        return text;
    }

    // Writes the file and starts the level on it.
    Level& Start()
    {
        WriteFile(LevelPath(), LevelText());
        level = std::make_unique<Level>();
        level->Start(LevelPath(), HelperState());
        for (const auto& entry : level->GetObjects())
            if (auto* object = dynamic_cast<JournalObject*>(entry.item))
                object->journal = &journal;
        return *level;
    }
    static std::string LevelPath() { return "Levels/Test.vql"; }
    // Writes a file into the harness's mounted folder.
    static void WriteFile(const std::string& path, const std::string& text) { Folder().Write(path, text); }

    // The pointer of the first virtual device, in window pixels, for the next frame; the level
    // puts the system cursor back to the window's centre after each frame, and so does Frame.
    static constexpr Qel::Vector2 WindowCentre{512.0f, 384.0f};
    Qel::Vector2 pointer = WindowCentre;

    // One frame of the level, or many.
    void Frame(int milliseconds = 10)
    {
        Qel::VirtualInputDevice& device = Qel::InputSystem::Instance().GetVirtualDevice(0);
        device.SetAxisValue("X", pointer.x);
        device.SetAxisValue("Y", pointer.y);
        level->Update(milliseconds);
        pointer = WindowCentre;
    }
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }
    // The running level written as a level file: its layers with their graphics,
    // and the objects of its main collection.
    std::string WriteBack() const
    {
        Qel::Scene graphics;
        graphics.SetName("LayerGraphics");
        std::vector<const Layer*> layerList;
        for (Layer* layer : level->GetLayers()) {
            graphics.GetChildren().Add(layer->GetLevelGraphics()->Clone());
            layerList.push_back(layer);
        }
        std::vector<const Qel::Object*> objects;
        for (const auto& entry : level->GetObjects())
            objects.push_back(entry.item);
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        WriteLevelFile(stream, graphics, layerList, objects);
        return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
    }

    // Hands the level an input event as the focus navigator would.
    void Input(const Qel::InputEvent& event) { level->OnFocusedInput(event); }

    ::Avatar& Avatar() const { return *level->GetAvatar(); }
    // The headless device of a harness made WithDevice.
    HeadlessDevice& Device() const { return *m_device; }
    // A new object at the position, added to the running level (and spawned).
    template <class T>
    T* Add(const Qel::Vector2& position, const std::string& name = {})
    {
        auto* object = new T;
        object->SetPosition(position);
        object->SetName(name);
        if constexpr (std::is_base_of_v<JournalObject, T>)
            object->journal = &journal;
        level->AddObject(object);
        return object;
    }

private:
    TestLayer& MainLayer()
    {
        for (TestLayer& layer : layers)
            if (layer.main)
                return layer;
        return layers.front();
    }

    static std::string LayerRecord(const TestLayer& layer)
    {
        std::string text = "\"Layer\" {\n";
        if (!layer.name.empty())
            text += "\tName \"" + layer.name + "\"\n";
        if (layer.main)
            text += "\tMain true\n";
        if (!layer.main && layer.speedFactor != 1.0f)
            text += Qel::Sprintf("\tSpeedFactor %.5f\n", double(layer.speedFactor));
        if (!layer.main && layer.globalScale != 1.0f)
            text += Qel::Sprintf("\tGlobalScale %.5f\n", double(layer.globalScale));
        if (!layer.main && (layer.offset.x != 0.0f || layer.offset.y != 0.0f))
            text += Qel::Sprintf("\tOffset [ %.5f %.5f ]\n", double(layer.offset.x), double(layer.offset.y));
        if (!layer.corners.empty())
            text += "\tHasTileLayer true\n";
        text += "}\n";
        if (!layer.corners.empty())
            text += GridBlock(layer);
        return text;
    }

    // The block of a corner picture: each cell shows the Rock piece of its corners.
    static std::string GridBlock(const TestLayer& layer)
    {
        return TileGridBlock(CornerPicture::FromLines(layer.corners),
                             {layer.cellSize, layer.offsetX, layer.offsetY});
    }

    // One folder for the whole program, mounted once: the scene libraries and the level files.
    static QelTest::TempFolder& Folder()
    {
        static QelTest::TempFolder folder;
        return folder;
    }
    static void MountFolder()
    {
        static const bool mounted = [] {
            WriteSceneLibraries(Folder());
            Qel::BundleSystem::Instance().MountPlainBundle(Folder().Path());
            return true;
        }();
        (void)mounted;
    }

    std::unique_ptr<HeadlessDevice> m_device;
    std::unique_ptr<GameVariables> m_savedVars;
    Qel::Vector2 m_savedPointer;
    bool m_cursorWasVisible = true;
    std::map<std::string, SoundPreset> m_savedPresets = g_soundManager.GetPresets();
    std::vector<std::string> m_savedPresetNames = g_soundManager.GetPresetNames();
    Qel::Vector2 m_avatarPosition{1.5f, 1.5f};
    std::optional<std::string> m_avatarFields;
    std::vector<std::string> m_fileObjects;
};

// A closed cave of 18 x 10 units within rock corners from (1, 1) to (20, 12), for a level played
// with the arrow keys, and an avatar that swims it steadily: quick, never rushing, never losing a
// friend to its speed; creatures wake within 6 units.
inline void ClosedCave(TestLevel& test)
{
    g_vars.CreatureActivateDistance = 6.0f;
    g_vars.PelamiraSpeed = 2.0f;
    g_vars.Inertia = 10.0f;
    g_vars.PelamiraRushSpeedThreshold = 100.0f;
    g_vars.LosingFriendsSpeed = 100.0f;
    std::vector<std::string> corners(12, "#..................#");
    corners.front() = corners.back() = std::string(20, '#');
    test.Corners(corners);
}

} // namespace GameTest
