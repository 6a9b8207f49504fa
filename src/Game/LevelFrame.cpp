// The level's frame: the camera following the avatar, the object updates and list upkeep, the
// queues the layers draw from, the HUD's goal arrow and progress icons, the creatures' line of
// sight, the map of visited cells, and the level's own drawing (light shafts and the overlay).

#include "src/Game/Level.h"

#include "src/Common/CustomProjection.h"
#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/LightQueue.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/GameServices.h"
#include "src/Game/GoalChain.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/ProgressChainElement.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Vector3.h"
#include "QelEngine/PyraSources/Common/ManagedTexture.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Qel::Vector2;

// The overview cheat shows 60 units from top to bottom whatever the zoom.
constexpr float kOverviewCameraRadius = 30.0f;
// The zoom moves towards its target at (|target - zoom| x 1 + 2) per second.
constexpr float kZoomRate = 1.0f;
constexpr float kZoomMinimumRate = 2.0f;
constexpr int kPopupPass = 8;
// The HUD marks targets on the view shrunk by this much, one unit short of the target.
constexpr float kMarkerInset = 0.2f;
// The arrow fades in from 1.8 units away over 1.7 units; a progress icon from 3.5 over 2.
constexpr float kArrowFadeStart = 1.8f;
constexpr float kArrowFadeLength = 1.7f;
constexpr float kProgressIconFadeStart = 3.5f;
constexpr float kProgressIconFadeRate = 0.5f;
// The progress icon of the goal target sits this many pixels from the arrow, towards the centre.
constexpr float kIconOffsetFromArrow = 60.0f;
// Visited cells are marked within 7 units of the avatar's cell.
constexpr float kVisitRange = 7.0f;

// Light shafts: the square round a circle that the layers in front are drawn into, in occlusion
// radii; the rays' 20 slices; the perspective the rays are drawn in.
constexpr float kShaftRegion = 1.4f;
constexpr int kRaySlices = 20;
constexpr float kShaftFieldOfView = 90.0f;
constexpr float kShaftNear = 0.5f;
constexpr float kShaftFar = 20.0f;
constexpr int kOpaqueDrawMode = 5;

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// a / b per component, 0 where b is 0.
Vector2 Ratio(const Vector2& a, const Vector2& b)
{
    return {b.x != 0.0f ? a.x / b.x : 0.0f, b.y != 0.0f ? a.y / b.y : 0.0f};
}

Vector2 Times(const Vector2& a, const Vector2& b)
{
    return {a.x * b.x, a.y * b.y};
}

} // namespace

// The frame -----------------------------------------------------------------------------------------

void Level::Update(int32_t timeMs)
{
    const float dt = float(timeMs) * 0.001f;
    ApplySteering(dt);
    m_zoom = ApproachValue(m_zoom, m_targetZoom, kZoomMinimumRate, kZoomRate, dt);
    m_cameraRadius = m_overview ? kOverviewCameraRadius : m_zoom * g_vars.DefaultCameraRadius;

    for (size_t i = m_scorePopups.size(); i-- > 0;)
        if (!m_scorePopups[i]->IsPlaying())
            m_scorePopups.erase(m_scorePopups.begin() + std::ptrdiff_t(i));

    MaintainObjectLists();

    // The spatial index follows the objects through the frame: besides their moves, which they
    // tell it of, the items it holds are read again after their own updates.
    LevelSpatialIndex& index = *m_spatialIndex;
    struct Tracking {
        LevelSpatialIndex& index;
        explicit Tracking(LevelSpatialIndex& i) : index(i) { index.SetTracking(true); }
        ~Tracking() { index.SetTracking(false); }
    } tracking(index);

    // By index, reading the count again: objects added on the way take part in this frame. An
    // object removed or deactivated on the way sits out the rest of the frame.
    m_frameMovesTime = timeMs > 0;
    for (uint32_t i = 0; i < m_objects.GetCount(); ++i) {
        GameObject* object = m_objects.Get(i);
        if (object->GetState() == GameObject::Active) {
            object->Update(dt);
            index.Refresh(object);
        }
    }

    MaintainObjectLists();
    UpdateLineOfSight();
    m_viewRect = UpdateCamera();
    UpdateHudMarkers(dt);

    if (m_mainLayer && m_lightQueue) {
        RenderQueue& queue = *m_mainLayer->GetGameObjects();
        queue.Clear();
        m_lightQueue->Clear();
        for (uint32_t i = 0; i < m_objects.GetCount(); ++i)
            m_objects.Get(i)->QueueRender(queue, *m_lightQueue, m_viewRect);
        for (const auto& popup : m_scorePopups)
            queue.Add(popup.get(), kPopupPass, 1.0f);
        queue.Sort();
    }

    Qel::Control::Update(timeMs);
    UpdateSteeringCursor();

    if (m_avatar && GetMainGrid()) {
        const Qel::IntVector2 cell = CellOf(m_avatar->GetPosition());
        MarkVisitedCells(cell.x, cell.y, false);
    }
}

