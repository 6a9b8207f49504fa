/*
 * Runs a goal house that lets friends in, scores them and opens a wall when it has enough. Update
 * compares the avatar's train with what the house still needs, swings the door, and from the door
 * and a countdown decides whether the house is solid. TakeFriend handles an arrival: score popup,
 * sound, the filling of the bubble wall and, on reaching m_count, the one-time switch to filled
 * that fires the trigger actions. After that, UpdateHelperStation can open a prompt for an avatar
 * that lingers. Fields and StateLoaded carry the state through a checkpoint and then bring the
 * door graphic back in line with it.
 */
#include "src/Game/FriendsHouse.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/FriendsHouseKeys.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Props/BubbleWall.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"

#include <algorithm>

using Qel::Vector2;

namespace {

// Half the side of the square around the house that must touch the view for it to be drawn.
constexpr float kFriendsHouseDrawExtent = 1.5f;
constexpr int kLastSound = 14;
// The friends brought home in total that earn the achievements.
constexpr int kMrPopularFriends = 50;
constexpr int kCrowdControlFriends = 500;
// The helper-choice prompt opens after the avatar has stayed this long at a filled house.
constexpr float kStationDelay = 1.5f;
constexpr float kStationDistance = 1.0f;
// A house looks for its nearest bubble wall no farther away than this, squared.
constexpr float kFarthestWallSquared = 250000.0f;

} // namespace

void FriendsHouse::Register()
{
    FriendsHouseKeys::Declare<FriendsHouse>();
}

FriendsHouse::FriendsHouse() : m_scene(CreateItem("FriendsHouse"))
{
    // A house writes a checkpoint when its trigger fires, which TakeFriend brings about on
    // filling.
    SetSaveOnTrigger(true);
    // Both pointers reach into the scene that m_scene owns, so they must not outlive it. m_door is
    // used without a null check from here on, while m_counter may be null, which SetCounterText
    // allows for.
    m_door = m_scene->GetChild("FriendHouse", false);
    m_counter = Qel::DynamicCast<Qel::Graphic>(m_scene->GetChild("FriendsToOpenCounter", true));
}

FriendsHouse::~FriendsHouse() = default;

int FriendsHouse::FriendsWithAvatar() const
{
    const Avatar* avatar = GetLevel()->GetAvatar();
    return avatar ? avatar->GetTrain().GetFriendCount() : 0;
}

void FriendsHouse::Update(float dt)
{
    Level* level = GetLevel();
    if (!m_filled && level->GetAvatar()) {
        // With 3 friends needed, a train of 2 keeps the door closed and a third opens it. The
        // marker is played on a change alone, so the animation isn't restarted at each frame. Once
        // filled, or without an avatar, the door keeps its last state.
        const bool closed = FriendsWithAvatar() < GetNeeded();
        if (closed != m_doorClosed) {
            m_doorClosed = closed;
            m_door->PlayMarker(closed ? "CloseDoor" : "OpenDoor");
        }
    }
    UpdateHelperStation(dt);
    // This runs after the door check, so a door that opens drops its solidity in the same frame. A
    // closed door turns solid when the countdown reaches zero: with 0.5 s set and 0.1 s frames,
    // movers have about five frames to get clear. Setting the timer later doesn't undo solidity
    // already reached.
    if (m_doorClosed) {
        m_closedTimer -= dt;
        if (m_closedTimer <= 0.0f)
            m_solid = true;
    } else {
        m_solid = false;
    }
}

