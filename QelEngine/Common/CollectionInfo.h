/*
 * Gives untyped access to a typed collection inside any object of a reflected class. The abstract
 * interface takes the owner with each call, so one descriptor serves all instances of the class.
 * The template behind it checks the owner's class, reaches the member through a pointer to member,
 * converts items from Object to the item class and forwards to Collection. AddCollection creates
 * such a descriptor and hands it to the owner's ClassInfo.
 */
#pragma once
// Describes one collection member of a reflected class, so that archives and tools reach the
// collection of any owner object by name.

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/OArchive.h"
#include "QelEngine/Common/Object.h"

#include <cstdint>
#include <string>

namespace Qel {

class CollectionInfo {
public:
    CollectionInfo() = default;
    CollectionInfo(const CollectionInfo&) = delete;
    CollectionInfo& operator=(const CollectionInfo&) = delete;
    // Virtual because ClassInfo holds its descriptors as pointers to this base and deletes them
    // through it.
    virtual ~CollectionInfo() = default;

    // Items are passed as objects; one that is not of the item class converts to no item (null).
    virtual const std::string& GetName() const = 0;
    virtual const ClassInfo* GetItemClass() const = 0;
    virtual void SetOwnsItems(Object* owner, bool owns) const = 0;
    virtual bool GetOwnsItems(const Object* owner) const = 0;
    virtual bool IsEmpty(const Object* owner) const = 0;
    virtual uint32_t GetCount(const Object* owner) const = 0;
    virtual Object* GetItem(const Object* owner, uint32_t index) const = 0;
    virtual void SetItem(Object* owner, uint32_t index, Object* item) const = 0;
    virtual Object* Add(Object* owner, Object* item) const = 0;
    virtual void Resize(Object* owner, uint32_t count) const = 0;
    virtual void Clear(Object* owner) const = 0;
    virtual void Insert(Object* owner, uint32_t index, Object* item) const = 0;
    virtual int32_t IndexOf(const Object* owner, const Object* item) const = 0;
    virtual Object* Remove(Object* owner, Object* item) const = 0;
    virtual Object* RemoveAt(Object* owner, uint32_t index) const = 0;
    virtual void Erase(Object* owner, Object* item) const = 0;
    virtual void EraseAt(Object* owner, uint32_t index) const = 0;
    virtual void ReadCollectionFromArchive(Object* owner, IArchive& archive) const = 0;
    virtual void WriteToArchive(const Object* owner, OArchive& archive) const = 0;
    // The collection member itself (a Collection of the descriptor's type).
    virtual void* GetCollection(Object* owner) const = 0;
};

// The collection member Coll of Owner; Coll derives from Collection<Coll, T>.
template <class Owner, class Coll>
class TypedCollectionInfo : public CollectionInfo {
public:
    using ItemType = typename Coll::ItemType;

    TypedCollectionInfo(const std::string& name, Coll Owner::*member) : m_name(name), m_member(member) {}

    const std::string& GetName() const override { return m_name; }
    const ClassInfo* GetItemClass() const override { return &ItemType::StaticClassInfo(); }
    void SetOwnsItems(Object* owner, bool owns) const override { Of(owner).SetOwnsItems(owns); }
    bool GetOwnsItems(const Object* owner) const override { return Of(owner).GetOwnsItems(); }
    bool IsEmpty(const Object* owner) const override { return Of(owner).IsEmpty(); }
    uint32_t GetCount(const Object* owner) const override { return Of(owner).GetCount(); }
    Object* GetItem(const Object* owner, uint32_t index) const override { return Of(owner).Get(index); }
    // Writes tag 0, so setting the item that is already there resets its tag. An item of another
    // class becomes null: the old item still leaves and the entry stays empty.
    void SetItem(Object* owner, uint32_t index, Object* item) const override { Of(owner).Set(index, Item(item), 0); }
    Object* Add(Object* owner, Object* item) const override
    {
        // The converted pointer is both stored and returned, so a null result tells the caller
        // that the item's class did not fit. The list has grown even then: with 2 items before, it
        // has 3 entries, the last one empty, and the passed object is not held by it.
        ItemType* typed = Item(item);
        Of(owner).Add(typed, 0);
        return typed;
    }
    void Resize(Object* owner, uint32_t count) const override { Of(owner).Resize(count); }
    void Clear(Object* owner) const override { Of(owner).Clear(); }
    void Insert(Object* owner, uint32_t index, Object* item) const override
    {
        Of(owner).InsertAt(index, Item(item), 0);
    }
    int32_t IndexOf(const Object* owner, const Object* item) const override
    {
        // An item of another class is searched for as null, which matches the first empty entry,
        // or gives -1 when there is none.
        return Of(owner).IndexOf(DynamicCast<ItemType>(item));
    }
    // The item must be in the list: Collection panics when the search finds nothing. The removed
    // object comes back undeleted, even from an owning collection.
    Object* Remove(Object* owner, Object* item) const override { return Of(owner).Remove(Item(item)); }
    Object* RemoveAt(Object* owner, uint32_t index) const override { return Of(owner).RemoveAt(index); }
    void Erase(Object* owner, Object* item) const override { Of(owner).Erase(Item(item)); }
    void EraseAt(Object* owner, uint32_t index) const override { Of(owner).EraseAt(index); }
    void ReadCollectionFromArchive(Object* owner, IArchive& archive) const override
    {
        Of(owner).ReadFromArchive(archive);
    }
    void WriteToArchive(const Object* owner, OArchive& archive) const override { Of(owner).WriteToArchive(archive); }
    // The address is that of a Coll, so a caller must cast the void pointer back to exactly that
    // type.
    void* GetCollection(Object* owner) const override { return &Of(owner); }

private:
    static ItemType* Item(Object* item) { return DynamicCast<ItemType>(item); }

    // Shares the class check with the const overload. Casting const away is sound here because the
    // owner was passed in as non-const.
    Coll& Of(Object* owner) const { return const_cast<Coll&>(Of(static_cast<const Object*>(owner))); }
    const Coll& Of(const Object* owner) const
    {
        // The static_cast below checks nothing at run time, so the owner's class is tested first.
        // Objects of classes derived from Owner pass too.
        QEL_ASSERT(owner && owner->GetClassInfo()->IsKindOf(&Owner::StaticClassInfo()));
        return static_cast<const Owner*>(owner)->*m_member;
    }

    std::string m_name;
    // Names the member within the class, not within one object; it is combined with an owner at
    // each call.
    Coll Owner::*m_member;
};

// Registers the collection member of Owner under name (from Owner's Register).
template <class Owner, class Coll>
void AddCollection(const std::string& name, Coll Owner::*member)
{
    // The ClassInfo takes ownership of the new descriptor. Owner is deduced from the member
    // pointer, so a member inherited from a base class is registered with the class that declares
    // it.
    Owner::StaticClassInfo().AddCollection(new TypedCollectionInfo<Owner, Coll>(name, member));
}

} // namespace Qel
