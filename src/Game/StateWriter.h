#pragma once
// Writes a running level's checkpoint state element by element: every value is one field named
// "fld" of the current section. Objects are referred to by their index in the saving order.
// Classes write their fields through their field function (StateIo.h tells how to add state).
//
// A float that is not a finite number has no text that reads back as it: the writer refuses the
// state there, throwing StateError with the section and the value (the first problem is kept), and
// what it wrote so far is no checkpoint. A finite float beyond its field's limits, which the
// reader would refuse, is written at the nearest value within them, with a warning: a game played
// on from a value at its limits saves again.

#include "src/Game/StateIo.h"

#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qel {
class OArchive;
}

class GameObject;

class StateWriter : public StateIo {
public:
    // The archive is not owned.
    explicit StateWriter(Qel::OArchive& archive);

    bool IsReading() const override { return false; }
    using StateIo::Field;
    void Field(bool& value) override { WriteBool(value); }
    void Field(int32_t& value) override { WriteInt(value); }
    void Field(std::string& value) override { WriteString(value); }
    void FieldPair(int32_t& x, int32_t& y) override { WriteIntPair(x, y); }
    uint32_t Count(size_t size) override;

    // A section is one archive object named by the section.
    void BeginSection(const std::string& name);
    void EndSection();

    void WriteBool(bool value);
    void WriteInt(int32_t value);
    // A float beyond the limits is written at the nearest within them.
    void WriteFloat(float value, const KeyLimits<float>& limits = FloatLimits);
    void WriteString(const std::string& value);
    void WriteVector2(const Qel::Vector2& value, const KeyLimits<float>& limits = FloatLimits);
    void WriteIntPair(int32_t x, int32_t y);
    void WritePointerListSize(size_t size);
    // What was wrong with the state, empty while nothing was.
    const std::string& GetError() const { return m_error; }
    // The object's index in the saving order, -1 for none. An object that is not saved is warned
    // about and written as -1.
    void WriteObjectRef(const GameObject* object);

    // Appends to the saving order.
    void AddObject(GameObject* object);
    const std::vector<GameObject*>& GetObjects() const { return m_objects; }

protected:
    void FloatField(float& value, const KeyLimits<float>& limits) override { WriteFloat(value, limits); }
    void VectorField(Qel::Vector2& value, const KeyLimits<float>& limits) override { WriteVector2(value, limits); }
    GameObject* RefField(GameObject* object) override;
    void Refuse(const std::string& /*problem*/) override {}
    bool HasMoreElements() override { return true; }

private:
    void BeginElement();
    void EndElement();
    // The value, or the nearest within the limits; one that is not a finite number refuses the
    // state.
    float Within(float value, const KeyLimits<float>& limits);

    Qel::OArchive& m_archive;
    std::vector<GameObject*> m_objects;
    std::unordered_map<const GameObject*, int32_t> m_indices;
    // The section being written, for the problem.
    std::string m_section;
    std::string m_error;
};
