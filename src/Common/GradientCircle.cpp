/*
 * Exposes a disc's radius and its two colours as named properties, draws the disc and tests points
 * against it. The radius is the master value: the constructor and SetRadius derive the Size from
 * it. Drawing and hit testing both take half the Size as the disc's centre, so radius and Size
 * must change together.
 */
#include "src/Common/GradientCircle.h"

#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <cmath>

void GradientCircle::Register()
{
    using Qel::AddProperty;
    AddProperty<GradientCircle, float>("Radius", &GradientCircle::GetRadius, &GradientCircle::SetRadius);
    AddProperty<GradientCircle, Qel::Color>("InnerColor", &GradientCircle::GetInnerColor,
                                            &GradientCircle::SetInnerColor);
    AddProperty<GradientCircle, Qel::Color>("OuterColor", &GradientCircle::GetOuterColor,
                                            &GradientCircle::SetOuterColor);
}

GradientCircle::GradientCircle()
{
    SetSize(Qel::Vector2(2.0f * m_radius, 2.0f * m_radius));
    SetPivot(Qel::Vector2(0.5f, 0.5f));
    SetBlendMode(Qel::BlendMode::Add);
}

void GradientCircle::SetRadius(float radius)
{
    m_radius = radius;
    // SetSize invalidates the cached transform.
    SetSize(Qel::Vector2(2.0f * radius, 2.0f * radius));
}

bool GradientCircle::HitTestSelf(const Qel::RenderState& state, const Qel::Vector2& point) const
{
    if (!IsVisible())
        return false;
    // Local coordinates start at a corner of the Size box, so half the Size is taken off to
    // measure from the centre. With radius 100, local (130, 100) becomes (30, 0), which is inside.
    const Qel::Vector2 local = state.matrix.GetInverse().TransformPoint(point) - GetSize() * 0.5f;
    if (GetHitTestMethod() == Qel::HitTestMethod::Contents)
        return local.GetSquaredLength() < m_radius * m_radius;
    return std::fabs(local.x) <= m_radius && std::fabs(local.y) <= m_radius;
}

void GradientCircle::Render(const Qel::RenderState& state)
{
    BeginRender(state);
    Qel::RendererSubsystem::Get().DrawGradientCircle2d(GetSize() * 0.5f, m_radius,
                                                       Qel::Color::Modulate(m_innerColor, GetColor()),
                                                       Qel::Color::Modulate(m_outerColor, GetColor()), kSegments);
    EndRender();
}

QEL_REGISTER_CLASS(GradientCircle);
