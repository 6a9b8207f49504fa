#pragma once
// Guarded process-wide singletons: a service used during its own construction, constructed twice
// or used after its destruction at exit is a fatal assertion.

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <cstdlib>
#include <string_view>

namespace Qel {

namespace Detail {

// The class name of T as the class registry spells it: "Qel::FileSystem", without "class ".
template <class T>
constexpr std::string_view TypeName()
{
    std::string_view f = __PRETTY_FUNCTION__;
    constexpr std::string_view key = "T = ";
    size_t start = f.find(key) + key.size();
    size_t end = f.find_first_of(";]", start);
    return f.substr(start, end - start);
}

// Shared guard logic; Storage is the object actually constructed (T itself, or a helper derived
// from the implementation class).
template <class T, class Storage>
class SingletonHolder {
public:
    static T& Instance()
    {
        if (!s_instance)
            CreateInstance();
        return *s_instance;
    }

    // The instance when it exists, else null; never creates it.
    static T* InstanceIfExists() { return s_instance; }
    static bool IsDestroyed() { return s_destroyed; }

    static void CreateInstance()
    {
        const std::string name(TypeName<T>());
        if (s_destroyed)
            AssertionFailed("QelEngine/Common/CoreUtils.h", 253,
                            Sprintf("Trying to access %s singleton but it was already destructed", name.c_str()));
        if (s_instance)
            AssertionFailed("QelEngine/Common/CoreUtils.h", 255,
                            Sprintf("%s is a singleton, so it can not be constructed twice", name.c_str()));
        if (s_constructing)
            AssertionFailed("QelEngine/Common/CoreUtils.h", 257,
                            Sprintf("Trying to access %s singleton during its construction", name.c_str()));
        s_constructing = true;
        std::atexit(&OnExit);
        static Storage storage; // registers its destructor, which runs before OnExit
        s_constructing = false;
        s_instance = &storage;
    }

private:
    static void OnExit()
    {
        s_instance = nullptr;
        s_destroyed = true;
    }

    static inline T* s_instance = nullptr;
    static inline bool s_destroyed = false;
    static inline bool s_constructing = false;
};

} // namespace Detail

// Singleton of a concrete class. T befriends Singleton<T> when its constructor is not public.
template <class T>
class Singleton : public Detail::SingletonHolder<T, T> {
};

// Singleton of an interface T whose implementation Impl is chosen at compile time.
template <class T, class Impl>
class SubSystemSingleton {
    // Adds nothing to Impl but access to its protected constructor and destructor.
    class DescendantHelper final : public Impl {
    public:
        DescendantHelper() = default;
        ~DescendantHelper() override = default;
    };
    using Holder = Detail::SingletonHolder<T, DescendantHelper>;

public:
    static T& Instance() { return Holder::Instance(); }
    static T* InstanceIfExists() { return Holder::InstanceIfExists(); }
    static bool IsDestroyed() { return Holder::IsDestroyed(); }
    static void CreateInstance() { Holder::CreateInstance(); }
};

} // namespace Qel
