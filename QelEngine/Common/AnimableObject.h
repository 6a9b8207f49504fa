#pragma once
// A reflected object whose properties are driven by animators, evaluated at the time of the
// timeline that drives it (its parent actor's).

#include "QelEngine/Common/Animator.h"

namespace Qel {

class AnimableObject : public RTTIClass<AnimableObject, Object> {
public:
    static constexpr std::string_view ClassName = "Qel::AnimableObject";
    static void Register();

    AnimableObject() : m_animators(this) {}
    AnimableObject(const AnimableObject&) = delete;
    AnimableObject& operator=(const AnimableObject&) = delete;

    // The largest duration of the animators, in frames; 0 without animators.
    virtual int GetAnimationLength() const;

    // Each animator, in order, sets its property for this object at the time.
    void ApplyAnimators(int32_t timeMs);
    // Each animator, in order, runs its key callback for a key exactly on frame.
    void FireKeyEvents(int32_t frame);

    AnimatorCollection& GetAnimators() { return m_animators; }
    const AnimatorCollection& GetAnimators() const { return m_animators; }

protected:
    AnimatorCollection m_animators;
};

} // namespace Qel
