/*
 * Keeps what the engine knows about a class: its base, factory, descriptor text, properties and
 * collections. Construction enters the class in the ClassRegistry and then runs the registration
 * callback. Searches climb the m_base chain, while field tables and copy lists are built on demand
 * and cached. The caches compare their stamp with the shared g_registrationGeneration, so a
 * registration in one class makes the caches of every class stale, as derived classes also collect
 * from their bases.
 */
#include "QelEngine/Common/ClassInfo.h"

#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/CollectionInfo.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/SpinLock.h"

#include <algorithm>

namespace Qel {

namespace {

// Bumped by every registration (and every class that comes or goes) so that collected field
// tables and copy lists know when they are stale.
uint64_t g_registrationGeneration = 1;

// A constant, not a string object: classes register during static initialisation, possibly before
// this file's objects are constructed.
constexpr std::string_view ClassNamePlaceholder = "$CLASS_NAME$";

// Every "$CLASS_NAME$" of the text replaced by the name.
std::string WithClassName(std::string text, const std::string& name)
{
    // The search resumes behind the inserted name, so a name that itself contained the placeholder
    // could not cause an endless loop.
    for (size_t at = text.find(ClassNamePlaceholder); at != std::string::npos;
         at = text.find(ClassNamePlaceholder, at + name.size())) {
        text.replace(at, ClassNamePlaceholder.size(), name);
    }
    return text;
}

template <class Entry>
Entry* FindByName(const std::vector<std::unique_ptr<Entry>>& list, const std::string& name)
{
    for (const auto& entry : list)
        if (entry->GetName() == name)
            return entry.get();
    return nullptr;
}

} // namespace

ClassInfo::ClassInfo(const std::string& name, const ClassInfo* base, Factory factory,
                     RegistrationCallback registration, bool isAbstract)
    : m_abstract(isAbstract), m_name(name), m_base(base), m_factory(factory)
{
    ClassRegistry::Instance().Register(this);
    // Lists kept per source class are collected again: a class may come where one went.
    ++g_registrationGeneration;
    if (registration)
        registration();
}

ClassInfo::~ClassInfo()
{
    // Copy lists of other classes are keyed by the address of their source class, so they too must
    // be dropped when a class goes.
    ClassRegistry::Instance().Unregister(this);
    ++g_registrationGeneration;
}

Object* ClassInfo::CreateInstance() const
{
    return m_factory();
}

// A class counts as a kind of itself; null matches nothing.
bool ClassInfo::IsKindOf(const ClassInfo* other) const
{
    if (!other)
        return false;
    for (const ClassInfo* info = this; info; info = info->m_base)
        if (info == other)
            return true;
    return false;
}

void ClassInfo::SetMetadata(std::string text)
{
    const SpinLockGuard lock(m_descriptorLock);
    // Drops a text function set earlier, which GetDescriptor would otherwise run and let overwrite
    // this text.
    m_descriptorText = nullptr;
    m_descriptor = WithClassName(std::move(text), m_name);
}

void ClassInfo::SetMetadata(DescriptorText text)
{
    const SpinLockGuard lock(m_descriptorLock);
    m_descriptorText = text;
    m_descriptor = {};
}

const std::string& ClassInfo::GetDescriptor() const
{
    const SpinLockGuard lock(m_descriptorLock);
    // A non-null function means the text is still to be built; it is cleared afterwards, so later
    // calls return the stored string. The returned reference points at that member, and another
    // SetMetadata changes what it shows.
    if (m_descriptorText) {
        m_descriptor = WithClassName(m_descriptorText(), m_name);
        m_descriptorText = nullptr;
    }
    return m_descriptor;
}

// Takes ownership of the property. Legacy ones go to a list of their own, so FindProperty does not
// see them and FindLegacyProperty sees nothing else.
void ClassInfo::AddProperty(PropertyInfo* property)
{
    if (property->IsLegacy())
        m_legacyProperties.emplace_back(property);
    else
        m_properties.emplace_back(property);
    ++g_registrationGeneration;
}

PropertyInfo* ClassInfo::FindProperty(const std::string& name, bool inherited) const
{
    // The most derived class is searched first, so its property hides one of the same name in a
    // base. Without inherited the loop ends after one round.
    for (const ClassInfo* info = this; info; info = inherited ? info->m_base : nullptr)
        if (PropertyInfo* found = FindByName(info->m_properties, name))
            return found;
    return nullptr;
}

PropertyInfo* ClassInfo::GetProperty(const std::string& name, bool inherited) const
{
    PropertyInfo* found = FindProperty(name, inherited);
    // For callers that treat a missing property as fatal; FindProperty returns null instead.
    if (!found)
        QEL_PANIC("Unknown property '" + name + "' in " + m_name);
    return found;
}

PropertyInfo* ClassInfo::FindLegacyProperty(const std::string& name, bool inherited) const
{
    for (const ClassInfo* info = this; info; info = inherited ? info->m_base : nullptr)
        if (PropertyInfo* found = FindByName(info->m_legacyProperties, name))
            return found;
    return nullptr;
}

PropertyInfo* ClassInfo::GetLegacyProperty(const std::string& name, bool inherited) const
{
    PropertyInfo* found = FindLegacyProperty(name, inherited);
    if (!found)
        QEL_PANIC("Unknown property '" + name + "' in " + m_name);
    return found;
}

void ClassInfo::GetProperties(std::vector<PropertyInfo*>& out, bool inherited) const
{
    out.clear();
    // The base call clears the list again, so a class may append its own properties only
    // afterwards. The result runs from the root class down to this one.
    if (inherited && m_base)
        m_base->GetProperties(out, true);
    for (const auto& property : m_properties)
        out.push_back(property.get());
}

void ClassInfo::GetLegacyProperties(std::vector<PropertyInfo*>& out, bool inherited) const
{
    out.clear();
    if (inherited && m_base)
        m_base->GetLegacyProperties(out, true);
    for (const auto& property : m_legacyProperties)
        out.push_back(property.get());
}

void ClassInfo::AddCollection(CollectionInfo* collection)
{
    m_collections.emplace_back(collection);
    ++g_registrationGeneration;
}

void ClassInfo::GetCollections(std::vector<CollectionInfo*>& out, bool inherited) const
{
    out.clear();
    if (inherited && m_base)
        m_base->GetCollections(out, true);
    for (const auto& collection : m_collections)
        out.push_back(collection.get());
}

const ClassInfo::FieldTable& ClassInfo::GetFieldTable() const
{
    // The table is rebuilt in place, so pointers into it should not be kept across a registration.
    if (m_fieldTable.generation != g_registrationGeneration) {
        m_fieldTable.Collect(*this);
        m_fieldTable.generation = g_registrationGeneration;
    }
    return m_fieldTable;
}

// Lists the writable properties that this class and the source share. Matching is by PropertyInfo
// object, not just by name: two sibling classes share what their common base registered, but not
// properties that each registered under the same name.
const std::vector<PropertyInfo*>& ClassInfo::GetCopiedProperties(const ClassInfo& source) const
{
    if (m_copiedGeneration != g_registrationGeneration) {
        m_copied.clear();
        m_copiedGeneration = g_registrationGeneration;
    }
    for (const auto& entry : m_copied)
        if (entry->source == &source)
            return entry->properties;
    // Each entry is allocated separately, so references returned for other sources survive the
    // growth of m_copied; they end when a new generation clears it.
    CopiedProperties& entry = *m_copied.emplace_back(std::make_unique<CopiedProperties>());
    entry.source = &source;
    for (PropertyInfo* property : GetFieldTable().properties)
        if (!property->IsReadOnly() && source.FindProperty(property->GetName(), true) == property)
            entry.properties.push_back(property);
    return entry.properties;
}

// Builds the flat lists, the written order (writable properties, then collections) and the name
// lookup. Each field's next is the index in written just after it: with three written fields, the
// first gets 1 and the last gets 3, the size of the list.
void ClassInfo::FieldTable::Collect(const ClassInfo& info)
{
    info.GetProperties(properties, true);
    info.GetLegacyProperties(legacyProperties, true);
    info.GetCollections(collections, true);

    written.clear();
    // The 0 stored as next is provisional; the last loop sets it once the order is complete.
    for (PropertyInfo* property : properties)
        if (!property->IsReadOnly() && !property->IsLegacy())
            written.push_back({property->GetName(), {property, nullptr, 0}});
    for (CollectionInfo* collection : collections)
        written.push_back({collection->GetName(), {nullptr, collection, 0}});
    const auto nextOf = [&](const PropertyInfo* property, const CollectionInfo* collection) {
        for (size_t i = 0; i < written.size(); ++i)
            if (written[i].field.property == property && written[i].field.collection == collection)
                return static_cast<uint32_t>(i + 1);
        // Read-only and legacy properties are not in written, so their next is the end of the
        // list.
        return static_cast<uint32_t>(written.size());
    };

    // The sum of the three lists is the most names there can be; shared names only make it fewer.
    m_names.Reset(properties.size() + legacyProperties.size() + collections.size());
    // Earlier entries win, as a search of the lists in this order would find them.
    for (PropertyInfo* property : properties)
        m_names.Insert(property->GetName(), {property, nullptr, nextOf(property, nullptr)});
    for (CollectionInfo* collection : collections)
        m_names.Insert(collection->GetName(), {nullptr, collection, nextOf(nullptr, collection)});
    for (PropertyInfo* property : legacyProperties)
        m_names.Insert(property->GetName(), {property, nullptr, nextOf(property, nullptr)});

    for (size_t i = 0; i < written.size(); ++i) {
        WrittenField& entry = written[i];
        entry.field.next = static_cast<uint32_t>(i + 1);
        // A guess is kept only if looking up its name leads to this very field. Where two fields
        // share a name, the lookup can return just one of them, so the other loses its guess.
        const Field* found = Find(entry.guess);
        // Names with characters other than ASCII letters, digits and dots, and empty names, get no
        // guess either.
        const bool plain = !entry.guess.empty() && std::all_of(entry.guess.begin(), entry.guess.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
        });
        if (!plain || !found || found->property != entry.field.property || found->collection != entry.field.collection)
            entry.guess = {};
    }
}

} // namespace Qel