void Level::UpdateSteeringCursor()
{
    if (!m_cursor)
        return;
    if (!m_avatar || !m_inputEnabled || !m_mouseSteering) {
        m_cursor->SetVisible(false);
        return;
    }
    m_cursor->SetVisible(true);
    m_cursor->SetPosition(m_avatar->GetDrawnPosition());
    m_cursor->SetRotation(AngleFromVector(m_pointerDirection));
    const float fraction = g_vars.MaxMouseRadius > 0.0f ? m_pointerDirection.GetLength() / g_vars.MaxMouseRadius : 0.0f;
    SetAnimationBetweenMarkers(*m_cursor, "Min", "Max", fraction);
}

// Camera ---------------------------------------------------------------------------------------------

Qel::Aabb2 Level::UpdateCamera()
{
    if (m_avatar) {
        // The avatar moves in fixed steps and is drawn between the last two: the camera follows
        // where it is drawn, so that at frames shorter or longer than a step it glides, not jerks.
        const Vector2 d = m_avatar->GetDrawnPosition() - m_cameraCenter;
        const float distance = d.GetLength();
        const float follow = g_vars.CameraFollowRadius;
        // The avatar drags the camera at the edge of the follow circle.
        if (distance > follow && std::isfinite(distance))
            m_cameraCenter += d * ((distance - follow) / distance);
    }
    return PlaceView();
}

Qel::Aabb2 Level::PlaceView()
{
    const Qel::IntVector2 window = GameServices::Get().GetWindowSize();
    const float shorter = float(std::min(window.x, window.y)) * 0.5f;
    // The camera radius is half the shorter side; a window without area shows a square.
    Vector2 half(m_cameraRadius, m_cameraRadius);
    if (shorter > 0.0f)
        half = Vector2(m_cameraRadius * float(window.x) * 0.5f / shorter, m_cameraRadius * float(window.y) * 0.5f / shorter);
    KeepViewInGrid(half);
    const Qel::Aabb2 view(m_cameraCenter - half, m_cameraCenter + half);
    const Vector2 size = half * 2.0f;

    for (Layer* layer : m_layers)
        layer->SetView(m_cameraCenter.x, m_cameraCenter.y, size.x, size.y, false);
    if (m_lightProjection) {
        m_lightProjection->SetBounds(view);
        m_lightImage->SetPosition(view.min);
        m_lightImage->SetSize(size);
        m_lightTarget->SetSize(size);
        m_lightQueue->SetOffset(-view.min);
    }
    return view;
}

void Level::KeepViewInGrid(Vector2& half)
{
    const TileGrid* grid = GetMainGrid();
    if (!grid || !(half.x > 0.0f) || !(half.y > 0.0f))
        return;
    const Qel::IntAabb2& cells = m_mainLayer->GetGridExtent();
    const float cell = grid->GetCellSize();
    const Vector2 min(float(cells.min.x) * cell, float(cells.min.y) * cell);
    const Vector2 max(float(int64_t{cells.max.x} + 1) * cell, float(int64_t{cells.max.y} + 1) * cell);
    const Vector2 room = (max - min) * 0.5f;
    if (!(room.x > 0.0f) || !(room.y > 0.0f))
        return;
    half = half * std::min({1.0f, room.x / half.x, room.y / half.y});
    m_cameraCenter.x = std::clamp(m_cameraCenter.x, min.x + half.x, std::max(min.x + half.x, max.x - half.x));
    m_cameraCenter.y = std::clamp(m_cameraCenter.y, min.y + half.y, std::max(min.y + half.y, max.y - half.y));
}

