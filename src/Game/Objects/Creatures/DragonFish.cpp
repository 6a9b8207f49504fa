/*
 * Drives a fish along a spline while it steals friends from the avatar's train into a row of
 * slots. Each step of DoAI first moves the fish, then poses its scene, then tries a catch and last
 * moves the held friends, because the later parts measure from the glows in the posed scene.
 * TryCatch fills just the last slot, and MoveFriends opens the next one when a friend arrives, so
 * the row grows from its end. Spawn sets up the path and the first slot, ResetSize gives up both
 * on conversion, and Fields with StateLoaded rebuilds what hangs on the scene after a load.
 */
#include "src/Game/Objects/Creatures/DragonFish.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/ObjectKeys/TailAttackedObjectKeys.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Props/PathVertex.h"
#include "src/Game/StateIo.h"
#include "src/Game/Train.h"

#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// A tail hit that takes the radius below this converts the fish; Shrink stops at it.
constexpr float kDragonFishConvertRadius = 0.4f;
constexpr float kDragonFishTailHitShrink = 0.006f;
constexpr float kStartHeading = 180.0f;
// The cruise aims at least this far ahead along the spline.
constexpr float kAimDistance = 1.0f;
constexpr float kSplineStep = 0.05f;
constexpr float kCruiseSpeed = 0.6f;
// The speed a stolen friend starts with; MoveFriends raises it once the friend has turned to its
// point.
constexpr float kFlySpeed = 0.6f;
constexpr const char* kDragonFishStealSound = "Data\\Sound\\DragonFishStealFriend.ogg";

// The eyes of a caught friend show its trance; a friend whose scene has none shows nothing.
void PlayEyes(Creature& creature, const char* marker)
{
    if (Qel::Graphic* scene = creature.GetScene())
        if (Qel::Actor* eyes = scene->FindChild("_Eyes", true))
            eyes->PlayMarker(marker);
}

// A part that the scene lacks is skipped, so a scene need not have each membrane or decoration.
void PlayOn(Qel::Actor& root, const std::string& name, const char* marker)
{
    if (Qel::Actor* actor = root.FindChild(name, true))
        actor->PlayMarker(marker);
}

} // namespace

void DragonFish::Register()
{
    DragonFishKeys::Declare<DragonFish>();
}

DragonFish::DragonFish()
{
    SetRadius(0.6f);
    SetReferenceRadius(0.82f);
    SetVisualExtent(5.0f);
    m_rotationOffset = 180.0f;
    SetAlwaysDrawn(true);
    SetScene(CreateCharacter("DragonFish"));
    PlayAnimation("Normal");
    if (Qel::Actor* animate = GetScene()->FindChild("AutoAnimate", true))
        animate->Play();
}

// Slots ---------------------------------------------------------------------------------------------

int DragonFish::CountAttachmentPoints() const
{
    // Counting stops at the first gap: with Attachment1, Attachment2 and Attachment4 the result is
    // 2. A point without its glow ends the count too.
    int count = 0;
    while (true) {
        Qel::Actor* point = GetScene()->FindChild(Qel::Sprintf("Attachment%d", count + 1), true);
        if (!point || !Qel::DynamicCast<Qel::Graphic>(point->FindChild("DragonGlow", true)))
            return count;
        ++count;
    }
}

// Slots count from 0 but the scene's names from 1, so slot 3 plays on Attachment4, Memb4 and the
// extra MembDeco4.
void DragonFish::ShowSlot(int n, bool shown, bool lit)
{
    const char* marker = shown ? (lit ? "See" : "Show") : "Hide";
    Qel::Graphic& scene = *GetScene();
    PlayOn(scene, Qel::Sprintf("Attachment%d", n + 1), marker);
    PlayOn(scene, Qel::Sprintf("Memb%d", n + 1), marker);
    static constexpr struct {
        int slot;
        const char* name;
    } kDecorations[] = {{3, "MembDeco4"}, {7, "MembDeco8"}, {14, "MembDeco15"}, {15, "MembDeco16"}};
    for (const auto& decoration : kDecorations)
        if (decoration.slot == n)
            PlayOn(scene, decoration.name, marker);
}

