#pragma once
// A disc drawn as a radial colour gradient from its centre to its rim: the glows of scenes.

#include "src/Common/Pixels.h"

#include "QelEngine/Common/Graphic.h"

class GradientCircle : public Qel::RTTIClass<GradientCircle, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "GradientCircle";
    static void Register();

    // A disc of radius 2560 centred on the Position, added onto what lies under it.
    GradientCircle();

    // The radius as stored (the file's "Radius"), in level pixels.
    float GetRadius() const { return m_radius; }
    // The Size follows: 2r x 2r.
    void SetRadius(float radius);
    // The radius in game units, as the editor shows it.
    float GetRadiusInWorldUnits() const { return Pixels::ToGameUnits(m_radius); }
    void SetRadiusInWorldUnits(float radius) { SetRadius(Pixels::FromGameUnits(radius)); }
    Qel::Color GetInnerColor() const { return m_innerColor; }
    void SetInnerColor(Qel::Color color) { m_innerColor = color; }
    Qel::Color GetOuterColor() const { return m_outerColor; }
    void SetOuterColor(Qel::Color color) { m_outerColor = color; }

    // With the Contents method, strictly inside the disc; otherwise inside its square.
    bool HitTestSelf(const Qel::RenderState& state, const Qel::Vector2& point) const override;
    void Render(const Qel::RenderState& state) override;

private:
    static constexpr int kSegments = 20;

    float m_radius = 2560.0f;
    Qel::Color m_innerColor{0xFF000016u};
    Qel::Color m_outerColor{0xFF00598Fu};
};
