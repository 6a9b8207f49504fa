#pragma once
// The class layer of game objects that keep fields of their own in the checkpoint state. T writes
// and reads only its own fields, in SaveFields and LoadFields; the layer puts its bases' fields
// first, so an object's section holds the fields of each class from GameObject down to its own.

#include "QelEngine/Common/RTTIClass.h"

class StateReader;
class StateWriter;

template <class T, class Base, bool Abstract = false>
class SerializableClass : public Qel::RTTIClass<T, Base, Abstract> {
public:
    using Qel::RTTIClass<T, Base, Abstract>::RTTIClass;
    SerializableClass() = default;

    void SaveState(StateWriter& writer) override
    {
        Base::SaveState(writer);
        static_cast<T*>(this)->SaveFields(writer);
    }

    void LoadState(StateReader& reader) override
    {
        Base::LoadState(reader);
        static_cast<T*>(this)->LoadFields(reader);
    }
};

// The same for a class that must not be instantiated.
template <class T, class Base>
using AbstractSerializableClass = SerializableClass<T, Base, true>;
