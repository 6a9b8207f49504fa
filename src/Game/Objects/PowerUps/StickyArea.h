#pragma once
// The sticky power-up: a square of glue round where the fruit was that holds the enemies in it,
// slowed to a quarter, for a few seconds. It has no picture of its own; the held creatures show
// theirs.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include "QelEngine/Common/Aabb2.h"

class StickyArea : public SerializableClass<StickyArea, GameObject> {
public:
    static constexpr std::string_view ClassName = "StickyArea";

    // Half the side of the square.
    static constexpr float HalfSize = 1.3f;
    // How a held creature is slowed, and for how long.
    static constexpr float TimeFactor = 0.25f;
    static constexpr float HoldTime = 5.0f;
    // Seconds the glue lasts.
    static constexpr float Lifetime = 4.0f;

    float GetAge() const { return m_age; }
    // The square; its edges belong to it.
    Qel::Aabb2 GetBox() const;

    void Fields(StateIo& io);

    void Update(float dt) override;
    void DebugDraw() override;

private:
    float m_age = 0.0f;
};
