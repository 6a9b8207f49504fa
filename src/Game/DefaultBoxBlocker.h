#pragma once
// A blocker whose box is spanned by two corners relative to its Position; the crusher and the
// bubble wall set the corners.

#include "src/Game/Blocker.h"

class DefaultBoxBlocker : public SerializableClass<DefaultBoxBlocker, Blocker> {
public:
    static constexpr std::string_view ClassName = "DefaultBoxBlocker";

    DefaultBoxBlocker() = default;

    const Qel::Vector2& GetCornerA() const { return m_cornerA; }
    const Qel::Vector2& GetCornerB() const { return m_cornerB; }
    void SetCorners(const Qel::Vector2& a, const Qel::Vector2& b)
    {
        m_cornerA = a;
        m_cornerB = b;
    }

    void Fields(StateIo& io);

    // The box from Position + A to Position + B, whichever corner is smaller.
    bool GetBox(Qel::Aabb2& box) const override;

private:
    Qel::Vector2 m_cornerA;
    Qel::Vector2 m_cornerB;
};