Vector2 Level::WorldToScreen(const Vector2& world) const
{
    const Qel::Aabb2 screen = GameServices::Get().GetViewRectangle();
    return screen.min + Times(Ratio(world - m_viewRect.min, m_viewRect.max - m_viewRect.min), screen.max - screen.min);
}

Vector2 Level::ScreenToWorld(const Vector2& point) const
{
    const Qel::Aabb2 screen = GameServices::Get().GetViewRectangle();
    return m_viewRect.min + Times(Ratio(point - screen.min, screen.max - screen.min), m_viewRect.max - m_viewRect.min);
}

// HUD markers ------------------------------------------------------------------------------------------

Vector2 Level::MarkerPoint(const Vector2& target, const Vector2& direction) const
{
    // One unit short of the target, and kept inside the view shrunk by a little.
    const Qel::Aabb2 frame(m_viewRect.min + Vector2(kMarkerInset, kMarkerInset),
                           m_viewRect.max - Vector2(kMarkerInset, kMarkerInset));
    const Vector2 marker = target - direction;
    if (frame.Contains(marker))
        return marker;
    // The marker lies on the ray from the camera centre along the direction; it goes to where
    // that ray leaves the frame.
    return IntersectRayWithRect(m_cameraCenter, direction, frame);
}

void Level::UpdateHudMarkers(float dt)
{
    GameScreenHooks* screen = GameScreenHooks::GetRunning();

    // A goal whose object got done without telling (a friend that came to the train by itself, a
    // checkpoint restored so) moves on to the next one still to do.
    if (m_goalTarget && !m_finished && GoalChain::IsDone(*m_goalTarget)) {
        std::string goal;
        m_goalTarget = GoalChain::PassDone(*this, m_goalTarget, goal);
        if (!goal.empty())
            ShowMessage(GoalChain::Shown(goal));
    }

    m_arrowShown = false;
    if (m_goalTarget) {
        const Vector2 d = m_goalTarget->GetPosition() - m_cameraCenter;
        const float distance = d.GetLength();
        // A target at the camera centre has no direction: no arrow this frame.
        if (distance > 0.0f && std::isfinite(distance)) {
            const Vector2 u = d * (1.0f / distance);
            m_arrowMarker = MarkerPoint(m_goalTarget->GetPosition(), u);
            m_arrowScreen = WorldToScreen(m_arrowMarker);
            m_arrowAlpha = Clamp01((distance - kArrowFadeStart) / kArrowFadeLength);
            m_arrowShown = true;
            if (screen)
                screen->ShowArrow(m_arrowScreen, AngleFromVector(u), m_arrowAlpha);
        }
    }
    if (!m_arrowShown && screen)
        screen->HideArrow();

    // Completed elements are passed, several in one frame when they are.
    while (auto* element = dynamic_cast<ProgressChainElement*>(m_currentProgressElement)) {
        if (!element->IsCompleted())
            break;
        const int order = element->GetOrder();
        m_currentProgressElement = nullptr;
        m_friendsIconTimer = 0.0f;
        m_houseIconTimer = 0.0f;
        if (screen)
            screen->HideTargetIcons();
        // The highest Order a file can give ends the chain: there is no next one to look for.
        m_currentProgressElement = order < std::numeric_limits<int>::max() ? FindProgressElement(order + 1) : nullptr;
    }

    // The target icons mark an element off screen; one in view shows itself.
    auto* element = dynamic_cast<ProgressChainElement*>(m_currentProgressElement);
    bool iconShown = false;
    if (element && !m_viewRect.Contains(element->GetPosition())) {
        if (m_currentProgressElement == m_goalTarget && m_arrowShown) {
            Vector2 toCentre = WorldToScreen(m_cameraCenter) - m_arrowScreen;
            toCentre.Normalize();
            const Vector2 at = m_arrowScreen + toCentre * kIconOffsetFromArrow;
            element->ShowHudIcon(at.x, at.y, m_arrowAlpha);
            iconShown = true;
        } else {
            const Vector2 d = m_currentProgressElement->GetPosition() - m_cameraCenter;
            const float distance = d.GetLength();
            if (distance > 0.0f && std::isfinite(distance)) {
                const Vector2 at = WorldToScreen(MarkerPoint(m_currentProgressElement->GetPosition(), d * (1.0f / distance)));
                element->ShowHudIcon(at.x, at.y, Clamp01((distance - kProgressIconFadeStart) * kProgressIconFadeRate));
                iconShown = true;
            }
        }
    }
    if (!iconShown && screen)
        screen->HideTargetIcons();

    // The icons of the friends' house the player heads for flash: the friends it waits for while
    // its door is closed, the house once it is open.
    const auto* house = dynamic_cast<FriendsHouse*>(m_currentProgressElement);
    if (m_finished || !house) {
        m_friendsIconTimer = 0.0f;
        m_houseIconTimer = 0.0f;
    } else if (house->IsDoorClosed()) {
        m_houseIconTimer = 0.0f;
        m_friendsIconTimer += dt;
        if (m_friendsIconTimer > g_vars.FriendsIconsFlashPeriod) {
            m_friendsIconTimer = 0.0f;
            for (uint32_t i = 0; i < m_objects.GetCount(); ++i)
                if (auto* creature = dynamic_cast<Creature*>(m_objects.Get(i)))
                    creature->FlashFriend();
        }
    } else {
        m_friendsIconTimer = 0.0f;
        m_houseIconTimer += dt;
        if (m_houseIconTimer > g_vars.HouseIconFlashPeriod) {
            m_houseIconTimer = 0.0f;
            if (screen)
                screen->SignalHouseIcon();
        }
    }
}

