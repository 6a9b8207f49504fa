/*
 * Does the per-frame chores around the game's root scene: window keys, queued screens, the
 * joystick's pointer and the debug window. A posted screen belongs to the queue until an update
 * inserts it among the root's children. Screens meant for the front are also remembered by bare
 * pointer, which decides where they and later screens are inserted. The free functions at the end
 * work on one shared listener.
 */
#include "src/Game/PelamiraAppListener.h"

#include "src/Game/GameServices.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Graphic.h"

#include <algorithm>
#include <cmath>

namespace {

// Squared deflections from the stick's centre: past the first the stick takes over the pointer;
// once it has, it moves the pointer while past the second.
constexpr float kTakeOverDeflection = 0.09f;
constexpr float kMoveDeflection = 0.01f;
// Pointer pixels per second at full deflection (0.5).
constexpr float kCursorSpeed = 2000.0f;

constexpr float kDebugWindowMargin = 10.0f;

} // namespace

PelamiraAppListener::~PelamiraAppListener()
{
    // Screens still waiting were not handed to the root, so they are deleted here.
    for (Qel::Actor* screen : m_screenQueue)
        delete screen;
}

void PelamiraAppListener::OnUpdate(int milliseconds)
{
    HandleWindowKeys();
    m_windowModes.FollowWindow();
    InsertQueuedScreens();
    MoveCursorByJoystick(milliseconds);
    GameServices::Get().UpdateSoundManager(milliseconds);
    PlaceDebugWindow();
}

void PelamiraAppListener::OnClose()
{
    GameServices::Get().Quit();
}

void PelamiraAppListener::OnLogMessage(const char* text)
{
    if (m_debugWindow)
        GameServices::Get().AddDebugText(m_debugWindow, text);
}

// Takes ownership of the screen. It must not be in the queue already, or the destructor would
// delete it twice.
void PelamiraAppListener::PostScreenCommand(Qel::Actor* screen)
{
    if (screen)
        m_screenQueue.push_back(screen);
}

void PelamiraAppListener::PostScreenInFront(Qel::Actor* screen)
{
    if (!screen)
        return;
    m_screenQueue.push_back(screen);
    // This second list owns nothing; it only marks the screen for InsertQueuedScreens and
    // FrontIndex.
    m_inFront.push_back(screen);
}

void PelamiraAppListener::WithdrawScreen(const Qel::Actor* screen)
{
    if (!screen)
        return;
    // The caller's pointer is only compared, here and among the root's children; the pointer acted
    // on comes from the list that holds the match.
    const auto queued = std::find(m_screenQueue.begin(), m_screenQueue.end(), screen);
    if (queued != m_screenQueue.end()) {
        Qel::Actor* waiting = *queued;
        m_screenQueue.erase(queued);
        // The mark goes too, so that a later screen allocated at the same address is not mistaken
        // for a front one.
        std::erase(m_inFront, waiting);
        delete waiting;
        return;
    }
    const Qel::Actor* root = GameServices::Get().GetRootScene();
    if (!root)
        return;
    const Qel::ActorCollection& children = root->GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        if (Qel::Actor* child = children.Get(i); child && child == screen) {
            // An inserted screen is left to the engine to delete. If it was a front screen, its
            // mark is dropped by InsertQueuedScreens once the root no longer holds it.
            child->QueueForDeletion();
            return;
        }
    }
}

bool PelamiraAppListener::IsUnderRoot(const Qel::Actor* screen) const
{
    const Qel::Actor* root = GameServices::Get().GetRootScene();
    if (!root || !screen)
        return false;
    const Qel::ActorCollection& children = root->GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (children.Get(i) == screen)
            return true;
    return false;
}

// Counts the leading children that are the debug window or front screens. With the debug window,
// one front screen and then a menu it returns 2, so an ordinary screen lands just ahead of the
// menu. The root scene must exist.
uint32_t PelamiraAppListener::FrontIndex() const
{
    const Qel::ActorCollection& children = GameServices::Get().GetRootScene()->GetChildren();
    uint32_t index = 0;
    while (index < children.GetCount()) {
        const Qel::Actor* child = children.Get(index);
        if (!child || (child != m_debugWindow && std::find(m_inFront.begin(), m_inFront.end(), child) == m_inFront.end()))
            break;
        ++index;
    }
    return index;
}

void PelamiraAppListener::CreateDebugWindow()
{
    if (m_debugWindow)
        return;
    GameServices& services = GameServices::Get();
    m_debugWindow = services.CreateDebugWindow();
    // InsertQueuedScreens counts on index 0 here: it puts front screens at index 1 when there is a
    // debug window.
    if (m_debugWindow)
        services.GetRootScene()->GetChildren().InsertAt(0, m_debugWindow);
    PlaceDebugWindow();
}

