/*
 * Converts the archive's header and directory between bytes and memory, and looks names up. A
 * directory is a count, 16-byte entries, a pool size and a pool of NUL-terminated names that
 * entries refer to by offset. The entries stay sorted by CompareNames, which Find needs for its
 * binary search: Parse rejects any other order, and Store sorts again after adding. A name must go
 * through AddName before an entry using its offset is stored.
 */
#include "QelEngine/Common/PackedDirectory.h"

#include "Host/Os/Bytes.h"

#include <algorithm>
#include <cstring>

namespace Qel {

namespace {

using Host::Os::LoadLE32;
using Host::Os::StoreLE32;

void Append32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Folds ASCII letters only, independent of the locale; other bytes compare as they are.
char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void PackedHeader::Encode(uint8_t out[Size]) const
{
    StoreLE32(out, signature);
    StoreLE32(out + 4, version);
    StoreLE32(out + 8, directoryOffset);
    StoreLE32(out + 12, reserved[0]);
    StoreLE32(out + 16, reserved[1]);
}

PackedHeader PackedHeader::Decode(const uint8_t in[Size])
{
    PackedHeader header;
    header.signature = LoadLE32(in);
    header.version = LoadLE32(in + 4);
    header.directoryOffset = LoadLE32(in + 8);
    header.reserved[0] = LoadLE32(in + 12);
    header.reserved[1] = LoadLE32(in + 16);
    return header;
}

// Orders names without regard to ASCII case, a prefix before the longer name: "Maps" equals "maps"
// and precedes "maps/a". Bytes compare as unsigned, so the order does not depend on whether char
// is signed.
int PackedDirectory::CompareNames(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(Fold(a[i]));
        const auto cb = static_cast<unsigned char>(Fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// On failure the directory is left empty, as the members are filled only after every entry has
// passed.
bool PackedDirectory::Parse(const uint8_t* bytes, size_t length, uint64_t directoryOffset, uint64_t archiveSize)
{
    m_pool.clear();
    m_entries.clear();
    // The offset is compared with the archive size before the subtraction, which would otherwise
    // wrap around.
    if (directoryOffset < PackedHeader::Size || directoryOffset > archiveSize || length > archiveSize - directoryOffset)
        return false;
    if (length < 8)
        return false;
    const uint64_t count = LoadLE32(bytes);
    // Dividing the length avoids an overflow and bounds the allocation below. With 60 bytes, (60 -
    // 8) / 16 allows 3 entries; for a count of 2 the pool size is at 36 and the pool starts at 40.
    if (count > (length - 8) / 16)
        return false;
    const size_t poolAt = 4 + static_cast<size_t>(count) * 16;
    const uint64_t poolSize = LoadLE32(bytes + poolAt);
    if (poolSize > length - poolAt - 4)
        return false;
    const char* pool = reinterpret_cast<const char*>(bytes + poolAt + 4);
    // A final NUL guarantees that a name starting anywhere in the pool ends inside it.
    if (count > 0 && (poolSize == 0 || pool[poolSize - 1] != '\0'))
        return false;

    std::vector<PackedEntry> entries(static_cast<size_t>(count));
    const char* previous = nullptr;
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint8_t* p = bytes + 4 + i * 16;
        PackedEntry& e = entries[i];
        e.flags = LoadLE32(p);
        e.dataOffset = LoadLE32(p + 4);
        e.size = LoadLE32(p + 8);
        e.nameOffset = LoadLE32(p + 12);
        if (e.nameOffset >= poolSize)
            return false;
        const char* name = pool + e.nameOffset; // terminated: the pool ends with a NUL
        if (name[0] == '\0')
            return false;
        // Folders have no contents, so their offset and size are not checked. The sum is made in
        // 64 bits so it cannot wrap.
        if (!e.IsFolder() && (e.dataOffset < PackedHeader::Size || uint64_t{e.dataOffset} + e.size > archiveSize))
            return false;
        // Equal names are refused too, so names differing only in case cannot both be present.
        if (previous && CompareNames(previous, name) >= 0)
            return false;
        previous = name;
    }
    m_pool.assign(pool, pool + poolSize);
    m_entries = std::move(entries);
    return true;
}

std::vector<uint8_t> PackedDirectory::Encode() const
{
    std::vector<uint8_t> out;
    out.reserve(8 + m_entries.size() * 16 + m_pool.size());
    Append32(out, static_cast<uint32_t>(m_entries.size()));
    for (const PackedEntry& e : m_entries) {
        Append32(out, e.flags);
        Append32(out, e.dataOffset);
        Append32(out, e.size);
        Append32(out, e.nameOffset);
    }
    Append32(out, static_cast<uint32_t>(m_pool.size()));
    out.insert(out.end(), m_pool.begin(), m_pool.end());
    return out;
}

const char* PackedDirectory::NameOf(const PackedEntry& entry) const
{
    return m_pool.data() + entry.nameOffset;
}

std::optional<PackedEntry> PackedDirectory::Find(std::string_view name) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, [this](const PackedEntry& e, std::string_view n) {
        return CompareNames(NameOf(e), n) < 0;
    });
    if (it != m_entries.end() && CompareNames(NameOf(*it), name) == 0)
        return *it;
    return std::nullopt;
}

// Appending may move the pool, so pointers obtained from NameOf do not outlast this call.
uint32_t PackedDirectory::AddName(std::string_view name)
{
    const auto offset = static_cast<uint32_t>(m_pool.size());
    m_pool.insert(m_pool.end(), name.begin(), name.end());
    m_pool.push_back('\0');
    return offset;
}

void PackedDirectory::Store(const PackedEntry& entry)
{
    // The name offset identifies an entry. Replacing one leaves its name unchanged, so the order
    // holds without sorting.
    for (PackedEntry& e : m_entries) {
        if (e.nameOffset == entry.nameOffset) {
            e = entry;
            return;
        }
    }
    m_entries.push_back(entry);
    std::stable_sort(m_entries.begin(), m_entries.end(), [this](const PackedEntry& a, const PackedEntry& b) {
        return CompareNames(NameOf(a), NameOf(b)) < 0;
    });
}

void PackedDirectory::List(std::vector<std::string>& list, std::string_view folder, int32_t kind, bool recursive) const
{
    for (const PackedEntry& e : m_entries) {
        if ((kind == 1 && e.IsFolder()) || (kind == 2 && !e.IsFolder()))
            continue;
        const std::string_view name = NameOf(e);
        if (name.size() <= folder.size() || name.compare(0, folder.size(), folder) != 0)
            continue;
        std::string_view relative = name;
        if (!folder.empty()) {
            // The character behind the prefix must be a slash: for folder "a/b", "a/b/c" is listed
            // as "c", but "a/bc" is not inside it.
            if (name[folder.size()] != '/')
                continue;
            relative = name.substr(folder.size() + 1);
        }
        // Without recursive, a remaining slash means the entry lies in a deeper folder and is left
        // out.
        if (recursive || relative.find('/') == std::string_view::npos)
            list.emplace_back(relative);
    }
}

} // namespace Qel
