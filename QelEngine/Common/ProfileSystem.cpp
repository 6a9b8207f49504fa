/*
 * Raises the required save space to the largest size seen, capped at INT32_MAX.
 */
#include "QelEngine/Common/ProfileSystem.h"

#include <algorithm>
#include <climits>

namespace Qel {

void ProfileSystem::RaiseRequiredSpace(int64_t size)
{
    // The current value is the lower bound, so a smaller size changes nothing.
    m_requiredSpace = static_cast<int32_t>(std::clamp<int64_t>(size, m_requiredSpace, INT32_MAX));
}

} // namespace Qel
