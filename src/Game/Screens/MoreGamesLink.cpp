/*
 * Reads a web address from a small text file and hands it to the desktop; a missing file or a
 * blank first line leaves nothing to open.
 */
#include "src/Game/Screens/MoreGamesLink.h"

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/Utils.h"

namespace MoreGamesLink {

bool IsOffered()
{
    return Qel::PathExists(kFile);
}

std::string ReadAddress()
{
    if (!IsOffered())
        return {};
    const std::string text = Qel::ReadFileToString(kFile);
    std::string_view line(text);
    // Without a line break the search gives npos and substr keeps the whole text.
    line = line.substr(0, line.find_first_of("\r\n"));
    while (!line.empty() && IsSpace(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsSpace(line.back()))
        line.remove_suffix(1);
    return std::string(line);
}

bool Open()
{
    const std::string address = ReadAddress();
    return !address.empty() && Qel::OpenDocument(address);
}

} // namespace MoreGamesLink
