// The level's spatial index against walks over the whole blocker, attractor, enemy, friend, house,
// tail-attack target and generic creature lists, on random scenes: boxes, circles and blockers
// without either, moving and static, some inverted or far off the grid; attractors of every
// radius, none, negative, endless or not a number; creatures swimming about and changing sides;
// houses open, closed and solid; generic creatures whose steering position is not where they are
// drawn, of every radius. The answers of the collision toolkit (with the houses), the attractor
// lookup, the creatures near a point, the tail-attack targets near a point and the generic
// creatures' neighbour force must be the walks' to the bit, whether the scene
// was changed by hand between queries or changes while the level updates (the items moving
// themselves, one object moving or changing another, items joining and leaving lists in the middle
// of a frame). The tile grids are empty, so that the tiles add nothing to either side.

#include "Support/TestLevel.h"

#include "src/Game/Blocker.h"
#include "src/Game/Creature.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/Objects/Creatures/GenericCreature.h"
#include "src/Game/RoamAttractor.h"
#include "src/Game/TileCollision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace LevelSpatialIndexTests {

using Qel::Aabb2;
using Qel::Vector2;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

float Uniform(std::mt19937& random, float from, float to)
{
    return std::uniform_real_distribution<float>(from, to)(random);
}

bool Chance(std::mt19937& random, int percent)
{
    return int(random() % 100) < percent;
}

// Where things go: the level's extent and some way beyond it.
struct Extent {
    Vector2 min, max;
    Vector2 Point(std::mt19937& random) const
    {
        const Vector2 margin(5.0f, 5.0f);
        return {Uniform(random, min.x - margin.x, max.x + margin.x), Uniform(random, min.y - margin.y, max.y + margin.y)};
    }
};

// A blocker of any shape that scrambles itself when it updates.
class Piece : public Qel::RTTIClass<Piece, Blocker> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Piece";
    enum Shape { BoxShape, CircleShape, NoShape };
    Shape shape = BoxShape;
    Vector2 half{0.5f, 0.5f};
    float radius = 0.5f;
    bool passThrough = false;
    Vector2 motion;
    bool wanders = false;
    std::mt19937* random = nullptr;
    const Extent* extent = nullptr;

    bool IsPassThrough() const override { return passThrough; }
    void GetMotion(Vector2& out) const override { out = motion; }
    bool GetBox(Aabb2& box) const override
    {
        if (shape != BoxShape)
            return false;
        box = Aabb2(GetPosition() - half, GetPosition() + half);
        return true;
    }
    bool GetCircle(Vector2& center, float& r) const override
    {
        if (shape != CircleShape)
            return false;
        center = GetPosition();
        r = radius;
        return true;
    }
    void Update(float) override
    {
        if (wanders)
            Scramble();
    }

    // A step, a jump anywhere, another shape or size, or another way of blocking.
    void Scramble()
    {
        std::mt19937& r = *random;
        switch (r() % 8) {
        case 0:
            SetPosition(extent->Point(r));
            break;
        case 1:
            shape = Shape(r() % 3);
            break;
        case 2:
            // Sometimes inverted.
            half = {Uniform(r, -0.5f, 2.5f), Uniform(r, -0.5f, 2.5f)};
            break;
        case 3:
            radius = Uniform(r, -0.5f, 2.5f);
            break;
        case 4:
            passThrough = !passThrough;
            motion = {Uniform(r, -1.0f, 1.0f), Uniform(r, -1.0f, 1.0f)};
            break;
        default:
            SetPosition(GetPosition() + Vector2(Uniform(r, -0.4f, 0.4f), Uniform(r, -0.4f, 0.4f)));
            break;
        }
    }
};

// An attractor of any radius that moves and changes its radius when it updates.
class Lure : public Qel::RTTIClass<Lure, RoamAttractor> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Lure";
    float radius = 1.0f;
    bool wanders = false;
    std::mt19937* random = nullptr;
    const Extent* extent = nullptr;

    float GetAttractRadius() const override { return radius; }
    void Update(float) override
    {
        if (wanders)
            Scramble();
    }
    void Scramble()
    {
        std::mt19937& r = *random;
        if (Chance(r, 50))
            SetPosition(Chance(r, 20) ? extent->Point(r) : GetPosition() + Vector2(Uniform(r, -0.5f, 0.5f), 0.3f));
        else
            radius = RandomRadius(r);
    }
    static float RandomRadius(std::mt19937& r)
    {
        switch (r() % 10) {
        case 0: return 0.0f;
        case 1: return -Uniform(r, 0.1f, 3.0f);
        case 2: return Chance(r, 50) ? kInfinity : kNaN;
        case 3: return Uniform(r, 5.0f, 30.0f);
        default: return Uniform(r, 0.1f, 3.0f);
        }
    }
};

