/*
 * Free helpers for game code: angle and approach arithmetic, geometry, edits to scene trees,
 * copies from three scene files, number parsing, sound and cursor control. The scene libraries,
 * the current music and the cursor state are globals without a lock, so calls that touch them must
 * not overlap. In the libraries, a SceneUseRecord notes the names asked for, PrepareSceneCopies
 * clones them ahead in time slices, and the getters hand out those clones before making new ones.
 */
#include "src/Common/GameUtils.h"

#include "src/Common/Pixels.h"
#include "src/Common/PositionalAudio.h"
#include "src/Common/SceneFromFile.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/DistortionMesh.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Movie.h"
#include "QelEngine/Common/NineGrid.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include "Host/Os/Cursor.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>

// Angles, approach and random values -----------------------------------------------------------

float Sign(float x)
{
    // A NaN fails both comparisons and gives 0, as zero does.
    return x < 0.0f ? -1.0f : (x > 0.0f ? 1.0f : 0.0f);
}

// Brings an angle into 0 to 360 with both ends allowed: 450 gives 90, -90 gives 270. Angles
// already in range come back unchanged, so 0 and 360 stay distinct.
float NormalizeAngle(float degrees)
{
    // Whole turns are taken off in one step: huge angles cost no more than small ones, and the
    // result is exact.
    if (!std::isfinite(degrees))
        return 0.0f;
    if (degrees > 360.0f) {
        // A positive number of whole turns ends at 360, not 0: 720 leaves a rest of 0 and returns
        // 360. On the negative side below, -720 returns 0.
        const float rest = std::fmod(degrees, 360.0f);
        return rest == 0.0f ? 360.0f : rest;
    }
    if (degrees < 0.0f) {
        const float rest = std::fmod(degrees, 360.0f);
        return rest < 0.0f ? rest + 360.0f : 0.0f;
    }
    return degrees;
}

// The signed turn that leads from a to b, from -180 to 180. For 350 and 10, d is -340; adding 180
// gives -160, fmod keeps it, and adding 180 again gives 20. An exact half turn keeps the sign of
// d.
float AngleDifference(float a, float b)
{
    const float d = b - a;
    if (!std::isfinite(d))
        return 0.0f;
    // Above a + 180, b comes down by turns until it is at most a + 180; below a - 180, it goes
    // up by turns until it is at least a - 180.
    if (d > 180.0f) {
        const float rest = std::fmod(d - 180.0f, 360.0f);
        return rest == 0.0f ? 180.0f : rest - 180.0f;
    }
    if (d < -180.0f) {
        const float rest = std::fmod(d + 180.0f, 360.0f);
        return rest == 0.0f ? -180.0f : rest + 180.0f;
    }
    return d;
}

Qel::Vector2 VectorFromAngle(float degrees)
{
    // The product is formed in double and rounded to float once. VectorFromAngleInFloat divides in
    // float, so the last bits can differ and the two are not interchangeable where results must
    // match exactly.
    return VectorFromAngleRadians(float(double(degrees) * 0.017453292519943295));
}

Qel::Vector2 VectorFromAngleInFloat(float degrees)
{
    return VectorFromAngleRadians(degrees / kRadiansToDegrees);
}

Qel::Vector2 VectorFromAngleRadians(float radians)
{
    return {std::cos(radians), std::sin(radians)};
}

float AngleFromVector(const Qel::Vector2& v)
{
    return std::atan2(v.y, v.x) * kRadiansToDegrees;
}

// Rounds after the multiplication and again after the division, while AngleFromVector scales by a
// single constant; the last bits can differ.
float AngleFromVectorStepwise(const Qel::Vector2& v)
{
    return std::atan2(v.y, v.x) * 180.0f / std::numbers::pi_v<float>;
}

float AngleFromVectorInDouble(const Qel::Vector2& v)
{
    return float(std::atan2(double(v.y), double(v.x)) * 180.0 / std::numbers::pi);
}

Qel::Vector2 UnitOrZero(const Qel::Vector2& v)
{
    const float length = v.GetLength();
    // The test keeps the zero vector from a division by zero, and a NaN length fails it too.
    return length > 0.0f ? v * (1.0f / length) : Qel::Vector2(0.0f, 0.0f);
}

Qel::Vector2 FiniteUnitOrZero(const Qel::Vector2& v)
{
    const float length = v.GetLength();
    // An infinite length would make the factor 0, and an infinite component times 0 is NaN; such a
    // vector gives zero here.
    return length > 0.0f && std::isfinite(length) ? v * (1.0f / length) : Qel::Vector2(0.0f, 0.0f);
}

