/*
 * Copies an object property by property through its class information, without knowing its type.
 */
#include "Editor/Common/CloneObject.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <vector>

Qel::Object* CloneObject(const Qel::Object& object)
{
    const Qel::ClassInfo* info = object.GetClassInfo();
    Qel::Object* copy = info->CreateInstance();
    // A class that yields no instance gives a null copy, so callers must check the result.
    if (!copy)
        return nullptr;
    std::vector<Qel::PropertyInfo*> properties;
    info->GetProperties(properties, true);
    for (const Qel::PropertyInfo* property : properties)
        if (!property->IsReadOnly() && !property->IsLegacy())
            property->CopyValue(&object, copy);
    return copy;
}