// A creature that swims a step or jumps when it updates.
class Fish : public Qel::RTTIClass<Fish, GameTest::TestCreature> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Fish";
    bool wanders = false;
    std::mt19937* random = nullptr;
    const Extent* extent = nullptr;

    void Update(float) override
    {
        if (wanders)
            Swim();
    }
    void Swim()
    {
        std::mt19937& r = *random;
        SetPosition(Chance(r, 10) ? extent->Point(r)
                                  : GetPosition() + Vector2(Uniform(r, -0.6f, 0.6f), Uniform(r, -0.6f, 0.6f)));
    }
    // Leaves its list for the other one.
    void ChangeSides(Level& level)
    {
        (isFriend ? level.GetFriends() : level.GetEnemies()).Remove(this);
        isFriend = !isFriend;
        SetFriend(isFriend);
        (isFriend ? level.GetFriends() : level.GetEnemies()).Add(this);
    }
};

float RandomCreatureRadius(std::mt19937& r)
{
    switch (r() % 12) {
    case 0: return -Uniform(r, 0.1f, 0.6f);
    case 1: return Uniform(r, 1.0f, 3.0f);
    case 2: return Chance(r, 50) ? kNaN : 0.0f;
    default: return Uniform(r, 0.1f, 0.6f);
    }
}

// A house that moves and opens, closes or fills when it updates.
class Hut : public Qel::RTTIClass<Hut, GameTest::TestHouse> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Hut";
    bool wanders = false;
    std::mt19937* random = nullptr;
    const Extent* extent = nullptr;

    void Update(float) override
    {
        if (wanders)
            Scramble();
    }
    void Scramble()
    {
        std::mt19937& r = *random;
        switch (r() % 4) {
        case 0: SetPosition(extent->Point(r)); break;
        case 1: SetPosition(GetPosition() + Vector2(Uniform(r, -0.5f, 0.5f), Uniform(r, -0.5f, 0.5f))); break;
        default:
            filled = Chance(r, 20);
            solid = Chance(r, 50);
            doorClosed = Chance(r, 50);
            break;
        }
    }
};

// A tail-attack target that is no creature: on the list while in the level; it moves and changes
// its size when it updates.
class Target : public Qel::RTTIClass<Target, TailAttackedObject> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Target";
    bool wanders = false;
    std::mt19937* random = nullptr;
    const Extent* extent = nullptr;

    void AddedToLevel(Level* level) override
    {
        TailAttackedObject::AddedToLevel(level);
        level->GetTailAttackTargets().Add(this);
    }
    void RemovedFromLevel(Level* level) override
    {
        level->GetTailAttackTargets().Remove(this);
        TailAttackedObject::RemovedFromLevel(level);
    }
    void Update(float) override
    {
        if (wanders)
            Scramble();
    }
    void Scramble()
    {
        std::mt19937& r = *random;
        if (Chance(r, 70))
            SetPosition(Chance(r, 20) ? extent->Point(r) : GetPosition() + Vector2(Uniform(r, -0.6f, 0.6f), 0.2f));
        else
            SetRadius(RandomCreatureRadius(r));
    }
};

// A generic creature that does not steer: when it updates it is put somewhere with its drawn
// position off its steering one, or changes its size.
class Drifter : public Qel::RTTIClass<Drifter, GenericCreature> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Drifter";
    bool wanders = false;
    std::mt19937* random = nullptr;
    const Extent* extent = nullptr;

    // Active at once: on the enemies' and the generic creatures' lists.
    void JoinLists() { ActivateNow(); }
    void Update(float) override
    {
        if (wanders)
            Drift();
    }
    void Drift()
    {
        std::mt19937& r = *random;
        if (Chance(r, 30)) {
            SetRadius(RandomCreatureRadius(r));
            return;
        }
        PlaceAt(Chance(r, 10) ? extent->Point(r)
                              : GetSteeringPosition() + Vector2(Uniform(r, -0.5f, 0.5f), Uniform(r, -0.5f, 0.5f)));
        // Drawn elsewhere than it steers, mostly a little, sometimes far.
        const float off = Chance(r, 10) ? 8.0f : 0.3f;
        SetPosition(GetPosition() + Vector2(Uniform(r, -off, off), Uniform(r, -off, off)));
    }
};

