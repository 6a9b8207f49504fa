#pragma once
// Run-time description of one reflected class: its registered name, its base, how to make an
// instance, its own properties and collections, and its descriptor text for tools.

#include "QelEngine/Common/NameTable.h"
#include "QelEngine/Common/SpinLock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {

class Object;
class PropertyInfo;
class CollectionInfo;

class ClassInfo {
public:
    using Factory = Object* (*)();
    using RegistrationCallback = void (*)();

    // Copies the name, enters the class registry, then runs the registration callback (which adds
    // the class's properties, collections and descriptor). The base need not be constructed yet.
    ClassInfo(const std::string& name, const ClassInfo* base, Factory factory, RegistrationCallback registration,
              bool isAbstract);
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;
    // Leaves the registry and deletes the property and collection descriptors.
    virtual ~ClassInfo();

    // A new default instance, owned by the caller.
    virtual Object* CreateInstance() const;

    // True for this class and every class derived from it; false for null.
    bool IsKindOf(const ClassInfo* other) const;

    bool IsAbstract() const { return m_abstract; }
    const std::string& GetName() const { return m_name; }
    // Made by the function given to SetMetadata at the first call.
    const std::string& GetDescriptor() const;
    const ClassInfo* GetBase() const { return m_base; }

    // Replaces every "$CLASS_NAME$" by the registered name and stores the text as descriptor.
    void SetMetadata(std::string text);
    // The descriptor as text makes it, made when it is first asked for: classes register before
    // the program has a heap of its own, and only tools ask.
    using DescriptorText = std::string (*)();
    void SetMetadata(DescriptorText text);

    // Takes ownership; legacy properties go to the separate legacy list.
    void AddProperty(PropertyInfo* property);
    // The class's own list first, then (when inherited) its bases'; the first exact match wins.
    PropertyInfo* FindProperty(const std::string& name, bool inherited) const;
    PropertyInfo* GetProperty(const std::string& name, bool inherited) const;
    PropertyInfo* FindLegacyProperty(const std::string& name, bool inherited) const;
    PropertyInfo* GetLegacyProperty(const std::string& name, bool inherited) const;
    // Fills the array, with the base classes' entries in front when inherited.
    void GetProperties(std::vector<PropertyInfo*>& out, bool inherited) const;
    void GetLegacyProperties(std::vector<PropertyInfo*>& out, bool inherited) const;

    void AddCollection(CollectionInfo* collection);
    void GetCollections(std::vector<CollectionInfo*>& out, bool inherited) const;

    // Everything inherited, root class first, as reading and writing objects walk it. Collected
    // once and kept until any class registers something new.
    struct FieldTable {
        // What a field name in a file stands for: the first property of that name, else the first
        // collection, else the first legacy property.
        struct Field {
            PropertyInfo* property = nullptr; // or
            CollectionInfo* collection = nullptr;
            // Where in written the field after this one stands (written's size for a field the
            // writer never writes).
            uint32_t next = 0;
        };
        // Null for a name the class does not know.
        const Field* Find(std::string_view name) const { return m_names.Find(name); }
        void Collect(const ClassInfo& info);

        // A field the writer writes, with the name a reader may expect it by: a reader meets a
        // file's fields in this order, some left out, so the one after the last read is the best
        // guess at the next. The guess is empty where it could mislead: a name that holds other
        // bytes than ASCII letters, digits and '.', or that Find resolves to another field.
        struct WrittenField {
            std::string_view guess;
            Field field;
        };

        std::vector<PropertyInfo*> properties;
        std::vector<PropertyInfo*> legacyProperties;
        std::vector<CollectionInfo*> collections;
        // Properties but read-only and legacy ones, then collections: the writer's order.
        std::vector<WrittenField> written;
        uint64_t generation = 0;

    private:
        NameTable<Field> m_names;
    };
    const FieldTable& GetFieldTable() const;

    // What Actor-style assignment copies from an object of class source into one of this class:
    // the writable properties of this class, inherited ones first, that source finds by their
    // name as the very same property. Collected once per source class and kept until any class
    // registers something new.
    const std::vector<PropertyInfo*>& GetCopiedProperties(const ClassInfo& source) const;

private:
    friend class ClassRegistry;

    struct CopiedProperties {
        const ClassInfo* source = nullptr;
        std::vector<PropertyInfo*> properties;
    };

    bool m_abstract;
    std::string m_name;
    mutable std::string m_descriptor;
    mutable DescriptorText m_descriptorText = nullptr; // not made yet
    mutable SpinLockByte m_descriptorLock{0};          // made by whichever thread asks first
    const ClassInfo* m_base;
    Factory m_factory;
    std::vector<std::unique_ptr<PropertyInfo>> m_properties;
    std::vector<std::unique_ptr<PropertyInfo>> m_legacyProperties;
    std::vector<std::unique_ptr<CollectionInfo>> m_collections;
    mutable FieldTable m_fieldTable;
    // A class is assigned from itself and from few others: a short list, searched in order. Each
    // list stays where it is while others are added (a copy may assign other objects).
    mutable std::vector<std::unique_ptr<CopiedProperties>> m_copied;
    mutable uint64_t m_copiedGeneration = 0;
    // The registry's link to the class registered before this one.
    mutable const ClassInfo* m_nextRegistered = nullptr;
};

} // namespace Qel
