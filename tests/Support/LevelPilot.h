#pragma once
// A player of the generated levels for scripted runs: it steers the avatar with the arrow keys and
// orders the ring with Space, frame by frame, through whatever road the caller gives its keys
// (the host's events under the in-game screen, the game program's window under GameDriver), on a
// fixed or a jittering frame clock. Each frame a policy says where to go and whether the ring is
// wanted; the pilot finds its way there over the cave's corners, round the water that enemies
// able to hurt the avatar stand in, and goes on with the level the in-game screen restores after
// a death. The common policies gather the level's friends and fill its house.

#include "Support/DemoLevelSwim.h"

#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"
#include "src/Game/Objects/Creatures/BeholderSwarm.h"
#include "src/Game/Objects/Creatures/ElectricEel.h"
#include "src/Game/Objects/Creatures/Puffer.h"
#include "src/Game/Objects/Creatures/SeaSerpent.h"
#include "src/Game/Objects/Creatures/Squid.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/AnglerFish.h"
#include "src/Game/Objects/Props/BubbleProjectile.h"
#include "src/Game/Objects/Props/Crusher.h"
#include "src/Game/Objects/Props/Geyser.h"
#include "src/Game/Objects/Props/Jellyfish.h"
#include "src/Game/Objects/Props/Shell.h"
#include "src/Game/Objects/Props/Tentacle.h"
#include "src/Game/Objects/Props/ToxicJunk.h"
#include "src/Game/Train.h"
#include "src/Common/GameVariables.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace GameTest {

// The frame steps of a run: a fixed step, or steps drawn evenly between two bounds from a seeded
// stream of their own (a machine whose frames come unevenly).
class FrameClock {
public:
    static FrameClock Fixed(int ms) { return FrameClock(ms, ms, 0); }
    static FrameClock Jittery(int minMs, int maxMs, uint32_t seed) { return FrameClock(minMs, maxMs, seed); }

    int Next()
    {
        if (m_min == m_max)
            return m_min;
        m_state = m_state * 1664525u + 1013904223u;
        return m_min + int((m_state >> 8) % uint32_t(m_max - m_min + 1));
    }

private:
    FrameClock(int minMs, int maxMs, uint32_t seed) : m_min(minMs), m_max(maxMs), m_state(seed) {}

    int m_min;
    int m_max;
    uint32_t m_state;
};

// What the pilot is to do this frame.
struct PilotAim {
    Qel::Vector2 point;
    // The ring of friends wanted round the avatar (Space toggles it when it differs).
    bool ring = false;
    // Straight at the point, for open water, rather than along the cave's corners.
    bool direct = false;
    // No arrow held: the avatar drifts.
    bool still = false;
};

class LevelPilot {
public:
    using Policy = std::function<PilotAim()>;

    // level() is the running level (null between a death and the level restored); frame(ms) runs
    // one frame; key(name, down) presses or lets go of a key of the level's table ("UP_ARROW",
    // "SPACE").
    LevelPilot(std::function<Level*()> level, std::function<void(int)> frame,
               std::function<void(const char*, bool)> key, FrameClock clock)
        : m_levelOf(std::move(level)), m_frame(std::move(frame)), m_key(std::move(key)), m_clock(clock)
    {
        Refresh();
    }
    LevelPilot(const LevelPilot&) = delete;
    LevelPilot& operator=(const LevelPilot&) = delete;

    // Frames until done() holds, each steered by the policy's aim; false when it did not within
    // maxMs of game time. A won level ends the drive too (done() then says whether it counts).
    bool Drive(const std::function<bool()>& done, const Policy& policy, int maxMs)
    {
        const int64_t until = ms + maxMs;
        while (ms < until) {
            if (done())
                return true;
            if (Won())
                return done();
            if (avatar && !level->IsFinished())
                Apply(policy());
            else
                Release();
            Step();
        }
        Release();
        return done();
    }

    // The level ended as won (the in-game screen goes on to its results).
    bool Won() const { return level && level->IsFinished() && !level->IsFailed(); }

    // Lets go of every key.
    void Release()
    {
        Hold(0, nullptr);
        Hold(1, nullptr);
        if (m_spaceDown) {
            m_key("SPACE", false);
            m_spaceDown = false;
        }
    }