// The walks the index must agree with: the collision toolkit's blocker steps and the attractor
// lookup over the whole lists. The scenes' grids are empty, so the toolkit's tile steps find
// nothing and these are its whole answers.
bool WalkCircle(Vector2& position, float radius, Vector2& normal, Level& level, Blocker** crusher)
{
    bool touched = false;
    if (crusher)
        *crusher = nullptr;
    for (const auto& entry : level.GetBlockers())
        if (!entry.item->IsPassThrough() && CollideCircleWithBlocker(*entry.item, position, radius, normal))
            touched = true;
    if (crusher) {
        bool previousPushed = false;
        for (const auto& entry : level.GetBlockers()) {
            Blocker* blocker = entry.item;
            Vector2 n;
            if (!blocker->IsPassThrough() || !CollideCircleWithBlocker(*blocker, position, radius, n))
                continue;
            Vector2 motion;
            blocker->GetMotion(motion);
            const bool pushes = motion.Dot(n) > 0.2f;
            if (touched && (pushes || previousPushed) && normal.Dot(n) < -0.2f)
                *crusher = blocker;
            normal = n;
            touched = true;
            previousPushed = pushes;
        }
    }
    return touched;
}

// The collision toolkit's resolution without tiles: the blockers, the houses that are not filled,
// and with a crusher asked for the moving blockers and the first squeezing pair.
bool WalkResolve(Vector2& position, float radius, Vector2& normal, Level& level, Blocker** crusher)
{
    struct Contact {
        Vector2 normal;
        Blocker* blocker;
    };
    std::vector<Contact> contacts;
    auto add = [&](const Vector2& n, Blocker* blocker) {
        if (contacts.size() < 8)
            contacts.push_back({n, blocker});
    };
    Vector2 n;
    for (const auto& entry : level.GetBlockers())
        if (!entry.item->IsPassThrough() && CollideCircleWithBlocker(*entry.item, position, radius, n))
            add(n, nullptr);
    for (const auto& entry : level.GetHouses()) {
        FriendsHouse* house = entry.item;
        if (house->IsFilled())
            continue;
        const Vector2 center = house->GetPosition() - Vector2(0.1f, 0.03f);
        const float reach = radius + 1.27f;
        if (!((position - center).GetSquaredLength() < reach * reach))
            continue;
        house->SetClosedTimer(0.3f);
        Vector2 away = position - center;
        away.Normalize();
        if (house->IsSolid()) {
            position = center + away * reach;
            add(away, nullptr);
        }
    }
    if (crusher) {
        *crusher = nullptr;
        for (const auto& entry : level.GetBlockers()) {
            Blocker* blocker = entry.item;
            if (!blocker->IsPassThrough() || !CollideCircleWithBlocker(*blocker, position, radius, n))
                continue;
            Vector2 motion;
            blocker->GetMotion(motion);
            add(n, motion.Dot(n) > 0.2f ? blocker : nullptr);
        }
        for (size_t i = 0; i < contacts.size() && !*crusher; ++i)
            for (size_t j = i + 1; j < contacts.size() && !*crusher; ++j)
                if ((contacts[i].blocker || contacts[j].blocker) && contacts[i].normal.Dot(contacts[j].normal) < -0.2f)
                    *crusher = contacts[i].blocker ? contacts[i].blocker : contacts[j].blocker;
    }
    if (contacts.empty())
        return false;
    normal = contacts.back().normal;
    return true;
}

// The tail-attack targets within the distance of the point, in list order, through the index
// and through the list.
std::vector<const TailAttackedObject*> WalkTargets(const Vector2& point, float reach, Level& level)
{
    std::vector<const TailAttackedObject*> near;
    for (const auto& entry : level.GetTailAttackTargets())
        if ((entry.item->GetPosition() - point).GetSquaredLength() < reach * reach)
            near.push_back(entry.item);
    return near;
}

std::vector<const TailAttackedObject*> IndexTargets(const Vector2& point, float reach, Level& level)
{
    std::vector<const TailAttackedObject*> near;
    level.GetSpatialIndex().VisitTailAttackTargetsNear(point, reach, [&](TailAttackedObject& target) {
        if ((target.GetPosition() - point).GetSquaredLength() < reach * reach)
            near.push_back(&target);
        return true;
    });
    return near;
}

// The generic creatures' neighbour force on one of them, summed over the whole list.
void WalkNeighbourForce(GenericCreature& creature, Vector2& acceleration, Level& level)
{
    const Vector2& own = creature.GetSteeringPosition();
    for (const auto& entry : level.GetGenericCreatures()) {
        GenericCreature* other = entry.item;
        if (other == &creature || other->GetState() == GameObject::Dead)
            continue;
        const Vector2 e = own - other->GetSteeringPosition();
        const float q = e.GetSquaredLength();
        if (q < 0.2f * 0.2f)
            creature.SetCalmTimer(1.0f);
        const float reach = (creature.GetRadius() + other->GetRadius()) * 2.5f;
        if (q < reach * reach && q > 0.01f * 0.01f) {
            const float length = std::sqrt(q);
            acceleration += e * ((reach - length) * 3.0f / length);
        }
    }
}

