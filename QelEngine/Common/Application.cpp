/*
 * Owns the scenes, cursors and focus navigation and drives them frame by frame. Initialize sets up
 * the subsystems, then the scenes sized to the window; after that the host calls UpdateInput,
 * Update and Render, which panic before Initialize has finished. Update advances everything by one
 * time step, and Render draws the root scene, the cursors and the statistics in that order. A
 * pending media error cuts Update short and makes Render show a message instead of the scene.
 * Window and log events reach the host through the listener, when there is one.
 */
#include "QelEngine/Common/Application.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/CursorManager.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/LuaDebug.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Thread.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Common/VirtualInputDevice.h"
#include "QelEngine/Platforms/Win32/Win32Application.h"
#include "QelEngine/Platforms/Win32/Win32FileSystem.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/PlatformVideoSystem.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <algorithm>

namespace Qel {

namespace {

using AppSingleton = SubSystemSingleton<Application, Win32::Application>;

// 1024 x 1024 bytes, as a double so that the statistics keep their decimals.
constexpr double Megabyte = 1048576.0;
constexpr const char* DictionaryFile = "Dictionary.txt";

// The holder's instance, made through the holder when it holds none (created tells which).
template <class Holder>
auto* EnsureSubsystem(bool& created)
{
    created = false;
    if (auto* existing = Holder::GetIfExists())
        return existing;
    Holder holder;
    // The local holder serves only to create the instance; Set makes it the one that later lookups
    // through the holder find.
    Holder::Set(holder.CreateInstance());
    created = true;
    return Holder::GetIfExists();
}

} // namespace

Application& Application::Instance()
{
    return AppSingleton::Instance();
}

Application* Application::InstanceIfExists()
{
    return AppSingleton::InstanceIfExists();
}

bool Application::IsDestroyed()
{
    return AppSingleton::IsDestroyed();
}

Application::Application(FrameClock* clock) : m_frameTimer(clock)
{
}

// Scene content goes first, while the renderer, window, fonts and video are still there, and
// video, the first of the four to be set up, is destroyed last of them.
Application::~Application()
{
    // At exit the file system may already be gone when the application was made before it.
    if (m_initialized && !SubSystemSingleton<FileSystem, Win32::FileSystem>::IsDestroyed())
        FileSystem::Instance().SetMediaErrorCallback(nullptr, nullptr);

    if (cursorManager)
        cursorManager->Clear();
    if (rootScene)
        rootScene->GetChildren().Clear();
    // From here the Notify functions do nothing, so hiding the window below cannot call back into
    // the host.
    m_listener = nullptr;

    // The navigator was given a plain pointer to the root scene, so it goes before the scene does.
    focusNavigator.reset();
    rootScene.reset();
    cursorManager.reset();
    skinScene.reset();

    // Initialize sets the flag as its last step, so the teardown below applies only when it ran to
    // its end.
    if (!m_initialized)
        return;
    // A subsystem a host or a test put into its holder is theirs to shut down.
    if (m_created.renderer) {
        // The lookup may give null even for a subsystem created here, as its holder can have been
        // emptied since.
        if (PlatformRenderer* renderer = RendererSubsystem::GetIfExists())
            renderer->DestroyAllRenderContexts();
        RendererSubsystem::Destroy();
    }
    if (m_created.window) {
        if (GameRenderWindow* window = GameRenderWindowSubsystem::GetIfExists())
            window->Hide();
        GameRenderWindowSubsystem::Destroy();
    }
    if (m_created.fonts) {
        if (FontSystem* fonts = FontSubsystem::GetIfExists())
            fonts->UnloadAll();
        FontSubsystem::Destroy();
    }
    if (m_created.video) {
        if (PlatformVideoSystem* video = VideoSubsystem::GetIfExists())
            video->Shutdown();
        VideoSubsystem::Destroy();
    }
    localization.reset();
}

void Application::RequireInitialized() const
{
    if (!m_initialized)
        QEL_PANIC("Application is not initialized");
}

void Application::Initialize()
{
    OnBeforeInitialize();

    localization = std::make_unique<Localization>();
    // The dictionary is optional: without the file the localization object exists but has nothing
    // loaded.
    if (BundleSystem::Instance().Exists(DictionaryFile, KindFile))
        localization->Load(DictionaryFile);

    // Each call notes in m_created whether the instance was made here, which decides what the
    // destructor takes down. The initializing call runs on an instance that was already there too.
    EnsureSubsystem<VideoSubsystem>(m_created.video)->EnumerateDevices();
    EnsureSubsystem<RendererSubsystem>(m_created.renderer)->Initialize();
    EnsureSubsystem<GameRenderWindowSubsystem>(m_created.window)->Initialize();
    EnsureSubsystem<FontSubsystem>(m_created.fonts)->LoadSystemFont();

    // The callback draws with the renderer and the window, so it is set only after both are
    // initialized. It holds a plain pointer to this object, which is why the destructor clears it.
    FileSystem::Instance().SetMediaErrorCallback(&Application::OnMediaError, this);

    rootScene = std::make_unique<Scene>();
    skinScene = std::make_unique<Scene>();
    focusNavigator = std::make_unique<FocusNavigator>();
    cursorManager = std::make_unique<CursorManager>();

    // The size is read back from the window, so the layout and the projection start from what it
    // really has.
    const GameRenderWindow& window = GameRenderWindowSubsystem::Get();
    const float width = float(window.GetWidth());
    const float height = float(window.GetHeight());
    rootScene->SetSize(Vector2(width, height));
    rootScene->ResetLayout();
    screenRectangle = Aabb2(0.0f, 0.0f, width, height);

    OnAfterInitialize();
    // OnAfterInitialize runs before this is set, so it cannot use LoadSkin, UpdateInput, Update or
    // Render, which would still panic.
    m_initialized = true;
}

void Application::LoadSkin(const std::string& folder, const std::string& file)
{
    RequireInitialized();
    // The old skin is freed before the new one is loaded, so the two are never held together, and
    // skinPath changes only once the load has succeeded.
    skinScene.reset();
    const std::string path = FileSystem::CombinePath(folder, file);
    // A missing file is the skin's own failure, not the scene reader's; a file that holds no scene
    // is the reader's, at the line of what it holds.
    if (!PathExists(path))
        QEL_PANIC("Failed to load skin: " + ShownInMessage(path) + " does not exist");
    // The cast relies on the class passed to LoadActorOf, which asks for a Scene.
    skinScene.reset(static_cast<Scene*>(LoadActorOf(path, Scene::StaticClassInfo(), "Failed to load skin")));
    skinPath = path;
}

void Application::SetDisplayMode(int width, int height, bool fullscreen)
{
    // The window the system gave, which need not be the one asked for (full screen refused).
    GameRenderWindow& window = GameRenderWindowSubsystem::Get();
    window.SetMode(width, height, fullscreen);
    // Render takes its projection from this rectangle, and the statistics their text area. The
    // size of the root scene is not touched here.
    screenRectangle = Aabb2(0.0f, 0.0f, float(window.GetWidth()), float(window.GetHeight()));
}

void Application::ResetFocus()
{
    if (focusNavigator)
        focusNavigator->SetFocus(nullptr);
}

void Application::ClearRootScene()
{
    if (rootScene)
        rootScene->GetChildren().Clear();
}

void Application::ClearCursors()
{
    if (cursorManager)
        cursorManager->Clear();
}

void Application::UpdateInput()
{
    RequireInitialized();
    InputSystem& input = InputSystem::Instance();
    input.Update(true);
    // The flag is only ever raised here and stays up until Update clears it, so a change is not
    // lost when a media error ends Update early.
    if (input.GetDevicesChanged())
        m_inputDevicesChanged = true;
    // The root is passed again on every call, so the navigator follows a root scene that was
    // replaced.
    focusNavigator->SetRoot(rootScene.get());
    focusNavigator->ProcessEvents();
}

int32_t Application::QueryMediaError() const
{
    return FileSystem::Instance().GetMediaError();
}

bool Application::IsMediaErrorPending() const
{
    return QueryMediaError() != 0;
}

void Application::Update()
{
    RequireInitialized();
    m_frameDelta = m_frameTimer.Tick();
    // In tool mode 0 a long stall moves the scene by MaxFrameDelta at most; the other modes get
    // the full measured time.
    if (Actor::GetToolMode() == 0)
        m_frameDelta = std::min(m_frameDelta, int32_t(MaxFrameDelta));

    for (int pointer = 0; pointer < 4; ++pointer) {
        VirtualInputDevice* device = GetVirtualInputDevice(pointer);
        // A pointer that is missing or inactive is passed over, which leaves its cursor setting as
        // it was.
        if (!device || !device->IsActive())
            continue;
        const Vector2 position = device->GetPointerPosition();
        // A hidden root scene is not searched: the pointer gets cursor 0.
        const int cursor = rootScene->IsVisible() ? rootScene->GetCursorAt(RenderState(), pointer, position) : 0;
        cursorManager->SetActiveCursor(pointer, cursor);
    }

    focusNavigator->Update(m_frameDelta);
    // The check is repeated after each stage that may have read files. Leaving here skips the rest
    // of the frame, and Render then shows the message.
    if (IsMediaErrorPending())
        return;

    rootScene->Advance(m_frameDelta);
    // Queued actors are deleted only after Advance has returned, so none disappears while the
    // scene is being walked.
    Actor::DeleteQueuedActors();
    if (IsMediaErrorPending())
        return;

    if (m_listener && m_inputDevicesChanged)
        m_listener->OnInputDevicesChanged();
    // Cleared without a listener as well, so one set later is not told of an old change.
    m_inputDevicesChanged = false;
    if (m_listener)
        m_listener->OnUpdate(m_frameDelta);
    if (IsMediaErrorPending())
        return;

    // The sound system takes seconds and the others milliseconds: a step of 40 becomes 0.04 here.
    SoundSystem::Instance().Update(float(m_frameDelta) * 0.001f);
    GameRenderWindowSubsystem::Get().Update(m_frameDelta);
    TextureManager::Instance().Update(m_frameDelta);
    cursorManager->Update(m_frameDelta);
}

void Application::Render()
{
    RequireInitialized();
    // Set before the error check, so that from the first call on Render alone draws the message
    // and OnMediaError leaves the screen to it.
    m_renderingStarted = true;
    if (HandleMediaError())
        return;

    // Kept for the whole frame, so that resources are released exactly when they were acquired,
    // even if drawing changes the visibility.
    const bool rootVisible = rootScene->IsVisible();
    cursorManager->AcquireResources();
    if (rootVisible)
        rootScene->AcquireResources();

    PlatformRenderer& renderer = RendererSubsystem::Get();
    renderer.BeginRenderFrame();
    renderer.ClearScreen(backgroundColor);
    renderer.SetProjection2d(screenRectangle.min, screenRectangle.max);

    rootScene->RenderStandalone();
    // Cursors come after the scene to lie on top of it, and the statistics cover both.
    cursorManager->Render();
    if (statisticsVisible)
        DrawStatistics();

    renderer.EndRenderFrame();

    // Resources are held until the frame has ended, since drawing may use them up to that point.
    cursorManager->ReleaseResources();
    if (rootVisible)
        rootScene->ReleaseResources();
}

std::string Application::BuildStatisticsText() const
{
    if (statisticsMode == StatisticsFrameRate)
        return Sprintf("FPS: %d\n", m_frameTimer.GetFPS());
    // Any mode other than the two known ones gives an empty text, for which DrawStatistics draws
    // nothing.
    if (statisticsMode != StatisticsFull)
        return {};

    std::string text;
    text += Sprintf("Actors: %d / %d\n", rootScene ? rootScene->CountActors() : 0, Actor::GetLiveActorCount());
    text += Sprintf("Threads: %d\n", GetLiveLuaThreadCount());
    const size_t used = MemoryManager::GetHeapAllocateSize();
    const size_t free = MemoryManager::GetHeapFreeSize();
    // The total is the used and the free heap together: 3145728 bytes used and 1048576 free show
    // as "3.00 of 4.0 Mb".
    text += Sprintf("Memory: %.2f of %.1f Mb\n", double(used) / Megabyte, double(used + free) / Megabyte);
    const TextureManager& textures = TextureManager::Instance();
    text += Sprintf("Textures: %.2f of %.1f Mb\n", double(textures.GetUsedMemory()) / Megabyte,
                    double(textures.GetMemoryBudget()) / Megabyte);
    const SoundSystem& sounds = SoundSystem::Instance();
    text += Sprintf("Sounds: %.1f of %.1f Mb\n", double(sounds.GetMemoryUsage()) / Megabyte,
                    double(sounds.GetMemoryLimit()) / Megabyte);
    const InputSystem& input = InputSystem::Instance();
    // Only the first connected joystick is listed, its eight buttons as 1 for down and 0 for up.
    for (const auto& device : input.GetDevices()) {
        if (device->GetTypeName() != "JOYSTICK" || !device->IsConnected())
            continue;
        const auto down = [&](const char* button) { return device->IsButtonDown(button) ? 1 : 0; };
        text += Sprintf("Joystick: %d, %d, %d, %d, %d, %d, %d, %d\n", down("BUTTON1"), down("BUTTON2"),
                        down("BUTTON3"), down("BUTTON4"), down("LEFT"), down("RIGHT"), down("BACK"), down("START"));
        break;
    }
    // Unlike the drawing code, this copes with a missing renderer and then reports 0 draw calls.
    const PlatformRenderer* renderer = RendererSubsystem::GetIfExists();
    text += Sprintf("Draw calls: %d\n", renderer ? renderer->GetDrawCallCount() : 0);
    text += Sprintf("FPS: %d, ms: %d\n", m_frameTimer.GetFPS(), m_frameDelta);
    return text;
}

void Application::DrawStatistics()
{
    const std::string text = BuildStatisticsText();
    if (text.empty())
        return;
    PlatformRenderer& renderer = RendererSubsystem::Get();
    renderer.EnableAlphaBlending(true);
    renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
    Aabb2 area = screenRectangle;
    // A negative amount shrinks the copy and keeps the text off the edges; screenRectangle itself
    // stays as it is.
    area.Inflate(Vector2(-3.0f, -3.0f));
    renderer.DrawTextDefaultFont(area, Utf8ToUtf16(text), Color(0xFFFFFFFFu), 14.0f, 0, 0, 0.0f);
}

// Draws a whole frame of its own and returns true when an error is pending, so the caller must not
// have a frame open and should skip its own drawing.
bool Application::HandleMediaError()
{
    const int32_t code = QueryMediaError();
    if (code == 0)
        return false;
    const std::string message = MediaErrorMessage(code);

    // The window is asked instead of screenRectangle, because the callback can bring this here
    // during Initialize, before that rectangle is set.
    const GameRenderWindow& window = GameRenderWindowSubsystem::Get();
    const float width = float(window.GetWidth());
    const float height = float(window.GetHeight());
    PlatformRenderer& renderer = RendererSubsystem::Get();
    renderer.SetProjection2d(Vector2(0.0f, 0.0f), Vector2(width, height));
    renderer.BeginRenderFrame();
    renderer.ClearScreen(backgroundColor);
    renderer.DrawTextDefaultFont(Aabb2(40.0f, 30.0f, width - 40.0f, height - 30.0f), Utf8ToUtf16(message),
                                 Color(0xFFFFFFFFu), 30.0f, 1, 1, 0.0f);
    renderer.EndRenderFrame();
    // The wait holds the redrawing to about 40 frames a second (1000 / 25) while the error lasts.
    Sleep(25);
    return true;
}

std::string Application::MediaErrorMessage(int32_t code)
{
    // Zero means no error and is filtered out by HandleMediaError; passed here, it would give the
    // unknown error text like any other unlisted code.
    if (code == -23)
        return "The disc could not be read. Refer to the Wii Operations Manual for details.";
    if (code == -5 || code == -4)
        return Sprintf("Please insert the %s disc.", VarManager::Instance().GetString("ProductName").c_str());
    return "Unknown media error";
}

int Application::OnMediaError(int, void* userValue)
{
    // Until the frame loop draws, the file system's own waits show the screen.
    auto* application = static_cast<Application*>(userValue);
    // The user value is the application that Initialize registered. Once Render has been called,
    // drawing from here could fall inside an open frame.
    if (application && !application->m_renderingStarted)
        application->HandleMediaError();
    return 1;
}

void Application::NotifyClose()
{
    if (m_listener)
        m_listener->OnClose();
}

void Application::NotifyActivate(bool active)
{
    if (m_listener)
        m_listener->OnActivate(active);
}

void Application::NotifyFatalError(const std::string& message)
{
    if (m_listener)
        m_listener->OnFatalError(message);
}

void Application::NotifyLogMessage(const char* text)
{
    if (m_listener)
        m_listener->OnLogMessage(text);
}

namespace {
bool& StartupFlag()
{
    // One flag behind both functions below, false until SetStartupFlag is called; neither of them
    // lowers it again.
    static bool flag = false;
    return flag;
}
} // namespace

void SetStartupFlag()
{
    StartupFlag() = true;
}

bool GetStartupFlag()
{
    return StartupFlag();
}

} // namespace Qel
