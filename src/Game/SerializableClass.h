#pragma once
// The class layer of game objects that keep fields of their own in the checkpoint state. T keeps
// only its own fields, in its field function Fields(StateIo&), which both the writer and the
// reader run (StateIo.h); the layer puts its bases' fields first, so an object's section holds
// the fields of each class from GameObject down to its own.

#include "src/Game/StateIo.h"

#include "QelEngine/Common/RTTIClass.h"

#include <type_traits>

namespace SerializableDetail {
// The class that declares a field function.
template <class FieldFunction>
struct DeclaringClass;
template <class C>
struct DeclaringClass<void (C::*)(StateIo&)> {
    using Type = C;
};
} // namespace SerializableDetail

template <class T, class Base, bool Abstract = false>
class SerializableClass : public Qel::RTTIClass<T, Base, Abstract> {
public:
    using Qel::RTTIClass<T, Base, Abstract>::RTTIClass;
    SerializableClass() = default;

    void SerializeState(StateIo& io) override
    {
        // A class that inherited its base's Fields would keep the base's fields twice.
        using Declaring = typename SerializableDetail::DeclaringClass<decltype(&T::Fields)>::Type;
        static_assert(std::is_base_of_v<SerializableClass, Declaring>,
                      "a persistent class declares its own public void Fields(StateIo&), even an empty one");
        Base::SerializeState(io);
        static_cast<T*>(this)->Fields(io);
    }
};

// The same for a class that must not be instantiated.
template <class T, class Base>
using AbstractSerializableClass = SerializableClass<T, Base, true>;
