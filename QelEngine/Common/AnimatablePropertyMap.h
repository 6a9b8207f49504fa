#pragma once
// Ties every animatable property to the animator class that animates its value type.

#include <map>

namespace Qel {

class ClassInfo;
class Object;
class PropertyInfo;
class Animator;

// Called by an animator when it reaches a key of its sequence.
using AnimationKeyCallback = void (*)(Object* object, Animator* animator, int keyIndex);

struct AnimatablePropertyBinding {
    const ClassInfo* animatorClass = nullptr;
    const ClassInfo* ownerClass = nullptr;
    const PropertyInfo* property = nullptr;
    AnimationKeyCallback keyCallback = nullptr;
};

class AnimatablePropertyMap {
public:
    // Created on first use, destroyed at exit.
    static AnimatablePropertyMap& Instance();

    AnimatablePropertyMap(const AnimatablePropertyMap&) = delete;
    AnimatablePropertyMap& operator=(const AnimatablePropertyMap&) = delete;

    // A second insertion for the same property replaces the record.
    void Insert(const PropertyInfo* property, const ClassInfo* animatorClass, AnimationKeyCallback keyCallback);
    // Null when the property is not animatable.
    const AnimatablePropertyBinding* Find(const PropertyInfo* property) const;

private:
    AnimatablePropertyMap() = default;
    ~AnimatablePropertyMap() = default;

    // Of the properties that keep no binding themselves (PropertyInfo::GetAnimationBinding).
    std::map<const PropertyInfo*, AnimatablePropertyBinding> m_bindings;
};

} // namespace Qel
