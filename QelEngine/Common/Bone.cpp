/*
 * Computes a bone's pose from its own properties and, if it has one, its base bone's record, and
 * writes the result to the parent's bone table. Update also keeps a copy of position, end and
 * angle; the render state, the hit test and the drawn handles all work from that copy, not from
 * the table. A base bone has to update before the bones that sit on it, because its record is read
 * as it stands at that moment. Angles are stored in degrees and converted to radians where they
 * are used.
 */
#include "QelEngine/Common/Bone.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace Qel {

namespace {

constexpr float DegreesToRadians = Pi / 180.0f;
// Lengths below this are taken as this, so that nothing divides by zero.
constexpr float MinLength = 0.0001f;

constexpr Color SelectedColor{0xFF00FF00u};
constexpr Color BoneColor{0xFF2020FFu};
constexpr Color RadiusColor{0xFFFFFF00u};
constexpr Color FadeoutColor{0xFFFF0000u};
constexpr float HandleLineWidth = 2.0f;
constexpr float StopperRadius = 5.0f;
// Half circles of the radius capsules.
constexpr int ArcSteps = 20;
// 20 steps of 9 degrees make the 180 degrees of a half circle; change this together with ArcSteps.
constexpr float ArcStepDegrees = 9.0f;

float AtLeastMinLength(float length)
{
    // The sign of a usable length is kept: -50 stays -50, while 0 and -0.00005 both become 0.0001.
    return std::fabs(length) < MinLength ? MinLength : length;
}

// Appends the lines of a capsule of the radius around the segment from the origin to (length, 0):
// its two side lines and a half circle around either end, bulging away from the segment.
void AddCapsule(std::vector<Vector2>& lines, float length, float radius)
{
    // The list holds separate segments, two points each, so every addition must be a pair.
    lines.insert(lines.end(), {Vector2(0.0f, radius), Vector2(length, radius)});
    lines.insert(lines.end(), {Vector2(0.0f, -radius), Vector2(length, -radius)});
    // A negative length puts the end at the left of the origin, so both half circles swap the side
    // they bulge to.
    const float outward = length < 0.0f ? -1.0f : 1.0f;
    // The half circle at the origin faces against the bone, the one at the end along it.
    const struct {
        float centre, side;
    } ends[] = {{0.0f, -outward}, {length, outward}};
    for (const auto& [centre, side] : ends) {
        Vector2 previous;
        for (int step = 0; step <= ArcSteps; ++step) {
            // Runs from -90 to 90 degrees, where the cosine is never negative, so side alone
            // decides which way the arc bulges. The first and last points meet the side lines.
            const float angle = (-90.0f + ArcStepDegrees * float(step)) * DegreesToRadians;
            float c;
            const float s = FastSinCos(angle, c, true);
            const Vector2 point(centre + side * radius * c, radius * s);
            // The first step only records its point, since a segment needs a previous one.
            if (step > 0)
                lines.insert(lines.end(), {previous, point});
            previous = point;
        }
    }
}

} // namespace

