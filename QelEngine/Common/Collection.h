#pragma once
// An owning, array-like list of pointers to T, each with a tag the list never interprets.
// Derived supplies the hooks OnInsert(index), after an item is placed, and OnRemove(index),
// before an item leaves; the defaults do nothing.
//
// The base destructor cannot call Derived's hooks (that part of the object is gone by then): a
// collection whose OnRemove must see its own destruction calls Clear() in its destructor.

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/OArchive.h"
#include "QelEngine/Common/Object.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace Qel {

template <class Derived, class T>
class Collection {
public:
    using ItemType = T;

    struct Entry {
        T* item = nullptr;
        int32_t tag = 0;
    };

    Collection() = default;
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;
    virtual ~Collection()
    {
        for (uint32_t i = 0; i < m_count; ++i)
            DropItem(i);
        delete[] m_entries;
    }

    T* Get(uint32_t index) const
    {
        QEL_ASSERT_MSG(index < m_count, "Index out of bounds");
        return m_entries[index].item;
    }
    int32_t GetTag(uint32_t index) const
    {
        QEL_ASSERT_MSG(index < m_count, "Index out of bounds");
        return m_entries[index].tag;
    }
    // The tag under the name the editor's tools use for it.
    void SetItemFlag(uint32_t index, int32_t flag)
    {
        QEL_ASSERT_MSG(index < m_count, "Index out of bounds");
        m_entries[index].tag = flag;
    }
    int32_t GetItemFlag(uint32_t index) const { return GetTag(index); }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    // Changes whenever an item enters, leaves or is replaced (tags aside): what keeps a copy of
    // the list compares it to tell whether the copy still holds.
    uint64_t GetVersion() const { return m_version; }
    bool IsEmpty() const { return m_count == 0; }

    // Entries in order, for iteration.
    const Entry* begin() const { return m_entries; }
    const Entry* end() const { return m_entries + m_count; }

    void Add(T* item, int32_t tag = 0)
    {
        Resize(m_count + 1);
        m_entries[m_count - 1] = {item, tag};
        ++m_version;
        Self().OnInsert(m_count - 1);
    }

    // index may equal the count (append).
    void InsertAt(uint32_t index, T* item, int32_t tag = 0)
    {
        QEL_ASSERT_MSG(index <= m_count, "Index out of bounds");
        Resize(m_count + 1);
        std::memmove(m_entries + index + 1, m_entries + index, (m_count - 1 - index) * sizeof(Entry));
        m_entries[index] = {item, tag};
        ++m_version;
        Self().OnInsert(index);
    }

    // Replaces the item at index; the old one leaves (deleted when owning). Storing the pointer
    // that is already there only updates the tag.
    void Set(uint32_t index, T* item, int32_t tag = 0)
    {
        QEL_ASSERT_MSG(index < m_count, "Index out of bounds");
        Entry& entry = m_entries[index];
        if (entry.item == item) {
            entry.tag = tag;
            return;
        }
        if (entry.item) {
            Self().OnRemove(index);
            DropItem(index);
        }
        m_entries[index] = {item, tag};
        ++m_version;
        Self().OnInsert(index);
    }

