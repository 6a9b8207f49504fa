#pragma once
// The bone binding of a skinned graphic or point: up to four {bone number, weight} entries. Bone
// number 0 marks an unused entry; a first bone number of 0 means not skinned at all.

#include "QelEngine/Common/PropertyTraits.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Qel {

struct SkinningWeights {
    struct Entry {
        int32_t bone = 0;
        float weight = 0.0f;
    };
    static constexpr int EntryCount = 4;

    std::array<Entry, EntryCount> entries{};

    bool IsSkinned() const { return entries[0].bone != 0; }

    // Compares all 32 bytes, so a NaN weight equals the same bits.
    bool operator==(const SkinningWeights& other) const
    {
        return std::memcmp(entries.data(), other.entries.data(), sizeof(entries)) == 0;
    }
};
static_assert(sizeof(SkinningWeights) == 32);

// In a text archive: one list of eight values, bone number and weight alternating, on one line.
template <>
struct PropertyTraits<SkinningWeights> {
    static SkinningWeights Read(IArchive& archive)
    {
        SkinningWeights w;
        archive.BeginCollection();
        for (SkinningWeights::Entry& entry : w.entries) {
            archive.BeginItem();
            entry.bone = archive.ReadInt();
            archive.EndItem();
            archive.BeginItem();
            entry.weight = archive.ReadFloat();
            archive.EndItem();
        }
        archive.EndCollection();
        return w;
    }
    static void Write(OArchive& archive, const SkinningWeights& value)
    {
        archive.BeginCollection(false);
        for (const SkinningWeights::Entry& entry : value.entries) {
            archive.BeginItem();
            archive.WriteInt(entry.bone);
            archive.EndItem();
            archive.BeginItem();
            archive.WriteFloat(entry.weight);
            archive.EndItem();
        }
        archive.EndCollection();
    }
    static bool Equal(const SkinningWeights& a, const SkinningWeights& b) { return a == b; }
};

} // namespace Qel
