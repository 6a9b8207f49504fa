/*
 * Runs the main loop: each pass of Pump handles one pending event, runs a frame if the application
 * is active and one is due, or idles. Events go to the input system first; those it leaves update
 * the window's position, focus and minimised state, and the last two decide whether the
 * application is active. Cursors are made from textures on first use and owned by a cache, while
 * the current cursor is a plain pointer to a cached or the blank one.
 */
#include "QelEngine/Platforms/Win32/Win32Application.h"

#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Platforms/Win32/Win32InputSystem.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/MemoryTexture.h"
#include "QelEngine/PyraSources/Common/PlainTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Os/Cursor.h"
#include "Host/Os/Displays.h"
#include "Host/Os/Events.h"
#include "Host/Os/FirstFrameNote.h"
#include "Host/Os/Window.h"

namespace Qel::Win32 {

Application::Application(FrameClock* clock) : Qel::Application(clock), m_blankCursor(Host::Os::Cursor::Blank())
{
}

Application::~Application()
{
    // Dropped first, because it may point at a cursor that clearing the cache destroys.
    m_currentCursor = nullptr;
    m_cursorCache.clear();
}

// The render window must exist before this call, as SetCursor asserts it. Since quit is tested
// between passes, a frame already under way is completed.
int Application::Run()
{
    // The engine draws its own cursors.
    SetCursor("", 0, 0);
    while (!quit)
        Pump();
    return 0;
}

void Application::Pump()
{
    Host::Os::Event event;
    // A frame is considered only when no event is pending, so queued input is handled before the
    // next frame reads it.
    if (Host::Os::Poll(event)) {
        if (event.type == Host::Os::EventType::Quit)
            quit = true;
        else
            HandleMessage(event);
    } else if (m_active) {
        if (GetFrameTimer().WaitForNextFrame())
            RunFrame();
    } else {
        Idle();
    }
}

void Application::RunFrame()
{
    UpdateInput();
    Update();
    Render();
    // Runs once, after the first Render has returned, so the start-up phase includes that whole
    // frame.
    if (!m_frameShown) {
        m_frameShown = true;
        ProgramStart::End();
        Host::Os::WriteFirstFrameNote();
    }
}

void Application::Idle()
{
    PlatformRenderer& renderer = RendererSubsystem::Get();
    // The cast is repeated only when the renderer object changes. A renderer of another kind
    // leaves the pointer null, and the device check is skipped.
    if (&renderer != m_idleRenderer) {
        m_idleRenderer = &renderer;
        m_idleDX8Renderer = dynamic_cast<DX8Renderer*>(&renderer);
    }
    if (m_idleDX8Renderer)
        if (Win32DX8Device* device = m_idleDX8Renderer->GetCurrentDX8Device())
            device->CheckCooperativeLevel();
    // A minimised or inactive window draws nothing: wait for the event that wakes it instead of
    // spinning through the loop.
    Host::Os::WaitForEvent(IdleWaitMs);
}

void Application::OnActivate()
{
    // Set before anyone is notified, so an UpdateActivation reached from a listener with the same
    // state finds nothing to change.
    m_active = true;
    SoundSystem::Instance().SetApplicationActive(true);
    NotifyActivate(true);
}

void Application::OnDeactivate()
{
    m_active = false;
    SoundSystem::Instance().SetApplicationActive(false);
    NotifyActivate(false);
}

void Application::UpdateActivation()
{
    // Minimising may bring both a focus loss and a minimise event; the first one deactivates and
    // the second changes nothing. A window restored without focus stays inactive.
    const bool active = m_focused && !m_minimized;
    if (active == m_active)
        return;
    if (active)
        OnActivate();
    else
        OnDeactivate();
}

bool Application::HandleMessage(const Host::Os::Event& event)
{
    using Host::Os::EventType;
    // After the program's main returned, late messages reach no engine code.
    if (quit)
        return false;
    // The input system's implementation is this platform's (chosen when the program is built).
    if (static_cast<Win32::InputSystem&>(Qel::InputSystem::Instance()).HandleMessage(event))
        return true;

    GameRenderWindow* window = GameRenderWindowSubsystem::GetIfExists();
    const Host::Os::Window* handle = window ? window->GetHandle() : nullptr;
    // Focus and minimise events of other windows must not pause the game, so they are matched
    // against the render window's id. Without a window or handle this is false.
    const bool forRenderWindow = handle && event.window == handle->Id();
    switch (event.type) {
    case EventType::Moved:
        if (window)
            window->SetPosition(event.x, event.y);
        return false;
    case EventType::MoveEnded:
        if (window)
            window->OnMoved();
        return false;
    case EventType::Activated:
    case EventType::Deactivated:
        if (forRenderWindow) {
            m_focused = event.type == EventType::Activated;
            UpdateActivation();
        }
        return false;
    case EventType::Minimized:
    case EventType::Restored:
        if (forRenderWindow) {
            m_minimized = event.type == EventType::Minimized;
            UpdateActivation();
        }
        return false;
    case EventType::CloseRequested:
        // The listener decides; the window stays.
        NotifyClose();
        return true;
    default:
        return false;
    }
}

IntVector2 Application::GetDesktopSize()
{
    const Host::Os::Window* handle = GameRenderWindowSubsystem::Get().GetHandle();
    QEL_ASSERT(handle);
    const std::vector<Host::Os::Display> displays = Host::Os::Displays();
    const int index = handle->DisplayIndex();
    // An index outside the list gives a size of 0 x 0, which callers have to expect.
    if (index < 0 || index >= int(displays.size()))
        return {0, 0};
    return {displays[size_t(index)].bounds.width, displays[size_t(index)].bounds.height};
}

void Application::SetCursor(const std::string& texturePath, int hotX, int hotY)
{
    QEL_ASSERT(GameRenderWindowSubsystem::GetIfExists());
    const Host::Os::Cursor* cursor = m_blankCursor.get();
    if (!texturePath.empty()) {
        auto found = m_cursorCache.find(texturePath);
        if (found == m_cursorCache.end())
            found = m_cursorCache.emplace(texturePath, BitmapToCursor(texturePath, hotX, hotY)).first;
        // The cache owns the cursor through a unique_ptr, so this pointer stays valid as entries
        // are added, until the entry is removed.
        cursor = found->second.get();
    }
    m_currentCursor = cursor;
    if (cursor)
        cursor->Use();
}

std::unique_ptr<Host::Os::Cursor> Application::BitmapToCursor(const std::string& texturePath, int hotX, int hotY)
{
    std::string file;
    if (!FindImageFile(texturePath, file))
        AssertionFailed(QEL_SOURCE_PATH, __LINE__, "CreateBitmap() failed");
    MemoryTexture image;
    image.LoadFromFile(file);
    if (image.GetFormat() != FormatRGBA8)
        QEL_PANIC("System cursor texture must be in RGBA8 format");
    // The pixels are passed on without a pitch, so rows must follow each other with no padding: a
    // width of 32 needs a pitch of 128.
    if (image.GetPitch() != image.GetWidth() * 4)
        QEL_PANIC("Invalid system cursor texture pitch");
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.GetLevelData(0));
    std::unique_ptr<Host::Os::Cursor> cursor =
        Host::Os::Cursor::FromArgb(pixels, image.GetWidth(), image.GetHeight(), hotX, hotY);
    QEL_ASSERT_MSG(cursor, "BitmapToCursor() failed");
    return cursor;
}

} // namespace Qel::Win32