bool WalkLine(const Vector2& a, const Vector2& b, Level& level)
{
    for (const auto& entry : level.GetBlockers()) {
        Aabb2 box;
        if (entry.item->IsPassThrough() || !entry.item->GetBox(box))
            continue;
        box.Inflate({0.15f, 1.5f});
        if (SegmentIntersectsBox(box, a, b))
            return true;
    }
    return false;
}

const RoamAttractor* WalkAttractors(const Vector2& point, Level& level)
{
    for (const auto& entry : level.GetRoamAttractors()) {
        const float radius = entry.item->GetAttractRadius();
        if ((entry.item->GetPosition() - point).GetSquaredLength() < radius * radius)
            return entry.item;
    }
    return nullptr;
}

// The creatures of a side within the distance of the point, in list order.
std::vector<const Creature*> WalkCreatures(bool friends, const Vector2& point, float reach, Level& level)
{
    std::vector<const Creature*> near;
    for (const auto& entry : friends ? level.GetFriends() : level.GetEnemies())
        if ((entry.item->GetPosition() - point).GetSquaredLength() < reach * reach)
            near.push_back(entry.item);
    return near;
}

std::vector<const Creature*> IndexCreatures(bool friends, const Vector2& point, float reach, Level& level)
{
    std::vector<const Creature*> near;
    level.GetSpatialIndex().VisitCreaturesNear(friends, point, reach, [&](Creature& creature) {
        if ((creature.GetPosition() - point).GetSquaredLength() < reach * reach)
            near.push_back(&creature);
        return true;
    });
    return near;
}

// Bit for bit, so that two NaNs agree and a rounding does not.
bool Same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Same(const Vector2& a, const Vector2& b)
{
    return Same(a.x, b.x) && Same(a.y, b.y);
}

// Random queries of every kind against the walks; the first disagreement is described.
class Examiner {
public:
    Examiner(Level& level, const Extent& extent, std::mt19937& random) : m_level(level), m_extent(extent), m_random(random) {}

    int queries = 0;
    int contacts = 0;
    int found = 0;
    std::vector<std::string> failures;

