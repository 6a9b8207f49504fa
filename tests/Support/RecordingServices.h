/*
 * Puts an object in the place of the game's services that appends a text line to one shared list
 * for commands and for many queries, and answers from fields a test can change beforehand. Some
 * commands also write back to those fields: settings, window size, view, listener and root scene
 * are kept, so a later query sees what the game set. Queries for the root scene, window area,
 * view, input events, joystick and cursor visibility leave no line, so a test should not expect
 * them in the list. The free functions at the end make a named scene and read back the names of an
 * actor's children.
 */
#pragma once
// Stand-ins for everything the game's start-up, shut-down and listener use: each call is written
// down as one line ("SetSetting RenderWidth=1024"), and the answers come from public fields.
// Installed for its lifetime.

#include "src/Game/GameServices.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace GameTest {

// Keep one alive at a time: the destructor installs null, not whatever was installed before the
// constructor ran.
class RecordingServices : public GameServices {
public:
    // The field initialisers have run by the time this body does, so the answers are ready before
    // the object can be reached through GameServices.
    RecordingServices() { GameServices::Install(this); }
    // The body runs before the fields are destroyed, so the object is withdrawn while its list and
    // root scene still exist.
    ~RecordingServices() override { GameServices::Install(nullptr); }

    // The calls made, in order.
    std::vector<std::string> calls;

    // The answers.
    bool lockTaken = true;
    std::string binaryDirectory = "/opt/pelamira";
    // Looked up by exact text, with no normalising of slashes or case. FileSystemPathExists reads
    // this set and PathExists reads bundlePaths, so a path wanted in both must be put in both.
    std::set<std::string> fileSystemPaths;
    std::set<std::string> bundlePaths;
    std::map<std::string, std::string> settings;
    // Nothing here changes the desktop size after the test has set it, unlike the window size,
    // which follows the display mode and the drawing size.
    Qel::IntVector2 desktopSize{1280, 1024};
    Qel::IntVector2 windowSize{1024, 768};
    // The drawing area as the window system holds it: unknown until the game sets a display mode,
    // which it then takes; a test sets another to size the window from outside.
    Qel::IntVector2 windowArea;
    // A system that says yes to full screen and leaves the window as it was (no window manager).
    bool refusesFullscreen = false;
    Qel::Aabb2 view{0.0f, 0.0f, 1024.0f, 768.0f};
    // Reading the events does not empty the list; a test clears it itself, or the next query
    // returns the same events again.
    std::vector<Qel::InputEvent> events;
    bool joystickConnected = false;
    float joystickX = 0.5f;
    float joystickY = 0.5f;
    bool cursorVisible = true;
    uint32_t seed = 12345;
    bool hasDebugWindow = false;
    bool hasScreens = false;
    // Owned here, and so are the children left in it at the end.
    std::unique_ptr<Qel::Scene> rootScene = std::make_unique<Qel::Scene>();