    // The level's objects of class T, active ones.
    template <class T>
    std::vector<T*> Objects() const
    {
        std::vector<T*> found;
        if (level)
            for (const auto& entry : level->GetObjects())
                if (auto* object = Qel::DynamicCast<T>(entry.item))
                    found.push_back(object);
        return found;
    }
    FriendsHouse* House() const
    {
        const std::vector<FriendsHouse*> houses = Objects<FriendsHouse>();
        return houses.empty() ? nullptr : houses.front();
    }
    int Friends() const { return avatar ? avatar->GetTrain().GetFriendCount() : 0; }

    // A friend of the level waiting to be taken along: a stem not met yet, or a friend out of the
    // train (lost in a hit, or an enemy the ring converted) within reach; the nearest by swim.
    Creature* LooseFriend(float reach) const
    {
        if (!avatar)
            return nullptr;
        Creature* best = nullptr;
        int bestSwim = INT32_MAX;
        const DistanceField& from = Field(avatar->GetPosition(), false);
        for (const auto& entry : level->GetObjects()) {
            auto* creature = Qel::DynamicCast<Creature>(entry.item);
            if (!creature || !creature->IsFriend() || creature->IsInTrain() || creature->GetTargetHouse() ||
                creature->IsCaught() || !creature->CanBecomeFriend())
                continue;
            const bool stem = Qel::DynamicCast<Stem>(creature) && !creature->IsAttached();
            const Qel::Vector2 at = creature->GetPosition();
            if (!stem && (at - avatar->GetPosition()).GetLength() > reach)
                continue;
            const int swim = from.Get(grid->NearestCorner(at.x, at.y));
            if (swim < bestSwim) {
                bestSwim = swim;
                best = creature;
            }
        }
        return best;
    }

    // Every stem taken along and the house filled: what a level asks before its end.
    bool HouseFilled() const
    {
        const FriendsHouse* house = House();
        return house && house->IsFilled();
    }

    // Gathers the level's stems (and friends lost on the way, within a few units), then takes
    // them to the house; the ring round the avatar once it has two friends, so that the small
    // enemies on the way become friends too.
    PilotAim GatherAndFillHouse() const
    {
        PilotAim aim;
        aim.ring = Friends() >= 2;
        if (Creature* next = LooseFriend(6.0f)) {
            aim.point = next->GetPosition();
            return aim;
        }
        if (const FriendsHouse* house = House())
            aim.point = house->GetPosition();
        else
            aim.point = avatar->GetPosition();
        return aim;
    }

    // A circle of water the avatar's body keeps out of.
    struct Danger {
        Qel::Vector2 centre;
        float radius;
    };
    // The dangers of an object the pilot keeps away from: by default those of DefaultDangers; a
    // fight's policy may widen or narrow them.
    std::function<void(const GameObject&, std::vector<Danger>&)> dangers =
        [this](const GameObject& object, std::vector<Danger>& out) { DefaultDangers(object, out); };
    // Dangers that stand still, which the pilot keeps clear of however far off they lie (a
    // policy's: a friend it must not meet yet): the tolls of the dangers near the avatar come and
    // go as it swims, and with them the way round such a one, which would send it to and fro.
    std::function<void(std::vector<Danger>&)> lastingDangers;

