#pragma once
// A player of the story's boss levels: gathers the level's stems and fills the friends' house (and,
// from the checkpoint the house saves, goes on from there), then plays the level's boss as its
// fight is meant to be played and reaches the level's end. Only the pilot's keys reach the game
// (LevelPilot.h); what the player sees (where the boss is, what it is doing, the friends round the
// avatar) decides where the avatar goes.
//
//   seahorse   swims up to it; it joins and ends the level
//   swimmer    races it from the house it waits at, along its path, to the finish
//   squad      rams it with a ring wider than its formation, four times, and keeps away otherwise
//   fighter    stays in its room, sidesteps its charges and rams it while it is stunned
//   freezer    circles it with the train, whose bullets wear it down, and backs off from its freeze
//   sonar      circles it close with the train, and steps out of a ping's hurting reach
//   stealth    circles each of its hiding places with the train until it shows, then the exit
//   scout      swims into the trigger past the house; it joins and ends the level
//   urchin     its three triggers in turn, then rams it with a ring of four or more while it
//              roams, keeps out of its whirl and its fury, and swims to the level's end once it died

#include "Support/LevelPilot.h"

#include "src/Game/Exit.h"
#include "src/Game/Objects/Bosses/BossDefenders.h"
#include "src/Game/Objects/Bosses/BossDrUrchin.h"
#include "src/Game/Objects/Bosses/BossFighter.h"
#include "src/Game/Objects/Bosses/BossFreezer.h"
#include "src/Game/Objects/Bosses/BossScout.h"
#include "src/Game/Objects/Bosses/BossSeahorse.h"
#include "src/Game/Objects/Bosses/BossSonar.h"
#include "src/Game/Objects/Bosses/BossStealth.h"
#include "src/Game/Objects/Bosses/BossSwimmer.h"
#include "src/Game/Objects/Creatures/BeholderSwarm.h"
#include "src/Game/Objects/Creatures/ElectricEel.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/PathVertex.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>

namespace GameTest {

class BossLevelPlay {
public:
    explicit BossLevelPlay(LevelPilot& pilot) : m_pilot(pilot) {}

    // Plays on until the level is won; false when it was not within maxMs of game time.
    bool PlayToTheEnd(int maxMs)
    {
        return m_pilot.Drive([&] { return m_pilot.Won(); }, [&] { return Next(); }, maxMs);
    }
    // Plays on until the house is filled.
    bool FillTheHouse(int maxMs)
    {
        return m_pilot.Drive([&] { return m_pilot.HouseFilled(); }, [&] { return m_pilot.GatherAndFillHouse(); },
                             maxMs);
    }

    // This frame's aim: the house first, then the boss of the level.
    PilotAim Next()
    {
        if (m_pilot.levelsTakenUp != m_level) {
            m_level = m_pilot.levelsTakenUp;
            m_raceVertex = 0;
            m_dodge.reset();
        }
        m_pilot.dangers = [this](const GameObject& object, std::vector<LevelPilot::Danger>& out) {
            m_pilot.DefaultDangers(object, out);
        };
        if (!m_pilot.HouseFilled())
            return m_pilot.GatherAndFillHouse();
        // An eel on the avatar's tail first: away from it, with the ring, until it calms down; but
        // out of the line of a fighter's charge before that.
        const BossFighter* fighter = First<BossFighter>();
        const bool charged = fighter && (fighter->GetFighterState() == BossFighter::WindingUp ||
                                         fighter->GetFighterState() == BossFighter::Charging);
        for (const ElectricEel* eel : m_pilot.Objects<ElectricEel>())
            if (eel->GetMode() == ElectricEel::Chasing && !charged &&
                (eel->GetPosition() - At()).GetLength() < g_vars.ElectricEelCalmRadius + 0.5f)
                return Towards(AwayFrom(eel->GetPosition(), g_vars.ElectricEelCalmRadius + 2.0f), true);
        if (auto* boss = First<BossSeahorse>())
            return Towards(boss->GetPosition(), true);
        if (auto* boss = First<BossSwimmer>())
            return Race(*boss);
        if (auto* boss = First<BossDefenders>())
            return Squad(*boss);
        if (auto* boss = First<BossFighter>())
            return Fighter(*boss);
        if (auto* boss = First<BossFreezer>())
            return Freezer(*boss);
        if (auto* boss = First<BossSonar>())
            return Sonar(*boss);
        if (auto* boss = First<BossStealth>(); boss && boss->GetStealthState() != BossStealth::Transformed)
            return Stealth(*boss);
        if (auto* boss = First<BossScout>(); boss && boss->GetScoutState() == BossScout::WaitingToJoin)
            return Towards(TriggerOf(boss->GetName()), true);
        if (auto* boss = First<BossDrUrchin>(); boss && boss->GetUrchinState() != BossDrUrchin::Dead)
            return Urchin(*boss);
        return End();
    }

private:
    template <class T>
    T* First() const
    {
        const std::vector<T*> found = m_pilot.Objects<T>();
        return found.empty() ? nullptr : found.front();
    }
    Avatar& Me() const { return *m_pilot.avatar; }
    Qel::Vector2 At() const { return m_pilot.avatar->GetPosition(); }