Qel::Vector2 ClampLength(const Qel::Vector2& v, float maxLength)
{
    const float length = v.GetLength();
    // A vector at or under the limit is returned untouched, without rounding. A longer one keeps
    // its direction: (3, 4) with a limit of 2.5 is scaled by 0.5 to (1.5, 2).
    if (length > maxLength)
        return v * (maxLength / length);
    return v;
}

float RandomRange(float a, float b)
{
    // The bounds may come in either order: a draw of 0.25 between 10 and 2 gives 10 + 0.25 * -8 =
    // 8.
    return a + Qel::RandomFloat(0) * (b - a);
}

float RandomRange(const Range& range)
{
    return RandomRange(range.min, range.max);
}

Qel::Vector2 RandomInSquare(float reach)
{
    // Two statements fix the order of the draws, y first. Calls written as constructor arguments
    // would run in an unspecified order, and the same random sequence could then give other
    // points.
    const float y = RandomRange(-reach, reach);
    const float x = RandomRange(-reach, reach);
    return Qel::Vector2(x, y);
}

// Moves value by a part that grows with the distance plus a constant part, and returns true on
// arrival. From 0 to 10 with minimum 2, rate 4 and dt 0.1, the step is (40 + 2) * 0.1 = 4.2. The
// minimum lets the motion end; a small rate alone would only keep shrinking the distance.
bool MoveTowards(float& value, float target, float minimum, float rate, float dt)
{
    // A target that is no number leaves the value alone; a value that is none takes the target.
    if (!std::isfinite(target))
        return false;
    if (std::isnan(value)) {
        value = target;
        return true;
    }
    const float distance = std::fabs(target - value);
    const float step = (distance * rate + minimum) * dt;
    // A step that would reach or pass the target lands on it exactly, so the value does not swing
    // around it.
    if (step >= distance) {
        value = target;
        return true;
    }
    value += target > value ? step : -step;
    return false;
}

// Works on its own copy of value and drops the arrival flag; a caller that must know about arrival
// needs MoveTowards.
float ApproachValue(float value, float target, float minimum, float rate, float dt)
{
    MoveTowards(value, target, minimum, rate, dt);
    return value;
}

// MoveTowards for a point, with the step measured along the straight line, so both axes arrive
// together. With an offset of (30, 40) the distance is 50, and a step of 10 moves the point by (6,
// 8).
bool MovePointTowards(Qel::Vector2& point, const Qel::Vector2& target, float minimum, float rate, float dt)
{
    if (!std::isfinite(target.x) || !std::isfinite(target.y))
        return false;
    const Qel::Vector2 offset = target - point;
    const float distance = offset.GetLength();
    const float step = (distance * rate + minimum) * dt;
    // With a step of zero or more, a distance of 0 ends here, which keeps the division below from
    // dividing by zero. A point that is NaN jumps to the target.
    if (step >= distance || std::isnan(distance)) {
        point = target;
        return true;
    }
    point += offset * (step / distance);
    return false;
}

// Turns the shorter way round and returns true on arrival. The angle is not normalized on the way:
// from 350 towards 10 in steps of 5 it goes through 355, 360 and 365, and then becomes exactly 10.
bool RotateTowardsAngle(float& angle, float target, float minimum, float rate, float dt, float maximum)
{
    // An angle that is no number (its difference reads 0) takes the target at once.
    if (!std::isfinite(target))
        return false;
    const float difference = AngleDifference(angle, target);
    const float distance = std::fabs(difference);
    float speed = minimum + rate * distance;
    // A negative maximum means no limit. A maximum of 0 holds the angle still unless it already
    // points at the target.
    if (maximum >= 0.0f && speed >= maximum)
        speed = maximum;
    if (speed * dt >= distance) {
        angle = target;
        return true;
    }
    angle += difference > 0.0f ? speed * dt : -speed * dt;
    return false;
}

// Geometry -----------------------------------------------------------------------------------