bool DragonFish::NewSlot(int n, bool lit)
{
    Qel::Actor* point = GetScene()->FindChild(Qel::Sprintf("Attachment%d", n + 1), true);
    auto* glow = point ? Qel::DynamicCast<Qel::Graphic>(point->FindChild("DragonGlow", true)) : nullptr;
    // Nothing has been shown or added yet, so a failure leaves the row as it was.
    if (!glow)
        return false;
    ShowSlot(n, true, lit);
    Slot slot;
    slot.glow = glow;
    m_slots.push_back(slot);
    return true;
}

// The slot must be a valid index into the row. The scene is posed first, as the fish may have
// moved since it was last posed.
Vector2 DragonFish::GetSlotPoint(size_t slot)
{
    PoseScene();
    return GetGraphicCenter(*m_slots[slot].glow);
}

void DragonFish::UpdateTail()
{
    Qel::Graphic* tail = Qel::DynamicCast<Qel::Graphic>(GetScene()->FindChild("_Tail", true));
    if (!tail)
        return;
    // PoseScene scales the whole scene with the radius, so the tail is scaled back by the growth
    // and keeps its size. With a base radius of 0.6 and two friends the radius is 0.65 and the
    // tail's scale about 0.92. Below the base radius the tail shrinks with the fish.
    const float scale = GetRadius() > m_baseRadius ? m_baseRadius / GetRadius() : 1.0f;
    tail->SetScale(Vector2(scale, scale));
}

void DragonFish::PoseScene()
{
    const float scale = Pixels::ToGameUnits(GetRadius() / GetReferenceRadius());
    Qel::Graphic& scene = *GetScene();
    scene.SetPosition(GetPosition());
    scene.SetRotation(GetHeading() + m_rotationOffset);
    scene.SetScale(Vector2(scale, scale));
}

// Spawning and the path -----------------------------------------------------------------------------

void DragonFish::Spawn()
{
    Creature::Spawn();
    SetHeading(kStartHeading);
    // The size before any friend arrives, against which UpdateTail measures growth.
    m_baseRadius = GetRadius();
    // Every slot needs its point and glow in the scene: more friends than points would have
    // nowhere to hang.
    const int points = CountAttachmentPoints();
    if (m_maxFriends > points) {
        Qel::Warning(Qel::Sprintf("DragonFish \"%s\": MaxFriends %d is more than the %d attachment points of its "
                                  "scene, using %d\n",
                                  Qel::ShownInMessage(GetName()).c_str(), m_maxFriends, points, points));
        m_maxFriends = points;
    }
    // A negative count from the level file becomes 0; the fish then gets no slot and catches
    // nothing.
    m_maxFriends = std::max(0, m_maxFriends);
    ResolveChain();
    m_previous = nullptr;
    m_current = m_chain.empty() ? nullptr : m_chain.front();
    m_next = After(m_current);
    m_afterNext = After(m_next);
    if (m_current)
        SetPosition(m_current->GetPosition());
    m_slots.clear();
    if (m_maxFriends > 0)
        NewSlot(0, true);
    ActivateNow();
}

void DragonFish::ResolveChain()
{
    // Set even when the chain turns out empty, so that DoAI does not look it up again on each
    // step.
    m_chainResolved = true;
    m_chain = PathVertex::ResolveChain(*GetLevel(), m_pathVertexName, &m_loopsTo);
}

