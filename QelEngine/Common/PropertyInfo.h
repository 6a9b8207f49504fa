#pragma once
// Property metadata: a named, typed value of a reflected object, reached only through a getter
// and a setter of its class, with its text form in archives, comparison and copying.

#include "QelEngine/Common/AnimatablePropertyMap.h"
#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/OArchive.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyTraits.h"

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Qel {

class PropertyInfo {
public:
    enum Flags : uint32_t {
        ReadOnly = 1, // never written; setting it is fatal
        Legacy = 2,   // read and dropped, never written; kept in the class's legacy list
    };

    PropertyInfo(const std::string& name, ClassInfo* owner, uint32_t flags)
        : m_flags(flags), m_name(name), m_owner(owner)
    {
    }
    PropertyInfo(const PropertyInfo&) = delete;
    PropertyInfo& operator=(const PropertyInfo&) = delete;
    virtual ~PropertyInfo() = default;

    // The value type; two properties share a value type exactly when these compare equal.
    virtual const std::type_info& GetType() const = 0;
    virtual bool IsEqual(const Object* a, const Object* b) const = 0;
    // Whether the object's value is equal (as IsEqual compares) to the value the archive reads
    // next, read as Read reads it.
    virtual bool IsEqualToRead(const Object* object, IArchive& archive) const = 0;
    virtual void CopyValue(const Object* source, Object* destination) const = 0;
    // One value in the type's text form, stored through the setter.
    virtual void Read(Object* object, IArchive& archive) const = 0;
    virtual void Write(const Object* object, OArchive& archive) const = 0;

    // Where the property keeps its binding to the animator of its value type for
    // AnimatablePropertyMap; null for a property that keeps none itself.
    virtual AnimatablePropertyBinding* GetAnimationBinding() const { return nullptr; }

    uint32_t GetFlags() const { return m_flags; }
    bool IsReadOnly() const { return (m_flags & ReadOnly) != 0; }
    bool IsLegacy() const { return (m_flags & Legacy) != 0; }
    const std::string& GetName() const { return m_name; }
    ClassInfo* GetOwner() const { return m_owner; }

protected:
    void AddFlags(uint32_t flags) { m_flags |= flags; }

private:
    uint32_t m_flags;
    std::string m_name;
    ClassInfo* m_owner;
};

template <class T>
class TypedPropertyInfo : public PropertyInfo {
public:
    using PropertyInfo::PropertyInfo;

    const std::type_info& GetType() const override { return typeid(T); }

    bool IsEqual(const Object* a, const Object* b) const override
    {
        return PropertyTraits<T>::Equal(GetValue(a), GetValue(b));
    }

    bool IsEqualToRead(const Object* object, IArchive& archive) const override
    {
        return PropertyTraits<T>::Equal(GetValue(object), PropertyTraits<T>::Read(archive));
    }

    void CopyValue(const Object* source, Object* destination) const override
    {
        SetValue(destination, GetValue(source));
    }

    void Read(Object* object, IArchive& archive) const override
    {
        if (IsReadOnly())
            QEL_FAIL_ARCHIVE_READ(archive.DescribeError("Attempt to write read-only property"));
        SetValue(object, PropertyTraits<T>::Read(archive));
    }

    void Write(const Object* object, OArchive& archive) const override
    {
        PropertyTraits<T>::Write(archive, GetValue(object));
    }

    virtual T GetValue(const Object* object) const = 0;
    // Fatal on a read-only property: "Attempt to write read-only property".
    virtual void SetValue(Object* object, const T& value) const = 0;
};

namespace Detail {
template <class F>
inline constexpr bool IsStdFunction = false;
template <class F>
inline constexpr bool IsStdFunction<std::function<F>> = true;
} // namespace Detail

// A property of class C reached through accessors of C: member functions (of C or a base),
// functions or function objects that take the object, or std::function (the default). The
// accessors are held as they are given, so a property made by the registration helpers below
// holds two member function pointers or two empty lambdas: the classes register many before the
// program has a heap of its own.
template <class C, class T, class G = std::function<T(const C&)>, class S = std::function<void(C&, const T&)>>
class ClassPropertyInfo : public TypedPropertyInfo<T> {
public:
    using Getter = G;
    using Setter = S;

    // The owner is C's ClassInfo. Without a setter the property is read-only whatever the flags.
    ClassPropertyInfo(const std::string& name, Getter getter, Setter setter, uint32_t flags)
        : TypedPropertyInfo<T>(name, &C::StaticClassInfo(), flags), m_getter(std::move(getter)),
          m_setter(std::move(setter))
    {
        if (!HasSetter())
            this->AddFlags(PropertyInfo::ReadOnly);
    }

    T GetValue(const Object* object) const override { return std::invoke(m_getter, Owner(object)); }

    void SetValue(Object* object, const T& value) const override
    {
        if (this->IsReadOnly())
            QEL_PANIC("Attempt to write read-only property");
        if constexpr (!std::is_same_v<S, std::nullptr_t>)
            std::invoke(m_setter, const_cast<C&>(Owner(object)), value);
    }

    // The getter's value goes to the setter as it comes, without a copy of its own between them
    // (a text property read as a reference is copied once, by the setter). An object copied
    // onto itself still goes through a copy, which no setter can see change under it.
    void CopyValue(const Object* source, Object* destination) const override
    {
        using Read = std::remove_cvref_t<std::invoke_result_t<const G&, const C&>>;
        if constexpr (std::is_same_v<Read, T> && !std::is_same_v<S, std::nullptr_t>) {
            if (source != destination && !this->IsReadOnly()) {
                const C& from = Owner(source);
                std::invoke(m_setter, const_cast<C&>(Owner(destination)), std::invoke(m_getter, from));
                return;
            }
        }
        TypedPropertyInfo<T>::CopyValue(source, destination);
    }

private:
    bool HasSetter() const
    {
        if constexpr (std::is_same_v<S, std::nullptr_t>)
            return false;
        else if constexpr (std::is_pointer_v<S> || std::is_member_pointer_v<S>)
            return m_setter != nullptr;
        else if constexpr (Detail::IsStdFunction<S>)
            return static_cast<bool>(m_setter);
        else
            return true;
    }

    const C& Owner(const Object* object) const
    {
        QEL_ASSERT(object && object->GetClassInfo()->IsKindOf(this->GetOwner()));
        return *static_cast<const C*>(object);
    }

    [[no_unique_address]] Getter m_getter;
    [[no_unique_address]] Setter m_setter;
};

// A property registered as animatable: it keeps its binding to the animator of its value type
// itself, rather than in a node of its own in the map of bindings.
template <class C, class T, class G, class S>
class AnimatableClassPropertyInfo final : public ClassPropertyInfo<C, T, G, S> {
public:
    using ClassPropertyInfo<C, T, G, S>::ClassPropertyInfo;

    AnimatablePropertyBinding* GetAnimationBinding() const override { return &m_binding; }

private:
    mutable AnimatablePropertyBinding m_binding;
};

template <class T>
class TypedAnimator;

// Registration helpers, called from a class's Register in the order the properties are written.

// A property with flags 0 (read-only when setter is null).
template <class C, class T, class G, class S>
void AddProperty(const std::string& name, G getter, S setter)
{
    C::StaticClassInfo().AddProperty(new ClassPropertyInfo<C, T, G, S>(name, getter, setter, 0));
}

namespace Detail {
const PropertyInfo* BindAnimatableProperty(ClassInfo& owner, const std::string& name, bool legacy,
                                           const ClassInfo& animatorClass, AnimationKeyCallback keyCallback);

// The animatable-property registration with the animator class given explicitly.
template <class C, class T, class G, class S>
void AddAnimatableProperty(const ClassInfo& animatorClass, const std::string& name, G getter, S setter,
                           AnimationKeyCallback keyCallback, uint32_t flags)
{
    ClassInfo& owner = C::StaticClassInfo();
    owner.AddProperty(new AnimatableClassPropertyInfo<C, T, G, S>(name, getter, setter, flags));
    BindAnimatableProperty(owner, name, (flags & PropertyInfo::Legacy) != 0, animatorClass, keyCallback);
}
} // namespace Detail

// A property animated by Qel::TypedAnimator<T> (whose header the caller includes).
template <class C, class T, class G, class S>
void AddAnimatableProperty(const std::string& name, G getter, S setter, AnimationKeyCallback keyCallback = nullptr)
{
    Detail::AddAnimatableProperty<C, T>(TypedAnimator<T>::StaticClassInfo(), name, getter, setter, keyCallback, 0);
}

// A legacy property that animators may still name; reading drops its value.
template <class C, class T, class G, class S>
void AddLegacyAnimatableProperty(const std::string& name, G getter, S setter)
{
    Detail::AddAnimatableProperty<C, T>(TypedAnimator<T>::StaticClassInfo(), name, getter, setter, nullptr,
                                        PropertyInfo::Legacy);
}

} // namespace Qel