Qel::Vector2 IntersectRayWithRect(const Qel::Vector2& point, const Qel::Vector2& direction, const Qel::Aabb2& box,
                                  int* side)
{
    auto answer = [side](int which, Qel::Vector2 at) {
        if (side)
            *side = which;
        return at;
    };
    // The left or right edge that the direction faces is tried first, then the top or bottom one,
    // so an exact corner counts as left or right. From (2, 2) in a box from 0 to 10, direction (1,
    // 2) meets x = 10 at y = 18, outside, and then y = 10 at x = 6, which is the answer. The point
    // is taken to lie inside the box, as the sign of the way to the edge is not tested.
    if (direction.x < 0.0f || direction.x > 0.0f) {
        const float edge = direction.x < 0.0f ? box.min.x : box.max.x;
        const float y = point.y + (edge - point.x) / direction.x * direction.y;
        if (y >= box.min.y && y <= box.max.y)
            return answer(direction.x < 0.0f ? RectLeft : RectRight, {edge, y});
    }
    if (direction.y < 0.0f || direction.y > 0.0f) {
        const float edge = direction.y < 0.0f ? box.min.y : box.max.y;
        const float x = point.x + (edge - point.y) / direction.y * direction.x;
        if (x >= box.min.x && x <= box.max.x)
            return answer(direction.y < 0.0f ? RectTop : RectBottom, {x, edge});
    }
    // A zero direction ends here. The point (0, 0) could also be a real hit, so only the side
    // tells the two apart.
    return answer(RectNoSide, {0.0f, 0.0f});
}

// The result is measured from p1 along d1 and is negative behind p1. It is a true length only if
// d1 has length 1. From (0, 0) along (1, 0), the line through (5, 5) along (0, -1) gives cross -1,
// t = 5 and distance 5.
bool IntersectLines(const Qel::Vector2& p1, const Qel::Vector2& d1, const Qel::Vector2& p2, const Qel::Vector2& d2,
                    float& distance)
{
    const float cross = d1.x * d2.y - d1.y * d2.x;
    // Written as a negation so that a NaN also counts as no crossing. The cross product grows with
    // the lengths of both directions, so the limit for near-parallel lines depends on them too. On
    // false, distance keeps its old value.
    if (!(std::fabs(cross) >= 0.001f))
        return false;
    const Qel::Vector2 between = p2 - p1;
    const float t = (between.x * d2.y - between.y * d2.x) / cross;
    // X = p1 + t d1, so (X - p1) . d1 = t |d1|^2.
    distance = t * d1.GetSquaredLength();
    return true;
}

Qel::Vector2 GetWorldPosition(const Qel::Graphic& graphic)
{
    // The position is given in the parent's space, so the parent's transform is applied; the
    // graphic's own transform would count its position twice.
    if (const Qel::Actor* parent = graphic.GetParent())
        return parent->GetWorldTransform().TransformPoint(graphic.GetPosition());
    return graphic.GetPosition();
}

Qel::Vector2 GetGraphicCenter(const Qel::Graphic& graphic)
{
    return graphic.GetWorldTransform().TransformPoint(graphic.GetSize() * 0.5f);
}

Qel::Vector2 GetGraphicCorner(const Qel::Graphic& graphic)
{
    // The size, taken as a local point, is the corner opposite the local origin, so the result
    // follows rotation and scale.
    return graphic.GetWorldTransform().TransformPoint(graphic.GetSize());
}

Qel::Vector2 GetGraphicPointAtAngle(const Qel::Bone& bone)
{
    // The pose is in the skeleton's space, which the bone's transform carries to the world.
    return bone.GetWorldTransform().TransformPoint(bone.GetCurrentEnd());
}