    void Query()
    {
        std::mt19937& r = m_random;
        ++queries;
        Vector2 point = m_extent.Point(r);
        if (Chance(r, 3))
            point = Chance(r, 50) ? Vector2(kNaN, point.y) : Vector2(point.x, -kInfinity);
        const float radius = Uniform(r, 0.05f, 1.5f);
        switch (r() % 9) {
        case 0:
        case 1: {
            const bool withCrusher = Chance(r, 50);
            Vector2 p1 = point, n1(7, 7), p2 = point, n2(7, 7);
            Blocker* c1 = nullptr;
            Blocker* c2 = nullptr;
            const bool a = CollideCircleWithTiles(p1, radius, n1, m_level, withCrusher ? &c1 : nullptr);
            const bool b = WalkCircle(p2, radius, n2, m_level, withCrusher ? &c2 : nullptr);
            contacts += a ? 1 : 0;
            if (a != b || !Same(p1, p2) || !Same(n1, n2) || c1 != c2)
                Fail("circle", point, radius);
            break;
        }
        case 2: {
            const Vector2 to = Chance(r, 20) ? m_extent.Point(r) : point + Vector2(Uniform(r, -3, 3), Uniform(r, -3, 3));
            const bool a = MovementBlockedByGrid(point.x, point.y, to.x, to.y, m_level);
            contacts += a ? 1 : 0;
            if (a != WalkLine(point, to, m_level))
                Fail("line to " + std::to_string(to.x) + "," + std::to_string(to.y), point, 0);
            break;
        }
        case 3: {
            const bool friends = Chance(r, 50);
            const float reach = Uniform(r, 0.5f, 6.0f);
            const std::vector<const Creature*> near = IndexCreatures(friends, point, reach, m_level);
            found += near.empty() ? 0 : 1;
            if (near != WalkCreatures(friends, point, reach, m_level))
                Fail(friends ? "friends" : "enemies", point, reach);
            break;
        }
        case 4: {
            const bool withCrusher = Chance(r, 50);
            Vector2 p1 = point, n1(7, 7), p2 = point, n2(7, 7);
            Blocker* c1 = nullptr;
            Blocker* c2 = nullptr;
            const bool a = ResolveCircleCollision(nullptr, point.x, point.y, p1, radius, n1, m_level,
                                                  withCrusher ? &c1 : nullptr, nullptr);
            const bool b = WalkResolve(p2, radius, n2, m_level, withCrusher ? &c2 : nullptr);
            contacts += !Same(p1, point) ? 1 : 0;
            if (a != b || !Same(p1, p2) || !Same(n1, n2) || c1 != c2)
                Fail("resolve", point, radius);
            break;
        }
        case 5: {
            const float reach = Uniform(r, 0.5f, 6.0f);
            const std::vector<const TailAttackedObject*> near = IndexTargets(point, reach, m_level);
            found += near.empty() ? 0 : 1;
            if (near != WalkTargets(point, reach, m_level))
                Fail("tail-attack targets", point, reach);
            break;
        }
        case 6: {
            const auto& list = m_level.GetGenericCreatures();
            if (list.IsEmpty())
                break;
            GenericCreature& creature = *list.Get(uint32_t(r() % list.GetCount()));
            Vector2 a1(0.5f, -0.25f), a2 = a1;
            creature.SetCalmTimer(0.0f);
            creature.AddNeighbourForce(a1, *m_level.GetAvatar(), GenericCreature::Neutral);
            const float calm1 = creature.GetCalmTimer();
            creature.SetCalmTimer(0.0f);
            WalkNeighbourForce(creature, a2, m_level);
            found += !Same(a1, Vector2(0.5f, -0.25f)) || calm1 > 0.0f ? 1 : 0;
            if (!Same(a1, a2) || !Same(calm1, creature.GetCalmTimer()))
                Fail("neighbour force", creature.GetSteeringPosition(), creature.GetRadius());
            break;
        }
        default: {
            const RoamAttractor* a = FindRoamAttractorAround(m_level, point);
            found += a ? 1 : 0;
            if (a != WalkAttractors(point, m_level))
                Fail("attractor", point, 0);
            break;
        }
        }
    }

private:
    void Fail(const std::string& what, const Vector2& point, float radius)
    {
        if (failures.size() < 5)
            failures.push_back(what + " at " + std::to_string(point.x) + "," + std::to_string(point.y) + " radius " +
                               std::to_string(radius));
    }

    Level& m_level;
    const Extent& m_extent;
    std::mt19937& m_random;
};

// Queries in the middle of the level's update.
class Prober : public Qel::RTTIClass<Prober, GameObject> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Prober";
    Examiner* examiner = nullptr;
    int perFrame = 0;
    void Update(float) override
    {
        for (int i = 0; i < perFrame; ++i)
            examiner->Query();
    }
};

// Changes other items during its update, as a switch or a pushing current would, telling the
// index; brings new blockers in and takes some out.
class Meddler : public Qel::RTTIClass<Meddler, GameObject> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Meddler";
    std::vector<Piece*>* pieces = nullptr;
    std::vector<Lure*>* lures = nullptr;
    std::vector<Fish*>* fish = nullptr;
    std::vector<Hut*>* huts = nullptr;
    std::vector<Target*>* targets = nullptr;
    std::vector<Drifter*>* drifters = nullptr;
    std::mt19937* random = nullptr;
    const Extent* extent = nullptr;
    void Update(float) override
    {
        std::mt19937& r = *random;
        Level& level = *GetLevel();
        Piece* piece = (*pieces)[r() % pieces->size()];
        piece->Scramble();
        level.GetSpatialIndex().Refresh(piece);
        Lure* lure = (*lures)[r() % lures->size()];
        lure->Scramble();
        level.GetSpatialIndex().Refresh(lure);
        // Moves need no word: the index hears of them.
        for (int i = 0; i < 15; ++i)
            (*fish)[r() % fish->size()]->Swim();
        if (Chance(r, 10))
            (*fish)[r() % fish->size()]->ChangeSides(level);
        // Houses that move tell the index; those that open or fill need no word.
        for (int i = 0; i < 3; ++i)
            (*huts)[r() % huts->size()]->Scramble();
        // So do targets and generic creatures that are moved or change their size.
        for (int i = 0; i < 3; ++i)
            (*targets)[r() % targets->size()]->Scramble();
        for (int i = 0; i < 8; ++i)
            (*drifters)[r() % drifters->size()]->Drift();
        if (Chance(r, 10)) {
            auto* newcomer = new Target;
            newcomer->SetPosition(extent->Point(r));
            newcomer->random = random;
            newcomer->extent = extent;
            level.AddObject(newcomer);
            targets->push_back(newcomer);
        }
        if (Chance(r, 10) && targets->size() > 5) {
            const size_t k = r() % targets->size();
            (*targets)[k]->Remove();
            targets->erase(targets->begin() + std::ptrdiff_t(k));
        }
        if (Chance(r, 30)) {
            auto* newcomer = new Piece;
            newcomer->SetPosition(extent->Point(r));
            newcomer->half = {1.0f, 1.0f};
            newcomer->random = random;
            newcomer->extent = extent;
            level.AddObject(newcomer);
            pieces->push_back(newcomer);
        }
        // A removed piece stays on the list until the frame's end; the level deletes it then.
        if (Chance(r, 20) && pieces->size() > 10) {
            const size_t k = r() % pieces->size();
            (*pieces)[k]->Remove();
            pieces->erase(pieces->begin() + std::ptrdiff_t(k));
        }
    }
};