    // Every enemy creature that the avatar's touch would not convert, the bodies of the swarms,
    // eels and serpents, a squid's ink cloud, and the hazards of the reef.
    void DefaultDangers(const GameObject& object, std::vector<Danger>& out) const
    {
        if (object.GetState() != GameObject::Active)
            return;
        if (const auto* eel = Qel::DynamicCast<ElectricEel>(&object)) {
            // Its head, which chases an avatar that comes within its alert radius, its body from
            // segment to segment, and the margin at which it flashes.
            out.push_back({eel->GetPosition(), eel->GetMode() == ElectricEel::Chasing ? g_vars.ElectricEelCalmRadius
                                                                                      : g_vars.ElectricEelAlertRadius});
            const std::vector<ElectricEel::Segment>& segments = eel->GetSegments();
            const float radius = eel->GetContactRadius() + 0.8f;
            for (size_t i = 0; i < segments.size(); ++i) {
                out.push_back({segments[i].position, radius});
                if (i + 1 < segments.size())
                    for (float t = 0.4f; t < 1.0f; t += 0.4f)
                        out.push_back({segments[i].position + (segments[i + 1].position - segments[i].position) * t, radius});
            }
            return;
        }
        if (const auto* swarm = Qel::DynamicCast<BeholderSwarm>(&object)) {
            // The kids die on a ring; without one they dash at the avatar from afar.
            if (!avatar->HasFriends())
                for (const BeholderSwarm::Kid& kid : swarm->GetKids())
                    out.push_back({kid.position, swarm->GetKidRadius() + 1.5f});
            return;
        }
        if (const auto* serpent = Qel::DynamicCast<SeaSerpent>(&object)) {
            for (const SeaSerpent::Piece& piece : serpent->GetPieces())
                out.push_back({piece.position, 0.5f});
        }
        if (const auto* squid = Qel::DynamicCast<Squid>(&object); squid && squid->IsCloudActive())
            out.push_back({squid->GetCloudCentre(), squid->GetCloudRadius()});
        if (const auto* creature = Qel::DynamicCast<Creature>(&object)) {
            if (creature->IsFriend() || creature->IsHarmless() || creature->IsInTrain())
                return;
            if (avatar->HasFriends() && creature->IsWeakerThanAvatar(*avatar) && !creature->IsCoolingDown())
                return;
            out.push_back({creature->GetPosition(), creature->GetRadius() + (Qel::DynamicCast<Puffer>(creature) ? 0.6f : 0.0f)});
            return;
        }
        if (const auto* jelly = Qel::DynamicCast<Jellyfish>(&object)) {
            Danger shock{};
            jelly->GetShockCircle(0.0f, shock.centre, shock.radius);
            out.push_back(shock);
        } else if (const auto* junk = Qel::DynamicCast<ToxicJunk>(&object)) {
            out.push_back({junk->GetPosition(), ToxicJunk::Reach * junk->GetScale()});
        } else if (const auto* geyser = Qel::DynamicCast<Geyser>(&object)) {
            const Qel::Aabb2 jet = geyser->GetJetBox();
            for (float y = jet.min.y; y <= jet.max.y; y += 0.8f)
                for (float x = jet.min.x; x <= jet.max.x; x += 0.8f)
                    out.push_back({{x, y}, 0.6f});
        } else if (Qel::DynamicCast<Tentacle>(&object)) {
            out.push_back({object.GetPosition(), 1.6f});
        } else if (Qel::DynamicCast<Crusher>(&object)) {
            out.push_back({object.GetPosition(), 1.3f});
        } else if (Qel::DynamicCast<AnglerFish>(&object) || Qel::DynamicCast<Shell>(&object)) {
            out.push_back({object.GetPosition(), 1.0f});
        } else if (Qel::DynamicCast<BubbleProjectile>(&object)) {
            out.push_back({object.GetPosition(), 0.4f});
        }
    }

    Level* level = nullptr;
    Avatar* avatar = nullptr;
    const TileGrid* grid = nullptr;
    int deaths = 0;
    // How many levels the pilot has taken up: a new one after a death or a restart.
    int levelsTakenUp = 0;
    int frames = 0;
    int64_t ms = 0;
    PilotAim lastAim;
    // Called after each frame once the level's objects are current.
    std::function<void()> afterFrame;

    // Takes up the running level anew (after its screen was made again). A level that ended
    // failed and was replaced counts as a death; the level replaced is gone by then.
    void Refresh()
    {
        // A failed level never goes on: one not failed after it was replaced it, at whatever
        // address.
        Level* now = m_levelOf();
        if (now == level && !(m_failed && now && !now->IsFailed()) && (!now || now->GetAvatar() == avatar))
            return;
        TakeUp(now);
    }
    // Takes up the level of a screen made anew, which may lie where the level replaced lay.
    void Restarted()
    {
        m_failed = false;
        TakeUp(m_levelOf());
    }

private:
    void TakeUp(Level* now)
    {
        if (m_failed)
            ++deaths;
        level = now;
        ++levelsTakenUp;
        m_failed = false;
        avatar = level ? level->GetAvatar() : nullptr;
        grid = level ? level->GetMainGrid() : nullptr;
        m_fields.clear();
        m_tollsFrame = -1000;
        m_progressMs = ms;
        m_ringlessUntil = 0;
        if (avatar)
            m_progressFrom = avatar->GetPosition();
    }