// A vertex that is no longer in the chain has no follower, so a fish that gets there comes to rest
// at it.
PathVertex* DragonFish::After(const PathVertex* vertex) const
{
    if (!vertex)
        return nullptr;
    const auto at = std::find(m_chain.begin(), m_chain.end(), vertex);
    if (at == m_chain.end())
        return nullptr;
    if (at + 1 != m_chain.end())
        return *(at + 1);
    // The last vertex of a closed loop leads back into the chain.
    return m_loopsTo >= 0 && size_t(m_loopsTo) < m_chain.size() ? m_chain[size_t(m_loopsTo)] : nullptr;
}

// Slots and path hold plain pointers, so each one to the object must be cleared here or it would
// dangle.
void DragonFish::ForgetObject(GameObject* object)
{
    for (size_t i = m_slots.size(); i-- > 0;) {
        if (m_slots[i].creature != object)
            continue;
        // Its point stays in the row, free.
        m_slots[i].creature = nullptr;
        m_slots[i].attached = false;
        m_slots[i].turned = false;
    }
    for (PathVertex** vertex : {&m_previous, &m_current, &m_next, &m_afterNext})
        if (*vertex == object)
            *vertex = nullptr;
    if (std::find(m_chain.begin(), m_chain.end(), object) != m_chain.end()) {
        // A chain with a vertex gone ends before it.
        m_chain.erase(std::find(m_chain.begin(), m_chain.end(), object), m_chain.end());
        // The loop is broken as well. If A, B, C lost C and kept its way back to A, the fish would
        // turn from B to A as if the loop were still closed.
        m_loopsTo = -1;
    }
    Creature::ForgetObject(object);
}

// Hits and release ----------------------------------------------------------------------------------

bool DragonFish::OnTailHit()
{
    if (m_state == FriendState)
        return true;
    // From a radius of 0.6, 33 hits leave 0.402 and the 34th gives 0.396, which converts the fish.
    // Each friend that arrived adds 0.025, about four more hits.
    SetRadius(GetRadius() - kDragonFishTailHitShrink);
    UpdateTail();
    if (GetRadius() < kDragonFishConvertRadius)
        BecomeFriend(0, nullptr, -1.0f);
    return true;
}

bool DragonFish::CanShrink()
{
    return Creature::CanShrink() && GetRadius() > kDragonFishConvertRadius;
}

void DragonFish::Shrink(int level)
{
    const float radius = GetRadius();
    if (!(radius > kDragonFishConvertRadius))
        return;
    // The damage is a percentage of the present radius, so it gets smaller with the fish. At 10
    // percent a radius of 0.6 drops to 0.54, and 0.42 is held at 0.4. The fish is not converted
    // here, but at 0.4 the next tail hit does it.
    const float damage = radius * GetListValue(g_vars.SeahorseHitDamagePercent, level) * 0.01f;
    SetRadius(std::max(kDragonFishConvertRadius, radius - damage));
    UpdateTail();
}

// The position is ignored, since just the end of the row can be freed. That is the last slot when
// its friend is attached, or the one before when the last is free. While a friend is still flying
// to the last slot there is none to free.
Creature* DragonFish::GetCaughtFriend(float /*x*/, float /*y*/)
{
    if (m_slots.empty())
        return nullptr;
    const Slot& last = m_slots.back();
    if (last.creature && last.attached)
        return last.creature;
    if (!last.creature && m_slots.size() >= 2) {
        const Slot& before = m_slots[m_slots.size() - 2];
        if (before.creature && before.attached)
            return before.creature;
    }
    return nullptr;
}

// The slot must hold a creature. Its speed is left as it is, because TryCatch sets it anew for the
// next friend.
void DragonFish::Release(Slot& slot)
{
    slot.creature->SetCaught(false);
    PlayEyes(*slot.creature, "Normal");
    slot.creature = nullptr;
    slot.attached = false;
    slot.turned = false;
}