struct Layout {
    const char* name;
    // Columns and rows of corners (0: no tile grid), the cell size and the grid's offset in cells.
    int columns, rows;
    float cellSize;
    int offsetX, offsetY;
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

const Layout kLayouts[] = {
    {"no tile grid", 0, 0, 1.0f, 0, 0},
    {"a grid of 40 x 30 cells", 41, 31, 1.0f, 0, 0},
    {"half-unit cells, offset", 61, 23, 0.5f, -7, 4},
    {"a grid too wide for a bucket of four cells", 1201, 5, 1.0f, 0, 0},
};

class SpatialIndexTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        const Layout& layout = GetParam();
        if (layout.columns > 0) {
            test.Corners(std::vector<std::string>(size_t(layout.rows), std::string(size_t(layout.columns), '.')),
                         layout.cellSize);
            test.layers.front().offsetX = layout.offsetX;
            test.layers.front().offsetY = layout.offsetY;
            const float cell = layout.cellSize;
            extent.min = Vector2(float(layout.offsetX) * cell, float(layout.offsetY) * cell);
            extent.max = extent.min + Vector2(float(layout.columns) * cell, float(layout.rows) * cell);
        } else {
            extent = {{-10.0f, -10.0f}, {30.0f, 20.0f}};
        }
        test.PlaceAvatar(extent.min - Vector2(50.0f, 50.0f));
        test.Start();
        ASSERT_EQ(test.level->GetMainGrid() != nullptr, layout.columns > 0);
    }

    Piece* AddPiece()
    {
        auto* piece = new Piece;
        piece->random = &random;
        piece->extent = &extent;
        piece->SetPosition(extent.Point(random));
        for (int i = 0; i < 3; ++i)
            piece->Scramble();
        if (Chance(random, 5))
            piece->SetPosition({1e7f, -3e6f});
        test.level->AddObject(piece);
        pieces.push_back(piece);
        return piece;
    }
    Fish* AddFish()
    {
        auto* one = new Fish;
        one->random = &random;
        one->extent = &extent;
        one->isFriend = Chance(random, 40);
        one->SetPosition(extent.Point(random));
        test.level->AddObject(one);
        fish.push_back(one);
        return one;
    }
    Lure* AddLure()
    {
        auto* lure = new Lure;
        lure->random = &random;
        lure->extent = &extent;
        lure->SetPosition(extent.Point(random));
        lure->radius = Lure::RandomRadius(random);
        test.level->AddObject(lure);
        lures.push_back(lure);
        return lure;
    }

    Hut* AddHut()
    {
        auto* hut = new Hut;
        hut->random = &random;
        hut->extent = &extent;
        hut->SetPosition(extent.Point(random));
        for (int i = 0; i < 2; ++i)
            hut->Scramble();
        test.level->AddObject(hut);
        huts.push_back(hut);
        return hut;
    }
    Target* AddTarget()
    {
        auto* target = new Target;
        target->random = &random;
        target->extent = &extent;
        target->SetPosition(extent.Point(random));
        target->SetRadius(RandomCreatureRadius(random));
        test.level->AddObject(target);
        targets.push_back(target);
        return target;
    }
    // A generic creature on the generic list.
    Drifter* AddDrifter()
    {
        auto* drifter = new Drifter;
        drifter->random = &random;
        drifter->extent = &extent;
        drifter->SetPosition(extent.Point(random));
        drifter->SetRadius(RandomCreatureRadius(random));
        test.level->AddObject(drifter);
        drifter->JoinLists();
        drifter->Drift();
        drifters.push_back(drifter);
        return drifter;
    }

    GameTest::TestLevel test;
    Extent extent;
    std::mt19937 random{20261214};
    std::vector<Hut*> huts;
    std::vector<Target*> targets;
    std::vector<Drifter*> drifters;
    std::vector<Piece*> pieces;
    std::vector<Lure*> lures;
    std::vector<Fish*> fish;
};

