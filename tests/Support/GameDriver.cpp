/*
 * Runs the game's own main inside the calling process, with a script in place of the application
 * loop. Run prepares the process once, installs services that replace the loop, seed, desktop size
 * and folder, and calls GameMain; when that reaches the loop, the script gets a driver and
 * advances the game frame by frame. Input calls queue events in the session, and the next Frame
 * hands them to the application, moves a hand-stepped clock and updates the game. Once GameMain
 * returns, the engine's subsystems are taken down so that Run can be called again in the same
 * process. The bundles, the profile folder and the basic singletons stay for the life of the
 * process.
 */
#include "Support/GameDriver.h"

#include "QelEngine/Common/TempFolder.h"

#include "src/Common/GameUtils.h"
#include "src/Game/EngineServices.h"
#include "src/Game/GameData.h"
#include "src/Game/GameStartup.h"
#include "src/Game/PelamiraAppListener.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32Application.h"
#include "QelEngine/Platforms/Win32/Win32ProfileSystem.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/PlatformVideoSystem.h"
#include "QelEngine/PyraSources/Common/RenderContext.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "Host/Os/Displays.h"
#include "Host/Os/Events.h"
#include "Host/Os/Geometry.h"
#include "Host/Os/Window.h"

#include <cxxabi.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

// Counts whole microseconds; moves only when the driver moves it.
class SteppedClock final : public Qel::FrameClock {
public:
    uint64_t Counter() override { return now; }
    uint64_t Frequency() override { return 1'000'000; }
    // The waits return at once and leave the counter alone, so a run goes as fast as its frames
    // can be computed and game time does not depend on the machine.
    void Sleep(int) override {}
    void SleepMicroseconds(int) override {}
    void Yield() override {}

    // Frame adds 1000 for each millisecond: a 10 ms frame moves this from 1'000'000 to 1'010'000.
    uint64_t now = 1'000'000;
};

Qel::Win32::Application& App()
{
    // The application is the platform's (chosen when the program is built).
    return static_cast<Qel::Win32::Application&>(Qel::Application::Instance());
}

std::string DefaultGameFolder()
{
#ifdef PELAMIRA_GAME_DIR
    // The path is set when the program is built; without it the result is empty, and the caller
    // has to name the folder in the options.
    return std::filesystem::absolute(PELAMIRA_GAME_DIR).lexically_normal().string();
#else
    return {};
#endif
}

// The process's profile folder: made once, before the profile storage exists, and named to it
// as its user data folder.
QelTest::TempFolder& ProfileFolder()
{
    // A function's static, so that PrepareProcess, Run and ProfileRoot share one folder and its
    // path stays the same between runs.
    static QelTest::TempFolder folder;
    return folder;
}

// What the engine's entry point does before the game's main, once for the process; false with a
// message when the profile storage was made before the driver could point it at its folder.
bool PrepareProcess(std::string& error)
{
    // The static's initialiser runs on the first call, and its message is kept: if the preparation
    // fails once, later runs fail with the same message instead of trying again.
    static const std::string prepared = [] {
        // Headless whatever the environment says.
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("XDG_DATA_HOME", ProfileFolder().Path().c_str(), 1);
        // These first uses come after the environment is set, since the profile storage takes its
        // folder when it is made. Setting the variables later would leave it on the folder it
        // already had.
        Qel::FileSystem::Instance();
        Qel::BundleSystem::Instance();
        auto* profiles = dynamic_cast<Qel::Win32::ProfileSystem*>(&Qel::ProfileSystem::Instance());
        const std::string wanted = Qel::FileSystem::NormalizePath(ProfileFolder().Path() + "/");
        // Both sides have to be in the same form to compare equal, hence the normalised path with
        // its closing slash. A profile storage of another class gives a null cast and counts as a
        // failure too.
        if (!profiles || profiles->GetProfileFolder() != wanted)
            return std::string("the profile storage was made before the driver chose its folder");
        Qel::VarManager::Instance();
        Qel::TextureManager::Instance();
        Qel::SoundSystem::Instance();
        return std::string();
    }();
    error = prepared;
    return error.empty();
}

