#pragma once
// One field function per persistent class: the same code writes a class's checkpoint fields and
// reads them back, so the two directions cannot drift apart. A StateWriter writes each value from
// the variable given; a StateReader reads the next element into it.
//
// Adding state to a game object (SerializableClass.h puts the bases' fields first):
//
//     class Lamp : public SerializableClass<Lamp, GameObject> {
//     public:
//         void Fields(StateIo& io);      // declared by every persistent class, even when empty
//         void StateLoaded() override;   // only when reading needs side effects
//         ...
//     };
//
//     void Lamp::Fields(StateIo& io)
//     {
//         io.Field(m_lit);
//         io.Field(m_brightness, BrightnessLimits); // a float within limits of its own
//         io.Field(m_mode);
//         io.Require(m_mode >= 0 && m_mode < ModeCount, "lamp mode %d", m_mode);
//         io.Ref(m_switch);
//         io.List(m_sparks, [&io](Spark& spark) {
//             io.Field(spark.position);
//             return true; // whether a spark read is kept
//         });
//     }
//
//     void Lamp::StateLoaded()
//     {
//         GameObject::StateLoaded();
//         m_scene->PlayMarker(m_lit ? "On" : "Off");
//     }
//
// Rules of a field function: it runs for both directions, so it only moves values between the
// variables and the state; whatever else reading should cause (markers, caches, lists of the
// level) goes into the after-load step. A value the class cannot take is refused with Require,
// never asserted: the reader drops the whole state. Every float is a finite number within limits,
// FloatLimits unless the field names narrower ones (a divisor that must not be near zero, a scale,
// a zoom): a value beyond them is refused when read, and written as the nearest within them, so a
// state written always reads back. Counts read from a state size nothing: lists
// grow by what is really read. Changing the order or the kinds of the fields changes the
// checkpoint format: a field added to a class that has no subclasses goes last, as a LateField,
// so that the states saved before it still load.
//
// Every level-file key of a class (its ObjectKeys declaration) is one of its fields, or of a
// base's: tests/src/Game/CheckpointKeysTests.cpp gives every key of every placeable class a value
// of its own and checks that a checkpoint brings it back.

#include "src/Common/ObjectKeys/KeyLimits.h"

#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class GameObject;

// A state that cannot be read or written: the problem, with where it stands.
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StateIo {
public:
    virtual ~StateIo() = default;

    // The floats of a field that names no limits of its own: those of a float key that names none
    // (KeyLimits.h).
    static constexpr KeyLimits<float> FloatLimits = ::FloatLimits;
    // A float that must stay above zero (a speed, a scale): from the smallest that the state's
    // five decimals hold.
    static constexpr KeyLimits<float> PositiveLimits{1.0e-5f, ::FloatLimits.high};
    // A share, a blend or a factor of time.
    static constexpr KeyLimits<float> UnitLimits{0.0f, 1.0f};

    virtual bool IsReading() const = 0;

    // One element each.
    virtual void Field(bool& value) = 0;
    virtual void Field(int32_t& value) = 0;
    virtual void Field(std::string& value) = 0;
    virtual void FieldPair(int32_t& x, int32_t& y) = 0;
    // A float within the limits; a Vector2 with each coordinate within them.
    void Field(float& value, const KeyLimits<float>& limits = FloatLimits) { FloatField(value, limits); }
    void Field(Qel::Vector2& value, const KeyLimits<float>& limits = FloatLimits) { VectorField(value, limits); }

    // A reference to a saved object: its index in the saving order. Read, it is null for -1 and
    // for an object that is not a T.
    template <class T>
    void Ref(T*& object)
    {
        object = Qel::DynamicCast<T>(RefField(object));
    }

    // The length of a list: written from size, or the count read.
    virtual uint32_t Count(size_t size) = 0;

    // The elements of a list whose length was written on its own (Count): written one by one
    // through field, or count elements read into fresh ones. Field returns whether an element read
    // is kept (a reference that did not come back, say, is left out).
    template <class T, class ElementFields>
    void Elements(std::vector<T>& list, uint32_t count, ElementFields&& field)
    {
        if (!IsReading()) {
            for (T& element : list)
                field(element);
            return;
        }
        list.clear();
        for (uint32_t i = 0; i < count; ++i) {
            T element{};
            if (field(element))
                list.push_back(std::move(element));
        }
    }

    // A field added at the end of a class's fields after states without it were saved; the class
    // has no subclasses, so it is the last element of the object's section. Read only when the
    // section holds another element: an older state loads and leaves the variable as the object
    // was made.
    template <class T>
    void LateField(T& value)
    {
        if (HasMoreElements())
            Field(value);
    }

    // A list as its length followed by its elements.
    template <class T, class ElementFields>
    void List(std::vector<T>& list, ElementFields&& field)
    {
        Elements(list, Count(list.size()), field);
    }

    // A list added at the end of a section after states without it were saved, as LateField: an
    // older state loads and leaves the list as it was made.
    template <class T, class ElementFields>
    void LateList(std::vector<T>& list, ElementFields&& field)
    {
        if (HasMoreElements())
            List(list, field);
    }
    // The same for a list of at most most elements: a longer length read is refused before any
    // element is, with the problem formatted like printf from the length and most (two %u).
    template <class T, class ElementFields>
    void LateList(std::vector<T>& list, uint32_t most, const char* problem, ElementFields&& field)
    {
        if (!HasMoreElements())
            return;
        const uint32_t count = Count(list.size());
        Require(count <= most, problem, count, most);
        Elements(list, count, field);
    }

    // Refuses the state being read unless the value just read is within its limits; the problem
    // is formatted like printf. A writer takes what the object holds.
    template <class... Args>
    void Require(bool ok, const char* problem, Args... args)
    {
        if (ok)
            return;
        if constexpr (sizeof...(Args) == 0)
            Refuse(problem);
        else
            Refuse(Qel::Sprintf(problem, args...));
    }

protected:
    // The archive's name of every element.
    static constexpr const char* ElementName = "fld";

    // Reading: a value beyond the limits is refused; writing: the nearest within them is written.
    virtual void FloatField(float& value, const KeyLimits<float>& limits) = 0;
    virtual void VectorField(Qel::Vector2& value, const KeyLimits<float>& limits) = 0;

    // Writes the object's reference and gives it back, or reads one.
    virtual GameObject* RefField(GameObject* object) = 0;
    // Reading: throws the problem as a StateError; writing: nothing.
    virtual void Refuse(const std::string& problem) = 0;
    // Reading: whether the open section holds another element; writing: true.
    virtual bool HasMoreElements() = 0;
};