std::string Describe(const std::vector<std::string>& failures)
{
    std::ostringstream text;
    for (const std::string& failure : failures)
        text << "\n  " << failure;
    return text.str();
}

TEST_P(SpatialIndexTest, ScenesChangedBetweenQueriesGetTheAnswersOfTheWholeLists)
{
    for (int i = 0; i < 60; ++i)
        AddPiece();
    for (int i = 0; i < 80; ++i)
        AddLure();
    for (int i = 0; i < 150; ++i)
        AddFish();
    for (int i = 0; i < 60; ++i)
        AddHut();
    for (int i = 0; i < 40; ++i)
        AddTarget();
    for (int i = 0; i < 120; ++i)
        AddDrifter();
    ASSERT_EQ(test.level->GetGenericCreatures().GetCount(), 120u);
    Examiner examiner(*test.level, extent, random);
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 50; ++i)
            examiner.Query();
        // Changed by hand, with nobody telling the index.
        for (int i = 0; i < 10; ++i) {
            pieces[random() % pieces.size()]->Scramble();
            lures[random() % lures.size()]->Scramble();
            fish[random() % fish.size()]->Swim();
            huts[random() % huts.size()]->Scramble();
            targets[random() % targets.size()]->Scramble();
            drifters[random() % drifters.size()]->Drift();
        }
        fish[random() % fish.size()]->ChangeSides(*test.level);
    }
    EXPECT_TRUE(examiner.failures.empty()) << Describe(examiner.failures);
    // The scenes are dense enough for the comparison to mean something.
    EXPECT_GT(examiner.contacts, examiner.queries / 50);
    EXPECT_GT(examiner.found, examiner.queries / 100);
}

TEST_P(SpatialIndexTest, ScenesChangingWhileTheLevelUpdatesGetTheAnswersOfTheWholeLists)
{
    Examiner examiner(*test.level, extent, random);
    auto* first = new Prober;
    first->examiner = &examiner;
    first->perFrame = 20;
    test.level->AddObject(first);
    for (int i = 0; i < 30; ++i) {
        AddPiece()->wanders = Chance(random, 50);
        AddLure()->wanders = Chance(random, 50);
        for (int k = 0; k < 4; ++k)
            AddFish()->wanders = Chance(random, 70);
        if (i % 3 == 0)
            AddHut()->wanders = Chance(random, 30);
        AddTarget()->wanders = Chance(random, 50);
        for (int k = 0; k < 4; ++k)
            AddDrifter()->wanders = Chance(random, 70);
        if (i == 15) {
            auto* middle = new Prober;
            middle->examiner = &examiner;
            middle->perFrame = 20;
            test.level->AddObject(middle);
        }
    }
    auto* meddler = new Meddler;
    meddler->pieces = &pieces;
    meddler->lures = &lures;
    meddler->fish = &fish;
    meddler->huts = &huts;
    meddler->targets = &targets;
    meddler->drifters = &drifters;
    meddler->random = &random;
    meddler->extent = &extent;
    test.level->AddObject(meddler);
    auto* last = new Prober;
    last->examiner = &examiner;
    last->perFrame = 20;
    test.level->AddObject(last);

    test.Run(60);
    EXPECT_EQ(examiner.queries, 60 * 60);
    EXPECT_TRUE(examiner.failures.empty()) << Describe(examiner.failures);
    EXPECT_GT(examiner.contacts, examiner.queries / 50);
    EXPECT_GT(examiner.found, examiner.queries / 100);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpatialIndexTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::to_string(info.index); });

// An object that does something when it updates.
class Step : public Qel::RTTIClass<Step, GameObject> {
public:
    static constexpr std::string_view ClassName = "LevelSpatialIndexTests::Step";
    std::function<void()> action;
    void Update(float) override { action(); }
};

