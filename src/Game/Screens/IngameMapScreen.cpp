/*
 * Shows a map that can be dragged about inside a clipper, centred on the camera and shifted by the
 * pan. Input changes only the drag state and the close request; each Update turns the drag into a
 * pan, and PlaceMap then lays out tiles and markers from one shared origin. Closing is a flag for
 * the owner to poll, except that "BtnMenu" also calls the game screen directly.
 */
#include "src/Game/Screens/IngameMapScreen.h"

#include "src/Common/Clipper.h"
#include "src/Common/GameUtils.h"
#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"
#include "src/Game/Avatar.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameObject.h"
#include "src/Game/Level.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/VirtualInputDevice.h"

#include <cmath>

namespace {

// The platform whose screen is touched, which alone shows the map's menu button.
constexpr int kTouchPlatform = 8;
constexpr int kFarCells = 999;
// Indexed by GoalKind, so the order here must follow that enum.
const char* const kGoalMarkers[] = {"None", "UnlockedHouse", "LockedHouse", "Exit"};

} // namespace

IngameMapScreen::IngameMapScreen(Level& level) : m_level(level)
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    SetModal(true);
    // The markers leave their places in the scene here and join the clipper below, so that they
    // share the tiles' coordinates.
    m_avatarMarker = TakeMarker("Avatar");
    m_goalMarker = TakeMarker("Goal");

    Qel::Graphic& placeholder = GetChildGraphic(*this, "_MapPlaceholder");
    Qel::Actor* holder = placeholder.GetParent();
    const int32_t index = holder->GetChildren().IndexOf(&placeholder);
    m_clipper = new Clipper;
    m_clipper->SetName("MapClipper");
    m_clipper->SetPosition(placeholder.GetPosition());
    m_clipper->SetPivot(placeholder.GetPivot());
    m_clipper->SetSize(placeholder.GetSize());
    m_clipper->SetCursor(0, "HandCursor");
    // The clipper copies the placeholder's position, pivot and size and goes in at its index, so
    // it keeps the same place among its siblings.
    holder->GetChildren().InsertAt(uint32_t(index), m_clipper);
    placeholder.QueueForDeletion();
    m_clipper->GetChildren().Add(m_avatarMarker);
    m_clipper->GetChildren().Add(m_goalMarker);

    m_tiles = new TileRenderer;
    m_tiles->SetMapMode(true);
    m_tiles->SetCellSize(kMapCellSize);
    m_tiles->SetVisibleCells(Qel::IntAabb2(-kFarCells, -kFarCells, kFarCells, kFarCells));
    // A map cell stands for a grid cell. A level without a grid, or with cells of no size, shows
    // no tiles: there is nothing to scale by.
    TileGrid* grid = level.GetMainGrid();
    const float cellSize = grid ? grid->GetCellSize() : 0.0f;
    if (grid && std::isfinite(cellSize) && cellSize > 0.0f) {
        // A grid cell 50 world units wide gives 25 / 50 = 0.5 map pixels a unit.
        m_scale = kMapCellSize / cellSize;
        m_tiles->SetGrid(grid);
        // The mask must cover the grid cell for cell, or the renderer would read past it.
        const bool maskFits = level.GetVisitedCells() && level.GetVisitedWidth() == grid->GetWidth() &&
                              level.GetVisitedHeight() == grid->GetHeight();
        m_tiles->SetVisibilityMask(maskFits ? level.GetVisitedCells() : nullptr);
        // Without a fitting mask the grid is withdrawn as well, so no tiles show. m_scale stays
        // set, and the markers are still placed to scale.
        if (!maskFits)
            m_tiles->SetGrid(nullptr);
    }
    m_clipper->GetChildren().Add(m_tiles);

    PlayFromFrame(0);
    m_clipper->PlayFromFrame(0);
    GetChildGraphic(*this, "BtnExit").SetCursor(0, "Default");
    Qel::Graphic& menu = GetChildGraphic(*this, "BtnMenu");
    menu.SetCursor(0, "Default");
    menu.SetVisible(Qel::GetPlatform() == kTouchPlatform);
    PlaceMap();
}

IngameMapScreen::~IngameMapScreen() = default;

// Detaches the named graphic from its parent. The caller must add it to another child list to
// bring it back into the scene.
Qel::Graphic* IngameMapScreen::TakeMarker(const char* name)
{
    Qel::Actor* found = GetChild(name, true);
    auto* marker = Qel::DynamicCast<Qel::Graphic>(found);
    QEL_ASSERT_MSG(marker, std::string("Not a graphic: ") + name);
    found->GetParent()->GetChildren().Remove(found);
    return marker;
}