namespace {

void AddRectangle(Qel::Aabb2& box, const Qel::Matrix32& matrix, const Qel::Vector2& size)
{
    // All four corners are needed: under a rotation any of them can be the outermost.
    box.AddPoint(matrix.TransformPoint({0.0f, 0.0f}));
    box.AddPoint(matrix.TransformPoint({size.x, 0.0f}));
    box.AddPoint(matrix.TransformPoint({0.0f, size.y}));
    box.AddPoint(matrix.TransformPoint(size));
}

// The mesh's corner points lie in the space its parent hands down: a mesh keeps that matrix.
void AddMeshCorners(Qel::Aabb2& box, const Qel::Matrix32& matrix, const Qel::DistortionMesh& mesh)
{
    // The corners are looked up only when there is exactly one child for each point; otherwise the
    // mesh adds nothing to the box.
    if (mesh.GetPointCount() == 0 || int(mesh.GetChildren().GetCount()) != mesh.GetPointCount())
        return;
    // Both counts serve as the index of the last point: 2 rows and 3 columns give the corners (0,
    // 0), (0, 3), (2, 0) and (2, 3).
    const int rows = mesh.GetNumRows();
    const int columns = mesh.GetNumCols();
    for (auto [row, column] : {std::pair{0, 0}, {0, columns}, {rows, 0}, {rows, columns}})
        box.AddPoint(matrix.TransformPoint(mesh.GetPoint(row, column)->GetPosition()));
}

// The classes whose own rectangle counts in the first pass of GetWorldBounds. Other graphics count
// there through their children, or through their corner points if they are a mesh.
bool ShowsContent(const Qel::Graphic& graphic)
{
    return Qel::DynamicCast<Qel::Image>(&graphic) || Qel::DynamicCast<Qel::Text>(&graphic) ||
           Qel::DynamicCast<Qel::Movie>(&graphic) || Qel::DynamicCast<Qel::NineGrid>(&graphic);
}

// Visibility is the Visible flag: a scene made a moment ago has no settled layout yet, but it
// has its bounds.
void AddBounds(const Qel::Actor& actor, const Qel::Matrix32& parentMatrix, bool everyGraphic, Qel::Aabb2& box)
{
    const auto* graphic = Qel::DynamicCast<Qel::Graphic>(&actor);
    // A hidden graphic takes its whole subtree out of the bounds. An actor that is no graphic adds
    // no rectangle but still passes its matrix on to its children.
    if (graphic && !graphic->GetVisible())
        return;
    Qel::RenderState parentState;
    parentState.matrix = parentMatrix;
    const Qel::Matrix32 matrix = actor.ComputeRenderState(parentState).matrix;
    if (graphic) {
        if (everyGraphic || ShowsContent(*graphic))
            AddRectangle(box, matrix, graphic->GetSize());
        else if (const auto* mesh = Qel::DynamicCast<Qel::DistortionMesh>(&actor))
            AddMeshCorners(box, parentMatrix, *mesh);
    }
    for (const auto& entry : actor.GetChildren())
        if (entry.item)
            AddBounds(*entry.item, matrix, everyGraphic, box);
}

} // namespace

Qel::Aabb2 GetWorldBounds(const Qel::Actor& actor)
{
    const Qel::Actor* parent = actor.GetParent();
    const Qel::Matrix32 start = parent ? parent->GetWorldTransform() : Qel::Matrix32::Identity();
    Qel::Aabb2 box;
    AddBounds(actor, start, false, box);
    // The first pass measures content only. If it finds none, as with a bare container, the second
    // takes the rectangle of each visible graphic. The box is still empty if the actor itself is a
    // hidden graphic.
    if (box.IsEmpty())
        AddBounds(actor, start, true, box);
    return box;
}

void SetActorAlpha(Qel::Graphic& graphic, float alpha)
{
    const float scaled = alpha * 255.0f;
    // The limits are tested before the cast, because converting a negative, too large or NaN float
    // to an unsigned integer is undefined. The fraction is cut off: 0.5 gives 127.5 and is stored
    // as 127. A NaN ends as 0.
    const uint32_t byte = scaled >= 255.0f ? 255u : (scaled >= 1.0f ? uint32_t(scaled) : 0u);
    graphic.SetColor(Qel::Color((graphic.GetColor().value & 0x00FFFFFFu) | byte << 24));
}

// Colours ------------------------------------------------------------------------------------

Qel::Color WhiteWithAlpha(float alpha)
{
    Qel::Color color;
    color.Set(1.0f, 1.0f, 1.0f, alpha);
    return color;
}

// Scene trees --------------------------------------------------------------------------------

void ReplaceActor(Qel::Actor* old, Qel::Actor* replacement, bool deleteOld)
{
    QEL_ASSERT(old && replacement);
    Qel::Actor* parent = old->GetParent();
    QEL_ASSERT(parent);
    replacement->Assign(*old);
    if (deleteOld) {
        // old goes away: its children move instead of being copied.
        replacement->CopyChildrenFrom(*old);
    } else {
        for (const auto& entry : old->GetChildren())
            if (entry.item)
                replacement->GetChildren().Add(entry.item->Clone(), entry.tag);
    }
    Qel::ActorCollection& siblings = parent->GetChildren();
    // Index and tag are read while old is still in the list. The replacement then takes the same
    // slot and tag, so the order of the siblings does not change.
    const uint32_t index = siblings.GetIndex(old);
    const int32_t tag = siblings.GetTag(index);
    siblings.RemoveAt(index);
    siblings.InsertAt(index, replacement, tag);
    if (deleteOld)
        delete old;
}

void ReplaceAudioWithPositionalAudio(Qel::Actor& root)
{
    Qel::ActorCollection& children = root.GetChildren();
    // The loop goes by index because ReplaceActor removes and inserts in this very list, which
    // could upset an iterator. The slot is refilled each time, so index and count still fit.
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        Qel::Actor* child = children.Get(i);
        // Actors already converted are passed over, so a second run does not replace them again.
        if (!child || Qel::DynamicCast<PositionalAudio>(child))
            continue;
        if (Qel::DynamicCast<Qel::Audio>(child))
            ReplaceActor(child, new PositionalAudio, true);
        else
            ReplaceAudioWithPositionalAudio(*child);
    }
}