    void Step()
    {
        const int step = m_clock.Next();
        m_failed = level && level->IsFailed();
        m_frame(step);
        ms += step;
        ++frames;
        if (m_spaceDown && frames > m_spaceFrame) {
            m_key("SPACE", false);
            m_spaceDown = false;
        }
        Refresh();
        if (afterFrame)
            afterFrame();
    }

    void Apply(PilotAim aim)
    {
        if (ms < m_ringlessUntil)
            aim.ring = false;
        lastAim = aim;
        Ring(aim.ring);
        if (aim.still) {
            Hold(0, nullptr);
            Hold(1, nullptr);
            NoteProgress(false);
            return;
        }
        const Qel::Vector2 at = avatar->GetPosition();
        aim.point = OpenNear(aim.point);
        Qel::Vector2 to = aim.point - at;
        UpdateTolls();
        // Straight at the point only while no danger lies across the way there.
        if (!aim.direct || CrossesDanger(at, aim.point)) {
            const DistanceField& field = Field(aim.point, true);
            const Qel::IntVector2 corner = grid->NearestCorner(at.x, at.y);
            if (field.Get(corner) > 1 && field.Get(corner) != INT_MAX)
                to = CornerPoint(*grid, field.Ahead(corner)) - at;
        }
        Hold(0, to.x > 0.25f ? "RIGHT_ARROW" : to.x < -0.25f ? "LEFT_ARROW" : nullptr);
        Hold(1, to.y > 0.25f ? "DOWN_ARROW" : to.y < -0.25f ? "UP_ARROW" : nullptr);
        NoteProgress(std::fabs(to.x) > 0.25f || std::fabs(to.y) > 0.25f);
    }

    // The point, or where it lies in the rock (a point round a boss beside the wall), the open corner
    // nearest to it within a few corners: the way there leads along the cave's corners, where a
    // straight swim at the rock would hold the avatar against it.
    Qel::Vector2 OpenNear(const Qel::Vector2& point) const
    {
        constexpr int kSearch = 3;
        const Qel::IntVector2 c = grid->NearestCorner(point.x, point.y);
        if (grid->GetCornerOrEmpty(c.x, c.y) == 0)
            return point;
        std::optional<Qel::Vector2> nearest;
        for (int dy = -kSearch; dy <= kSearch; ++dy)
            for (int dx = -kSearch; dx <= kSearch; ++dx) {
                const Qel::IntVector2 n(c.x + dx, c.y + dy);
                if (n.x < 0 || n.y < 0 || n.x >= grid->GetWidth() - 1 || n.y >= grid->GetHeight() - 1 ||
                    grid->GetCornerOrEmpty(n.x, n.y) != 0)
                    continue;
                const Qel::Vector2 p = CornerPoint(*grid, n);
                if (!nearest || (p - point).GetLength() < (*nearest - point).GetLength())
                    nearest = p;
            }
        return nearest.value_or(point);
    }

    // The ways over the corners take no heed of the ring's width, and a ring wider than a gap the
    // way leads through holds the avatar against the rock: when a second of held arrows has moved
    // it less than kStuckDistance, it swims on without the ring for a second.
    void NoteProgress(bool pressing)
    {
        constexpr float kStuckDistance = 0.3f;
        constexpr int64_t kStuckMs = 1000;
        const Qel::Vector2 at = avatar->GetPosition();
        if (!pressing || (at - m_progressFrom).GetLength() > kStuckDistance) {
            m_progressFrom = at;
            m_progressMs = ms;
        } else if (ms - m_progressMs >= kStuckMs) {
            m_ringlessUntil = ms + kStuckMs;
            m_progressMs = ms;
        }
    }

    void Ring(bool wanted)
    {
        if (m_spaceDown || frames < m_spaceFrame + 10 || avatar->GetTrain().IsOrbitMode() == wanted ||
            (wanted && Friends() == 0))
            return;
        m_key("SPACE", true);
        m_spaceDown = true;
        m_spaceFrame = frames;
    }

