#pragma once
// The writer side of serialisation; the text archive is its implementation.

#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>

namespace Qel {

class Object;
class PropertyInfo;

class OArchive {
public:
    OArchive() = default;
    OArchive(const OArchive&) = delete;
    OArchive& operator=(const OArchive&) = delete;
    virtual ~OArchive() = default;

    virtual void BeginObject(const std::string& className) = 0;
    virtual void EndObject() = 0;
    virtual void BeginCollection(bool multiLine) = 0;
    virtual void EndCollection() = 0;
    virtual void BeginItem() = 0;
    virtual void EndItem() = 0;
    virtual void BeginField(const std::string& name) = 0;
    virtual void EndField() = 0;
    virtual void WriteFloat(float value) = 0;
    virtual void WriteInt(int32_t value) = 0;
    virtual void WriteUnsigned(uint32_t value) = 0;
    virtual void WriteHex(uint32_t value) = 0;
    virtual void WriteBool(bool value) = 0;
    virtual void WriteString(const std::string& value) = 0;

    // Compact lists: two floats (vectors and ranges), two ints, three floats.
    void WriteFloatPair(float x, float y);
    void WriteIntPair(int32_t x, int32_t y);
    void WriteVector3(float x, float y, float z);
    void WriteVector2(const Vector2& value) { WriteFloatPair(value.x, value.y); }
    void WriteIntPair(const IntVector2& value) { WriteIntPair(value.x, value.y); }

    // One property of an object as a field (Object::WriteFields), left out when it holds what a
    // new object of its class holds: here when the two values are equal (PropertyInfo::IsEqual).
    // Without defaults it is written.
    virtual void WriteProperty(const PropertyInfo& property, const Object& object, const Object* defaults);
};

} // namespace Qel
