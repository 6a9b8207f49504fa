/*
 * Drives a five-bone plant by its scene's rotation keys and turns the avatar's distance into
 * needles, stings and swings. Each update counts the timers down, settles alertness and the
 * needles, and only then tests the bones and considers a lash. Touches and lashes share the hit
 * cooldown and the swing timer, so a touch holds back the next lash. Spawning and loading both
 * rewrite the rotation keys in place by the amplitude.
 */
#include "src/Game/Objects/Props/Tentacle.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// Alert within this reach per unit of Scale (plus the avatar's orbit ring), calm beyond the
// second; a needled plant lashes at a lone avatar within the third.
constexpr float kAlertReach = 2.6f;
constexpr float kCalmReach = 3.5f;
constexpr float kLashReach = 1.6f;
// A bone's touch circle, per unit of its reach.
constexpr float kTouchFactor = 0.65f;
constexpr float kNeedleTouchFactor = 0.9f;
constexpr float kTentacleVisibleHalfSize = 3.0f;

// The sign tells on which side of u the vector v lies; zero means they are parallel or one is
// null.
float Cross(const Vector2& u, const Vector2& v)
{
    return u.x * v.y - u.y * v.x;
}

// Callers must test the result for null, since a bone need not have a float animator on its
// rotation.
Qel::TypedAnimator<float>* RotationAnimator(Qel::Bone& bone)
{
    return Qel::DynamicCast<Qel::TypedAnimator<float>>(bone.GetAnimators().FindByProperty("Rotation"));
}

// The bones that are direct children of the scene.
template <class F>
void ForEachDirectBone(Qel::Actor& scene, F&& f)
{
    for (const auto& entry : scene.GetChildren())
        if (auto* bone = Qel::DynamicCast<Qel::Bone>(entry.item))
            f(*bone);
}

} // namespace

void Tentacle::Register()
{
    TentacleKeys::Declare<Tentacle>();
}

std::array<Qel::Bone*, Tentacle::BoneCount> Tentacle::FindBones(const Qel::Actor& scene)
{
    std::array<Qel::Bone*, BoneCount> bones{};
    for (int i = 0; i < BoneCount; ++i) {
        const std::string name = "Bone" + std::to_string(i + 1);
        // A node of that name that is no bone is as good as none.
        bones[size_t(i)] = Qel::DynamicCast<Qel::Bone>(scene.FindChild(name, true));
        if (!bones[size_t(i)])
            QEL_PANIC("Object not found: " + name);
    }
    return bones;
}

Tentacle::Tentacle() : m_scene(CreateCharacter("TentaclePlant")), m_sting(std::make_unique<GameObject>())
{
    m_scene->PlayMarker("Normal");
    const Qel::Marker* loopStart = m_scene->GetMarkers().Find("LoopStart");
    const Qel::Marker* loopEnd = m_scene->GetMarkers().Find("LoopEnd");
    if (loopStart && loopEnd) {
        // A random start frame keeps plants created together from swaying in step. With the
        // markers at frames 10 and 110, a fraction of 0.25 starts at frame 35.
        const float fraction = RandomRange(0.05f, 0.95f);
        m_scene->SetFrame(loopStart->frame + int32_t(float(loopEnd->frame - loopStart->frame) * fraction));
    }
    // These are bare pointers into the tree that m_scene owns, so replacing the scene would mean
    // finding the bones again.
    m_bones = FindBones(*m_scene);
}

Tentacle::~Tentacle() = default;

Vector2 Tentacle::GetBoneBase(int index) const
{
    const Qel::Bone& bone = *m_bones[size_t(index)];
    return bone.GetWorldTransform().TransformPoint(bone.GetCurrentPosition());
}

Vector2 Tentacle::GetBoneTip(int index) const
{
    return GetGraphicPointAtAngle(*m_bones[size_t(index)]);
}

// Stretches each direct bone's rotation keys about its first key: with a first key of 10 and an
// amplitude of 0.5, a key of 30 becomes 20. The keys are their own input, so a second call on the
// same scene would scale them again.
void Tentacle::ApplyAmplitude()
{
    if (m_amplitude == 1.0f)
        return;
    const float amplitude = m_amplitude;
    ForEachDirectBone(*m_scene, [amplitude](Qel::Bone& bone) {
        Qel::TypedAnimator<float>* animator = RotationAnimator(bone);
        if (!animator || animator->GetKeyCount() <= 1)
            return;
        auto& keys = animator->GetKeys();
        const float first = keys.GetValue(0);
        // The key count is read again on each pass, so the loop counts on AddKey replacing the key
        // at a frame that has one.
        for (uint32_t i = 1; i < keys.GetKeyCount(); ++i)
            keys.AddKey(keys.GetKey(i), (keys.GetValue(i) - first) * amplitude + first, keys.GetKeyAttributes(i));
    });
}