    // Whether the segment passes through the core of a danger near the avatar (one the avatar is in
    // already aside).
    bool CrossesDanger(const Qel::Vector2& from, const Qel::Vector2& to) const
    {
        const Qel::Vector2 d = to - from;
        const float q = std::max(d.GetSquaredLength(), 1e-6f);
        for (const Danger& danger : m_dangersNear) {
            if ((danger.centre - from).GetLength() < danger.radius)
                continue;
            const float t = std::clamp((danger.centre - from).Dot(d) / q, 0.0f, 1.0f);
            if ((from + d * t - danger.centre).GetLength() < danger.radius)
                return true;
        }
        return false;
    }

    // The tolls of the corners round the dangers near the avatar, anew every few frames.
    void UpdateTolls()
    {
        if (frames - m_tollsFrame < 4)
            return;
        m_tollsFrame = frames;
        const int width = grid->GetWidth() - 1, height = grid->GetHeight() - 1;
        m_tolls.assign(size_t(width) * size_t(height), 0);
        const Qel::Vector2 at = avatar->GetPosition();
        const float reach = avatar->GetFriendRingRadius();
        const float cell = grid->GetCellSize();
        std::vector<Danger> found;
        for (const auto& entry : level->GetObjects()) {
            const GameObject* object = entry.item;
            if (object && object != avatar && (object->GetPosition() - at).GetLength() < 20.0f)
                dangers(*object, found);
        }
        // Without a friend to lose, a touch ends the level: the way round is worth any length.
        const bool bare = Friends() == 0;
        const int coreToll = bare ? 400 : 40, haloToll = bare ? 20 : 6;
        std::erase_if(found, [&](const Danger& danger) { return (danger.centre - at).GetLength() > 16.0f; });
        if (lastingDangers)
            lastingDangers(found);
        m_dangersNear.clear();
        for (const Danger& danger : found) {
            const float core = danger.radius + reach + 0.6f, halo = core + 1.2f;
            m_dangersNear.push_back({danger.centre, core});
            const Qel::Vector2 p = danger.centre;
            const int j0 = int(std::floor(p.x / cell - halo)) - grid->GetOffsetX() - 1;
            const int i0 = int(std::floor(p.y / cell - halo)) - grid->GetOffsetY() - 1;
            for (int i = std::max(i0, 0); i <= std::min(i0 + int(2 * halo) + 2, height - 1); ++i)
                for (int j = std::max(j0, 0); j <= std::min(j0 + int(2 * halo) + 2, width - 1); ++j) {
                    const float d = (CornerPoint(*grid, {j, i}) - p).GetLength();
                    int& toll = m_tolls[size_t(i) * size_t(width) + size_t(j)];
                    if (d < core)
                        toll = std::max(toll, coreToll);
                    else if (d < halo)
                        toll = std::max(toll, haloToll);
                }
        }
        m_fields.clear();
    }

    const DistanceField& Field(const Qel::Vector2& target, bool tolled) const
    {
        const Qel::IntVector2 goal = grid->NearestCorner(target.x, target.y);
        std::unique_ptr<DistanceField>& field = m_fields[{tolled, goal.x, goal.y}];
        if (!field)
            field = std::make_unique<DistanceField>(*grid, goal, tolled && !m_tolls.empty() ? &m_tolls : nullptr);
        return *field;
    }

    void Hold(int axis, const char* key) { m_arrows.Hold(axis, key, m_key); }

    std::function<Level*()> m_levelOf;
    std::function<void(int)> m_frame;
    std::function<void(const char*, bool)> m_key;
    FrameClock m_clock;
    HeldArrows m_arrows;
    bool m_spaceDown = false;
    // The level had ended failed before the last frame.
    bool m_failed = false;
    int m_spaceFrame = -1000;
    int m_tollsFrame = -1000;
    // Where and when the avatar last made way under held arrows, and until when it swims without
    // the ring for having made none.
    Qel::Vector2 m_progressFrom;
    int64_t m_progressMs = 0;
    int64_t m_ringlessUntil = 0;
    std::vector<int> m_tolls;
    // The cores of the dangers the tolls were made from.
    std::vector<Danger> m_dangersNear;
    mutable std::map<std::tuple<bool, int, int>, std::unique_ptr<DistanceField>> m_fields;
};

} // namespace GameTest
