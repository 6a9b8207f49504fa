/*
 * Measures a graphic tree and strips the parts of it that come from files. The measuring walks the
 * tree up to twice with one recursive helper, which carries the transform down from the root and
 * grows a shared box: pictures first, point objects only if that box stayed empty. The stripping
 * walks the same child lists but changes the tree it is given.
 */
#include "Editor/Common/LevelGraphics.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/DistortionMesh.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Movie.h"
#include "QelEngine/Common/NineGrid.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/Text.h"

namespace {

bool IsPicture(const Qel::Actor& actor)
{
    return Qel::DynamicCast<Qel::Image>(&actor) || Qel::DynamicCast<Qel::DistortionMesh>(&actor) ||
           Qel::DynamicCast<Qel::Text>(&actor) || Qel::DynamicCast<Qel::Movie>(&actor) ||
           Qel::DynamicCast<Qel::NineGrid>(&actor);
}

// pictures: the first pass, else the second (point objects).
void AddBounds(const Qel::Actor& actor, const Qel::Matrix32& transform, bool pictures, Qel::Aabb2& box)
{
    if (pictures) {
        const auto* graphic = Qel::DynamicCast<Qel::Graphic>(&actor);
        if (graphic && graphic->IsVisible() && IsPicture(actor)) {
            const Qel::Vector2 size = graphic->GetSize();
            // All four corners are needed: once the transform turns the picture, any of them can
            // be the outermost.
            for (const Qel::Vector2& corner : {Qel::Vector2(0.0f, 0.0f), Qel::Vector2(size.x, 0.0f),
                                               Qel::Vector2(0.0f, size.y), size})
                box.AddPoint(transform.TransformPoint(corner));
        }
    } else if (Qel::DynamicCast<Qel::PointObject>(&actor) && actor.IsVisible()) {
        box.AddPoint(transform.TransformPoint({0.0f, 0.0f}));
    }
    if (Qel::DynamicCast<Qel::DistortionMesh>(&actor))
        return;
    // The child's transform comes first, then its parents': a child at x 10 in a scene scaled by 2
    // below the root has its origin at 20.
    for (const auto& entry : actor.GetChildren())
        if (entry.item)
            AddBounds(*entry.item, entry.item->GetLocalTransform() * transform, pictures, box);
}

} // namespace

Qel::Aabb2 GetGraphicBounds(const Qel::Actor& root)
{
    Qel::Aabb2 box;
    AddBounds(root, Qel::Matrix32::Identity(), true, box);
    if (!box.IsEmpty())
        return box;
    Qel::Aabb2 points;
    AddBounds(root, Qel::Matrix32::Identity(), false, points);
    return points;
}

void ClearSourcedChildren(Qel::Actor& actor)
{
    // Nothing is left below to visit here, so the walk ends at the topmost actor with a source.
    if (!actor.GetSource().empty()) {
        actor.GetChildren().Clear();
        actor.GetMarkers().Clear();
        return;
    }
    for (const auto& entry : actor.GetChildren())
        if (entry.item)
            ClearSourcedChildren(*entry.item);
}
