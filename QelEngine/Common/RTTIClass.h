#pragma once
// The template layers that give a reflected class T its ClassInfo:
//
//   class Image : public Qel::AnimableClass<Image, Graphic> {
//   public:
//       static constexpr std::string_view ClassName = "Qel::Image";
//       static void Register();   // optional: adds properties, collections, descriptor
//       ...
//   };
//   QEL_REGISTER_CLASS(Qel::Image);   // in Image.cpp
//
// ClassName is the name data files use (the naming rule below), spelled out explicitly because
// compilers disagree on type names. Every registered class declares its own ClassName, and its
// own Register when it registers anything.

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/MemoryManager.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Qel {

// The empty root below Qel::Object.
class NullClass {
};

// The registered name of a type: its qualified name without "class ", "struct " or "enum ",
// template arguments separated by a comma alone and no blank between closing brackets.
std::string ClassNameFromTypeInfo(const std::type_info& type);

namespace Detail {
[[noreturn]] Object* InstantiateAbstractClass();
void CheckOwnClassName(bool own, std::string_view inheritedName);
} // namespace Detail

template <class T, class Base, bool Abstract = false>
class RTTIClass : public Base {
public:
    static ClassInfo& StaticClassInfo() { return s_classInfo; }

    RTTIClass() { Stamp(); }
    RTTIClass(const RTTIClass& other) : Base(other) { Stamp(); }
    RTTIClass& operator=(const RTTIClass&) = default;
    // Passes constructor arguments on to Base.
    template <class First, class... Rest>
        requires(!std::is_base_of_v<RTTIClass, std::remove_cvref_t<First>>)
    explicit RTTIClass(First&& first, Rest&&... rest) : Base(std::forward<First>(first), std::forward<Rest>(rest)...)
    {
        Stamp();
    }

private:
    // While a constructor chain runs, the object reports the class being constructed.
    void Stamp()
    {
        if constexpr (!std::is_same_v<Base, NullClass>)
            this->SetClassInfo(&s_classInfo);
    }

    static Object* Create()
    {
        if constexpr (Abstract)
            return Detail::InstantiateAbstractClass();
        else
            return new T();
    }

    static const ClassInfo* BaseInfo()
    {
        if constexpr (std::is_same_v<Base, NullClass>)
            return nullptr;
        else
            return &Base::StaticClassInfo();
    }

    static ClassInfo::RegistrationCallback Registration()
    {
        if constexpr (requires { &T::Register; }) {
            if constexpr (requires { &Base::Register; }) {
                if (&T::Register == &Base::Register)
                    return nullptr;
            }
            return &T::Register;
        } else {
            return nullptr;
        }
    }

    static std::string Name()
    {
        // Registration runs first during static initialisation: from here on, allocations are
        // the program's own and show in leak reports.
        StartTrackingMemoryLeaks();
        // A class that forgot its own ClassName would take over its base's registry entry.
        if constexpr (requires { Base::ClassName; })
            Detail::CheckOwnClassName(&T::ClassName != &Base::ClassName, T::ClassName);
        return std::string(T::ClassName);
    }

    static ClassInfo s_classInfo;
};

template <class T, class Base, bool Abstract>
ClassInfo RTTIClass<T, Base, Abstract>::s_classInfo(RTTIClass<T, Base, Abstract>::Name(),
                                                    RTTIClass<T, Base, Abstract>::BaseInfo(),
                                                    &RTTIClass<T, Base, Abstract>::Create,
                                                    RTTIClass<T, Base, Abstract>::Registration(), Abstract);

// A class that must not be instantiated: its factory stops with
// "Attempt to instantiate abstract class".
template <class T, class Base>
class AbstractRTTIClass : public RTTIClass<T, Base, true> {
public:
    using RTTIClass<T, Base, true>::RTTIClass;
    AbstractRTTIClass() = default;
};

// The layer of classes that register animatable properties.
template <class T, class Base>
class AnimableClass : public RTTIClass<T, Base> {
public:
    using RTTIClass<T, Base>::RTTIClass;
    AnimableClass() = default;
};

} // namespace Qel

#define QEL_REGISTER_CLASS_CONCAT2(a, b) a##b
#define QEL_REGISTER_CLASS_CONCAT(a, b) QEL_REGISTER_CLASS_CONCAT2(a, b)
// Registers T at static initialisation even when no code constructs it. (Numbered by __COUNTER__,
// not the line: files compiled together may register on the same line.)
#define QEL_REGISTER_CLASS(T)                                                                                       \
    [[maybe_unused]] static const ::Qel::ClassInfo& QEL_REGISTER_CLASS_CONCAT(g_qelRegisteredClass_, __COUNTER__) = \
        T::StaticClassInfo()
