#pragma once
// A game object that roaming creatures gather around: inside its radius they roam to random
// points near it. It is on the level's roam-attractor list while it is in the level.

#include "src/Game/GameObject.h"

#include "QelEngine/Common/Vector2.h"

class RoamAttractor : public Qel::RTTIClass<RoamAttractor, GameObject> {
public:
    static constexpr std::string_view ClassName = "RoamAttractor";

    RoamAttractor() = default;

    void AddedToLevel(Level* level) override;
    void RemovedFromLevel(Level* level) override;

    // How near a creature must be to be drawn; 0 here.
    virtual float GetAttractRadius() const { return 0.0f; }
};

// The first of the level's roam attractors, in list order, whose attract radius holds the point
// (strictly inside), or null.
const RoamAttractor* FindRoamAttractorAround(const Level& level, const Qel::Vector2& point);