void Tentacle::Swing(bool left)
{
    // A negative amplitude has mirrored the keys, so the opposite marker gives the motion to the
    // side asked for.
    if (m_amplitude < 0.0f)
        left = !left;
    const char* name = left ? "SwingLeft" : "SwingRight";
    // A scene without the marker does not swing.
    const Qel::Marker* marker = m_scene->GetMarkers().Find(name);
    if (!marker)
        return;
    const int32_t frame = marker->frame;
    // The swing starts from the present pose.
    ForEachDirectBone(*m_scene, [frame](Qel::Bone& bone) {
        Qel::TypedAnimator<float>* animator = RotationAnimator(bone);
        uint32_t index = 0;
        // Putting the current rotation into the key at the marker's frame keeps the bone from
        // snapping when playback jumps there. A bone with no key found for that frame is left
        // alone.
        if (animator && animator->FindKey(frame, index))
            animator->GetKeys().AddKey(frame, bone.GetRotation(), animator->GetKeyAttributes(index));
    });
    m_scene->PlayMarker(name);
    m_lastSwing = name;
}

void Tentacle::ShowNeedles(bool shown)
{
    // Without this return, repeated calls would start the needle animation over.
    if (shown == m_needlesShown)
        return;
    m_needlesShown = shown;
    for (const auto& entry : m_scene->GetChildren())
        if (entry.item->GetName() == "Needle")
            entry.item->PlayMarker(shown ? "Show" : "Hide");
}

void Tentacle::Spawn()
{
    m_timeScale = RandomRange(0.7f, 1.0f);
    // Only the lash waits for this timer; a touch can sting or swing before it runs out.
    m_swingTimer = RandomRange(2.0f, 7.0f);
    // Applied here and not in the constructor, where the amplitude still has its default value.
    ApplyAmplitude();
    GameObject::Spawn();
}

void Tentacle::Update(float dt)
{
    // A timer stops at the first value at or below zero, hence the "<= 0" tests further down.
    for (float* timer : {&m_hitCooldown, &m_swingTimer, &m_needleTimer})
        if (*timer > 0.0f)
            *timer -= dt;
    Avatar* avatar = GetLevel()->GetAvatar();
    if (!avatar)
        return;
    const float orbit = avatar->GetOrbitRadius();
    const float distance = (avatar->GetPosition() - GetPosition()).GetLength();
    // The longer reach holds once the plant is alert, which stops it flickering at the edge. At
    // scale 1 and orbit 0 it wakes inside 2.6 and calms down only at 3.5 or beyond.
    const float reach = (m_alert ? kCalmReach : kAlertReach) * m_scale + orbit;
    m_alert = distance < reach && !avatar->IsHiddenFromEnemies();
    // Raising the needles waits for the pause that a swing at an avatar with friends starts;
    // lowering them needs no wait.
    if (m_alert && !m_needlesShown && m_needleTimer <= 0.0f)
        ShowNeedles(true);
    else if (!m_alert && m_needlesShown)
        ShowNeedles(false);
    if (!m_alert)
        return;
    // Touches come before the lash, so a sting in this update sets the cooldown that blocks a lash
    // in the same one.
    TouchBones(*avatar);
    if (m_hitCooldown <= 0.0f && m_swingTimer <= 0.0f && !avatar->HasFriends() && m_needlesShown &&
        distance < kLashReach * m_scale + orbit) {
        const Vector2 axis = VectorFromAngle(m_rotation - 90.0f);
        // The lash goes towards the avatar's side of the plant's axis. If the axis is (0, -1), the
        // cross product equals the avatar's x offset from the first bone's base, so a negative
        // offset swings left.
        Swing(Cross(axis, avatar->GetPosition() - GetBoneBase(0)) < 0.0f);
        m_swingTimer = RandomRange(3.0f, 7.0f);
    }
}