// Line of sight and visited cells ----------------------------------------------------------------------

void Level::UpdateLineOfSight()
{
    // In a frame of no time no creature learns anew whether it sees the avatar.
    if (!m_avatar || !m_frameMovesTime)
        return;
    const Vector2 avatar = m_avatar->GetPosition();
    auto serve = [&](Qel::DefaultCollection<Creature>& list, int32_t& index) {
        if (list.IsEmpty())
            return;
        if (index < 0 || uint32_t(index) >= list.GetCount())
            index = 0;
        Creature* creature = list.Get(uint32_t(index));
        const Vector2 from = creature->GetPosition();
        creature->SetSummonable(!MovementBlockedByGrid(from.x, from.y, avatar.x, avatar.y, *this));
        ++index;
    };
    serve(m_enemies, m_enemyIndex);
    serve(m_friends, m_friendIndex);
}

void Level::MarkVisitedCells(int cellX, int cellY, bool forced)
{
    const TileGrid* grid = GetMainGrid();
    if (!grid || m_visited.empty() || m_visitedWidth != grid->GetWidth() || m_visitedHeight != grid->GetHeight())
        return;
    if (!forced && m_lastVisitedCell == Qel::IntVector2(cellX, cellY))
        return;
    const int width = m_visitedWidth;
    const int height = m_visitedHeight;
    // The cells in 7 units, never more than the grid holds.
    const int reach = int(std::min(std::floor(kVisitRange * grid->GetInvCellSize() + 0.5f), float(std::max(width, height))));
    const float size = grid->GetCellSize();
    auto centre = [&](int x, int y) {
        return Vector2((float(grid->GetOffsetX() + x) + 0.5f) * size, (float(grid->GetOffsetY() + y) + 0.5f) * size);
    };
    const Vector2 from = centre(cellX, cellY);
    for (int j = -reach; j <= reach; ++j) {
        for (int i = -reach; i <= reach; ++i) {
            const int64_t x = int64_t(cellX) + i;
            const int64_t y = int64_t(cellY) + j;
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            uint8_t& cell = m_visited[size_t(y) * size_t(width) + size_t(x)];
            if (cell == CellVisited)
                continue;
            const Vector2 to = centre(int(x), int(y));
            if (MovementBlockedByGrid(from.x, from.y, to.x, to.y, *this))
                continue;
            cell = CellVisited;
            for (int64_t ny = y - 1; ny <= y + 1; ++ny)
                for (int64_t nx = x - 1; nx <= x + 1; ++nx)
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height) {
                        uint8_t& neighbour = m_visited[size_t(ny) * size_t(width) + size_t(nx)];
                        if (neighbour == CellUnknown)
                            neighbour = CellSeen;
                    }
        }
    }
    m_lastVisitedCell = {cellX, cellY};
}

// Drawing ----------------------------------------------------------------------------------------------

