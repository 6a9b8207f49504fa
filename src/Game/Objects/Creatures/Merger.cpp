/*
 * Adds to the steering creature a search for another merger while it flees. AddNeighbourForce
 * waits for the merge timer to run out, then picks the nearest ready partner and either
 * accelerates towards it or, once their circles overlap, fuses with it. Fusing changes radius,
 * count and timers at once, while the look follows later: DoAI plays one morph animation after
 * another until the shown count has caught up. A loaded enemy skips that and goes straight to its
 * last step.
 */
#include "src/Game/Objects/Creatures/Merger.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using Qel::Vector2;

namespace {

constexpr char kMorphPrefix[] = "Morph";

// The number n of a marker named "Morph<n>", or 0.
int MorphNumber(const std::string& name)
{
    // The prefix has five characters, and the limit of 12 leaves at most seven digits, so the
    // number cannot overflow an int. "Morph12" gives 12, "Morph12a" gives 0.
    if (!name.starts_with(kMorphPrefix) || name.size() == sizeof(kMorphPrefix) - 1 || name.size() > 12)
        return 0;
    int n = 0;
    for (size_t i = sizeof(kMorphPrefix) - 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

} // namespace

Merger::Merger()
{
    SetRadius(0.3f);
    SetReferenceRadius(0.16f);
    SetVisualExtent(2.0f);
    SetScene(CreateCharacter("Morpher"));
    PlayAnimation("Normal");
}

void Merger::PlayAttackSound()
{
    PlaySoundGroup(SoundManager::MonsterAttack, 0.0f);
}

void Merger::PlayGetAwaySound()
{
    PlaySoundGroup(SoundManager::MonsterGetAway, 0.0f);
}

void Merger::PlayIdleSound()
{
    PlaySoundGroup(SoundManager::MonsterIdle, 0.0f);
}

void Merger::Update(float dt)
{
    if (GetState() == Dead)
        return;
    // The floor of -1 is still below 0, which is what counts as ready, and keeps the timer from
    // falling for ever.
    m_mergeTimer = std::max(-1.0f, m_mergeTimer - dt);
    GenericCreature::Update(dt);
}

void Merger::DoAI(float dt)
{
    GenericCreature::DoAI(dt);
    // A creature made of three mergers with a shown count of 1 plays Morph1, then Morph2, and
    // stops when the shown count is 3.
    if (GetSteeringState() != Free || m_shownCount >= m_mergeCount || !IsSceneStopped())
        return;
    // One step for each finished animation.
    PlayAnimation(Qel::Sprintf("%s%d", kMorphPrefix, m_shownCount));
    ++m_shownCount;
}

Merger* Merger::FindPartner() const
{
    Merger* partner = nullptr;
    const float reach = g_vars.MergerSearchForAnotherMergerRadius;
    float best = reach * reach;
    // Only generic creatures within reach can win.
    LevelSpatialIndex& index = GetLevel()->GetSpatialIndex();
    index.VisitGenericCreaturesNear(GetSteeringPosition(), std::fabs(reach), 0.0f, [&](GenericCreature& near) {
        GenericCreature* other = &near;
        // The class must match exactly, which is what makes the static_cast below valid.
        if (other == this || other->GetClassInfo() != GetClassInfo() || other->GetState() == Dead)
            return true;
        auto* merger = static_cast<Merger*>(other);
        if (!(merger->m_mergeTimer < 0.0f))
            return true;
        const float q = (merger->GetSteeringPosition() - GetSteeringPosition()).GetSquaredLength();
        if (q < best) {
            best = q;
            partner = merger;
        }
        return true;
    });
    return partner;
}

void Merger::MergeWith(Merger& partner)
{
    m_mergeTimer = RandomRange(g_vars.MergerTimeBetweenMergesMin, g_vars.MergerTimeBetweenMergesMax);
    partner.m_mergeTimer = RandomRange(g_vars.MergerTimeBetweenMergesMin, g_vars.MergerTimeBetweenMergesMax);
    const float own = GetRadius();
    const float other = partner.GetRadius();
    // The radius of a circle with the area of both.
    const float combined = std::sqrt(own * own + other * other);
    // With equal radii the merger that made the call survives.
    Merger& survivor = own < other ? partner : *this;
    Merger& gone = own < other ? *this : partner;
    const float radius = survivor.GetRadius();
    // Radii of 0.3 and 0.4 combine to 0.5; with a merge factor of 0.5 the survivor would grow from
    // 0.4 to 0.45.
    survivor.SetRadius(radius + (combined - radius) * g_vars.MergerMergeFactor);
    // The survivor is made of both.
    survivor.m_mergeCount = int32_t(std::min<int64_t>(int64_t(survivor.m_mergeCount) + gone.m_mergeCount, INT32_MAX));
    // The one removed may be this very object, so it comes last here, and AddNeighbourForce
    // returns right after the merge.
    gone.Remove();
}

void Merger::AddNeighbourForce(Vector2& acceleration, const Avatar& avatar, int attitude)
{
    // While it flees, the pull towards a partner takes the place of the usual neighbour force, so
    // with the timer running or no partner in reach nothing is added.
    if (attitude != Flee) {
        GenericCreature::AddNeighbourForce(acceleration, avatar, attitude);
        return;
    }
    if (m_mergeTimer >= 0.0f)
        return;
    Merger* partner = FindPartner();
    if (!partner)
        return;
    const Vector2 d = partner->GetSteeringPosition() - GetSteeringPosition();
    const float touch = GetRadius() + partner->GetRadius();
    if (d.GetSquaredLength() < touch * touch) {
        MergeWith(*partner);
        return;
    }
    Vector2 direction = d;
    direction.Normalize();
    acceleration += direction * (g_vars.GenericRunAwayAcceleration * 2.0f);
}

void Merger::Fields(StateIo& io)
{
    io.Field(m_mergeTimer);
    io.Require(std::isfinite(m_mergeTimer), "merger merge timer %g", double(m_mergeTimer));
    io.Field(m_mergeCount);
    io.Require(m_mergeCount >= 1, "a merger of %d mergers", m_mergeCount);
}

void Merger::StateLoaded()
{
    GenericCreature::StateLoaded();
    if (GetSteeringState() == FriendState)
        return;
    // The shown count is not stored; setting it to the merge count keeps DoAI from playing the
    // steps again.
    m_shownCount = m_mergeCount;
    // The highest step the scene has below the count; a count from a damaged state is only
    // compared, never counted down.
    Qel::Graphic* scene = GetScene();
    if (!scene)
        return;
    int highest = 0;
    for (const auto& entry : scene->GetMarkers()) {
        const int n = MorphNumber(entry.item->name);
        // A count of 5 allows up to Morph4, but a scene whose markers end at Morph3 gets Morph3.
        if (n > highest && n <= m_mergeCount - 1)
            highest = n;
    }
    if (highest > 0)
        PlayAnimation(Qel::Sprintf("%s%d", kMorphPrefix, highest));
}

QEL_REGISTER_CLASS(Merger);
PELAMIRA_PLACEABLE_CLASS(Merger, 120);