// After the program's main: everything the application's start made is put down, so that the
// next start makes it anew as a new process would.
void PutDownEngine()
{
    StopMusic(0.0f);
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    sound.Update(2.0f);
    sound.Update(0.0f);
    Qel::Application& app = Qel::Application::Instance();
    // Scenes, cursors and queued actors go before the textures, because the loop below unloads
    // only textures that nothing refers to any more.
    app.ClearRootScene();
    app.ClearCursors();
    app.skinScene.reset();
    Qel::Actor::DeleteQueuedActors();
    Qel::TextureManager& textures = Qel::TextureManager::Instance();
    // Passes repeat until one reports that it unloaded nothing.
    while (textures.UnloadUnreferenced(100)) {
    }
    // The order is from user to used: render contexts and renderer, then the window, the fonts,
    // and the video system last. Each is looked up with GetIfExists, as a start that ended early
    // may not have made them all.
    if (Qel::PlatformRenderer* renderer = Qel::RendererSubsystem::GetIfExists()) {
        renderer->DestroyAllRenderContexts();
        Qel::RendererSubsystem::Destroy();
    }
    if (Qel::GameRenderWindow* window = Qel::GameRenderWindowSubsystem::GetIfExists()) {
        window->Hide();
        Qel::GameRenderWindowSubsystem::Destroy();
    }
    if (Qel::FontSystem* fonts = Qel::FontSubsystem::GetIfExists()) {
        fonts->UnloadAll();
        Qel::FontSubsystem::Destroy();
    }
    if (Qel::PlatformVideoSystem* video = Qel::VideoSubsystem::GetIfExists()) {
        video->Shutdown();
        Qel::VideoSubsystem::Destroy();
    }
    // The players the program held end with it: the next start knows only what its file holds.
    GetGameData().Clear();
    // So does the window's size: the next start begins at the first.
    GetAppListener().GetWindowModes() = WindowModes();
    // Events left from this run would otherwise be polled by the first Frame of the next one.
    Host::Os::DiscardEvents();
}