void Level::Render(const Qel::RenderState& state)
{
    // The light map is drawn before anything of the frame reaches the screen. Drawn between the
    // layers and its composite, its change of target had the driver draw the layers first and
    // split the frame's drawing in two. Nothing else draws into its target: the light shafts
    // have targets of their own.
    if (m_lightProjection && m_lightProjection->IsVisible() && !m_lightProjection->GetBounds().IsEmpty() &&
        m_lightTarget->IsVisible())
        m_lightTarget->RenderAhead();
    Qel::Control::Render(state);
}

void Level::DrawOverlay()
{
    const bool cursorShown = m_cursor && m_cursor->GetVisible();
    if ((!cursorShown && !m_debugOverlay) || !m_mainLayer)
        return;
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    const Qel::Aabb2& view = m_mainLayer->GetBounds();
    renderer.PushMatrix(true);
    renderer.SetProjection2d(view.min.x, view.min.y, view.max.x, view.max.y, 0.0f);
    if (cursorShown)
        m_cursor->Render(m_cursor->ComputeRenderState(Qel::RenderState()));
    if (m_debugOverlay) {
        if (const TileGrid* grid = GetMainGrid()) {
            // The cells the main layer's tiles show, in grid coordinates.
            Qel::IntAabb2 cells = m_mainLayer->GetTileRenderer()->GetVisibleCells();
            cells.min = cells.min - Qel::IntVector2(grid->GetOffsetX(), grid->GetOffsetY());
            cells.max = cells.max - Qel::IntVector2(grid->GetOffsetX() + 1, grid->GetOffsetY() + 1);
            DrawCollisionDebug(cells, *this);
        }
        for (uint32_t i = 0; i < m_objects.GetCount(); ++i)
            m_objects.Get(i)->DebugDraw();
        DrawInputOverlay();
    }
    renderer.PopMatrix(true);
}

void Level::DrawOcclusion()
{
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    Qel::TextureManager& textures = Qel::TextureManager::Instance();
    for (size_t layerIndex = m_layers.size(); layerIndex-- > 0;) {
        Layer* layer = m_layers[layerIndex];
        for (OcclusionCircle* circle : layer->GetOccluders())
            DrawLightShaft(renderer, textures, layerIndex, *circle);
    }
}