void Bone::Register()
{
    AddProperty<Bone, int>("Index", &Bone::GetIndex, &Bone::SetIndex);
    AddProperty<Bone, int>("BaseIndex", &Bone::GetBaseIndex, &Bone::SetBaseIndex);
    AddProperty<Bone, bool>("IKStopper", &Bone::GetIKStopper, &Bone::SetIKStopper);
    AddAnimatableProperty<Bone, float>("Rotation", &Bone::GetRotation, &Bone::SetRotation);
    AddAnimatableProperty<Bone, float>("Length", &Bone::GetLength, &Bone::SetLength);
    AddProperty<Bone, float>("EffectiveRadius", &Bone::GetEffectiveRadius, &Bone::SetEffectiveRadius);
    AddProperty<Bone, float>("FadeoutZone", &Bone::GetFadeoutZone, &Bone::SetFadeoutZone);
    AddProperty<Bone, float>("RefRotation", &Bone::GetRefRotation, &Bone::SetRefRotation);
    AddProperty<Bone, float>("RefLength", &Bone::GetRefLength, &Bone::SetRefLength);
    AddProperty<Bone, Vector2>("RefPosition", &Bone::GetRefPosition, &Bone::SetRefPosition);
    AddAnimatableProperty<Bone, Vector2>("Position", &Bone::GetPosition, &Bone::SetPosition);
    // Old files carry these; reading drops them.
    AddLegacyAnimatableProperty<Bone, float>("SkinningScale", [](const Bone&) { return 0.0f; }, [](Bone&, float) {});
    AddLegacyAnimatableProperty<Bone, float>("SkinningFalloff", [](const Bone&) { return 0.0f; },
                                             [](Bone&, float) {});
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Vector2", "Position")
            .Property("Float", "Rotation", "Group 1 Step 1")
            .Property("Float", "Length", "Group 2 Step 1")
            .Property("Bool", "IKStopper")
            .Property("Int", "Index")
            .Property("Int", "BaseIndex")
            .Property("Float", "EffectiveRadius", "Step 1")
            .Property("Float", "FadeoutZone", "Step 1")
            .Property("Vector2", "RefPosition")
            .Property("Float", "RefRotation")
            .Property("Float", "RefLength")
            .Text();
    });
}

void Bone::SetIndex(int32_t index)
{
    // 0 passes without a warning because it means no bone number.
    if (index != 0 && !BoneTable::IsValidNumber(index))
        Warning(Sprintf("Qel::Bone.SetIndex(): bone number %d is out of range, ignored\n", index));
    m_index = index;
}

void Bone::SetBaseIndex(int32_t index)
{
    if (index != 0 && !BoneTable::IsValidNumber(index))
        Warning(Sprintf("Qel::Bone.SetBaseIndex(): bone number %d is out of range, ignored\n", index));
    m_baseIndex = index;
}

void Bone::Update(int32_t timeMs)
{
    Actor::Update(timeMs);
    Actor* owner = GetParent();
    // A bone that stops here keeps the pose of its last successful update, and its handle is still
    // drawn and hit from that pose.
    if (m_index == 0 || !owner)
        return;
    // Numbers out of range were reported when they were set.
    if (!BoneTable::IsValidNumber(m_index) || (m_baseIndex != 0 && !BoneTable::IsValidNumber(m_baseIndex)))
        return;

    BoneTable& table = owner->GetBoneTable();
    // The base record is copied: taking the own record may grow the table and move it.
    const bool hasBase = m_baseIndex != 0;
    // If the base has not updated yet in this pass, this is its earlier pose and the bone trails
    // behind it.
    const BoneRecord base = hasBase ? table.GetBone(m_baseIndex) : BoneRecord();
    BoneRecord& record = table.GetBone(m_index);

    record.position = m_position;
    record.angle = m_rotation;
    record.length = m_length;
    if (hasBase) {
        // The signed length makes v / d the base's unit direction even when its length is
        // negative, so the across axis does not flip.
        const float d = AtLeastMinLength(base.length);
        const Vector2 v = base.end - base.position;
        // For a base from (0, 0) to (100, 0) and a position of (0.5, 10), v is (100, 0): half a
        // base length along gives (50, 0), and (0, 100) * (10 / 100) gives (0, 10) across, so the
        // bone starts at (150, 10).
        record.position = base.end + v * m_position.x + Vector2(-v.y, v.x) * (m_position.y / d);
        record.angle = base.angle + m_rotation;
    }
    float c;
    const float s = FastSinCos(record.angle * DegreesToRadians, c, true);
    // Taken from the final angle, after the base's was added. A negative length puts the end
    // behind the start.
    record.end = record.position + Vector2(record.length * c, record.length * s);

    m_currentPosition = record.position;
    m_currentEnd = record.end;
    m_currentAngle = record.angle;

    // Position, angle, length and end are already written by now; only the skinning matrix is left
    // as it was.
    if (m_refLength == 0.0f)
        return;
    const float r = AtLeastMinLength(m_refLength);
    Matrix32 reference;
    reference.SetTransform(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), m_refRotation * DegreesToRadians, m_refPosition);
    Matrix32 current;
    // Stretches along the bone only: a length of 150 over a reference length of 100 scales x by
    // 1.5 and leaves y at 1.
    current.SetTransform(Vector2(0.0f, 0.0f), Vector2(record.length / r, 1.0f), record.angle * DegreesToRadians,
                         record.position);
    // The left factor applies first: a point goes from the reference pose into the bone's frame,
    // then out to the current pose. Swapping the factors would break the skinning.
    record.skinning = reference.GetInverse() * current;
}