Qel::Vector2 IngameMapScreen::ToMap(const Qel::Vector2& world) const
{
    // Adding 0.5 before the floor rounds to the nearest pixel, and the last 0.5 moves to that
    // pixel's centre. At scale 0.5, x = 101 gives 50.5, then 51, then 51.5.
    return Qel::Vector2(std::floor(world.x * m_scale + 0.5f) + 0.5f, std::floor(world.y * m_scale + 0.5f) + 0.5f);
}

Qel::Vector2 IngameMapScreen::GetShownCentre() const
{
    const Qel::Vector2& c = m_level.GetCameraCenter();
    // The pan is subtracted, so the map follows the pointer: with the camera at map x 200, a pan
    // of 30 shows 170.5 at the centre.
    return Qel::Vector2(std::floor(c.x * m_scale - m_pan.x + 0.5f) + 0.5f,
                        std::floor(c.y * m_scale - m_pan.y + 0.5f) + 0.5f);
}

Qel::Vector2 IngameMapScreen::PointerPosition()
{
    return Qel::InputSystem::Instance().GetVirtualDevice(0).GetPointerPosition();
}

void IngameMapScreen::PlaceMap()
{
    const Qel::Vector2 o = GetShownCentre();
    const Qel::Vector2 half = m_clipper->GetSize() * 0.5f;
    // This is where map point 0 falls inside the clipper. With a width of 600 and a centre of
    // 170.5 it is 129.5, so a marker at map x 170.5 lands at 300, the middle. The view rect is the
    // same window in map coordinates, -129.5 to 470.5.
    const Qel::Vector2 origin = half - o;
    m_tiles->SetPosition(origin);
    m_tiles->SetViewRect(Qel::Aabb2(o.x - half.x, o.y - half.y, o.x + half.x, o.y + half.y));
    if (const GameObject* avatar = m_level.GetAvatar())
        m_avatarMarker->SetPosition(origin + ToMap(avatar->GetPosition()));
    PlaceGoal(origin);
}

void IngameMapScreen::PlaceGoal(const Qel::Vector2& origin)
{
    const GameObject* goal = m_level.GetGoalTarget();
    int32_t kind = NoGoal;
    if (goal) {
        if (const auto* house = Qel::DynamicCast<FriendsHouse>(goal))
            kind = house->IsDoorClosed() ? LockedHouse : UnlockedHouse;
        else
            kind = ExitGoal;
        m_goalMarker->SetPosition(origin + ToMap(goal->GetPosition()));
    }
    // This runs on every update, so the marker is played only when the kind changes; otherwise its
    // animation would start over each time.
    if (kind != m_goalKind) {
        m_goalMarker->PlayMarker(kGoalMarkers[kind]);
        m_goalKind = kind;
    }
}

void IngameMapScreen::Update(int32_t timeMs)
{
    if (m_dragging)
        m_pan = PointerPosition() + m_dragOffset;
    PlaceMap();
    // A three-finger tap closes the map where the screen has no map button to tap.
    const GameScreen* screen = GameScreen::Instance();
    const Qel::Scene* mapButton = screen ? screen->GetMapButton() : nullptr;
    if (!(mapButton && mapButton->IsVisible()) && m_pointersPressed[0] && m_pointersPressed[1] &&
        m_pointersPressed[2])
        m_closeRequested = true;
    Qel::Scene::Update(timeMs);
}

void IngameMapScreen::OnInput(const Qel::InputEvent& event)
{
    // Virtual devices run 0 to 3; only the first three pointers are followed.
    const bool tracked = event.deviceIndex >= 0 && event.deviceIndex < kPointers;
    if (event.IsVirtualButtonPressed("BUTTON_A")) {
        // A press on the exit button neither starts a drag nor counts towards the three-finger
        // tap.
        if (!GetChild("BtnExit", true)->HitTest(PointerPosition())) {
            m_dragging = true;
            m_dragOffset = m_pan - PointerPosition();
            if (tracked)
                m_pointersPressed[size_t(event.deviceIndex)] = true;
        }
    } else if (event.IsVirtualButtonReleased("BUTTON_A")) {
        m_dragging = false;
        if (tracked)
            m_pointersPressed[size_t(event.deviceIndex)] = false;
    } else if (event.IsButtonPressed("KEYBOARD", "TAB") || event.IsButtonPressed("JOYSTICK", "BUTTON4")) {
        m_closeRequested = true;
    }
    Qel::Scene::OnInput(event);
}

void IngameMapScreen::OnButtonClicked(Qel::Button* button)
{
    if (!button)
        return;
    const std::string& name = button->GetName();
    if (name == "BtnExit") {
        m_closeRequested = true;
    } else if (name == "BtnMenu") {
        m_closeRequested = true;
        // The request is already set, so it stands even when there is no game screen to call.
        if (GameScreen* screen = GameScreen::Instance()) {
            screen->CloseMap();
            screen->ShowInGameMenu(false);
        }
    }
}