void ResetAddBlendRecursive(Qel::Actor& root)
{
    if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(&root); graphic && graphic->GetBlendMode() == Qel::BlendMode::Add)
        graphic->SetBlendMode(Qel::BlendMode::Default);
    for (const auto& entry : root.GetChildren())
        if (entry.item)
            ResetAddBlendRecursive(*entry.item);
}

void ClearParticlesRecursive(Qel::Actor& root)
{
    if (auto* emitter = Qel::DynamicCast<Qel::ParticleEmitter>(&root))
        emitter->ClearParticles();
    for (const auto& entry : root.GetChildren())
        if (entry.item)
            ClearParticlesRecursive(*entry.item);
}

void RestartAnimationsRecursive(Qel::Actor& actor)
{
    // Named markers mean the owner plays the scene itself.
    for (const auto& entry : actor.GetMarkers())
        if (entry.item && !entry.item->name.empty())
            return;
    // Not reached below an actor with a named marker, so its whole subtree is left alone while the
    // walk goes on with its siblings.
    for (const auto& entry : actor.GetChildren())
        if (entry.item)
            RestartAnimationsRecursive(*entry.item);
    actor.PlayFromFrame(0);
}

Qel::Graphic& GetChildGraphic(const Qel::Actor& actor, const char* name)
{
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(actor.GetChild(name, true));
    QEL_ASSERT_MSG(graphic, std::string("Not a graphic: ") + name);
    return *graphic;
}

void PlayMarkerByName(Qel::Actor& root, const std::string& actorName, const std::string& markerName)
{
    if (root.GetName() == actorName) {
        root.PlayMarker(markerName);
        // Ends only this branch. Actors of the same name elsewhere in the tree play the marker
        // too, but one below a match does not.
        return;
    }
    for (const auto& entry : root.GetChildren())
        if (entry.item)
            PlayMarkerByName(*entry.item, actorName, markerName);
}

namespace {

// Puts the scene at a fraction of the way from a to b: 0.25 is a quarter of the time between their
// frames, cut to a whole number. The fraction is not limited, so values outside 0 to 1 go beyond
// the markers. Update(0) applies the new time without advancing it.
void SetTimeBetween(Qel::Actor& scene, const Qel::Marker& a, const Qel::Marker& b, float fraction)
{
    const double start = Qel::Actor::TimeOfFrame(a.frame);
    const double end = Qel::Actor::TimeOfFrame(b.frame);
    scene.SetTime(int32_t(start + (end - start) * double(fraction)));
    scene.Update(0);
}

} // namespace

void SetAnimationProgress(Qel::Actor& scene, float fraction)
{
    const Qel::MarkerCollection& markers = scene.GetMarkers();
    QEL_ASSERT(markers.GetCount() >= 2);
    // Uses the first two markers by position in the collection, whatever their names.
    SetTimeBetween(scene, *markers.Get(0u), *markers.Get(1u), fraction);
}

void SetAnimationBetweenMarkers(Qel::Actor& scene, const std::string& markerA, const std::string& markerB,
                                float fraction)
{
    const Qel::MarkerCollection& markers = scene.GetMarkers();
    // Both names must exist, as the markers found are dereferenced at once.
    SetTimeBetween(scene, *markers.Get(markerA), *markers.Get(markerB), fraction);
}

void FindTextsByName(Qel::Actor& actor, const std::string& name, std::vector<Qel::Text*>& texts, bool recursive,
                     bool partial)
{
    // The actor itself is not tested, only what lies below it. Matches are appended, so earlier
    // entries in texts stay, and a text comes before its own descendants. With partial set, an
    // empty name matches every text.
    for (const auto& entry : actor.GetChildren()) {
        if (!entry.item)
            continue;
        if (auto* text = Qel::DynamicCast<Qel::Text>(entry.item)) {
            const std::string& own = text->GetName();
            if (partial ? own.find(name) != std::string::npos : own == name)
                texts.push_back(text);
        }
        if (recursive)
            FindTextsByName(*entry.item, name, texts, true, partial);
    }
}

void SetTextByName(Qel::Actor& actor, const std::string& name, const std::string& text)
{
    std::vector<Qel::Text*> texts;
    FindTextsByName(actor, name, texts, true, false);
    for (Qel::Text* found : texts)
        found->SetText(text);
}