    PilotAim Towards(const Qel::Vector2& point, bool ring) const
    {
        PilotAim aim;
        aim.point = point;
        aim.ring = ring && m_pilot.Friends() >= 2;
        return aim;
    }
    PilotAim Still(bool ring) const
    {
        PilotAim aim = Towards(At(), ring);
        aim.still = true;
        return aim;
    }
    // A loose friend within reach, none near the point to keep away from.
    Creature* FriendAwayFrom(const Qel::Vector2& danger, float keep, float reach) const
    {
        Creature* loose = m_pilot.LooseFriend(reach);
        if (loose && (loose->GetPosition() - danger).GetLength() > keep)
            return loose;
        return nullptr;
    }
    // The level's area trigger that names the object in its target, or the object's own place.
    Qel::Vector2 TriggerOf(const std::string& name) const
    {
        // The nearest by swim of the triggers that start it (those of a ring round it switch each
        // other off).
        const AreaTrigger* nearest = nullptr;
        int nearestSwim = INT_MAX;
        std::optional<DistanceField> fromAvatar;
        for (AreaTrigger* trigger : m_pilot.Objects<AreaTrigger>()) {
            const std::vector<std::string> targets = GameObject::SplitNames(trigger->GetTarget());
            if (!trigger->GetEnabled() || std::find(targets.begin(), targets.end(), name) == targets.end())
                continue;
            if (!fromAvatar)
                fromAvatar.emplace(*m_pilot.grid, m_pilot.grid->NearestCorner(At().x, At().y));
            const Qel::Vector2 at = trigger->GetPosition();
            const int swim = fromAvatar->Get(m_pilot.grid->NearestCorner(at.x, at.y));
            if (!nearest || swim < nearestSwim) {
                nearest = trigger;
                nearestSwim = swim;
            }
        }
        if (nearest)
            return nearest->GetPosition();
        if (GameObject* object = m_pilot.level->FindObject(name))
            return object->GetPosition();
        return At();
    }
    // A point on the circle of the radius round the centre, a little ahead of the avatar going
    // round counter-clockwise.
    Qel::Vector2 Circle(const Qel::Vector2& centre, float radius, float ahead = 45.0f) const
    {
        Qel::Vector2 from = At() - centre;
        if (from.GetSquaredLength() < 1e-4f)
            from = Qel::Vector2(1.0f, 0.0f);
        const float angle = std::atan2(from.y, from.x) + ahead * 3.14159265f / 180.0f;
        return centre + Qel::Vector2(std::cos(angle), std::sin(angle)) * radius;
    }
    // The point the distance away from the danger, straight out from it through the avatar.
    Qel::Vector2 AwayFrom(const Qel::Vector2& danger, float distance) const
    {
        Qel::Vector2 out = At() - danger;
        if (out.GetSquaredLength() < 1e-4f)
            out = Qel::Vector2(0.0f, -1.0f);
        return danger + out.GetNormalized() * distance;
    }
    // How far the water is open from the avatar in the direction, up to 3 units.
    float OpenWater(const Qel::Vector2& direction) const
    {
        constexpr float kStep = 0.25f;
        float open = 0.0f;
        for (; open < 3.0f; open += kStep) {
            const Qel::Vector2 p = At() + direction * (open + kStep);
            if (IsPointBlocked(p.x, p.y, *m_pilot.level))
                break;
        }
        return open;
    }
    // Round the centre with the train, straight along the circle once near it (a boss's room is
    // open water); along the cave's corners to it from farther off, with the ring round the avatar
    // on the way.
    PilotAim Round(const Qel::Vector2& centre, float radius) const
    {
        const float away = (At() - centre).GetLength();
        PilotAim aim = Towards(Circle(centre, radius), away > radius + 3.0f);
        aim.direct = away < radius + 1.5f;
        return aim;
    }
    // What a ring of the avatar's friends would take near the avatar, the nearest: an enemy it
    // would turn into a friend, or a beholder's kid it would kill. To be taken before the train
    // goes round a boss, whose bullets need the ring off. None with fewer than two friends.
    std::optional<Qel::Vector2> ToClear(float reach) const
    {
        const float n = float(m_pilot.Friends());
        if (n < 2.0f)
            return std::nullopt;
        const float ring = std::max(0.3f, 0.1f * std::pow(n, 0.63f) + 0.25f);
        std::optional<Qel::Vector2> best;
        auto consider = [&](const Qel::Vector2& p) {
            if ((p - At()).GetLength() < reach && (!best || (p - At()).GetLength() < (*best - At()).GetLength()))
                best = p;
        };
        for (const auto& entry : m_pilot.level->GetObjects()) {
            if (const auto* swarm = Qel::DynamicCast<BeholderSwarm>(entry.item)) {
                for (const BeholderSwarm::Kid& kid : swarm->GetKids())
                    consider(kid.position);
                continue;
            }
            auto* creature = Qel::DynamicCast<Creature>(entry.item);
            if (!creature || creature->IsFriend() || creature->IsInTrain() || creature->IsHarmless() ||
                !creature->CanBecomeFriend() || creature->GetClassInfo()->GetName().starts_with("Boss") ||
                creature->GetRadius() >= ring - 0.03f || creature->GetState() != GameObject::Active)
                continue;
            consider(creature->GetPosition());
        }
        return best;
    }
    // With the ring, at what is to be taken.
    PilotAim Clear(const Qel::Vector2& at) const
    {
        PilotAim aim = Towards(at, true);
        aim.direct = (at - At()).GetLength() < 2.0f;
        return aim;
    }
    // The boss kept at a distance by the pilot's way-finding.
    void Avoid(const GameObject& boss, float radius)
    {
        const GameObject* avoided = &boss;
        m_pilot.dangers = [this, avoided, radius](const GameObject& object, std::vector<LevelPilot::Danger>& out) {
            if (&object == avoided)
                out.push_back({object.GetPosition(), radius});
            else
                m_pilot.DefaultDangers(object, out);
        };
    }

