#pragma once
// Writes a running level's checkpoint state element by element: every value is one field named
// "fld" of the current section. Objects are referred to by their index in the saving order.

#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qel {
class OArchive;
}

class GameObject;

class StateWriter {
public:
    // The archive is not owned.
    explicit StateWriter(Qel::OArchive& archive);

    // A section is one archive object named by the section.
    void BeginSection(const std::string& name);
    void EndSection();

    void WriteBool(bool value);
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    void WriteString(const std::string& value);
    void WriteVector2(const Qel::Vector2& value);
    void WriteIntPair(int32_t x, int32_t y);
    void WritePointerListSize(size_t size);
    // The object's index in the saving order, -1 for none. An object that is not saved is warned
    // about and written as -1.
    void WriteObjectRef(const GameObject* object);

    // Appends to the saving order.
    void AddObject(GameObject* object);
    const std::vector<GameObject*>& GetObjects() const { return m_objects; }

private:
    void BeginElement();
    void EndElement();

    Qel::OArchive& m_archive;
    std::vector<GameObject*> m_objects;
    std::unordered_map<const GameObject*, int32_t> m_indices;
};
