// Feeds arbitrary archive bytes to the packed-bundle directory reader. Whatever it accepts must be
// consistent: every entry can be found by its name, names stay inside the pool, and the directory
// reads back the same after being written out.

#include "QelEngine/Common/PackedDirectory.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Qel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < PackedHeader::Size)
        return 0;
    const PackedHeader header = PackedHeader::Decode(data);
    const uint64_t offset = header.directoryOffset;
    if (offset > size)
        return 0;
    PackedDirectory directory;
    if (!directory.Parse(data + offset, size - offset, offset, size))
        return 0;

    for (const PackedEntry& entry : directory.Entries()) {
        if (entry.nameOffset >= directory.PoolSize())
            std::abort();
        const char* name = directory.NameOf(entry);
        const auto found = directory.Find(name);
        if (!found || found->nameOffset != entry.nameOffset)
            std::abort();
        if (!entry.IsFolder() && uint64_t{entry.dataOffset} + entry.size > size)
            std::abort();
    }
    std::vector<std::string> list;
    directory.List(list, "", 3, true);
    if (list.size() != directory.Entries().size())
        std::abort();
    if (!directory.Entries().empty())
        directory.List(list, directory.NameOf(directory.Entries().front()), 1, false);

    const std::vector<uint8_t> encoded = directory.Encode();
    PackedDirectory again;
    if (!again.Parse(encoded.data(), encoded.size(), offset, offset + encoded.size() + size))
        std::abort();
    if (again.Entries().size() != directory.Entries().size() || again.Encode() != encoded)
        std::abort();
    return 0;
}