double WallMilliseconds()
{
    // The steady clock is not moved by changes to the system's time. Its value has no meaning
    // alone; the press timings use differences of two readings.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Demangled(const char* name)
{
    // The returned buffer is allocated with malloc and belongs to the caller, hence the free
    // below, which accepts null. For a class GameScreen the raw name "10GameScreen" becomes
    // "GameScreen"; when decoding fails, the raw name is returned.
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

} // namespace

// What one Run shares with its driver. It lives on Run's stack, so a driver must not be kept after
// the script returns.
struct GameDriver::Session {
    // Refers to Run's own copy of the options, with the game folder filled in, not to the
    // caller's.
    const GameDriver::Options& options;
    std::function<void()> loop;
    SteppedClock clock;
    // Input queued by Inject, delivered in order by the next Frame and then cleared.
    std::vector<Host::Os::Event> pending;
};

namespace {

// The engine's services, but for what makes one run differ from the next and from the program's
// lock: the driver's loop, seed, desktop and folder, and bundles mounted once for the process.
class DriverServices final : public EngineServices {
public:
    DriverServices(const GameDriver::Options& options, std::function<void()> loop)
        : m_options(options), m_loop(std::move(loop))
    {
    }

    // Tests run side by side, each with a game of its own.
    bool TakeSingleInstanceLock() override { return true; }
    std::string GetBinaryDirectory() override { return m_options.gameFolder; }
    void MountPackedBundle(const std::string& path) override
    {
        // The insert succeeds only the first time a path is seen, so later runs skip the mount.
        // The prefix keeps a packed and a plain bundle with the same path apart.
        if (Mounted().insert("packed:" + path).second)
            EngineServices::MountPackedBundle(path);
    }
    void MountPlainBundle(const std::string& folder) override
    {
        if (Mounted().insert("plain:" + folder).second)
            EngineServices::MountPlainBundle(folder);
    }
    // Control passes to the script here, from inside GameMain; when the script returns, GameMain
    // carries on to its end as after a normal loop.
    void RunApplication() override { m_loop(); }
    Qel::IntVector2 GetDesktopSize() override { return {m_options.desktopWidth, m_options.desktopHeight}; }
    uint32_t MakeRandomSeed() override { return m_options.randomSeed; }
    using EngineServices::SetSetting;
    void SetSetting(const std::string& name, int value) override
    {
        // The two sides are replaced separately, and a size of 0 leaves the game's value. With
        // windowWidth 1280 and windowHeight 0, only RenderWidth changes.
        if (name == "RenderWidth" && m_options.windowWidth > 0)
            value = m_options.windowWidth;
        else if (name == "RenderHeight" && m_options.windowHeight > 0)
            value = m_options.windowHeight;
        EngineServices::SetSetting(name, value);
    }
    void LoadProfiles() override
    {
        // Runs after Run has emptied the profile folder and just before the game reads it, so
        // files placed there by this callback are the ones loaded.
        if (m_options.beforeProfilesLoad)
            m_options.beforeProfilesLoad();
        EngineServices::LoadProfiles();
    }

private:
    // Mounts are never undone: a second start finds its bundles in place.
    static std::set<std::string>& Mounted()
    {
        // Static because a new DriverServices is made for each Run while the mounts outlive it.
        static std::set<std::string> mounted;
        return mounted;
    }

    const GameDriver::Options& m_options;
    std::function<void()> m_loop;
};

} // namespace

std::string GameDriver::ProfileRoot()
{
    // Can be called before the first Run. Files put here ahead of a run with freshProfiles are
    // deleted by it; beforeProfilesLoad is the place to add them.
    return ProfileFolder().Path();
}

int GameDriver::Run(const Options& given, const std::function<void(GameDriver&)>& script)
{
    std::string error;
    // Fails before anything is installed or changed for the run, so there is nothing to put back.
    if (!PrepareProcess(error)) {
        std::fprintf(stderr, "GameDriver: %s\n", error.c_str());
        return -1;
    }
    Options options = given;
    if (options.gameFolder.empty())
        options.gameFolder = DefaultGameFolder();
    // Made absolute while the caller's working folder is still current; a relative path would
    // change its meaning if the working folder moved.
    options.gameFolder = std::filesystem::absolute(options.gameFolder).lexically_normal().string();
    // Empties the folder but keeps the folder itself, since the environment and the profile
    // storage hold its path for the whole process.
    if (options.freshProfiles) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(ProfileRoot(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

    // The loop is filled in afterwards because it captures the session it is stored in.
    Session session{options, {}, {}, {}};
    session.loop = [&session, &script] {
        Qel::Win32::Application& app = App();
        // The frame clock moves by the driver's steps only.
        app.GetFrameTimer() = Qel::FrameTimer(&session.clock);
        // The engine draws its own cursors.
        app.SetCursor("", 0, 0);
        // A new driver for each run, so elapsed time, timings and the error text do not carry
        // over.
        GameDriver driver(session);
        script(driver);
    };
    DriverServices services(options, session.loop);
    GameServices::Install(&services);

    std::error_code ignored;
    const std::filesystem::path workingFolder = std::filesystem::current_path(ignored);
    // The strings own the characters that argv points into, so this vector must not change once
    // the pointers are taken. Two game arguments give a count of 3 and four pointers, the last of
    // them the null that ends the list.
    std::vector<std::string> arguments{options.gameFolder + "/Pelamira"};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The application object outlives a run, so a quit from the last one would otherwise make
    // QuitRequested true from the start.
    Qel::Application::Instance().quit = false;
    // The C library's numbers as a fresh process draws them (the game never seeds them).
    std::srand(1);
    // The display has to be in place before GameMain starts, and it stays until the engine has
    // been put down.
    if (options.desktopDisplay) {
        const Host::Os::DisplayMode desktop{options.desktopWidth, options.desktopHeight, 32, 60};
        Host::Os::InjectDisplays({{"desktop", {0, 0, desktop.width, desktop.height}, 0, 0, {desktop}, desktop}});
    }
    const int code = GameMain(int(arguments.size()), argv.data());

    // Taken out before the local services object goes out of scope, so no pointer to it remains
    // installed.
    GameServices::Install(nullptr);
    PutDownEngine();
    if (options.desktopDisplay)
        Host::Os::ClearInjectedDisplays();
    std::filesystem::current_path(workingFolder, ignored);
    return code;
}

void GameDriver::Frame(int ms)
{
    if (ms <= 0)
        ms = m_session.options.frameMs;
    Qel::Win32::Application& app = App();
    // What the host reports (the window's own events), then what the script did, as the pump
    // hands them over.
    Host::Os::Event event;
    // The host's own quit events are dropped here, so they cannot end a run; a script ends by
    // returning, and watches QuitRequested for the game's wish to quit.
    while (Host::Os::Poll(event))
        if (event.type != Host::Os::EventType::Quit)
            app.HandleMessage(event);
    for (const Host::Os::Event& injected : m_session.pending)
        app.HandleMessage(injected);
    m_session.pending.clear();
    // Moved before the update, so that the frame timer sees exactly this step. Milliseconds become
    // the clock's microseconds.
    m_session.clock.now += uint64_t(ms) * 1000;
    app.UpdateInput();
    app.Update();
    // Without drawing, input, updates and game time go on as usual.
    if (draw)
        app.Render();
    // The time is counted before the watch looks at it, and afterFrame comes last, so it already
    // sees a timing that this frame completed.
    m_elapsedMs += ms;
    WatchNextScreen();
    if (afterFrame)
        afterFrame();
}

// Ends the timing begun by Press once another screen is in front, or gives up after the longest
// wait in game time. At 10 ms a frame, an unanswered press is recorded at its 500th frame with an
// empty "to".
void GameDriver::WatchNextScreen()
{
    constexpr int64_t kLongestWaitMs = 5000;
    if (!m_watch.active)
        return;
    ++m_watch.timing.frames;
    const Qel::Actor* front = Front();
    const std::string frontClass = front ? ClassName(*front) : std::string();
    // Both are compared: the pointer tells two screens of one class apart, and the class catches a
    // new screen made at the address of a deleted one.
    const bool changed = front != m_watch.front || frontClass != m_watch.timing.from;
    if (!changed && m_elapsedMs - m_watch.startMs < kLongestWaitMs)
        return;
    m_watch.timing.to = changed ? frontClass : std::string();
    m_watch.timing.wallMs = WallMilliseconds() - m_watch.startWallMs;
    m_timings.push_back(m_watch.timing);
    m_watch.active = false;
}

void GameDriver::Frames(int count, int ms)
{
    for (int i = 0; i < count; ++i)
        Frame(ms);
}

// The condition is tested before each step and once more after the last, so a maxMs of 0 tests
// once and runs no frame. Time goes in whole steps: 25 ms at 10 ms a frame runs three frames. The
// frame length must be positive for the wait to end.
bool GameDriver::RunUntil(const std::function<bool()>& condition, int maxMs)
{
    const int step = m_session.options.frameMs;
    for (int waited = 0; waited < maxMs; waited += step) {
        if (condition())
            return true;
        Frame(step);
    }
    return condition();
}

std::vector<Qel::Actor*> GameDriver::Children() const
{
    // A list of its own, so the scene may change while the caller goes through it; the pointers do
    // not keep the actors alive.
    std::vector<Qel::Actor*> children;
    if (const Qel::Scene* root = Qel::Application::Instance().rootScene.get())
        for (uint32_t i = 0; i < root->GetChildren().GetCount(); ++i)
            if (Qel::Actor* child = root->GetChildren().Get(i))
                children.push_back(child);
    return children;
}

std::string GameDriver::ClassName(const Qel::Actor& actor)
{
    return Demangled(typeid(actor).name());
}

std::vector<std::string> GameDriver::Screens() const
{
    std::vector<std::string> names;
    for (const Qel::Actor* child : Children())
        names.push_back(ClassName(*child));
    return names;
}

Qel::Actor* GameDriver::Front() const
{
    const std::vector<Qel::Actor*> children = Children();
    // The root scene's first child counts as the front screen.
    return children.empty() ? nullptr : children.front();
}

Qel::Actor* GameDriver::WaitForFront(const std::function<bool(Qel::Actor&)>& isWanted, const char* typeName,
                                     int maxMs)
{
    // A screen whose timeline loops never stops playing: it is taken once it has been in front
    // for a while.
    constexpr int kLongestShowMs = 3000;
    Qel::Actor* found = nullptr;
    Qel::Actor* inFront = nullptr;
    int64_t since = 0;
    const bool shown = RunUntil(
        [&] {
            found = Front();
            if (!found || !isWanted(*found))
                return false;
            // The showing time starts again when a different wanted screen takes the front.
            if (found != inFront) {
                inFront = found;
                since = m_elapsedMs;
            }
            // A screen that has stopped playing is taken at once. One that loops and came to the
            // front at 1200 ms is taken at 4200 ms, so maxMs has to leave room for that.
            return !found->IsPlaying() || m_elapsedMs - since >= kLongestShowMs;
        },
        maxMs);
    if (!shown) {
        m_error = "no " + Demangled(typeName) + " came to the front; the screens are:";
        for (const std::string& name : Screens())
            m_error += " " + name;
        return nullptr;
    }
    return found;
}

bool GameDriver::Locate(const std::string& node, float& x, float& y)
{
    Qel::Actor* front = Front();
    if (!front) {
        m_error = "no screen to press " + node + " on";
        return false;
    }
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(front->FindChild(node, true));
    if (!graphic || !graphic->IsVisibleInHierarchy()) {
        m_error = "the front screen " + ClassName(*front) + " shows no " + node;
        return false;
    }
    // Half the size is the middle in the node's own space, (100, 25) for 200 by 50; the world
    // matrix then brings in the place and scale of its parents. The outputs are written only on
    // success.
    const Qel::Vector2 middle = graphic->GetWorldRenderState().matrix.TransformPoint(graphic->GetSize() * 0.5f);
    x = middle.x;
    y = middle.y;
    return true;
}

bool GameDriver::Press(const std::string& node)
{
    float x = 0.0f, y = 0.0f;
    if (!Locate(node, x, y))
        return false;
    Qel::Actor* front = Front();
    // The pointer comes from beside the node, as a hand moves it.
    const Qel::Aabb2& view = Qel::Application::Instance().GetViewRectangle();
    // One hundredth of the view's width to the right, 8 units in a view 800 wide.
    MovePointer(x + (view.max.x - view.min.x) * 0.01f, y);
    Frame();
    MovePointer(x, y);
    // MovePointer clears the error first, so this judges the second move alone: for a node at the
    // right edge, the approach may fall off the screen without failing the press.
    if (!m_error.empty())
        return false;
    // Pointer, button down and button up each get a frame, so the game updates once in each state.
    Frame();
    MouseButton(true);
    Frame();
    MouseButton(false);
    // A press still awaiting its screen is cut short by the next one.
    if (m_watch.active) {
        // The earlier press is recorded with an empty "to", as no new screen was seen for it.
        m_watch.timing.wallMs = WallMilliseconds() - m_watch.startWallMs;
        m_timings.push_back(m_watch.timing);
    }
    // The watch starts before the last Frame, which delivers the release. A screen that changes in
    // that very frame is therefore timed as one frame.
    m_watch.active = true;
    m_watch.front = front;
    m_watch.timing = PressTiming{node, ClassName(*front), {}, 0.0, 0};
    m_watch.startMs = m_elapsedMs;
    m_watch.startWallMs = WallMilliseconds();
    Frame();
    return true;
}

void GameDriver::Click()
{
    MouseButton(true);
    Frame();
    MouseButton(false);
    Frame();
}

void GameDriver::MovePointer(float x, float y)
{
    m_error.clear();
    const Qel::Aabb2& view = Qel::Application::Instance().GetViewRectangle();
    const Qel::GameRenderWindow& window = Qel::GameRenderWindowSubsystem::Get();
    const float w = float(window.GetWidth()), h = float(window.GetHeight());
    // From view units to back buffer pixels, rounded down. In a view from 0 to 800 on a window
    // 1600 wide, x = 400.25 gives pixel 800; x = 800 gives 1600, which is already off the screen.
    const int px = int(std::floor((x - view.min.x) * w / (view.max.x - view.min.x)));
    const int py = int(std::floor((y - view.min.y) * h / (view.max.y - view.min.y)));
    if (px < 0 || py < 0 || px >= int(w) || py >= int(h)) {
        m_error = Qel::Sprintf("the point %g, %g is off the screen", double(x), double(y));
        return;
    }
    // As the pump notes a motion over the window, at the first of its pixels that shows the back
    // buffer's pixel: the drawing area shows the back buffer whole, scaled where their sizes differ.
    Host::Os::Window* handle = window.GetHandle();
    const Host::Os::Rect client = handle->ClientRect();
    const int backWidth = handle->BackBufferWidth(), backHeight = handle->BackBufferHeight();
    // The division below rounds up to reach the first window pixel that shows px. With 800 pixels
    // shown over 1200, pixel 1 goes to (1200 + 799) / 800 = 2, which scales back to 1; rounding
    // down would give 1, which scales back to 0. The products are 64-bit so that large sizes do
    // not overflow.
    const Host::Os::Rect box = Host::Os::Letterbox(backWidth, backHeight, client.width, client.height);
    if (backWidth > 0 && backHeight > 0 && box.width > 0 && box.height > 0)
        handle->NotePointer(box.x + int((int64_t(px) * box.width + backWidth - 1) / backWidth),
                            box.y + int((int64_t(py) * box.height + backHeight - 1) / backHeight));
    else
        handle->NotePointer(px, py);
    // Reading the position back checks the mapping. Where the box is smaller than the back buffer,
    // some pixels have no window pixel of their own, and the error then tells where the pointer
    // landed.
    int atX = 0, atY = 0;
    handle->PointerPosition(atX, atY);
    if (atX != px || atY != py)
        m_error = Qel::Sprintf("the window took the pointer at %d, %d to %d, %d", px, py, atX, atY);
}

void GameDriver::Inject(int type, int key, char16_t character)
{
    Host::Os::Event event;
    event.type = Host::Os::EventType(type);
    event.key = key;
    event.character = character;
    // A button event carries the pointer's position at the time it is queued, so move the pointer
    // first; moving it afterwards does not change the event.
    if (event.type == Host::Os::EventType::MouseDown || event.type == Host::Os::EventType::MouseUp) {
        event.button = Host::Os::MouseButton::Left;
        if (const Qel::GameRenderWindow* window = Qel::GameRenderWindowSubsystem::GetIfExists())
            if (const Host::Os::Window* handle = window->GetHandle()) {
                event.window = handle->Id();
                handle->PointerPosition(event.x, event.y);
            }
    }
    // Nothing reaches the application until the next Frame. Events queued without a Frame between
    // them arrive before the same update.
    m_session.pending.push_back(event);
}

void GameDriver::MouseButton(bool down)
{
    Inject(int(down ? Host::Os::EventType::MouseDown : Host::Os::EventType::MouseUp), 0, 0);
}

void GameDriver::KeyDown(int virtualKey)
{
    Inject(int(Host::Os::EventType::KeyDown), virtualKey, 0);
}

void GameDriver::KeyUp(int virtualKey)
{
    Inject(int(Host::Os::EventType::KeyUp), virtualKey, 0);
}

void GameDriver::Key(int virtualKey)
{
    // The frame between press and release lets one update see the key held.
    KeyDown(virtualKey);
    Frame();
    KeyUp(virtualKey);
    Frame();
}

void GameDriver::Type(const std::string& utf8)
{
    // One character event and one frame for each UTF-16 unit, so a character outside the basic
    // plane takes two of each. No key presses are sent with them.
    for (char16_t unit : Qel::Utf8ToUtf16(utf8)) {
        Inject(int(Host::Os::EventType::Character), 0, unit);
        Frame();
    }
}

void GameDriver::CloseWindow()
{
    // Asks as the window's close button would; whether the game then quits shows in QuitRequested.
    Inject(int(Host::Os::EventType::CloseRequested), 0, 0);
    Frame();
}

GameDriver::Picture GameDriver::Capture(const std::string& name) const
{
    Picture picture;
    picture.name = name;
    // Reads what the back buffer holds and draws nothing itself, so with drawing off it does not
    // show the latest update. Without a main context the picture has no pixels.
    if (Qel::RenderContext* context = Qel::RendererSubsystem::Get().GetMainContext())
        picture.pixels = context->CaptureBackBuffer(picture.width, picture.height);
    // Makes each pixel opaque, 0x00336699 becoming 0xFF336699, so that alpha left by blending does
    // not show in saved or compared pictures.
    for (uint32_t& pixel : picture.pixels)
        pixel |= 0xFF000000u;
    return picture;
}

bool GameDriver::QuitRequested() const
{
    // Frame does not look at this flag, so a script's loop has to test it to stop when the game
    // quits.
    return Qel::Application::Instance().quit;
}
