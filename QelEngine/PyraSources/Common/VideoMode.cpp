/*
 * Formats a mode's size with each number padded to four characters.
 */
#include "QelEngine/PyraSources/Common/VideoMode.h"

#include "QelEngine/Common/StringUtils.h"

namespace Qel {

void VideoMode::GetName(std::string& out) const
{
    out = Sprintf("%4d x %4d", width, height);
}

} // namespace Qel