bool DragonFish::ReleaseCaughtFriend(Creature* caughtFriend)
{
    if (!caughtFriend || m_slots.empty())
        return false;
    Slot& last = m_slots.back();
    if (last.creature == caughtFriend && last.attached) {
        Release(last);
        return true;
    }
    if (!last.creature && m_slots.size() >= 2) {
        Slot& before = m_slots[m_slots.size() - 2];
        if (before.creature == caughtFriend && before.attached) {
            Release(before);
            // The freed point becomes the end of the row.
            ShowSlot(int(m_slots.size()) - 1, false, false);
            // TryCatch looks at the last slot alone, so the freed one must become the last. If the
            // empty slot stayed behind it, the freed point would not be filled again.
            m_slots.pop_back();
            return true;
        }
    }
    return false;
}

void DragonFish::ResetSize()
{
    m_state = FriendState;
    InvalidatePath();
    Creature::ResetSize();
    m_rotationOffset = 90.0f;
    for (Slot& slot : m_slots) {
        if (!slot.creature)
            continue;
        slot.creature->SetCaught(false);
        // Only an attached friend has played "IdleToAttached"; one still in flight has nothing to
        // return from.
        if (slot.attached)
            slot.creature->PlayAnimation("BackToIdle");
        PlayEyes(*slot.creature, "Normal");
    }
    // A converted fish must have no slots, which Fields requires.
    m_slots.clear();
    m_previous = m_current = m_next = m_afterNext = nullptr;
}

// Behaviour -----------------------------------------------------------------------------------------

void DragonFish::DoAI(float dt)
{
    if (m_state == FriendState) {
        Creature::DoAI(dt);
        return;
    }
    // A loaded fish has its vertices but no chain yet. This must come before Cruise, where After
    // would find no follower in an empty chain and the path would end early.
    if (!m_chainResolved)
        ResolveChain();
    Cruise(dt);
    PoseScene();
    TryCatch(dt);
    MoveFriends(dt);
}

void DragonFish::Cruise(float dt)
{
    if (!m_current)
        return;
    const Vector2 position = GetPosition();
    const float travel = dt * GetSpeed() * kCruiseSpeed;
    if (!m_next) {
        // The end of an open chain: it swims on to the last vertex and stays there.
        const Vector2 rest = m_current->GetPosition() - position;
        const float distance = rest.GetLength();
        // Snapping to the vertex when it is within one step prevents overshooting, and also keeps
        // a distance of 0 out of the division.
        SetPosition(distance > travel ? position + rest * (travel / distance) : m_current->GetPosition());
        return;
    }
    // The curve runs from the current vertex to the next, shaped by the neighbour on either side.
    // At the ends of the path the current or next vertex stands in for the neighbour that is not
    // there. m_next must not be null here.
    auto aimAt = [&] {
        const Vector2 p0 = (m_previous ? m_previous : m_current)->GetPosition();
        const Vector2 p3 = (m_afterNext ? m_afterNext : m_next)->GetPosition();
        return Qel::CatmullRomVector2(m_splineParameter, p0, m_current->GetPosition(), m_next->GetPosition(), p3);
    };
    Vector2 aim = aimAt();
    // The parameter goes up in steps of 0.05 until the aim is at least 1 unit away, so the fish
    // follows a point that keeps ahead of it instead of sitting on the curve itself.
    while ((aim - position).GetSquaredLength() < kAimDistance * kAimDistance) {
        m_splineParameter += kSplineStep;
        if (m_splineParameter > 1.0f) {
            m_splineParameter = 0.0f;
            m_previous = m_current;
            m_current = m_next;
            m_next = m_afterNext;
            m_afterNext = After(m_next);
            // Past the end of a segment the four vertices move up by one and the new segment's
            // start is the aim for this step. The loop must stop here: m_next may now be null,
            // which aimAt would dereference. It also means at most one vertex is passed per step.
            aim = m_current->GetPosition();
            break;
        }
        aim = aimAt();
    }
    const Vector2 direction = (aim - position).GetNormalized();
    SetPosition(position + direction * travel);
    // Without a direction there is no angle to turn to, so the heading stays.
    if (direction.GetSquaredLength() == 0.0f)
        return;
    float heading = GetHeading();
    // The first step faces the path at once; later ones turn towards it gradually.
    if (!m_headingStarted) {
        heading = AngleFromVector(direction);
        m_headingStarted = true;
    } else {
        RotateTowardsAngle(heading, AngleFromVector(direction), 2.0f, 1.0f, dt);
    }
    SetHeading(heading);
}