    PilotAim End() const
    {
        const std::vector<Exit*> exits = m_pilot.Objects<Exit>();
        if (!exits.empty())
            return Towards(exits.front()->GetPosition(), true);
        if (GameObject* end = m_pilot.level->FindObject("Level_end_special"))
            return Towards(end->GetPosition(), true);
        return Still(true);
    }

    // The race: the vertices of the swimmer's path in turn, then the finish trigger.
    PilotAim Race(const BossSwimmer& swimmer)
    {
        if (swimmer.IsPlayerFinished() || swimmer.GetSwimmerState() == BossSwimmer::Waiting)
            return Still(false);
        const auto& vertices = swimmer.GetPath().GetVertices();
        while (m_raceVertex < vertices.size() && (vertices[m_raceVertex]->GetPosition() - At()).GetLength() < 1.0f)
            ++m_raceVertex;
        if (m_raceVertex < vertices.size())
            return Towards(vertices[m_raceVertex]->GetPosition(), false);
        return Towards(TriggerOf(swimmer.GetName()), false);
    }

    // The squad: its trigger, then a ring wider than its formation rams it while it hunts;
    // otherwise the avatar keeps away and takes friends along for a wider ring.
    PilotAim Squad(const BossDefenders& squad)
    {
        const int state = squad.GetSquadState();
        if (state == BossDefenders::Waiting)
            return Towards(TriggerOf(squad.GetName()), true);
        if (state == BossDefenders::Surrendered || state == BossDefenders::Joined)
            return Still(true);
        const bool wide = Me().HasFriends() && Me().GetOrbitRadius() > squad.GetRadius() + 0.01f;
        if (state == BossDefenders::Hunting && wide) {
            PilotAim aim = Towards(squad.GetPosition(), true);
            aim.direct = true;
            return aim;
        }
        Avoid(squad, squad.GetRadius() + 1.5f);
        if (Creature* loose = FriendAwayFrom(squad.GetPosition(), 2.0f, 12.0f))
            return Towards(loose->GetPosition(), true);
        return Towards(AwayFrom(squad.GetPosition(), 5.0f), true);
    }