void AppendTextByName(Qel::Actor& actor, const std::string& name, const std::string& text)
{
    std::vector<Qel::Text*> texts;
    FindTextsByName(actor, name, texts, true, false);
    // A dictionary key ("$STAGE") becomes its text first: with the suffix it would no longer be one.
    for (Qel::Text* found : texts)
        found->SetText(Qel::ExpandText(found->GetText()) + text);
}

// Libraries ----------------------------------------------------------------------------------

namespace {

// One scene file and the copies made from it. The file is loaded on first need and kept until
// ReleaseSceneLibraries. The prepared copies are owned here until Instantiate hands them out.
struct SceneLibrary {
    const char* path;
    const char* missing;
    std::unique_ptr<SceneFromFile> scene;
    // Copies made ahead, by name, and the names noted while a record lives and when it ended.
    std::unordered_map<std::string, std::vector<std::unique_ptr<Qel::Graphic>>> prepared = {};
    // The total over all lists in prepared; each push and pop there must change it too.
    size_t preparedCount = 0;
    // The number of living SceneUseRecord objects. Names go into noting while it is above 0, and
    // into noted when it falls back to 0.
    int recording = 0;
    std::vector<std::string> noting = {};
    std::vector<std::string> noted = {};
    // The notes that had their copies made.
    size_t notedMade = 0;
};

SceneLibrary g_characters{"Data\\characters.scene", "Character %s not found.", nullptr};
SceneLibrary g_items{"Data\\items.scene", "Item %s not found.", nullptr};
SceneLibrary g_effects{"Data\\effects.scene", "Effect %s not found.", nullptr};

// Recording, preparing and releasing loop over this list, so a new library must be added here as
// well.
constexpr SceneLibrary* kLibraries[] = {&g_characters, &g_items, &g_effects};

// Clones the named graphic, wherever it sits in the scene, and gives the clone to the caller to
// own. An unknown name or an actor that is no graphic is a panic, not a null result.
Qel::Graphic* Copy(SceneLibrary& library, const std::string& name)
{
    if (!library.scene)
        library.scene = std::make_unique<SceneFromFile>(library.path);
    const Qel::Actor* found = library.scene->FindChild(name, true);
    if (!found)
        QEL_PANIC(Qel::Sprintf(library.missing, name.c_str()));
    Qel::Actor* copy = found->Clone();
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(copy);
    if (!graphic) {
        delete copy;
        QEL_PANIC(Qel::Sprintf("%s in %s is not a graphic", name.c_str(), library.path));
    }
    // Pixels to world units; SetScale invalidates the cached transform.
    graphic->SetScale(Pixels::ToGameUnits(graphic->GetScale()));
    return graphic;
}

Qel::Graphic* Instantiate(SceneLibrary& library, const std::string& name)
{
    // Noted before the prepared copies are looked at, so a request served from them counts as a
    // use as well.
    if (library.recording > 0)
        library.noting.push_back(name);
    if (library.preparedCount > 0)
        if (auto it = library.prepared.find(name); it != library.prepared.end() && !it->second.empty()) {
            // Ownership is released before the entry is popped; popping first would delete the
            // copy.
            Qel::Graphic* copy = it->second.back().release();
            it->second.pop_back();
            --library.preparedCount;
            return copy;
        }
    return Copy(library, name);
}

// The notes and notedMade stay as they are, so PrepareSceneCopies does not remake the dropped
// copies until another record ends.
void DropPrepared(SceneLibrary& library)
{
    library.prepared.clear();
    library.preparedCount = 0;
}

} // namespace

Qel::Graphic* GetCharacter(const std::string& name)
{
    return Instantiate(g_characters, name);
}

Qel::Graphic* GetItem(const std::string& name)
{
    return Instantiate(g_items, name);
}

Qel::Graphic* GetEffect(const std::string& name)
{
    return Instantiate(g_effects, name);
}

// The getter for effects that may be absent: a missing file or name gives null, where GetEffect
// would panic. The scene is loaded here so that the name can be looked up before Instantiate is
// called.
Qel::Graphic* FindEffect(const std::string& name)
{
    if (!g_effects.scene && !Qel::FileExists(g_effects.path))
        return nullptr;
    if (!g_effects.scene)
        g_effects.scene = std::make_unique<SceneFromFile>(g_effects.path);
    return g_effects.scene->FindChild(name, true) ? Instantiate(g_effects, name) : nullptr;
}