void DragonFish::TryCatch(float dt)
{
    if (m_catchCooldown > 0.0f)
        m_catchCooldown -= dt;
    if (m_catchCooldown > 0.0f)
        return;
    // A last slot that is taken means a friend is still on its way, or the row is full.
    if (m_slots.empty() || m_slots.back().creature)
        return;
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar || avatar->IsHiddenFromEnemies())
        return;
    Train& train = avatar->GetTrain();
    // This call serves as a question: a candidate out of reach is simply left, with nothing handed
    // back. The call with false further down takes the friend.
    Creature* candidate = train.ReleaseFriend(false, true);
    if (!candidate)
        return;
    const float reach = g_vars.DragonFishCatchRadius;
    // Relies on DoAI having posed the scene after this step's movement.
    const Vector2 point = GetGraphicCenter(*m_slots.back().glow);
    if (!((candidate->GetPosition() - point).GetSquaredLength() < reach * reach))
        return;
    Creature* caught = train.ReleaseFriend(false, false);
    if (!caught)
        return;
    caught->SetCaught(true);
    PlayEyes(*caught, "Hypnosis");
    caught->PlaySound(kDragonFishStealSound, 1.0f);
    Slot& slot = m_slots.back();
    slot.creature = caught;
    // The slot may have held a friend before, so the flags and the speed start afresh.
    slot.attached = false;
    slot.turned = false;
    slot.speed = kFlySpeed;
    // The delay runs from the catch, not from the friend's arrival.
    m_catchCooldown = g_vars.DragonFishDelayBetweenCatches;
}

void DragonFish::MoveFriends(float dt)
{
    // Arrivals append slots: the loop reads the count each time round.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i].creature)
            continue;
        Creature& creature = *m_slots[i].creature;
        const Vector2 point = GetGraphicCenter(*m_slots[i].glow);
        if (m_slots[i].attached) {
            const Vector2 d = creature.GetPosition() - point;
            const float q = d.GetSquaredLength();
            // 0.015625 is 0.125 squared, half the leash. Nearer than that the friend keeps its
            // heading.
            if (q > 0.015625f) {
                float heading = creature.GetHeading();
                RotateTowardsAngle(heading, AngleFromVector(d * -1.0f), 30.0f, 2.5f, dt);
                creature.SetHeading(heading);
            }
            // A friend within its leash is left where it is; beyond it, it is pulled along the
            // same line. Left 0.4 behind by the moving fish, it ends 0.25 from its point.
            if (q > Leash * Leash)
                creature.SetPosition(point + d.GetNormalized() * Leash);
            continue;
        }
        Slot& slot = m_slots[i];
        const Vector2 v = point - creature.GetPosition();
        const float step = dt * slot.speed;
        const float q = v.GetSquaredLength();
        // Arrival is coming within the leash, or having a step long enough to reach the point. The
        // second matters once the friend is fast: at a dt of 0.05 a step exceeds the leash of 0.25
        // only above a speed of 5.
        if (step * step > q || q < Leash * Leash) {
            // The switch is global, so the old value is put back rather than true: sounds may have
            // been off already.
            const bool sounds = Qel::Audio::sSoundsEnabled;
            Qel::Audio::sSoundsEnabled = false;
            creature.PlayAnimation("IdleToAttached");
            Qel::Audio::sSoundsEnabled = sounds;
            slot.attached = true;
            SetRadius(GetRadius() + GrowthPerFriend);
            UpdateTail();
            // The current size is the 0-based number of the next point. NewSlot may move the slots
            // in memory, so the slot reference must not be used after it. The added slot is empty
            // and this loop passes over it.
            if (int(m_slots.size()) < m_maxFriends)
                NewSlot(int(m_slots.size()), false);
            continue;
        }
        Vector2 direction;
        // The friend first flies along its own heading while it turns, which gives a curved start.
        // Once turned it heads straight for the point and gains 1 unit of speed per second, from
        // 0.6 to 1.6 after one second.
        if (slot.turned) {
            creature.SetHeading(AngleFromVector(v));
            direction = v.GetNormalized();
            slot.speed += dt;
        } else {
            float heading = creature.GetHeading();
            slot.turned = RotateTowardsAngle(heading, AngleFromVector(v), 70.0f, 1.0f, dt);
            creature.SetHeading(heading);
            direction = VectorFromAngle(heading);
        }
        creature.SetPosition(creature.GetPosition() + direction * step);
    }
}

