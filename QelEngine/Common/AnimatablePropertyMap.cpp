/*
 * Records which animator class and key callback belong to a property, and finds that record again.
 * A property that offers its own slot keeps the record there and the map serves the others, so
 * Insert and Find both ask the property first.
 */
#include "QelEngine/Common/AnimatablePropertyMap.h"

#include "QelEngine/Common/PropertyInfo.h"

namespace Qel {

AnimatablePropertyMap& AnimatablePropertyMap::Instance()
{
    static AnimatablePropertyMap map;
    return map;
}

void AnimatablePropertyMap::Insert(const PropertyInfo* property, const ClassInfo* animatorClass,
                                   AnimationKeyCallback keyCallback)
{
    const AnimatablePropertyBinding binding{animatorClass, property->GetOwner(), property, keyCallback};
    // Either branch overwrites an existing record in place, so an animator that holds a pointer to
    // it sees the new contents.
    if (AnimatablePropertyBinding* kept = property->GetAnimationBinding())
        *kept = binding;
    else
        m_bindings[property] = binding;
}

const AnimatablePropertyBinding* AnimatablePropertyMap::Find(const PropertyInfo* property) const
{
    if (!property)
        return nullptr;
    // A slot whose property is still null was never filled: the property counts as not animatable.
    if (const AnimatablePropertyBinding* kept = property->GetAnimationBinding())
        return kept->property ? kept : nullptr;
    const auto it = m_bindings.find(property);
    return it == m_bindings.end() ? nullptr : &it->second;
}

namespace Detail {
const PropertyInfo* BindAnimatableProperty(ClassInfo& owner, const std::string& name, bool legacy,
                                           const ClassInfo& animatorClass, AnimationKeyCallback keyCallback)
{
    const PropertyInfo* property = legacy ? owner.GetLegacyProperty(name, false) : owner.GetProperty(name, false);
    AnimatablePropertyMap::Instance().Insert(property, &animatorClass, keyCallback);
    return property;
}
} // namespace Detail

} // namespace Qel