// The next request loads the file again. Graphics already handed out belong to their callers and
// are not touched.
void ReleaseSceneLibraries()
{
    for (SceneLibrary* library : kLibraries) {
        DropPrepared(*library);
        library->scene.reset();
    }
}

SceneUseRecord::SceneUseRecord()
{
    // Records may nest. Only the outermost one, which finds the count at 0, starts an empty list;
    // inner ones add to it.
    for (SceneLibrary* library : kLibraries)
        if (library->recording++ == 0)
            library->noting.clear();
}

SceneUseRecord::~SceneUseRecord()
{
    for (SceneLibrary* library : kLibraries)
        if (--library->recording == 0) {
            // The new notes replace the old ones, and preparing starts again at the first. Names
            // are kept once per use: three requests for one name lead to three copies. The clear
            // gives the moved-from list a known state.
            library->noted = std::move(library->noting);
            library->noting.clear();
            library->notedMade = 0;
        }
}

bool PrepareSceneCopies(double budgetMs)
{
    const auto start = std::chrono::steady_clock::now();
    const auto spentMs = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    bool first = true;
    for (SceneLibrary* library : kLibraries)
        while (library->notedMade < library->noted.size()) {
            // The time is checked between copies, so a call can exceed the budget by the length of
            // one copy. The first copy is made without a check, so even a budget of 0 makes
            // progress and repeated calls reach true.
            if (!first && spentMs() >= budgetMs)
                return false;
            first = false;
            const std::string& name = library->noted[library->notedMade++];
            // Calls Copy and not Instantiate, which would note the name again and could hand back
            // a copy already prepared.
            library->prepared[name].emplace_back(Copy(*library, name));
            ++library->preparedCount;
        }
    return true;
}

size_t CountPreparedSceneCopies()
{
    size_t count = 0;
    for (const SceneLibrary* library : kLibraries)
        count += library->preparedCount;
    return count;
}

void DropPreparedSceneCopies()
{
    for (SceneLibrary* library : kLibraries)
        DropPrepared(*library);
}

// Tokens and numbers -------------------------------------------------------------------------

bool ReadToken(std::string_view& cursor, std::string& token)
{
    size_t start = 0;
    while (start < cursor.size() && IsSpace(cursor[start]))
        ++start;
    size_t end = start;
    while (end < cursor.size() && !IsSpace(cursor[end]))
        ++end;
    // The cursor ends right behind the token: "  ab cd" gives "ab" and leaves " cd". With only
    // blanks left, token and cursor end up empty and the result is false.
    token.assign(cursor.substr(start, end - start));
    cursor.remove_prefix(end);
    return !token.empty();
}

namespace {

// from_chars takes no plus sign; a sign followed by another sign is no number either.
std::string_view WithoutPlus(std::string_view token)
{
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+')
        token.remove_prefix(1);
    return token;
}

} // namespace