// Checkpoint state ----------------------------------------------------------------------------------

void DragonFish::Fields(StateIo& io)
{
    io.Field(m_state);
    io.Require(m_state == Enemy || m_state == FriendState, "a dragon fish in state %d", m_state);
    io.Field(m_maxFriends);
    const int points = CountAttachmentPoints();
    // Read before the slots, because their count is checked against this limit.
    io.Require(m_maxFriends >= 0 && m_maxFriends <= points, "a dragon fish holding at most %d friends",
               m_maxFriends);
    io.Field(m_catchCooldown);
    io.Field(m_baseRadius);
    io.Require(TailAttackedObjectKeys::RadiusLimits.Holds(m_baseRadius), "a dragon fish of base radius %g",
               double(m_baseRadius));
    io.Field(m_pathVertexName);
    io.Field(m_splineParameter);
    io.Require(m_splineParameter >= 0.0f && m_splineParameter <= 1.0f, "a dragon fish at %g along its spline",
               double(m_splineParameter));
    io.Field(m_headingStarted);
    const uint32_t count = io.Count(m_slots.size());
    // Keeping the count within the scene's points is what lets the reading below use each point
    // and its glow without a null check.
    io.Require(count <= uint32_t(points) && (count == 0 || int(count) <= std::max(1, m_maxFriends)),
               "a dragon fish with %u slots", count);
    io.Require(m_state == Enemy || count == 0, "a converted dragon fish with %u slots", count);
    int index = 0;
    io.Elements(m_slots, count, [this, &io, &index](Slot& slot) {
        // The glow belongs to the scene and is not saved, so it is found again from the slot's
        // place in the row.
        if (io.IsReading()) {
            Qel::Actor* point = GetScene()->FindChild(Qel::Sprintf("Attachment%d", index + 1), true);
            slot.glow = Qel::DynamicCast<Qel::Graphic>(point->FindChild("DragonGlow", true));
        }
        ++index;
        io.Ref(slot.creature);
        io.Field(slot.attached);
        io.Field(slot.turned);
        io.Field(slot.speed);
        return true;
    });
    io.Ref(m_previous);
    io.Ref(m_current);
    io.Ref(m_next);
    io.Ref(m_afterNext);
    // The vertices above keep the fish's place on the path; resolving the chain again does not
    // change them.
    if (io.IsReading())
        m_chainResolved = false;
}

void DragonFish::StateLoaded()
{
    Creature::StateLoaded();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        // Just the first point is lit, as when Spawn and MoveFriends open them.
        ShowSlot(int(i), true, i == 0);
        // A friend that did not come back leaves its point free.
        if (!slot.creature) {
            slot.attached = false;
            slot.turned = false;
        } else {
            PlayEyes(*slot.creature, "Hypnosis");
        }
    }
    // Needs both the radius and the base radius, so it waits until the state is loaded.
    UpdateTail();
}

QEL_REGISTER_CLASS(DragonFish);
PELAMIRA_PLACEABLE_CLASS(DragonFish, 70);
