#pragma once
// Animators make one property of a scene object follow a key sequence over the timeline. The
// property is named by "Name@DeclaringClass"; the key callback of the property (when it has one)
// runs whenever the timeline lands exactly on a key.

#include "QelEngine/Common/AnimatablePropertyMap.h"
#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/KeySequence.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Qel {

class AnimableObject;

class Animator : public AbstractRTTIClass<Animator, Object> {
public:
    static constexpr std::string_view ClassName = "Qel::Animator";

    Animator() = default;

    // Null while unbound (no path set, or the property is not animatable by this class).
    const PropertyInfo* GetProperty() const { return m_binding ? m_binding->property : nullptr; }
    const AnimatablePropertyBinding* GetBinding() const { return m_binding; }
    // "Name@DeclaringClass" of the bound property.
    std::string GetPropertyPath() const;
    // Resolves the path and binds. A path without exactly one '@', an unknown class or property
    // is fatal; a property that is not animatable, or animatable by another animator class,
    // leaves the animator unbound with a warning.
    void SetPropertyPath(const std::string& path);
    // Runs the property's key callback when a key stands exactly on frame.
    void FireKeyCallback(Object& target, int32_t frame);

    int32_t GetDuration() const { return GetKeySequence().GetDuration(); }
    uint32_t GetKeyCount() const { return GetKeySequence().GetKeyCount(); }
    bool FindKeyAtOrBefore(int32_t frame, uint32_t& index) const
    {
        return GetKeySequence().FindKeyAtOrBefore(frame, index);
    }
    bool FindKey(int32_t frame, uint32_t& index) const { return GetKeySequence().FindKey(frame, index); }
    int32_t GetKey(uint32_t index) const { return GetKeySequence().GetKey(index); }
    uint32_t GetKeyAttributes(uint32_t index) const { return GetKeySequence().GetKeyAttributes(index); }

    // "Property", then the key sequence's fields, in exactly this order.
    void ReadFields(IArchive& archive) override;
    void WriteFields(OArchive& archive) const override;

    // A new animator of the same class and binding, sharing the key data.
    virtual Animator* Clone() const = 0;
    // Evaluates the track at the time and sets the property of target.
    virtual void Apply(Object& target, int32_t timeMs) = 0;
    // Stores the current value of target's property as a key.
    virtual void RecordKey(Object& target, int32_t frame, uint32_t attributes) = 0;
    // Takes the source's binding and shares its keys; the source must be of the same class.
    virtual void Assign(const Animator& source) = 0;
    virtual const KeySequence& GetKeySequence() const = 0;
    virtual KeySequence& GetKeySequence() = 0;

    // The fractional timeline frame of a time: ms x 20 (in 64 bits) x 0.001 in single precision.
    static float FrameOfTime(int32_t timeMs)
    {
        return static_cast<float>(static_cast<int64_t>(timeMs) * 20) * 0.001f;
    }

protected:
    Animator(const Animator&) = default;

    const AnimatablePropertyBinding* m_binding = nullptr;

private:
    // Reports lookup failures against the archive (file and line) when there is one.
    void Bind(const std::string& path, IArchive* archive);
};

// The registered name of TypedAnimator<T>. The classes that own an enumeration declare its name
// with QEL_ANIMATOR_TYPE_NAME next to the enumeration.
template <class T>
struct AnimatorTypeName;

#define QEL_ANIMATOR_TYPE_NAME(Type, Name)                                                \
    template <>                                                                           \
    struct AnimatorTypeName<Type> {                                                       \
        static constexpr std::string_view Value = "Qel::TypedAnimator<" Name ">";         \
    }

QEL_ANIMATOR_TYPE_NAME(float, "float");
QEL_ANIMATOR_TYPE_NAME(Vector2, "Qel::Vector2");
QEL_ANIMATOR_TYPE_NAME(Color, "Qel::Color");
QEL_ANIMATOR_TYPE_NAME(RandomPair, "Qel::RandomPair");
QEL_ANIMATOR_TYPE_NAME(int, "int");
QEL_ANIMATOR_TYPE_NAME(unsigned int, "unsigned int");
QEL_ANIMATOR_TYPE_NAME(bool, "bool");
QEL_ANIMATOR_TYPE_NAME(std::string, "std::basic_string<char,std::char_traits<char>,std::allocator<char>>");
QEL_ANIMATOR_TYPE_NAME(BlendMode, "Qel::BlendMode");

enum class SoundGroupType : int32_t;
QEL_ANIMATOR_TYPE_NAME(SoundGroupType, "Qel::SoundGroupType");

template <class T>
class TypedAnimator : public RTTIClass<TypedAnimator<T>, Animator> {
public:
    static constexpr std::string_view ClassName = AnimatorTypeName<T>::Value;

    TypedAnimator() = default;

    Animator* Clone() const override { return new TypedAnimator(*this); }

    void Apply(Object& target, int32_t timeMs) override
    {
        T value{};
        if (!m_keys.Evaluate(Animator::FrameOfTime(timeMs), value))
            return;
        Property().SetValue(&target, value);
    }

    void RecordKey(Object& target, int32_t frame, uint32_t attributes) override
    {
        m_keys.AddKey(frame, Property().GetValue(&target), attributes);
    }

    void Assign(const Animator& source) override
    {
        const TypedAnimator* typed = DynamicCast<TypedAnimator>(&source);
        QEL_ASSERT_MSG(typed, "Animator assigned from another animator class");
        m_keys = typed->m_keys;
        this->m_binding = typed->m_binding;
    }

    const KeySequence& GetKeySequence() const override { return m_keys; }
    KeySequence& GetKeySequence() override { return m_keys; }
    const TypedKeySequence<T>& GetKeys() const { return m_keys; }
    TypedKeySequence<T>& GetKeys() { return m_keys; }

private:
    TypedAnimator(const TypedAnimator&) = default;

    // Binding only accepts properties whose animator class is this one, so the value type fits.
    const TypedPropertyInfo<T>& Property() const
    {
        QEL_ASSERT_MSG(this->m_binding, "Animator is not bound to a property");
        return static_cast<const TypedPropertyInfo<T>&>(*this->m_binding->property);
    }

    TypedKeySequence<T> m_keys;
};

// The animators of one object: at most one per property.
class AnimatorCollection : public Collection<AnimatorCollection, Animator> {
public:
    explicit AnimatorCollection(AnimableObject* owner) : m_owner(owner) {}
    ~AnimatorCollection() override { Clear(); }

    AnimableObject* GetOwner() const { return m_owner; }

    // The "Animators" list of a scene file. Animators of legacy properties are dropped; unbound
    // animators, animators of properties the owner's class does not have and objects that are
    // not animators are dropped with a warning.
    void Read(IArchive& archive);
    // Used by the collection's descriptor in place of the generic list reader.
    void ReadFromArchive(IArchive& archive) { Read(archive); }

    // Checks that no other animator drives the same property.
    void OnInsert(uint32_t index);
    void OnRemove(uint32_t) {}

    // Holds clones of the source's animators whose properties the owner has, in order; the old
    // ones are deleted.
    void CopyFrom(const AnimatorCollection& source);
    // The first animator whose property has this name, whatever class declares it.
    Animator* FindByProperty(const std::string& name) const;
    // The animator bound to this property, or null.
    Animator* FindByBinding(const PropertyInfo* property) const;

private:
    // The animator is bound to a property of the owner's class or of one of its bases.
    bool FitsOwner(const Animator& animator) const;

    AnimableObject* m_owner;
};

} // namespace Qel
