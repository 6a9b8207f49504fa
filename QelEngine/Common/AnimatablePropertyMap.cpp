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
    m_bindings[property] = {animatorClass, property->GetOwner(), property, keyCallback};
}

const AnimatablePropertyBinding* AnimatablePropertyMap::Find(const PropertyInfo* property) const
{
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