void Tentacle::TouchBones(Avatar& avatar)
{
    const Vector2 at = avatar.GetPosition();
    const float orbit = avatar.GetOrbitRadius();
    for (int i = 0; i < BoneCount; ++i) {
        const Vector2 tip = GetBoneTip(i);
        // At scale 2 with an orbit of 0.5, the first bone touches within 0.4 * 2 * 0.65 + 0.5 =
        // 1.02 of its tip.
        const float radius = BoneReach[size_t(i)] * m_scale * kTouchFactor + orbit;
        if ((at - tip).GetSquaredLength() >= radius * radius)
            continue;
        if (avatar.HasFriends()) {
            bool swung = false;
            // The first touched bone starts the cooldown, so further bones in this loop do not
            // swing again but still stop the avatar.
            if (m_hitCooldown <= 0.0f) {
                const Vector2 base = GetBoneBase(i);
                // The comparison is the reverse of the lash's, which makes the plant swing away
                // from the avatar.
                Swing(Cross(tip - base, at - base) > 0.0f);
                m_hitCooldown = HitInterval;
                // Taking the larger value means a touch can put off the next lash but not bring it
                // forward.
                m_swingTimer = std::max(m_swingTimer, RandomRange(2.0f, 5.0f));
                m_needleTimer = NeedlePause;
                ShowNeedles(false);
                swung = true;
            }
            // The avatar cannot swim into the bone; on a swing it bounces off.
            const Vector2 n = UnitOrZero(at - tip);
            const float removed = avatar.ClipVelocity(n.x, n.y, 1.0f);
            // A negative value becomes an impulse along n, away from the tip: -2 with n = (1, 0)
            // gives (2, 0).
            if (swung && removed < 0.0f)
                avatar.AddImpulse(-n.x * removed, -n.y * removed, false);
        } else if (m_hitCooldown <= 0.0f && m_needlesShown) {
            m_sting->SetPosition(tip);
            avatar.HitByEnemy(m_sting.get(), 1.0f);
            m_hitCooldown = HitInterval;
            m_swingTimer = std::max(m_swingTimer, RandomRange(2.0f, 5.0f));
            // One sting ends the test, so the remaining bones have no effect in this update.
            return;
        }
    }
}

void Tentacle::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    const Vector2 half(kTentacleVisibleHalfSize * m_scale, kTentacleVisibleHalfSize * m_scale);
    if (!Qel::Aabb2(GetPosition() - half, GetPosition() + half).Intersects(view))
        return;
    // Within this class the scene gets its position, scale and rotation only here, after the view
    // test. The bone positions that Update reads therefore rest on an earlier draw.
    m_scene->SetPosition(GetPosition());
    m_scene->SetScale(Pixels::SceneScale(m_scale));
    m_scene->SetRotation(m_rotation);
    renderQueue.Add(m_scene.get(), 1, m_timeScale);
}

void Tentacle::DebugDraw()
{
    DrawDebugCircle(GetPosition(), m_scale * kLashReach, 0xFF0000FFu);
    const float factor = m_needlesShown ? kNeedleTouchFactor : kTouchFactor;
    for (int i = 0; i < BoneCount; ++i)
        DrawDebugCircle(GetBoneTip(i), BoneReach[size_t(i)] * m_scale * factor, 0xFFFF8000u);
}

void Tentacle::Fields(StateIo& io)
{
    io.Field(m_scale);
    io.Field(m_rotation);
    io.Field(m_amplitude);
    io.Field(m_timeScale);
    io.Field(m_hitCooldown);
    io.Field(m_swingTimer);
    io.Field(m_needleTimer);
    io.Field(m_alert);
    io.Field(m_needlesShown);
    // The frame belongs to the scene, so it passes through a local: saving takes it from the
    // scene, and loading keeps it for StateLoaded.
    int32_t frame = m_scene->GetFrame();
    io.Field(frame);
    io.Require(frame >= 0, "tentacle frame %d", frame);
    m_loadedFrame = std::max(frame, 0);
}

void Tentacle::StateLoaded()
{
    GameObject::StateLoaded();
    m_scene->SetFrame(m_loadedFrame);
    ApplyAmplitude();
    if (m_needlesShown) {
        // The flag was loaded but the scene has not played "Show" yet. Clearing it first gets
        // ShowNeedles past its early return.
        m_needlesShown = false;
        ShowNeedles(true);
    }
}

QEL_REGISTER_CLASS(Tentacle);
PELAMIRA_PLACEABLE_CLASS(Tentacle, 410);
