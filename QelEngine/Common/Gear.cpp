/*
 * Places one sibling at a point along a sibling spline on every update. Both are looked up by name
 * among the parent's children each time, so no pointer to either is kept between updates and a
 * renamed or replaced sibling is picked up by the next one.
 */
#include "QelEngine/Common/Gear.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/Spline.h"

namespace Qel {

namespace {

// The first direct child of that name (a name with '/' is a name here, not a path).
Actor* FindSibling(const Actor& parent, const std::string& name)
{
    // An entry may hold no item, so that is tested before the name is read.
    for (const auto& entry : parent.GetChildren())
        if (entry.item && entry.item->GetName() == name)
            return entry.item;
    return nullptr;
}

} // namespace

void Gear::Register()
{
    AddAnimatableProperty<Gear, std::string>("WidgetName", &Gear::GetWidgetName, &Gear::SetWidgetName);
    AddAnimatableProperty<Gear, std::string>("SplineName", &Gear::GetSplineName, &Gear::SetSplineName);
    AddAnimatableProperty<Gear, float>("SplineOffset", &Gear::GetSplineOffset, &Gear::SetSplineOffset);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("String", "WidgetName")
            .Property("String", "SplineName")
            .Property("Float", "SplineOffset", "Step 0.001")
            .Text();
    });
}

void Gear::Update(int32_t timeMs)
{
    Actor::Update(timeMs);
    PlaceWidget();
}

void Gear::PlaceWidget()
{
    Actor* parent = GetParent();
    if (!parent)
        return;
    const Spline* spline = DynamicCast<Spline>(FindSibling(*parent, m_splineName));
    if (!spline)
        return;
    // The offset is a fraction of the length: 0.25 on a spline 200 long asks for the point at 50.
    const Vector2 onCurve = spline->GetPointAt(spline->GetLength() * m_splineOffset);
    // From the spline's own space into the parent's, where its siblings are positioned.
    const Vector2 q = spline->GetLocalTransform().TransformPoint(onCurve);
    Actor* widget = FindSibling(*parent, m_widgetName);
    // A sibling of neither type stays where it is.
    if (Graphic* graphic = DynamicCast<Graphic>(widget))
        graphic->SetPosition(q);
    else if (PointObject* point = DynamicCast<PointObject>(widget))
        point->SetPosition(q);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Gear);