// Another object changes a generic creature between two lookups of the same frame, without a word
// to the index: the creature tells it itself, and the second lookup finds it where it now is.
TEST(SpatialIndexGenericTest, AGenericCreatureChangedByAnotherObjectMidFrameIsFoundAsItIsNow)
{
    struct Case {
        const char* name;
        std::function<void(Drifter&)> change;
    };
    const Case cases[] = {
        {"grown", [](Drifter& d) { d.SetRadius(2.0f); }},
        {"placed beside", [](Drifter& d) { d.PlaceAt({10.3f, 10.0f}); }},
    };
    for (const Case& c : cases) {
        GameTest::TestLevel test;
        test.Corners(std::vector<std::string>(31, std::string(41, '.')));
        test.PlaceAvatar({-50.0f, -50.0f});
        test.Start();
        Level& level = *test.level;
        auto* a = new Drifter;
        auto* b = new Drifter;
        a->SetPosition({10.0f, 10.0f});
        b->SetPosition({15.0f, 10.0f});
        for (Drifter* d : {a, b}) {
            d->SetRadius(0.1f);
            level.AddObject(d);
            d->JoinLists();
            d->PlaceAt(d->GetPosition());
        }
        std::vector<Vector2> forces;
        auto probe = [&] {
            Vector2 byIndex(0.0f, 0.0f), byWalk(0.0f, 0.0f);
            a->AddNeighbourForce(byIndex, *level.GetAvatar(), GenericCreature::Neutral);
            WalkNeighbourForce(*a, byWalk, level);
            EXPECT_TRUE(Same(byIndex, byWalk)) << c.name << ": " << byIndex.x << " against " << byWalk.x;
            forces.push_back(byWalk);
        };
        const std::function<void()> actions[] = {probe, [&] { c.change(*b); }, probe};
        for (const std::function<void()>& action : actions) {
            auto* step = new Step;
            step->action = action;
            level.AddObject(step);
        }
        test.Run(1);
        ASSERT_EQ(forces.size(), 2u);
        EXPECT_TRUE(Same(forces[0], Vector2(0.0f, 0.0f))) << c.name;
        EXPECT_FALSE(Same(forces[1], Vector2(0.0f, 0.0f))) << c.name << ": the change brings them within reach";
    }
}

// A solid house's circle lies a little left of and above its position: a circle that touches it
// only on that side is pushed out, as the walk over the houses does.
TEST(SpatialIndexHouseTest, ACircleTouchingAHouseOnlyOnTheSideItsCircleIsOffIsPushedOut)
{
    GameTest::TestLevel test;
    test.Corners(std::vector<std::string>(31, std::string(41, '.')));
    test.PlaceAvatar({-50.0f, -50.0f});
    test.Start();
    auto* hut = new Hut;
    hut->SetPosition({20.0f, 15.0f});
    hut->solid = true;
    test.level->AddObject(hut);
    const float radius = 0.5f;
    // 0.05 inside the circle round (19.9, 14.97) of 1.27, on its left.
    const Vector2 start(19.9f - 1.27f - radius + 0.05f, 14.97f);
    Vector2 p1 = start, p2 = start, n1, n2;
    ASSERT_TRUE(WalkResolve(p2, radius, n2, *test.level, nullptr));
    EXPECT_TRUE(ResolveCircleCollision(nullptr, start.x, start.y, p1, radius, n1, *test.level, nullptr, nullptr));
    EXPECT_TRUE(Same(p1, p2) && Same(n1, n2)) << p1.x << " against " << p2.x;
}

TEST(SpatialIndexLayoutTest, BucketsCoverTheGridInFourCellsOrAtMost256PerSide)
{
    struct Case {
        int columns, rows;
        int expectColumns, expectRows;
    };
    const Case cases[] = {{0, 0, 1, 1}, {9, 5, 3, 2}, {41, 31, 11, 8}, {1201, 5, 241, 2}, {1601, 3, 229, 1}};
    for (const Case& c : cases) {
        GameTest::TestLevel test;
        if (c.columns > 0)
            test.Corners(std::vector<std::string>(size_t(c.rows), std::string(size_t(c.columns), '.')));
        test.Start();
        // The layout is laid at the first query.
        FindRoamAttractorAround(*test.level, {0, 0});
        EXPECT_EQ(test.level->GetSpatialIndex().GetColumns(), c.expectColumns) << c.columns;
        EXPECT_EQ(test.level->GetSpatialIndex().GetRows(), c.expectRows) << c.rows;
    }
}

} // namespace LevelSpatialIndexTests

QEL_REGISTER_CLASS(LevelSpatialIndexTests::Piece);
QEL_REGISTER_CLASS(LevelSpatialIndexTests::Lure);
QEL_REGISTER_CLASS(LevelSpatialIndexTests::Fish);
QEL_REGISTER_CLASS(LevelSpatialIndexTests::Hut);
QEL_REGISTER_CLASS(LevelSpatialIndexTests::Target);
QEL_REGISTER_CLASS(LevelSpatialIndexTests::Drifter);
QEL_REGISTER_CLASS(LevelSpatialIndexTests::Step);
QEL_REGISTER_CLASS(LevelSpatialIndexTests::Prober);
QEL_REGISTER_CLASS(LevelSpatialIndexTests::Meddler);