void FriendsHouse::TakeFriend(Creature* arrivingFriend)
{
    Level* level = GetLevel();
    // Each friend scores a little more than the one before, the popup between friend and house.
    // One draw after the other, whichever compiler built the game.
    const float distance = RandomRange(0.15f, 0.35f);
    const float angle = RandomRange(0.0f, 360.0f);
    // The popup sits 0.15 to 0.35 units from the midpoint between friend and house, in a random
    // direction, so popups of friends arriving together don't cover each other exactly.
    const Vector2 point = (arrivingFriend->GetPosition() + GetPosition()) * 0.5f + VectorFromAngle(angle) * distance;
    // The score is taken before the counter goes up, so the first friend gets the plain base
    // score.
    const int score = GetScore(m_scoreCounter);
    m_scoreCounter = Qel::SaturatingAdd(m_scoreCounter, 1);
    const uint32_t colour = score > 250 ? 0xFFFF2B2Bu : score > 150 ? 0xFFFF49D6u : 0xFFFFFFFFu;
    // The popup grows with the score: normal size up to 100, 1.5 times at 200, and twice the size
    // from 300 on.
    const float scale = 1.0f + std::clamp((float(score) - 100.0f) * 0.005f, 0.0f, 1.0f);
    level->SpawnScorePopup(score, point.x, point.y, colour, scale);
    // The first friend plays sound 1, the next sound 2, and from the fourteenth on the last one
    // repeats.
    m_soundIndex = std::min(m_soundIndex + 1, kLastSound);
    PlaySound(Qel::Sprintf("Data\\Sound\\Indahouse\\Indahouse%d.ogg", m_soundIndex), 0.5f);
    m_friendsDelivered = Qel::SaturatingAdd(m_friendsDelivered, 1);
    // Friends that arrive at a filled house still score and count towards the achievements, but
    // the wall and the trigger actions are left alone, so the trigger fires once.
    if (!m_filled) {
        BubbleWall* wall = FindBubbleWall();
        if (wall) {
            // The wall thins as the house fills.
            const float filled =
                m_count < 1 ? 1.0f : std::clamp(float(m_friendsDelivered) / float(m_count), 0.0f, 1.0f);
            wall->ShowFilling(filled);
        }
        // With a count of 4, the first arrival shows the wall a filling of 0.25 and the fourth
        // shows 1.0 and comes in here. m_filled is set before the trigger actions run, so whatever
        // they reach already finds the house completed.
        if (m_friendsDelivered >= m_count) {
            m_door->PlayMarker("AfterFilling");
            m_filled = true;
            if (wall)
                wall->Unlock();
            ExecuteTriggerActions();
        }
    }
    // This total belongs to the level's helper state rather than to the house, so friends brought
    // to other houses count in it too. The unlock calls repeat at each arrival past the threshold.
    const int broughtHome = level->GetHelperState().Add(HelperState::FriendsHoused, 1);
    if (broughtHome >= kMrPopularFriends)
        GameScreenHooks::UnlockAchievementAnywhere(AchievementMrPopular);
    if (broughtHome >= kCrowdControlFriends)
        GameScreenHooks::UnlockAchievementAnywhere(AchievementCrowdControl);
}

int FriendsHouse::GetScore(int scoreCounter)
{
    // The sum is formed in 64 bits and then clamped, so a huge counter can't overflow an int. With
    // a base score of 100, the fourth friend (counter 3) scores 130.
    return static_cast<int>(std::clamp<int64_t>(int64_t(g_vars.BringFriendScore) + 10 * int64_t(scoreCounter), INT32_MIN, INT32_MAX));
}

void FriendsHouse::UpdateHelperStation(float dt)
{
    Level* level = GetLevel();
    Avatar* avatar = level->GetAvatar();
    const bool due =
        level->GetHelperState().AnyUnlocked() && m_filled && avatar && IsWithinDistance(*avatar, kStationDistance);
    // Leaving the circle, losing the avatar or having no helper unlocked starts the wait again
    // from zero and takes down an open prompt.
    if (!due) {
        m_chooseHelperTimer = 0.0f;
        CloseHelperStation();
        return;
    }
    // m_stationAvatar doubles as the mark that the prompt is open, so the block below runs once
    // per visit. The limit must be passed, not just met: at 0.5 s frames the prompt opens on the
    // fourth frame, not the third.
    if (!m_stationAvatar) {
        m_chooseHelperTimer += dt;
        if (m_chooseHelperTimer > kStationDelay) {
            m_stationAvatar = avatar;
            if (Qel::Actor* prompt = m_scene->FindChild("ChooseHelper", true)) {
                if (Qel::Actor* controller = prompt->FindChild("ControllerType", true))
                    controller->PlayMarker(level->IsMouseSteering() ? "Mouse" : "Joystick");
                prompt->PlayMarker("Show");
            }
            // The avatar keeps a count rather than a flag, so several houses can hold it at once.
            // CloseHelperStation takes this one back, and the two must stay paired.
            avatar->SetHelperStationCount(avatar->GetHelperStationCount() + 1);
        }
    }
    // The point is set again at each update while the prompt is open, so it follows the graphic as
    // it moves.
    if (m_stationAvatar)
        if (auto* controller = Qel::DynamicCast<Qel::Graphic>(m_scene->FindChild("ControllerType", true)))
            m_stationAvatar->SetStationPoint(GetGraphicCenter(*controller));
}

void FriendsHouse::CloseHelperStation()
{
    if (!m_stationAvatar)
        return;
    if (Qel::Actor* prompt = m_scene->FindChild("ChooseHelper", true))
        prompt->PlayMarker("Hide");
    m_stationAvatar->SetHelperStationCount(m_stationAvatar->GetHelperStationCount() - 1);
    m_stationAvatar = nullptr;
}

void FriendsHouse::ForgetObject(GameObject* object)
{
    // The avatar is leaving, so the pointer is dropped without calling into it; a later
    // CloseHelperStation then finds nothing to close.
    if (object == m_stationAvatar)
        m_stationAvatar = nullptr;
    ProgressChainElement::ForgetObject(object);
}