void Level::DrawLightShaft(Qel::PlatformRenderer& renderer, Qel::TextureManager& textures, size_t layerIndex,
                           OcclusionCircle& circle)
{
    const Layer& layer = *m_layers[layerIndex];
    const Qel::Aabb2& view = layer.GetBounds();
    if (view.IsEmpty())
        return;
    const Vector2 centre = GetWorldPosition(circle);
    const float radius = circle.GetRadius();
    const float occlusionRadius = circle.GetOcclusionRadius();
    if (!(occlusionRadius > 0.0f) || !(radius > 0.0f))
        return;
    const Vector2 viewSize = view.max - view.min;
    const Vector2 region(kShaftRegion * occlusionRadius, kShaftRegion * occlusionRadius);
    const Vector2 fractionMin = Ratio(centre - region - view.min, viewSize);
    const Vector2 fractionMax = Ratio(centre + region - view.min, viewSize);

    Qel::ManagedTexture* silhouettes = textures.GetTexture("#b");
    Qel::ManagedTexture* rays = textures.GetTexture("#c");
    if (!silhouettes || !rays) {
        if (silhouettes)
            silhouettes->Release();
        if (rays)
            rays->Release();
        return;
    }

    Qel::IntVector2 viewportPosition;
    Qel::IntVector2 viewportSize;
    renderer.GetViewport(viewportPosition, viewportSize);
    renderer.PushMatrix(true);
    renderer.PushMatrix(false);

    // What lies in front of the circle, as black shapes on white: each layer before it draws its
    // part of the same square of its own view, so that parallax is respected.
    renderer.PushRenderTarget(silhouettes);
    renderer.SetViewport({0, 0}, {silhouettes->GetWidth(), silhouettes->GetHeight()});
    renderer.ClearScreen(Qel::Color(kOpaqueWhite));
    Qel::SetRendererBlendMode(Qel::BlendMode::Default);
    const std::vector<std::string>& ignored = circle.GetIgnoredLayers();
    for (size_t j = layerIndex; j-- > 0;) {
        Layer& front = *m_layers[j];
        if (std::find(ignored.begin(), ignored.end(), front.GetName()) != ignored.end())
            continue;
        const Qel::Aabb2& frontView = front.GetBounds();
        const Vector2 frontSize = frontView.max - frontView.min;
        const Qel::Aabb2 box(frontView.min + Times(fractionMin, frontSize), frontView.min + Times(fractionMax, frontSize));
        renderer.SetProjection2d(box.min.x, box.min.y, box.max.x, box.max.y, 0.0f);
        Qel::RenderState black;
        black.color = Qel::Color(kOpaqueBlack);
        front.RenderRegion(black, box);
    }
    renderer.PopRenderTarget();

    // The rays: the silhouettes' rim stretched outwards from the circle, seen in perspective.
    renderer.PushRenderTarget(rays);
    renderer.SetViewport({0, 0}, {rays->GetWidth(), rays->GetHeight()});
    renderer.ClearScreen(Qel::Color(kOpaqueWhite));
    renderer.SetCamera3d(Qel::Vector3(0.0f, 0.0f, 0.0f), Qel::Vector3(1.0f, 0.0f, 0.0f), Qel::Vector3(0.0f, 0.0f, 1.0f),
                         kShaftFieldOfView, kShaftFieldOfView, kShaftNear, kShaftFar);
    Qel::SetRendererBlendMode(Qel::BlendMode::Default);
    const float k = radius / occlusionRadius;
    const Qel::Color white[4] = {Qel::Color(kOpaqueWhite), Qel::Color(kOpaqueWhite), Qel::Color(kOpaqueWhite),
                                 Qel::Color(kOpaqueWhite)};
    {
        const Qel::Vector3 cap[4] = {{k, kShaftRegion, kShaftRegion},
                                     {k, -kShaftRegion, kShaftRegion},
                                     {k, -kShaftRegion, -kShaftRegion},
                                     {k, kShaftRegion, -kShaftRegion}};
        const Vector2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        renderer.DrawTexturedQuad3D(silhouettes, cap, uv, white, kOpaqueDrawMode);
    }
    for (int i = 0; i < kRaySlices; ++i) {
        const float a0 = float(i) * (2.0f * std::numbers::pi_v<float> / kRaySlices);
        const float a1 = float(i + 1) * (2.0f * std::numbers::pi_v<float> / kRaySlices);
        const Qel::Vector3 quad[4] = {{k, -std::cos(a0), -std::sin(a0)},
                                      {0.0f, -std::cos(a0), -std::sin(a0)},
                                      {0.0f, -std::cos(a1), -std::sin(a1)},
                                      {k, -std::cos(a1), -std::sin(a1)}};
        const Vector2 rim0(0.5f + 0.5f / kShaftRegion * std::cos(a0), 0.5f + 0.5f / kShaftRegion * std::sin(a0));
        const Vector2 rim1(0.5f + 0.5f / kShaftRegion * std::cos(a1), 0.5f + 0.5f / kShaftRegion * std::sin(a1));
        const Vector2 uv[4] = {rim0, rim0, rim1, rim1};
        renderer.DrawTexturedQuad3D(silhouettes, quad, uv, white, kOpaqueDrawMode);
    }
    renderer.PopRenderTarget();

    // The light onto the screen, through the circle's own picture as the mask.
    renderer.SetViewport(viewportPosition, viewportSize);
    Qel::SetRendererBlendMode(Qel::BlendMode::Add);
    renderer.SetProjection2d(view.min.x, view.min.y, view.max.x, view.max.y, 0.0f);
    if (Qel::Texture* mask = circle.GetTexture()) {
        const Vector2 corners[4] = {centre + Vector2(-radius, -radius), centre + Vector2(radius, -radius),
                                    centre + Vector2(radius, radius), centre + Vector2(-radius, radius)};
        const Vector2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        const Vector2 maskMin = circle.GetTexCoordForMins();
        const Vector2 maskMax = circle.GetTexCoordForMaxs();
        const Vector2 maskUv[4] = {circle.MapTexCoord(maskMin), circle.MapTexCoord({maskMax.x, maskMin.y}),
                                   circle.MapTexCoord(maskMax), circle.MapTexCoord({maskMin.x, maskMax.y})};
        renderer.DrawMaskedTriangleFans2d(rays, mask, corners, uv, maskUv, 4, circle.GetColor());
    }
    Qel::SetRendererBlendMode(Qel::BlendMode::Alpha);

    renderer.PopMatrix(false);
    renderer.PopMatrix(true);
    silhouettes->Release();
    rays->Release();
}