    // The fighter: its trigger; then, in its room and with the ring round the avatar, a sidestep
    // from its charge and a ram while it is stunned.
    PilotAim Fighter(const BossFighter& fighter)
    {
        const int state = fighter.GetFighterState();
        if (state == BossFighter::Waiting) {
            // Not without friends to ram it with: those the train lost on the way (a shock, a
            // hit) are gathered first.
            if (Creature* loose = m_pilot.LooseFriend(12.0f); loose && m_pilot.Friends() < 3)
                return Towards(loose->GetPosition(), true);
            return Towards(TriggerOf(fighter.GetName()), true);
        }
        if (state == BossFighter::Beaten)
            return Still(true);
        const Qel::Vector2 to = fighter.GetPosition() - At();
        const float h = fighter.GetHeading() * 3.14159265f / 180.0f;
        const Qel::Vector2 heading(std::cos(h), std::sin(h));
        // A charge gone past the avatar is followed, with the ring formed again, to the rock it
        // crashes into.
        const bool past = state == BossFighter::Charging && heading.Dot(-to) < -0.5f;
        if (state == BossFighter::Stunned || state == BossFighter::Crashed || past) {
            PilotAim aim = Towards(fighter.GetPosition(), true);
            aim.direct = true;
            return aim;
        }
        Avoid(fighter, 0.6f);
        if (state == BossFighter::WindingUp || state == BossFighter::Charging) {
            // Out of the line of its heading, to one side for the whole wind-up and charge: the
            // fighter turns to face the avatar as it winds up, which keeps the avatar on its line,
            // and a side taken anew each frame would swap from frame to frame there. The side with
            // the more open water, else the one the avatar is on already.
            const Qel::Vector2 side(-heading.y, heading.x);
            if (!m_dodge) {
                const float open = OpenWater(side), across = OpenWater(-side);
                m_dodge = across > open || (across == open && side.Dot(-to) < 0.0f) ? -1.0f : 1.0f;
            }
            // Without the ring, whose width the charge would meet a unit farther out.
            PilotAim aim = Towards(At() + side * (*m_dodge * 3.0f), false);
            aim.direct = true;
            return aim;
        }
        m_dodge.reset();
        if (const auto enemy = ToClear(5.0f))
            return Clear(*enemy);
        if (Creature* loose = FriendAwayFrom(fighter.GetPosition(), 2.5f, 8.0f); loose && m_pilot.Friends() < 3)
            return Towards(loose->GetPosition(), true);
        // Within its reach, where it circles the avatar and winds up for a charge.
        if (to.GetLength() < 1.8f)
            return Towards(AwayFrom(fighter.GetPosition(), 2.5f), true);
        if (to.GetLength() > 3.5f)
            return Towards(fighter.GetPosition(), true);
        // Round it within its reach until it faces the avatar and winds up: a fighter caught on
        // the rock turns to no one who waits beside it.
        return Towards(Circle(fighter.GetPosition(), 2.6f, 30.0f), true);
    }

    // The freezer: the train circles it, and the avatar backs off while it winds up and freezes.
    PilotAim Freezer(const BossFreezer& freezer)
    {
        const int state = freezer.GetFreezerState();
        if (state == BossFreezer::Beaten || state == BossFreezer::Joined)
            return Still(false);
        Avoid(freezer, 1.0f);
        if (state == BossFreezer::WindingUp || state == BossFreezer::Freezing)
            return Towards(AwayFrom(freezer.GetPosition(), 4.5f), false);
        if (const auto enemy = ToClear(5.0f))
            return Clear(*enemy);
        if (Creature* loose = FriendAwayFrom(freezer.GetPosition(), 3.0f, 10.0f); loose && m_pilot.Friends() < 4)
            return Towards(loose->GetPosition(), false);
        return Round(freezer.GetPosition(), state == BossFreezer::Idle ? 2.0f : 2.7f);
    }