BubbleWall* FriendsHouse::FindBubbleWall() const
{
    Level* level = GetLevel();
    if (m_bubbleWallName.empty()) {
        // The nearest wall of the level, within 500 units; a level without one is a level whose
        // house opens nothing.
        BubbleWall* nearest = nullptr;
        float best = kFarthestWallSquared;
        for (const auto& entry : level->GetObjects()) {
            auto* wall = Qel::DynamicCast<BubbleWall>(entry.item);
            if (!wall)
                continue;
            const float q = (wall->GetPosition() - GetPosition()).GetSquaredLength();
            // Squared lengths spare the square root. The comparison is strict, so a wall exactly
            // 500 units off, say 300 across and 400 up, is passed over, and of two equally near
            // walls the first in the list wins.
            if (q < best) {
                best = q;
                nearest = wall;
            }
        }
        return nearest;
    }
    GameObject* object = level->FindObject(m_bubbleWallName);
    if (!object) {
        Qel::Warning(Qel::Sprintf("BubbleWall \"%s\" not found!\n", Qel::ShownInMessage(m_bubbleWallName).c_str()));
        return nullptr;
    }
    auto* wall = Qel::DynamicCast<BubbleWall>(object);
    if (!wall)
        Qel::Warning(Qel::Sprintf("Object \"%s\" is not a BubbleWall!\n", Qel::ShownInMessage(m_bubbleWallName).c_str()));
    return wall;
}

void FriendsHouse::SetCounterText(int n)
{
    if (!m_counter || n == m_counterShown)
        return;
    // The number shown is remembered, so the texts are rebuilt on a change and not at each drawn
    // frame. It starts at -1, which no count on display equals.
    m_counterShown = n;
    const std::string text = Qel::Sprintf("%d", n);
    for (const auto& entry : m_counter->GetChildren())
        if (auto* label = Qel::DynamicCast<Qel::Text>(entry.item))
            label->SetText(text);
}

void FriendsHouse::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    Qel::Aabb2 box;
    const Vector2 extent(kFriendsHouseDrawExtent, kFriendsHouseDrawExtent);
    box.Set(GetPosition() - extent, GetPosition() + extent);
    if (!box.Intersects(view))
        return;
    // When nothing remains to be brought, the counter keeps its last number instead of showing
    // zero or less.
    const int remaining = GetNeeded() - FriendsWithAvatar();
    if (remaining > 0)
        SetCounterText(remaining);
    m_scene->SetPosition(GetPosition());
    renderQueue.Add(m_scene.get(), 1, 1.0f);
}

void FriendsHouse::DebugDraw()
{
    DrawDebugCircle(GetPosition(), 1.0f, 0xFF00FF00u);
}

void FriendsHouse::AddedToLevel(Level* level)
{
    ProgressChainElement::AddedToLevel(level);
    level->GetHouses().Add(this);
}

void FriendsHouse::RemovedFromLevel(Level* level)
{
    // The house leaves the list before the base class lets go of the level, the reverse of the
    // order in AddedToLevel.
    level->GetHouses().Remove(this);
    ProgressChainElement::RemovedFromLevel(level);
}

void FriendsHouse::OnHelpersChanged(Avatar* avatar)
{
    m_avatarHasScout = avatar && avatar->HasScout();
}

void FriendsHouse::ShowHudIcon(float screenX, float screenY, float alpha)
{
    int count = 0;
    // Without a scout the icon gets a count of 0. With one it gets at least 1: a house that needs
    // 3 while the avatar carries 5 gives -2, which is raised to 1.
    if (m_avatarHasScout && GetLevel()->GetAvatar())
        count = std::max(GetNeeded() - FriendsWithAvatar(), 1);
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->ShowHouseIcon(Vector2(screenX, screenY), alpha, !m_doorClosed, count);
}

void FriendsHouse::Fields(StateIo& io)
{
    // Reading and writing share this sequence, so moving, adding or dropping a field changes the
    // layout of a checkpoint. The checks refuse a state whose numbers the house could not have
    // reached.
    io.Field(m_count);
    io.Require(FriendsHouseKeys::CountLimits.Holds(m_count), "a friends' house of %d friends", m_count);
    io.Field(m_friendsSent);
    io.Field(m_friendsDelivered);
    io.Require(m_friendsSent >= 0 && m_friendsDelivered >= 0, "a friends' house sent %d friends, %d arrived",
               m_friendsSent, m_friendsDelivered);
    for (bool* value : {&m_doorClosed, &m_solid, &m_filled, &m_takeAllFriends})
        io.Field(*value);
    io.Field(m_bubbleWallName);
    io.Field(m_avatarHasScout);
    io.Field(m_closedTimer);
    io.Field(m_scoreCounter);
}

void FriendsHouse::StateLoaded()
{
    ProgressChainElement::StateLoaded();
    m_door->PlayMarker("Normal");
    // Filled is tested first, because a filled house still carries whichever door flag it had when
    // the last friend came in.
    m_door->PlayMarker(m_filled ? "Filled" : m_doorClosed ? "CloseDoor" : "OpenDoor");
}

QEL_REGISTER_CLASS(FriendsHouse);
PELAMIRA_PLACEABLE_CLASS(FriendsHouse, 370);