    // -1 when absent.
    int32_t IndexOf(const T* item) const
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_entries[i].item == item)
                return static_cast<int32_t>(i);
        return -1;
    }

    uint32_t GetIndex(const T* item) const
    {
        const int32_t index = IndexOf(item);
        QEL_ASSERT_MSG(index >= 0, "Object not found");
        return static_cast<uint32_t>(index);
    }

    // Takes the item out without deleting it, whatever the ownership.
    T* RemoveAt(uint32_t index)
    {
        QEL_ASSERT_MSG(index < m_count, "Index out of bounds");
        Self().OnRemove(index);
        T* item = m_entries[index].item;
        m_entries[index].item = nullptr;
        CloseGap(index);
        return item;
    }

    // Takes the item out and deletes it when owning.
    void EraseAt(uint32_t index)
    {
        QEL_ASSERT_MSG(index < m_count, "Index out of bounds");
        Self().OnRemove(index);
        DropItem(index);
        CloseGap(index);
    }

    T* Remove(const T* item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            QEL_PANIC("Object not found");
        return RemoveAt(static_cast<uint32_t>(index));
    }

    void Erase(const T* item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            QEL_PANIC("Object not found");
        EraseAt(static_cast<uint32_t>(index));
    }

    // Shrinking drops the items past n (remove hook, then delete when owning); growing adds
    // empty entries without hooks. Resize(0) frees the array.
    void Resize(uint32_t n)
    {
        if (n == m_count)
            return;
        ++m_version;
        if (n < m_count) {
            for (uint32_t i = n; i < m_count; ++i) {
                if (m_entries[i].item) {
                    Self().OnRemove(i);
                    DropItem(i);
                }
            }
            if (n == 0) {
                delete[] m_entries;
                m_entries = nullptr;
                m_capacity = 0;
            }
            m_count = n;
            return;
        }
        if (m_capacity < n)
            Grow(n <= 8 ? 8 : n + n / 2);
        for (uint32_t i = m_count; i < n; ++i)
            m_entries[i] = {};
        m_count = n;
    }

    void Clear() { Resize(0); }

    // Makes room for n items without changing the count, so that adding up to n takes no new
    // array on the way.
    void Reserve(uint32_t n)
    {
        if (m_capacity < n)
            Grow(n);
    }

    void SetOwnsItems(bool owns) { m_ownsItems = owns; }
    bool GetOwnsItems() const { return m_ownsItems; }

    // The generic archive form: a list of objects, each of class T or derived from it. The old
    // contents leave first.
    void ReadFromArchive(IArchive& archive)
    {
        archive.BeginCollection();
        Resize(0);
        while (!archive.IsCollectionEnd()) {
            archive.BeginItem();
            std::unique_ptr<Object> object(ReadObject(archive));
            T* item = DynamicCast<T>(object.get());
            if (!item)
                QEL_FAIL_ARCHIVE_READ(
                    archive.DescribeError("ReadCollectionFromArchive failed: invalid collection item class"));
            object.release();
            Add(item, 0);
            archive.EndItem();
        }
        archive.EndCollection();
    }

    // Multi-line when there are items, one line when empty. Empty entries have no text form and
    // are left out.
    void WriteToArchive(OArchive& archive) const
    {
        archive.BeginCollection(m_count > 0);
        for (uint32_t i = 0; i < m_count; ++i) {
            if (!m_entries[i].item)
                continue;
            archive.BeginItem();
            m_entries[i].item->Write(archive);
            archive.EndItem();
        }
        archive.EndCollection();
    }

    // The default hooks. A derived collection's own hooks are public or it befriends Collection.
    void OnInsert(uint32_t) {}
    void OnRemove(uint32_t) {}

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    void DropItem(uint32_t index)
    {
        T* item = m_entries[index].item;
        m_entries[index].item = nullptr;
        if (m_ownsItems)
            delete item;
    }

    // Moves the entries to a new array of the given capacity, larger than the count.
    void Grow(uint32_t capacity)
    {
        Entry* entries = new Entry[capacity];
        if (m_count)
            std::memcpy(entries, m_entries, m_count * sizeof(Entry));
        delete[] m_entries;
        m_entries = entries;
        m_capacity = capacity;
    }

    // Shifts the entries after index down by one and shrinks by one.
    void CloseGap(uint32_t index)
    {
        ++m_version;
        std::memmove(m_entries + index, m_entries + index + 1, (m_count - 1 - index) * sizeof(Entry));
        m_entries[m_count - 1] = {};
        --m_count;
    }

    Entry* m_entries = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    bool m_ownsItems = true;
    uint64_t m_version = 0;
};

// The plain collection whose hooks do nothing.
template <class T>
class DefaultCollection : public Collection<DefaultCollection<T>, T> {
};

} // namespace Qel