std::optional<float> ParseFloatToken(std::string_view token)
{
    token = WithoutPlus(token);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be used up, so "1.5x" fails. from_chars accepts "inf" and "nan", which
    // the last test rejects.
    if (token.empty() || error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int32_t> ParseIntToken(std::string_view token)
{
    token = WithoutPlus(token);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // "12.5" stops at the point and fails, and "3000000000" fails as out of range for 32 bits.
    if (token.empty() || error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

std::string FormatThousands(int32_t number)
{
    return InsertThousandsSeparators(std::to_string(number));
}

std::string InsertThousandsSeparators(const std::string& digits)
{
    const Qel::Application* application = Qel::Application::InstanceIfExists();
    // Without an application or its localization the separator is empty, and the digits come back
    // ungrouped.
    const std::string separator =
        application && application->localization ? application->localization->GetString("THOUSANDS_SEPARATOR") : "";
    // The sign stays in front: "-123" is no group of its own.
    const bool negative = !digits.empty() && digits[0] == '-';
    std::string rest = negative ? digits.substr(1) : digits;
    std::string result;
    for (;;) {
        // Groups are taken from the right and put in front of the result: with a comma, "1234567"
        // gives "567", then "234,567", then "1,234,567". The loop ends before a separator is added
        // once fewer than four digits remain, so none stands in front.
        const size_t take = std::min<size_t>(3, rest.size());
        result.insert(0, rest, rest.size() - take, take);
        if (rest.size() < 4)
            break;
        rest.resize(rest.size() - 3);
        result.insert(0, separator);
    }
    return negative ? "-" + result : result;
}

void SkipBlanksAndComments(Qel::Stream& stream)
{
    // The lexer leaves the stream where it stopped.
    Qel::Lexer(stream).SkipWhitespace();
}

// Sound, input and cursor --------------------------------------------------------------------

namespace {

std::string g_musicName;
// Changes together with g_musicName: both are reset when the music stops, and 0 means there is no
// channel to stop.
uint32_t g_musicChannel = 0;
bool g_cursorShown = true;
int g_savedCursorX = 0;
int g_savedCursorY = 0;

} // namespace

uint32_t PlaySoundFile(const std::string& path)
{
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    const uint32_t channel = sound.PlaySound(Qel::SoundGroupType::SFX, path);
    sound.ResumeChannel(channel, 0.0f);
    return channel;
}

uint32_t PlaySoundFileVolumePan(const std::string& path, float volume, float pan)
{
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    const uint32_t channel = sound.PlaySound(Qel::SoundGroupType::SFX, path);
    // Volume and pan are set before the channel is resumed, so the sound does not start with other
    // values.
    sound.SetChannelVolume(channel, volume, 0.0f);
    sound.SetChannelPan(channel, pan, 0.0f);
    sound.ResumeChannel(channel, 0.0f);
    return channel;
}

void PlayMusic(const std::string& name, bool fadeIn, bool loop)
{
    // Asking for the current track again leaves it playing without a break; fadeIn and loop are
    // then ignored.
    if (name == g_musicName)
        return;
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    // The old track fades out over one second while the new one starts, so the two overlap. An
    // empty name only stops the old one.
    if (g_musicChannel != 0)
        sound.StopChannel(g_musicChannel, 1.0f);
    g_musicChannel = 0;
    g_musicName.clear();
    if (name.empty())
        return;
    g_musicName = name;
    g_musicChannel = sound.PlayStream(Qel::SoundGroupType::MUSIC, name);
    if (loop)
        sound.SetChannelLoopCount(g_musicChannel, -1);
    sound.ResumeChannel(g_musicChannel, fadeIn ? 1.0f : 0.0f);
    // The fade starts from silence at once, not at the next frame's update.
    if (fadeIn)
        sound.Update(0.0f);
}

void StopMusic(float fadeSeconds)
{
    if (g_musicChannel != 0)
        Qel::SoundSystem::Instance().StopChannel(g_musicChannel, fadeSeconds);
    // Forgetting the name matters as well: PlayMusic would otherwise take the same track for one
    // still playing and return.
    g_musicChannel = 0;
    g_musicName.clear();
}

const std::string& GetCurrentMusic()
{
    return g_musicName;
}

uint32_t GetCurrentMusicChannel()
{
    return g_musicChannel;
}

ScopedAudioMute::ScopedAudioMute() : m_previous(Qel::Audio::sSoundsEnabled)
{
    // The earlier value is restored at the end of the scope, not simply true, so an inner mute
    // that ends leaves an outer one in force.
    Qel::Audio::sSoundsEnabled = false;
}

ScopedAudioMute::~ScopedAudioMute()
{
    Qel::Audio::sSoundsEnabled = m_previous;
}

bool IsShiftPressed()
{
    const Qel::InputDevice* keyboard = Qel::InputSystem::Instance().FindDevice("KEYBOARD", 0);
    return keyboard && keyboard->IsButtonDown("SHIFT");
}

void SetSystemCursorVisible(bool show, bool keepPosition)
{
    // Only a change reaches the system. A second hide would otherwise overwrite the position saved
    // by the first, which showing the cursor restores unless keepPosition is set.
    if (show != g_cursorShown) {
        if (show) {
            Host::Os::ShowSystemCursor(true);
            if (!keepPosition)
                Host::Os::SetSystemPointerPosition(g_savedCursorX, g_savedCursorY);
        } else {
            Host::Os::GetSystemPointerPosition(g_savedCursorX, g_savedCursorY);
            Host::Os::ShowSystemCursor(false);
        }
    }
    g_cursorShown = show;
}

bool IsSystemCursorVisible()
{
    return g_cursorShown;
}

void DrawProgressBar(const Qel::Aabb2& box, float fraction)
{
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    // The full box is drawn in red first and the done part over it in green, so the order matters.
    // For a box from x = 100 to 300, a fraction of 0.25 puts the green edge at 150. The fraction
    // is not limited here; callers pass 0 to 1 to stay inside the box.
    renderer.DrawAabb2d(box.min, box.max, Qel::Color(0xFFFF0000u), true);
    const float right = box.min.x + (box.max.x - box.min.x) * fraction;
    renderer.DrawAabb2d(box.min, {right, box.max.y}, Qel::Color(0xFF00FF00u), true);
}
