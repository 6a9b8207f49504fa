/*
 * Saves and restores reflected objects through archives, driven by the field table of the object's
 * class info. WriteFields compares the object with a freshly created instance of the same class
 * and skips empty collections; ReadFields clears the collections and then dispatches fields by
 * name as they arrive. Since values left out keep what the object already holds, a full restore
 * starts from a new object, which is what ReadObject creates before calling Read.
 */
#include "QelEngine/Common/Object.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/CollectionInfo.h"
#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/OArchive.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

#include <memory>

namespace Qel {

namespace {

// Starts at 1, so 0, which the destructor stores, is no live object's number unless the 32-bit
// count wraps.
uint32_t g_nextSerialNumber = 1;

} // namespace

QEL_REGISTER_CLASS(Qel::Object);

Object::Object() : m_classInfo(&StaticClassInfo()), m_serialNumber(g_nextSerialNumber++)
{
}

// Nothing is taken from the source: delegating sets the class info to Object's own again and draws
// a new number.
Object::Object(const Object&) : Object()
{
}

Object::~Object()
{
    m_serialNumber = 0;
}

void Object::Read(IArchive& archive)
{
    archive.BeginObjectOf(*m_classInfo);
    ReadFields(archive);
    archive.EndObject();
}

void Object::Write(OArchive& archive) const
{
    archive.BeginObject(m_classInfo->GetName());
    WriteFields(archive);
    archive.EndObject();
}

void Object::Hook()
{
}

void Object::ReadFields(IArchive& archive)
{
    const ClassInfo::FieldTable& fields = m_classInfo->GetFieldTable();
    // WriteFields leaves out empty collections, so a collection the archive does not name has to
    // end up empty here.
    for (CollectionInfo* collection : fields.collections)
        collection->Clear(this);

    // The field after the last one read is guessed first, and needs no look-up when it comes.
    size_t next = 0;
    std::string_view name;
    for (;;) {
        const std::string_view guess = next < fields.written.size() ? fields.written[next].guess : std::string_view();
        if (!archive.ReadFieldNameOrEnd(name, guess))
            break;
        const ClassInfo::FieldTable::Field* field = nullptr;
        // The guess counts as confirmed by its pointer, not its text; any other name goes through
        // Find. If A, B, C are the written order and B was left out, B is guessed after A, C is
        // looked up, and guessing resumes behind C.
        if (!guess.empty() && name.data() == guess.data())
            field = &fields.written[next].field;
        else if (!(field = fields.Find(name)))
            QEL_FAIL_ARCHIVE_READ(archive.DescribeError(Sprintf("Unknown field or collection: %s in %s",
                                                                ShownInMessage(name).c_str(),
                                                                m_classInfo->GetName().c_str())));
        next = field->next;
        if (field->property) {
            ReadingProperty reading(archive);
            field->property->Read(this, archive);
        }
        else
            field->collection->ReadCollectionFromArchive(this, archive);
        archive.EndField();
    }
}

void Object::WriteFields(OArchive& archive) const
{
    const ClassInfo::FieldTable& fields = m_classInfo->GetFieldTable();
    {
        const std::unique_ptr<Object> defaults(m_classInfo->CreateInstance());
        for (PropertyInfo* property : fields.properties) {
            if (property->IsReadOnly() || property->IsLegacy())
                continue;
            archive.WriteProperty(*property, *this, defaults.get());
        }
    }
    for (CollectionInfo* collection : fields.collections) {
        if (collection->IsEmpty(this))
            continue;
        archive.BeginField(collection->GetName());
        collection->WriteToArchive(this, archive);
        archive.EndField();
    }
}

Object* ReadObject(IArchive& archive)
{
    // Peeking leaves the class name in place, because Object::Read consumes it again through
    // BeginObjectOf.
    const ClassInfo* info = archive.PeekClass();
    if (!info)
        QEL_FAIL_ARCHIVE_READ(archive.DescribeError("Unregistered class: " + ShownInMessage(archive.PeekClassName())));
    if (info->IsAbstract())
        QEL_FAIL_ARCHIVE_READ(archive.DescribeError("Attempt to instantiate abstract class " + info->GetName()));
    // Held until read, so that a fatal error that unwinds (in tests and fuzzers) frees it.
    std::unique_ptr<Object> object(info->CreateInstance());
    QEL_ASSERT(object != nullptr);
    object->Read(archive);
    return object.release();
}

} // namespace Qel
