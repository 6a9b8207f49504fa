#pragma once
// A scene that keeps its own colours under a tinted or faded parent: the avatar's eyes, the coin
// and the exit of the scene libraries. Its own Color still applies to it and its children.

#include "QelEngine/Common/Scene.h"

class SceneIgnoresParentColor : public Qel::RTTIClass<SceneIgnoresParentColor, Qel::Scene> {
public:
    static constexpr std::string_view ClassName = "SceneIgnoresParentColor";

    SceneIgnoresParentColor() = default;

    // The parent's matrix and blend mode, with white in place of its colour.
    Qel::RenderState ComputeRenderState(const Qel::RenderState& parent) const override;
};
