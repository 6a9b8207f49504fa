#pragma once
// Every actor's table of bone records, indexed by bone number (entry 0 is never used). Bone
// children write their record each update; skinned children are deformed through the table.

#include "QelEngine/Common/Matrix32.h"
#include "QelEngine/Common/SkinningWeights.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <vector>

namespace Qel {

struct BoneRecord {
    // Absolute angle in degrees, in the owner's space.
    float angle = 0.0f;
    float length = 0.0f;
    Vector2 position;
    // position + (length, 0) rotated by angle.
    Vector2 end;
    // Carries the reference pose to the current one.
    Matrix32 skinning;
};

class BoneTable {
public:
    // Bone numbers from data must lie in 1 .. MaxBoneNumber - 1; larger ones would only grow the
    // table without end.
    static constexpr int32_t MaxBoneNumber = 1024;
    static bool IsValidNumber(int32_t number) { return number > 0 && number < MaxBoneNumber; }

    // The record of the number, growing the table to number + 1 when needed; the reference is
    // invalidated by the next call that grows the table. Number 0 is fatal: "Attempt to obtain
    // bone with zero index"; the caller keeps numbers within IsValidNumber.
    BoneRecord& GetBone(int32_t number);

    // The point carried by the weighted bones: entries naming no record are skipped; a weight sum
    // below 1 leaves the missing share of the point in place, a sum above 1 is normalised and a
    // negative sum leaves the point untouched.
    Vector2 Deform(const Vector2& point, const SkinningWeights& weights) const;

    int32_t GetSize() const { return static_cast<int32_t>(m_records.size()); }
    const BoneRecord* Find(int32_t number) const
    {
        return number > 0 && number < GetSize() ? &m_records[size_t(number)] : nullptr;
    }

private:
    std::vector<BoneRecord> m_records;
};

} // namespace Qel