Matrix32 Bone::GetBoneTransform() const
{
    Matrix32 m;
    // Carries no stretch, so the frame stays in plain units and the outline and hit test use
    // m_length directly.
    m.SetRotationTranslation(1.0f, m_currentAngle * DegreesToRadians, m_currentPosition);
    return m;
}

RenderState Bone::ComputeRenderState(const RenderState& parent) const
{
    RenderState state = parent;
    // The bone's own transform comes first, then the parent's, the same order as in the skinning
    // matrix.
    state.matrix = GetBoneTransform() * parent.matrix;
    return state;
}

float Bone::GetHalfWidth() const
{
    // A tenth of the length, held between 5 and 10: a length of 80 gives 8, 30 gives 5 and 400
    // gives 10.
    return std::clamp(0.1f * std::fabs(m_length), 5.0f, 10.0f);
}

bool Bone::HitTestSelf(const RenderState& state, const Vector2& point) const
{
    if (!GetToolMode())
        return false;
    // In the bone's frame the bone lies on the x axis from 0 to m_length, so the test needs only x
    // and y.
    const Vector2 q = state.matrix.GetInverse().TransformPoint(point);
    // Both bounds are strict, so a bone of length 0 is never hit.
    const bool along = m_length >= 0.0f ? q.x > 0.0f && q.x < m_length : q.x < 0.0f && q.x > m_length;
    return along && std::fabs(q.y) < GetHalfWidth();
}

void Bone::Render(const RenderState& state)
{
    const Actor* owner = GetParent();
    if (!GetToolMode() || !owner || !(owner->GetAttributes() & ShowHandles))
        return;
    PlatformRenderer& renderer = RendererSubsystem::Get();
    const bool selected = (GetAttributes() & ShowSelection) != 0;
    BeginRender(state);
    std::vector<Vector2> lines;
    if (selected) {
        // Two capsules, drawn separately because each has its own colour: the effective radius,
        // then that radius plus the fadeout zone.
        AddCapsule(lines, m_length, m_effectiveRadius);
        renderer.DrawLines(lines.data(), int(lines.size()), HandleLineWidth, RadiusColor);
        lines.clear();
        AddCapsule(lines, m_length, m_effectiveRadius + m_fadeoutZone);
        renderer.DrawLines(lines.data(), int(lines.size()), HandleLineWidth, FadeoutColor);
        lines.clear();
    }
    const Color color = selected ? SelectedColor : BoneColor;
    if (m_ikStopper)
        renderer.DrawGradientCircle2d(Vector2(0.0f, 0.0f), StopperRadius, color, color, -1);
    const float halfWidth = GetHalfWidth();
    const Vector2 origin(0.0f, 0.0f);
    const Vector2 end(m_length, 0.0f);
    const Vector2 left(0.1f * m_length, halfWidth);
    const Vector2 right(0.1f * m_length, -halfWidth);
    // Five segments as point pairs: the centre line, then a kite from the origin through left, the
    // end and right back to the origin. Its widest place is a tenth of the way along.
    const Vector2 outline[] = {origin, end, origin, left, left, end, end, right, right, origin};
    renderer.DrawLines(outline, int(std::size(outline)), HandleLineWidth, color);
    EndRender();
}

void Bone::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    // Whether the parent shows handles is not tested here but in Render, so an item can be added
    // that draws nothing.
    if (GetToolMode() && list)
        list->Add(this, state, nullptr, BlendModeToDrawMode(state.blendMode), int(state.blendMode));
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Bone);
