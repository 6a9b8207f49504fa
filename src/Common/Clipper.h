#pragma once
// A scene that draws its content only inside its own rectangle on screen, for the in-game map:
// the viewport shrinks to the rectangle's pixels and the projection to the matching part of the
// world, so the content keeps its scale and place and whatever lies outside is cut off.

#include "QelEngine/Common/Scene.h"

class Clipper : public Qel::RTTIClass<Clipper, Qel::Scene> {
public:
    static constexpr std::string_view ClassName = "Clipper";

    Clipper() = default;

    // Draws as a scene does, through the pixels of (0, 0)..Size under the state's matrix that lie
    // in the render window. Nothing is drawn when none do, or without a 2D projection.
    void Render(const Qel::RenderState& state) override;
};
