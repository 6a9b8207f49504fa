#pragma once
// The directory of a packed archive: entries sorted by name (ASCII case folded) and the pool of
// NUL-terminated names. It checks every count, offset and range before trusting an archive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {

struct PackedEntry {
    enum : uint32_t { FolderFlag = 1 };

    uint32_t flags = 0;
    uint32_t dataOffset = 0;
    uint32_t size = 0;
    uint32_t nameOffset = 0;

    bool IsFolder() const { return (flags & FolderFlag) != 0; }
};

// The fixed 20-byte start of an archive.
struct PackedHeader {
    static constexpr uint32_t Signature = 0xECEDDECE;
    static constexpr uint32_t Size = 20;

    uint32_t signature = Signature;
    uint32_t version = 1;
    uint32_t directoryOffset = Size;
    uint32_t reserved[2] = {};

    void Encode(uint8_t out[Size]) const;
    static PackedHeader Decode(const uint8_t in[Size]);
};

class PackedDirectory {
public:
    // Reads the directory bytes found at directoryOffset of an archive of archiveSize bytes.
    // Fails, leaving the directory empty, when anything is out of range, a name is not
    // terminated, or the entries are not strictly sorted.
    bool Parse(const uint8_t* bytes, size_t length, uint64_t directoryOffset, uint64_t archiveSize);
    // The bytes Parse reads: the count, the entries, the pool size and the pool.
    std::vector<uint8_t> Encode() const;

    std::optional<PackedEntry> Find(std::string_view name) const;
    uint32_t AddName(std::string_view name);
    // Replaces the entry with the same name offset, or adds the entry and sorts again.
    void Store(const PackedEntry& entry);
    // Appends the names under folder (case-sensitive prefix), relative to it.
    void List(std::vector<std::string>& list, std::string_view folder, int32_t kind, bool recursive) const;

    const char* NameOf(const PackedEntry& entry) const;
    const std::vector<PackedEntry>& Entries() const { return m_entries; }
    size_t PoolSize() const { return m_pool.size(); }

    // The order of names: bytes compared with ASCII letters folded to lower case.
    static int CompareNames(std::string_view a, std::string_view b);

private:
    std::vector<char> m_pool;
    std::vector<PackedEntry> m_entries;
};

} // namespace Qel
