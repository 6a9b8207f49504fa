#pragma once
// Root of every reflected class: knows its ClassInfo and reads and writes itself field by field
// through an archive, writing only the values that differ from a fresh default instance.

#include "QelEngine/Common/RTTIClass.h"

#include <cstdint>
#include <string_view>

namespace Qel {

class IArchive;
class OArchive;

class Object : public RTTIClass<Object, NullClass> {
public:
    static constexpr std::string_view ClassName = "Qel::Object";

    // Takes the next serial number (the first object ever made gets 1).
    Object();
    // A copy is a new object: it gets its own serial number.
    Object(const Object& other);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    // BeginObject, which must name this object's class; ReadFields; EndObject.
    virtual void Read(IArchive& archive);
    // BeginObject with the class name; WriteFields; EndObject.
    virtual void Write(OArchive& archive) const;
    // Does nothing.
    virtual void Hook();
    // Reads "name value" fields up to the end of the object: properties first, then collections,
    // then legacy properties. Collections are emptied first; unnamed properties keep their values.
    virtual void ReadFields(IArchive& archive);
    // Writes the properties that differ from a fresh default instance, then the non-empty
    // collections.
    virtual void WriteFields(OArchive& archive) const;

    const ClassInfo* GetClassInfo() const { return m_classInfo; }
    uint32_t GetSerialNumber() const { return m_serialNumber; }

protected:
    void SetClassInfo(const ClassInfo* info) { m_classInfo = info; }

private:
    template <class, class, bool>
    friend class RTTIClass;

    const ClassInfo* m_classInfo;
    uint32_t m_serialNumber;
};

// The object when it is of class T or derived from it, else null.
template <class T>
T* DynamicCast(Object* object)
{
    if (object && object->GetClassInfo()->IsKindOf(&T::StaticClassInfo()))
        return static_cast<T*>(object);
    return nullptr;
}

template <class T>
const T* DynamicCast(const Object* object)
{
    if (object && object->GetClassInfo()->IsKindOf(&T::StaticClassInfo()))
        return static_cast<const T*>(object);
    return nullptr;
}

// Creates an object of the class named at the archive's position and reads it. The caller owns
// the result.
Object* ReadObject(IArchive& archive);

} // namespace Qel