void PelamiraAppListener::HandleWindowKeys()
{
    for (const Qel::InputEvent& event : GameServices::Get().GetInputEvents()) {
        if (event.IsButtonPressed("KEYBOARD", "F12"))
            m_windowModes.ToggleFullscreen();
        else if (event.IsButtonPressed("KEYBOARD", "F11") && !m_windowModes.IsFullscreen())
            m_windowModes.CycleWindowResolution();
    }
}

void PelamiraAppListener::InsertQueuedScreens()
{
    // A screen kept in front that the root has deleted since is forgotten every frame, before
    // anything new can be made where it was; the pointers are only compared.
    std::erase_if(m_inFront, [this](const Qel::Actor* screen) {
        // A queued screen is not under the root yet; without this test its mark would be lost
        // before it is inserted.
        return std::find(m_screenQueue.begin(), m_screenQueue.end(), screen) == m_screenQueue.end() &&
               !IsUnderRoot(screen);
    });
    if (m_screenQueue.empty())
        return;
    // Taken first: a screen's insertion may post another, which then waits for the next frame.
    std::vector<Qel::Actor*> screens;
    screens.swap(m_screenQueue);
    Qel::ActorCollection& children = GameServices::Get().GetRootScene()->GetChildren();
    for (Qel::Actor* screen : screens) {
        const bool inFront = std::find(m_inFront.begin(), m_inFront.end(), screen) != m_inFront.end();
        // Within each group the newest screen comes first: ordinary screens A and B, posted in
        // that order, end up as B, A behind the front ones.
        children.InsertAt(inFront ? (m_debugWindow ? 1 : 0) : FrontIndex(), screen);
    }
}

void PelamiraAppListener::MoveCursorByJoystick(int milliseconds)
{
    GameServices& services = GameServices::Get();
    float x = 0.0f;
    float y = 0.0f;
    if (!services.IsSystemCursorVisible() || !services.GetJoystickAxes(x, y)) {
        // Once the pointer is hidden or the axes cannot be read, the stick has to pass the larger
        // threshold again.
        m_joystickCursor = false;
        return;
    }
    // The axes rest at 0.5, so this gives a signed offset from the centre.
    const Qel::Vector2 deflection(x - 0.5f, y - 0.5f);
    const float squared = deflection.x * deflection.x + deflection.y * deflection.y;
    // The limits are squares of 0.3 and 0.1. An x of 0.9 with y centred gives 0.16 and takes over,
    // after which the pointer moves until the offset falls to 0.1. A stick resting slightly off
    // centre does not seize the pointer.
    if (squared > kTakeOverDeflection)
        m_joystickCursor = true;
    if (!m_joystickCursor || squared <= kMoveDeflection)
        return;
    // Full deflection over 16 ms adds 0.5 * 0.016 * 2000 = 16 pixels.
    m_cursorFraction = m_cursorFraction + deflection * (static_cast<float>(milliseconds) * 0.001f * kCursorSpeed);
    // Only whole pixels are moved and the rest is carried over, so slow motion is not lost: 0.6
    // twice makes 1.2, which moves one pixel and keeps 0.2. Truncation treats both directions
    // alike.
    const int dx = static_cast<int>(std::trunc(m_cursorFraction.x));
    const int dy = static_cast<int>(std::trunc(m_cursorFraction.y));
    if (dx == 0 && dy == 0)
        return;
    services.MoveSystemCursor(dx, dy);
    m_cursorFraction.x -= static_cast<float>(dx);
    m_cursorFraction.y -= static_cast<float>(dy);
}

void PelamiraAppListener::PlaceDebugWindow()
{
    if (!m_debugWindow)
        return;
    const Qel::Aabb2 view = GameServices::Get().GetViewRectangle();
    const float width = view.GetWidth();
    const float height = view.GetHeight();
    // For an 800 by 600 view starting at (0, 0), the window is placed at (10, 300) and measures
    // 780 by 290.
    m_debugWindow->SetPosition(Qel::Vector2(view.min.x + kDebugWindowMargin, view.min.y + height / 2.0f));
    m_debugWindow->SetSize(Qel::Vector2(width - 2.0f * kDebugWindowMargin, height / 2.0f - kDebugWindowMargin));
}

void DeveloperNote(const std::string& text)
{
    // Notes made before the application exists or after it is destroyed are dropped.
    if (Qel::Application::IsDestroyed())
        return;
    if (Qel::Application* app = Qel::Application::InstanceIfExists())
        app->NotifyLogMessage(text.c_str());
}

PelamiraAppListener& GetAppListener()
{
    // Created on the first call and destroyed at program exit, when screens still queued are
    // deleted.
    static PelamiraAppListener listener;
    return listener;
}

void PostScreenCommand(Qel::Actor* screen)
{
    GetAppListener().PostScreenCommand(screen);
}

void WithdrawScreen(const Qel::Actor* screen)
{
    GetAppListener().WithdrawScreen(screen);
}

bool IsFullscreen()
{
    return GetAppListener().GetWindowModes().IsFullscreen();
}

void ToggleFullscreen()
{
    GetAppListener().GetWindowModes().ToggleFullscreen();
}
