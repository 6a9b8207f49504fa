#pragma once
// Reads a checkpoint state element by element, in exactly the order its writer wrote them.
// Object references resolve against the objects made from the state's class list.

#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qel {
class IArchive;
}

class GameObject;

class StateReader {
public:
    // The archive is not owned.
    explicit StateReader(Qel::IArchive& archive);

    // Section names are not checked: sections are read in order.
    void BeginSection();
    void EndSection();

    // Each reads one element; a field of another name than "fld" is fatal.
    void ReadBool(bool& value);
    void ReadInt(int32_t& value);
    void ReadUInt(uint32_t& value);
    void ReadFloat(float& value);
    void ReadString(std::string& value);
    void ReadVector2(Qel::Vector2& value);
    void ReadIntPair(int32_t& x, int32_t& y);
    // Null for -1, for an index outside the objects (which also marks the state as damaged) and
    // for an object that is not a T.
    template <class T>
    void ReadObjectRef(T*& object)
    {
        object = Qel::DynamicCast<T>(ReadObject());
    }

    // Appends to the objects references resolve against; null stands for an entry of the class
    // list that is not a game object.
    void AddObject(GameObject* object);
    const std::vector<GameObject*>& GetObjects() const { return m_objects; }

    // What was wrong with the state, empty while nothing was.
    const std::string& GetError() const { return m_error; }

private:
    void BeginElement();
    void EndElement();
    Qel::Object* ReadObject();

    Qel::IArchive& m_archive;
    std::vector<GameObject*> m_objects;
    std::string m_error;
};
