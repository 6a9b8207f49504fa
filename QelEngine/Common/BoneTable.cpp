/*
 * Grows the bone table on demand and moves a point by blending the results of several bones'
 * skinning matrices according to their weights.
 */
#include "QelEngine/Common/BoneTable.h"

#include "QelEngine/Common/Log.h"

namespace Qel {

BoneRecord& BoneTable::GetBone(int32_t number)
{
    QEL_ASSERT_MSG(number != 0, "Attempt to obtain bone with zero index");
    QEL_ASSERT(IsValidNumber(number));
    if (number >= GetSize())
        m_records.resize(size_t(number) + 1);
    return m_records[size_t(number)];
}

Vector2 BoneTable::Deform(const Vector2& point, const SkinningWeights& weights) const
{
    float sum = 0.0f;
    Vector2 carried;
    for (const SkinningWeights::Entry& entry : weights.entries) {
        const BoneRecord* record = Find(entry.bone);
        if (!record)
            continue;
        carried += record->skinning.TransformPoint(point) * entry.weight;
        sum += entry.weight;
    }
    if (sum < 0.0f)
        return point;
    // A single bone of weight 0.25 adds three quarters of the original point; a sum of 0 gives
    // back the point itself.
    if (sum < 1.0f)
        return carried + point * (1.0f - sum);
    return carried / sum;
}

} // namespace Qel
