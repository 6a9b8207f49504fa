/*
 * Runs the animators of one object. The length is their longest duration, while applying and key
 * events walk the collection in order and hand this object to each animator as its target. Null
 * entries are skipped throughout.
 */
#include "QelEngine/Common/AnimableObject.h"

#include "QelEngine/Common/CollectionInfo.h"

#include <algorithm>

namespace Qel {

void AnimableObject::Register()
{
    AddCollection<AnimableObject>("Animators", &AnimableObject::m_animators);
}

int AnimableObject::GetAnimationLength() const
{
    int length = 0;
    for (const auto& entry : m_animators)
        if (entry.item)
            length = std::max(length, static_cast<int>(entry.item->GetDuration()));
    return length;
}

void AnimableObject::ApplyAnimators(int32_t timeMs)
{
    for (uint32_t i = 0; i < m_animators.GetCount(); ++i)
        if (Animator* animator = m_animators.Get(i))
            animator->Apply(*this, timeMs);
}

void AnimableObject::FireKeyEvents(int32_t frame)
{
    // The count is read again each round, so the loop follows a collection that a key callback
    // changes.
    for (uint32_t i = 0; i < m_animators.GetCount(); ++i)
        if (Animator* animator = m_animators.Get(i))
            animator->FireKeyCallback(*this, frame);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::AnimableObject);
