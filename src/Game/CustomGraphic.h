#pragma once
// A graphic that draws by calling a member function of an object: the level draws its light
// shafts and its overlay this way, in their places among its children. With no object or no
// function it draws nothing.

#include "QelEngine/Common/Graphic.h"

template <class T>
class CustomGraphic : public Qel::Graphic {
public:
    using Callback = void (T::*)();

    CustomGraphic() = default;
    CustomGraphic(T* object, Callback callback) : m_object(object), m_callback(callback) {}

    void Render(const Qel::RenderState& /*state*/) override
    {
        if (m_object && m_callback)
            (m_object->*m_callback)();
    }

private:
    T* m_object = nullptr;
    Callback m_callback = nullptr;
};
