#pragma once
// A lookup table from names to values for the readers' hot paths (field names, class names): open
// addressing over a hash of the length and the first and last bytes, then one exact comparison.
// A slot holds a name of up to 16 bytes itself, so that a lookup touches one slot and nothing else.

#include "QelEngine/Common/SameBytes.h"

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
        m_longNames.clear();
    }

    // Adds the name unless it is there already (the first value of a name stays). The table
    // must have room (Reset with the count of names).
    void Insert(std::string_view name, const Value& value)
    {
        if (Find(name))
            return;
        const uint32_t hash = Hash(name);
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        Slot& slot = m_slots[i];
        slot.used = true;
        slot.hash = hash;
        slot.length = static_cast<uint32_t>(name.size());
        if (name.size() <= ShortName) {
            std::memcpy(slot.shortName, name.data(), name.size());
        } else {
            slot.offset = static_cast<uint32_t>(m_longNames.size());
            m_longNames.append(name);
        }
        slot.value = value;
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
            if (!slot.used)
                return nullptr;
            if (slot.hash == hash && slot.length == name.size()) {
                const char* stored = name.size() <= ShortName ? slot.shortName : m_longNames.data() + slot.offset;
                if (SameBytes(stored, name.data(), name.size()))
                    return &slot.value;
            }
        }
    }

private:
    static constexpr size_t ShortName = 16;

    struct Slot {
        uint32_t hash = 0;
        uint32_t length = 0;
        uint32_t offset = 0; // of a longer name in m_longNames
        bool used = false;
        char shortName[ShortName] = {};
        Value value{};
    };

    // The length and the first and last four bytes, mixed by one multiplication: the names of
    // one table differ there almost always, and the comparison settles the rest.
    static uint32_t Hash(std::string_view name)
    {
        const size_t n = name.size();
        const char* p = name.data();
        uint64_t x = 0;
        if (n >= 4)
            x = Detail::LoadWord<uint32_t>(p) | (uint64_t{Detail::LoadWord<uint32_t>(p + n - 4)} << 32);
        else if (n > 0)
            x = static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[n / 2]) << 8) |
                (static_cast<unsigned char>(p[n - 1]) << 16);
        x = (x ^ (n * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return static_cast<uint32_t>(x >> 32);
    }

    std::vector<Slot> m_slots;
    std::string m_longNames;
};

} // namespace Qel
