#pragma once
// The reader side of serialisation: objects, properties and collections read themselves through
// this interface; the text archive is its implementation.

#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Qel {

class ClassInfo;

class IArchive {
public:
    IArchive() = default;
    IArchive(const IArchive&) = delete;
    IArchive& operator=(const IArchive&) = delete;
    virtual ~IArchive() = default;

    // The class name of the next object, without consuming it.
    virtual std::string PeekClassName() = 0;
    // The next field name, without consuming it.
    virtual std::string PeekFieldName() = 0;
    // The registered class named by the next object, without consuming it; null when no class
    // of that name is registered.
    virtual const ClassInfo* PeekClass();
    // Consumes the class name and the opening of an object; returns the class name.
    virtual std::string BeginObject() = 0;
    // BeginObject for an object of the class given: another class name is fatal ("Class name
    // mismatch").
    virtual void BeginObjectOf(const ClassInfo& info);
    virtual void EndObject() = 0;
    virtual void BeginCollection() = 0;
    virtual void EndCollection() = 0;
    virtual void BeginItem() = 0;
    virtual void EndItem() = 0;
    virtual bool IsObjectEnd() = 0;
    virtual bool IsCollectionEnd() = 0;
    virtual std::string ReadFieldName() = 0;
    // The next field name, consumed, or false at the end of the object (left for EndObject):
    // IsObjectEnd and ReadFieldName in one go. The name holds until the archive's next read.
    // guess, when not empty, is the name the caller expects (ASCII letters, digits and '.' only);
    // when the name read is guess, name is guess itself (the same bytes), which tells the caller
    // which field it is without a look-up. An archive may also leave that to the caller.
    virtual bool ReadFieldNameOrEnd(std::string_view& name, std::string_view guess) = 0;
    virtual void EndField() = 0;
    virtual float ReadFloat() = 0;
    virtual int32_t ReadInt() = 0;
    virtual uint32_t ReadUnsigned() = 0;
    virtual uint32_t ReadHex() = 0;
    virtual bool ReadBool() = 0;
    virtual std::string ReadString() = 0;
    // The same into storage the archive keeps, valid until its next read: a reader that copies
    // the text on anyway needs no block of its own for it.
    virtual const std::string& ReadStringInPlace() = 0;
    // The archive's name for messages, usually the file name.
    virtual std::string GetName() = 0;
    // Appends where the reader stands (archive name, line) to a message about bad content.
    virtual std::string DescribeError(const std::string& message) = 0;

    // Reads the next field name; any other name than the expected one is bad content
    // (ArchiveError.h).
    virtual void ExpectFieldName(std::string_view name);

    // Compact lists of two ints and three floats: BeginCollection, then each value between
    // BeginItem and EndItem, then EndCollection. An archive may read them in one go.
    virtual void ReadIntPair(int32_t& x, int32_t& y);
    virtual void ReadVector3(float& x, float& y, float& z);
    // A compact list of two floats (vectors and ranges).
    virtual void ReadFloatPair(float& x, float& y);
    Vector2 ReadVector2();
    IntVector2 ReadIntVector2();

protected:
    // The bad content of a field name read where another was expected; read is empty where no
    // name stands.
    [[noreturn]] void FailFieldName(std::string_view read, std::string_view expected);
};

} // namespace Qel
