#pragma once
// Reads a checkpoint state element by element, in exactly the order its writer wrote them.
// Object references resolve against the objects made from the state's class list.
//
// A state that does not fit what reads it (a section of another name than expected, a reference
// past the class list, text the archive cannot read, a float beyond its field's limits, or
// whatever its reader refuses through Fail) throws StateError with the problem; the reader of the
// whole state catches it and drops the state. While a reader lives, the archive's read errors on
// its thread are recoverable (ArchiveError.h), whoever reads: a damaged state never ends the
// program.
//
// Classes read their fields through their field function (StateIo.h tells how to add state).

#include "src/Game/StateIo.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qel {
class IArchive;
}

class GameObject;

class StateReader : public StateIo {
public:
    // The archive is not owned.
    explicit StateReader(Qel::IArchive& archive);

    bool IsReading() const override { return true; }
    using StateIo::Field;
    void Field(bool& value) override { ReadBool(value); }
    void Field(int32_t& value) override { ReadInt(value); }
    void Field(std::string& value) override { ReadString(value); }
    void FieldPair(int32_t& x, int32_t& y) override { ReadIntPair(x, y); }
    uint32_t Count(size_t size) override;

    // Opens the next section, whatever its name.
    void BeginSection();
    // Opens the next section, which must have that name.
    void BeginSection(const std::string& name);
    void EndSection();
    // Whether the open section has no more elements.
    bool IsSectionEnd();

    // Each reads one element; a field of another name than "fld" is refused.
    void ReadBool(bool& value);
    void ReadInt(int32_t& value);
    void ReadUInt(uint32_t& value);
    // A float beyond the limits is refused.
    void ReadFloat(float& value, const KeyLimits<float>& limits = FloatLimits);
    void ReadString(std::string& value);
    void ReadVector2(Qel::Vector2& value, const KeyLimits<float>& limits = FloatLimits);
    void ReadIntPair(int32_t& x, int32_t& y);
    // Null for -1 and for an object that is not a T; an index outside the objects is a
    // StateError.
    template <class T>
    void ReadObjectRef(T*& object)
    {
        object = Qel::DynamicCast<T>(ReadObject());
    }

    // Appends to the objects references resolve against; null stands for an entry of the class
    // list that is not a game object.
    void AddObject(GameObject* object);
    const std::vector<GameObject*>& GetObjects() const { return m_objects; }

    // The text followed by where the reader stands (the state's name and line).
    std::string Describe(const std::string& text);
    // Refuses the state: keeps the problem (the first one) and throws it as a StateError.
    [[noreturn]] void Fail(const std::string& problem);
    // What was wrong with the state, empty while nothing was.
    const std::string& GetError() const { return m_error; }

protected:
    void FloatField(float& value, const KeyLimits<float>& limits) override { ReadFloat(value, limits); }
    void VectorField(Qel::Vector2& value, const KeyLimits<float>& limits) override { ReadVector2(value, limits); }
    GameObject* RefField(GameObject* object) override;
    void Refuse(const std::string& problem) override { Fail(problem); }
    bool HasMoreElements() override { return !IsSectionEnd(); }

private:
    // One element: its name, the value read, its end; an archive error is refused through Fail.
    template <class ReadValue>
    void Element(ReadValue read);
    // An archive operation outside elements, refused the same way.
    template <class Operation>
    auto Guarded(Operation operation);
    void RequireWithin(float value, const KeyLimits<float>& limits);
    GameObject* ReadObject();

    Qel::RecoverableArchiveErrors m_recoverable;
    Qel::IArchive& m_archive;
    std::vector<GameObject*> m_objects;
    std::string m_error;
};
