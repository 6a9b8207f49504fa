/*
 * Builds the composite writes from the primitive ones that an archive implements, so that each
 * format gets them without code of its own. Numbers go out as a compact list with one item each.
 */
#include "QelEngine/Common/OArchive.h"

#include "QelEngine/Common/PropertyInfo.h"

namespace Qel {

void OArchive::WriteProperty(const PropertyInfo& property, const Object& object, const Object* defaults)
{
    // Decided before BeginField, so a property left out leaves not even its name.
    if (defaults && property.IsEqual(defaults, &object))
        return;
    BeginField(property.GetName());
    property.Write(&object, *this);
    EndField();
}

void OArchive::WriteFloatPair(float x, float y)
{
    BeginCollection(false);
    BeginItem();
    WriteFloat(x);
    EndItem();
    BeginItem();
    WriteFloat(y);
    EndItem();
    EndCollection();
}

void OArchive::WriteIntPair(int32_t x, int32_t y)
{
    BeginCollection(false);
    BeginItem();
    WriteInt(x);
    EndItem();
    BeginItem();
    WriteInt(y);
    EndItem();
    EndCollection();
}

void OArchive::WriteVector3(float x, float y, float z)
{
    BeginCollection(false);
    for (float value : {x, y, z}) {
        BeginItem();
        WriteFloat(value);
        EndItem();
    }
    EndCollection();
}

} // namespace Qel