    // The calls that begin with one of the prefixes.
    std::vector<std::string> CallsStartingWith(std::initializer_list<const char*> prefixes) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            for (const char* prefix : prefixes) {
                if (call.starts_with(prefix)) {
                    found.push_back(call);
                    // Leaves the prefix loop so that a call matching two prefixes, such as "Set"
                    // and "SetSetting", is listed once.
                    break;
                }
            }
        }
        return found;
    }

    // The comma operator records the call first and then yields the field as the result; the other
    // one-line queries do the same.
    bool TakeSingleInstanceLock() override { return Record("TakeSingleInstanceLock"), lockTaken; }
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        Record("ShowMessage " + caption + ": " + text);
    }
    std::string GetBinaryDirectory() override { return Record("GetBinaryDirectory"), binaryDirectory; }
    void SetCurrentDirectory(const std::string& folder) override { Record("SetCurrentDirectory " + folder); }
    bool FileSystemPathExists(const std::string& path) override
    {
        return Record("FileSystemPathExists " + path), fileSystemPaths.count(path) > 0;
    }
    void MountPackedBundle(const std::string& path) override { Record("MountPackedBundle " + path); }
    void MountPlainBundle(const std::string& folder) override { Record("MountPlainBundle " + folder); }
    bool PathExists(const std::string& path) override
    {
        return Record("PathExists " + path), bundlePaths.count(path) > 0;
    }
    void LoadDirectoryAttributes() override { Record("LoadDirectoryAttributes"); }
    void SetSetting(const std::string& name, const std::string& value) override
    {
        Record("SetSetting " + name + "=" + value);
        settings[name] = value;
    }
    void SetSetting(const std::string& name, int value) override
    {
        Record("SetSetting " + name + "=" + std::to_string(value));
        // Kept as text like the string overload, so 1024 set here is read back by GetSetting as
        // "1024".
        settings[name] = std::to_string(value);
    }
    std::string GetSetting(const std::string& name) override
    {
        Record("GetSetting " + name);
        const auto it = settings.find(name);
        // An unset name answers with an empty string, the same as a name set to empty. Using find
        // keeps the query from adding an entry to settings.
        return it == settings.end() ? std::string() : it->second;
    }
    void RunApplication() override { Record("RunApplication"); }

    void InitializeApplication() override { Record("InitializeApplication"); }
    void LoadSkin(const std::string& folder, const std::string& file) override
    {
        Record("LoadSkin " + folder + " " + file);
    }
    void SetListener(Qel::ApplicationListener* listener) override
    {
        Record(listener ? "SetListener game" : "SetListener none");
        // The parameter hides the field of the same name, so without "this->" the field would keep
        // its old value.
        this->listener = listener;
    }
    void ShowStatistics(bool visible, int mode) override
    {
        Record(Qel::Sprintf("ShowStatistics %s mode %d", visible ? "on" : "off", mode));
    }
    void ResetFocus() override { Record("ResetFocus"); }
    void ClearCursors() override { Record("ClearCursors"); }
    void ClearRootScene() override
    {
        Record("ClearRootScene");
        // Empties the scene but keeps the scene object, so a pointer obtained from GetRootScene
        // stays good.
        rootScene->GetChildren().Clear();
    }
    Qel::Actor* GetRootScene() override { return rootScene.get(); }
    void SetRootCursor(const std::string& name) override { Record("SetRootCursor " + name); }
    void Quit() override { Record("Quit"); }

    Qel::IntVector2 GetDesktopSize() override { return Record("GetDesktopSize"), desktopSize; }
    Qel::IntVector2 GetWindowSize() override { return Record("GetWindowSize"), windowSize; }
    // The window takes the size asked for, unless full screen is refused: then it keeps its size.
    void SetDisplayMode(int width, int height, bool fullscreen) override
    {
        Record(Qel::Sprintf("SetDisplayMode %dx%d %s", width, height, fullscreen ? "full screen" : "windowed"));
        // With refusesFullscreen set, a request for 800x600 full screen is still recorded but both
        // sizes stay as they were; a windowed request takes effect either way.
        if (!(fullscreen && refusesFullscreen))
            windowArea = windowSize = {width, height};
    }
    Qel::IntVector2 GetWindowArea() override { return windowArea; }
    void SetDrawingSize(int width, int height) override
    {
        Record(Qel::Sprintf("SetDrawingSize %dx%d", width, height));
        // Changes windowSize alone; windowArea keeps the size from the last display mode or from
        // the test.
        windowSize = {width, height};
    }
    Qel::Aabb2 GetViewRectangle() override { return view; }
    void SetViewRectangle(const Qel::Aabb2& rectangle) override
    {
        // The line is rounded to one decimal, the default view reading "0.0 0.0 1024.0 768.0",
        // while the field keeps the exact values.
        Record(Qel::Sprintf("SetViewRectangle %.1f %.1f %.1f %.1f", rectangle.min.x, rectangle.min.y, rectangle.max.x,
                            rectangle.max.y));
        view = rectangle;
    }

    const std::vector<Qel::InputEvent>& GetInputEvents() override { return events; }
    bool GetJoystickAxes(float& x, float& y) override
    {
        // The axes are written even when no joystick is connected; only the return value tells the
        // caller whether there is one.
        x = joystickX;
        y = joystickY;
        return joystickConnected;
    }
    bool IsSystemCursorVisible() override { return cursorVisible; }
    void MoveSystemCursor(int dx, int dy) override { Record(Qel::Sprintf("MoveSystemCursor %d %d", dx, dy)); }

    uint32_t MakeRandomSeed() override { return Record("MakeRandomSeed"), seed; }
    void SetImageHitTestThreshold(int alpha) override { Record("SetImageHitTestThreshold " + std::to_string(alpha)); }
    void SetSoundGroupVolume(Qel::SoundGroupType group, float volume) override
    {
        // The group appears as its enum number and the volume with one decimal, so 0.72 and 0.74
        // give the same text.
        Record(Qel::Sprintf("SetSoundGroupVolume %d %.1f", static_cast<int>(group), volume));
    }

    void LoadTuningVariables(const std::string& path) override { Record("LoadTuningVariables " + path); }
    void LoadTilesets() override { Record("LoadTilesets"); }
    void UnloadTilesets() override { Record("UnloadTilesets"); }
    void ScanLevelFiles() override { Record("ScanLevelFiles"); }
    void InitializeSoundManager() override { Record("InitializeSoundManager"); }
    void UpdateSoundManager(int milliseconds) override { Record("UpdateSoundManager " + std::to_string(milliseconds)); }
    void GenerateCoinStatistics(const std::string& outputFile) override
    {
        Record("GenerateCoinStatistics " + outputFile);
    }
    void StartFreshProfile(const std::string& name) override { Record("StartFreshProfile " + name); }
    void LoadProfiles() override { Record("LoadProfiles"); }
    Qel::Graphic* CreateDebugWindow() override
    {
        Record("CreateDebugWindow");
        if (!hasDebugWindow)
            return nullptr;
        // No pointer to the window is kept here, so deleting it falls to whoever receives it.
        auto* window = new Qel::Graphic;
        window->SetName("DebugWindow");
        return window;
    }
    void AddDebugText(Qel::Graphic* /*debugWindow*/, const char* text) override
    {
        Record(std::string("AddDebugText ") + text);
    }
    Qel::Actor* CreateGameScreen() override { return Screen("GameScreen"); }
    Qel::Actor* CreateMenuScreen() override { return Screen("MenuScreen"); }
    Qel::Actor* CreateSplashScreen() override { return Screen("SplashScreen"); }

    // The listener last passed to SetListener, not owned; a test can call it directly.
    Qel::ApplicationListener* listener = nullptr;

private:
    void Record(const std::string& call) { calls.push_back(call); }

    Qel::Actor* Screen(const char* name)
    {
        // "GameScreen" is recorded as "CreateGameScreen", also when the answer is null because
        // hasScreens is false.
        Record(std::string("Create") + name);
        if (!hasScreens)
            return nullptr;
        auto* screen = new Qel::Scene;
        screen->SetName(name);
        return screen;
    }
};

// A scene named for telling screens apart.
inline Qel::Scene* NamedScene(const std::string& name)
{
    // Unlike Screen, this records nothing; the caller must delete the scene or hand it to an
    // owner.
    auto* scene = new Qel::Scene;
    scene->SetName(name);
    return scene;
}

// The names of an actor's children, first child first.
inline std::vector<std::string> ChildNames(Qel::Actor& actor)
{
    // Direct children only. The names are copies, so the list can still be compared after the
    // children are gone.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < actor.GetChildren().GetCount(); ++i)
        names.push_back(actor.GetChildren().Get(i)->GetName());
    return names;
}

} // namespace GameTest