    // The sonar: the train circles it close, where every friend of it has the sonar within the
    // reach of its bullets; as a ping spreads the avatar steps out beyond the reach where a ping
    // hurts (farther out it only pushes), still going round, and comes back in once it passed. A
    // train that leaves the sonar's reach, or closes into a ring, starts its sweep anew.
    PilotAim Sonar(const BossSonar& sonar)
    {
        const int state = sonar.GetSonarState();
        if (state == BossSonar::Beaten || state == BossSonar::Joined)
            return Still(false);
        Avoid(sonar, 0.8f);
        const Qel::Vector2 centre = sonar.GetPosition();
        const float away = (At() - centre).GetLength();
        // Out as the ping starts to spread, until it has passed the avatar.
        const bool out = state == BossSonar::Pinging && sonar.GetTimer() > 0.6f && sonar.GetPingRadius() < away + 0.3f;
        if (Creature* loose = FriendAwayFrom(centre, 0.0f, 6.0f); loose && m_pilot.Friends() < 4 && !out)
            return Towards(loose->GetPosition(), false);
        const float beyond = g_vars.BossSonarMaxAttackRadius + 0.8f;
        PilotAim aim = Towards(Circle(centre, out ? beyond : 2.4f, 30.0f), false);
        aim.direct = away < beyond + 1.5f;
        return aim;
    }

    // The stealth: the train circles its hiding place until it shows itself.
    PilotAim Stealth(const BossStealth& stealth)
    {
        if (const auto enemy = ToClear(5.0f))
            return Clear(*enemy);
        if (Creature* loose = FriendAwayFrom(stealth.GetPosition(), 0.0f, 6.0f); loose && m_pilot.Friends() < 4)
            return Towards(loose->GetPosition(), false);
        // With the chain in tow on the way there too: a ring swum from afar was seen to wander
        // round the narrow ways before the hiding place for minutes.
        PilotAim aim = Round(stealth.GetPosition(), 1.6f);
        aim.ring = false;
        return aim;
    }

    // The urchin: its triggers in turn; then rams with a ring of four or more while it roams, and
    // keeps out of its reach while it sucks, whirls, hides, shows or rages.
    PilotAim Urchin(const BossDrUrchin& urchin)
    {
        for (const char* name : {"UrchinArena", "UrchinWeaken", "UrchinVulnerable"})
            if (GameObject* trigger = m_pilot.level->FindObject(name))
                return Towards(trigger->GetPosition(), true);
        const int state = urchin.GetUrchinState();
        const Qel::Vector2 whirl = urchin.GetWhirlCentre();
        const bool wide = Me().HasFriends() && Me().GetOrbitRadius() > urchin.GetRadius() + 0.01f;
        if (state == BossDrUrchin::Roam && wide && urchin.GetPendingTriggers() <= 0) {
            PilotAim aim = Towards(urchin.GetPosition(), true);
            aim.direct = true;
            return aim;
        }
        Avoid(urchin, state == BossDrUrchin::Furious ? 2.5f : 1.2f);
        const float keep = state == BossDrUrchin::Suck || state == BossDrUrchin::Whirl ? urchin.GetPullRadius() + 1.5f
                                                                                       : 4.0f;
        const Qel::Vector2 centre = state == BossDrUrchin::Suck || state == BossDrUrchin::Whirl ? whirl : urchin.GetPosition();
        if ((At() - centre).GetLength() < keep)
            return Towards(AwayFrom(centre, keep + 1.0f), true);
        if (Creature* loose = FriendAwayFrom(centre, keep, 14.0f))
            return Towards(loose->GetPosition(), true);
        return Still(true);
    }

    LevelPilot& m_pilot;
    int m_level = -1;
    size_t m_raceVertex = 0;
    // The side of the fighter's heading the avatar steps to out of its charge (1 the left, -1
    // the right), while it winds up and charges.
    std::optional<float> m_dodge;
};

} // namespace GameTest
