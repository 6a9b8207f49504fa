/*
 * Composes the higher-level reads of an archive from the primitive calls its subclasses supply.
 * Class look-ups go through the registry, and lists of two or three numbers are read value by
 * value between matching Begin and End calls. A wrong field name ends in FailFieldName, which does
 * not return, while a wrong class name is an assertion.
 */
#include "QelEngine/Common/IArchive.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

namespace Qel {

const ClassInfo* IArchive::PeekClass()
{
    return ClassRegistry::Instance().FindClass(PeekClassName());
}

void IArchive::BeginObjectOf(const ClassInfo& info)
{
    // The name and the opening are consumed before the comparison, so the object cannot be tried
    // again as another class.
    const std::string name = BeginObject();
    QEL_ASSERT_MSG(name == info.GetName(), "Class name mismatch");
}

void IArchive::ExpectFieldName(std::string_view name)
{
    const std::string read = ReadFieldName();
    if (read != name)
        FailFieldName(read, name);
}

void IArchive::FailFieldName(std::string_view read, std::string_view expected)
{
    // No name at all stands where data ends early or an object closes too soon.
    if (read.empty())
        QEL_FAIL_ARCHIVE_READ(
            DescribeError("Unexpected field name: none where \"" + std::string(expected) + "\" was expected"));
    QEL_FAIL_ARCHIVE_READ(DescribeError("Unexpected field name: " + ShownInMessage(read)));
}

void IArchive::ReadIntPair(int32_t& x, int32_t& y)
{
    BeginCollection();
    // The item calls bracket each value, so an archive that marks its items sees an ordinary list
    // of two.
    BeginItem();
    x = ReadInt();
    EndItem();
    BeginItem();
    y = ReadInt();
    EndItem();
    EndCollection();
}

void IArchive::ReadVector3(float& x, float& y, float& z)
{
    BeginCollection();
    for (float* value : {&x, &y, &z}) {
        BeginItem();
        *value = ReadFloat();
        EndItem();
    }
    EndCollection();
}

void IArchive::ReadFloatPair(float& x, float& y)
{
    BeginCollection();
    BeginItem();
    x = ReadFloat();
    EndItem();
    BeginItem();
    y = ReadFloat();
    EndItem();
    EndCollection();
}

Vector2 IArchive::ReadVector2()
{
    Vector2 v;
    ReadFloatPair(v.x, v.y);
    return v;
}

IntVector2 IArchive::ReadIntVector2()
{
    IntVector2 v;
    ReadIntPair(v.x, v.y);
    return v;
}

} // namespace Qel
