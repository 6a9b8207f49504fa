#pragma once
// A lookup table from names to values for the readers' hot paths (field names, class names): open
// addressing over a hash of the length and three bytes, then one exact comparison against a copy
// of the names kept side by side.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {

template <class Value>
class NameTable {
public:
    // Empties the table and makes room for count names.
    void Reset(size_t count)
    {
        size_t size = 8;
        while (size < 2 * count)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_entries.clear();
        m_entries.reserve(count);
        m_chars.clear();
    }

    // Adds the name unless it is there already (the first value of a name stays). The table
    // must have room (Reset with the count of names).
    void Insert(std::string_view name, const Value& value)
    {
        const uint32_t hash = Hash(name);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.entry == 0) {
                m_entries.push_back({static_cast<uint32_t>(m_chars.size()), static_cast<uint32_t>(name.size()), value});
                m_chars.append(name);
                slot = {hash, static_cast<uint32_t>(m_entries.size())};
                return;
            }
            if (slot.hash == hash && NameOf(m_entries[slot.entry - 1]) == name)
                return;
        }
    }

    // The value of the name, or null.
    const Value* Find(std::string_view name) const
    {
        if (m_slots.empty())
            return nullptr;
        const uint32_t hash = Hash(name);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.entry == 0)
                return nullptr;
            if (slot.hash == hash) {
                const Entry& entry = m_entries[slot.entry - 1];
                if (Same(NameOf(entry), name))
                    return &entry.value;
            }
        }
    }

private:
    // Small slots, so that a probe touches few cache lines.
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = 0; // 1-based; 0 is free
    };
    struct Entry {
        uint32_t offset; // of the name in m_chars
        uint32_t length;
        Value value;
    };

    std::string_view NameOf(const Entry& entry) const { return {m_chars.data() + entry.offset, entry.length}; }

    // The names of one table differ in these bytes almost always; the comparison settles the rest.
    static uint32_t Hash(std::string_view name)
    {
        const size_t n = name.size();
        if (n == 0)
            return 0;
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(name[i])); };
        const uint32_t h = (static_cast<uint32_t>(n) * 0x9E3779B1u) ^ (byte(0) * 0x85EBCA6Bu) ^
                           (byte(n / 2) * 0xC2B2AE35u) ^ (byte(n - 1) * 0x27D4EB2Fu);
        return h ^ (h >> 16); // the low bits pick the slot: fold the high ones in
    }

    template <class Word>
    static Word Load(const char* p)
    {
        Word w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

    // Names are short: two overlapping word comparisons instead of a call of memcmp.
    static bool Same(std::string_view a, std::string_view b)
    {
        const size_t n = a.size();
        if (n != b.size())
            return false;
        const char* p = a.data();
        const char* q = b.data();
        if (n >= 8 && n <= 16)
            return Load<uint64_t>(p) == Load<uint64_t>(q) && Load<uint64_t>(p + n - 8) == Load<uint64_t>(q + n - 8);
        if (n >= 4 && n < 8)
            return Load<uint32_t>(p) == Load<uint32_t>(q) && Load<uint32_t>(p + n - 4) == Load<uint32_t>(q + n - 4);
        return a == b;
    }

    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
    std::string m_chars;
};

} // namespace Qel
