#pragma once
// Holders of the platform subsystems of the rendering layer (renderer, render window, video
// system, font system): each keeps the one instance of its subsystem.

#include "QelEngine/Common/Log.h"

namespace Qel {

template <class T>
class SubsystemBase {
public:
    // Destroying a holder leaves an instance still held alone.
    virtual ~SubsystemBase() = default;

    // A new instance of the platform's implementation.
    virtual T* CreateInstance() = 0;

    // Makes the instance through CreateInstance and keeps it.
    T& Create()
    {
        s_instance = CreateInstance();
        return Get();
    }

    // The instance; asking while there is none is a fatal error.
    static T& Get()
    {
        if (!s_instance)
            AssertionFailed("PyraSources/Common/PyraCommon", 60);
        return *s_instance;
    }

    static T* GetIfExists() { return s_instance; }

    // Keeps an instance made elsewhere (null forgets it without deleting it).
    static void Set(T* instance) { s_instance = instance; }

    // Deletes the instance.
    static void Destroy()
    {
        delete s_instance;
        s_instance = nullptr;
    }

private:
    static inline T* s_instance = nullptr;
};

} // namespace Qel
