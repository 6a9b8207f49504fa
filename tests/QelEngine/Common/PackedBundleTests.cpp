/*
 * Tests packed archives from two sides: archives written through PackedBundle and reopened, and
 * archives assembled byte by byte so that one field can be made wrong. Writing bundles sit in an
 * inner block, because the tests expect the finished directory on disk once the bundle is
 * destroyed, before the same path is opened again. ReadAll and WriteAll carry whole files through
 * the handle calls, while RawArchive supplies bytes to Parses, which runs the directory parser
 * alone, and to the mount tests, which go through a real file. Misuse and corrupt mounts end the
 * process, so they are checked as death tests.
 */
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/PackedBundle.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qel;
using QelTest::TempFolder;

namespace {

// Sizes the buffer from the open handle and expects one read to fill it. A file that can't be
// opened yields a marker text, so the caller's comparison fails readably instead of a null handle
// being used.
std::string ReadAll(Bundle& bundle, const std::string& path)
{
    FileHandle* h = bundle.OpenFile(path, ModeRead);
    if (!h)
        return "<missing>";
    std::string text(static_cast<size_t>(bundle.GetFileSize(h)), '\0');
    EXPECT_EQ(bundle.ReadFile(h, text.data(), static_cast<int32_t>(text.size())), static_cast<int32_t>(text.size()));
    bundle.CloseFile(h);
    return text;
}

void WriteAll(Bundle& bundle, const std::string& path, const std::string& text, int32_t mode = ModeReplace)
{
    FileHandle* h = bundle.OpenFile(path, mode);
    // ASSERT leaves only this helper, which is why it returns void; the calling test carries on
    // after the failure.
    ASSERT_NE(h, nullptr) << path;
    EXPECT_EQ(bundle.WriteFile(h, text.data(), static_cast<int32_t>(text.size())), static_cast<int32_t>(text.size()));
    bundle.CloseFile(h);
}

// Archive bytes assembled by hand, field by field.
struct RawEntry {
    // Fields in their order on disk, 16 bytes per entry. offset counts from the start of the
    // archive, name from the start of the name pool.
    uint32_t flags, offset, size, name;
};

// Least significant byte first, whatever the host's byte order: 20 becomes 14 00 00 00 in hex.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A count or poolSize of -1 means the true value; anything else is written as given, so the
// archive can lie about itself. The parameters are 64 bits wide so that 0xFFFFFFFF remains a
// usable lie and isn't mistaken for -1.
std::string RawArchive(const std::string& contents, const std::vector<RawEntry>& entries, const std::string& pool,
                       uint32_t signature = 0xECEDDECE, int64_t count = -1, int64_t poolSize = -1)
{
    std::string out;
    Put32(out, signature);
    Put32(out, 1);
    // The directory follows the 20 header bytes and the contents: with the 5 bytes "xyzhi" it
    // starts at 25.
    Put32(out, static_cast<uint32_t>(20 + contents.size()));
    Put32(out, 0);
    Put32(out, 0);
    out += contents;
    Put32(out, static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(entries.size())));
    for (const RawEntry& e : entries) {
        Put32(out, e.flags);
        Put32(out, e.offset);
        Put32(out, e.size);
        Put32(out, e.name);
    }
    Put32(out, static_cast<uint32_t>(poolSize >= 0 ? poolSize : static_cast<int64_t>(pool.size())));
    out += pool;
    return out;
}

// A sound archive: "A/b.txt" (3 bytes "xyz") and "c" (2 bytes "hi"), folder "A".
const std::string GoodPool = std::string("A\0A/b.txt\0c\0", 12);
// Name offsets into GoodPool: "A" at 0, "A/b.txt" at 2, "c" at 10, with the last NUL at 11. Data
// starts right after the header, so the files lie at 20 and 23.
std::vector<RawEntry> GoodEntries()
{
    return {{1, 0, 0, 0}, {0, 20, 3, 2}, {0, 23, 2, 10}};
}

// Takes the directory offset from bytes 8 to 11, so the archive must hold at least 12 bytes. Going
// through uint8_t keeps bytes of 0x80 and above from being sign-extended into the higher ones.
bool Parses(const std::string& archive)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    const uint32_t offset = uint32_t(uint8_t(archive[8])) | uint32_t(uint8_t(archive[9])) << 8 |
                            uint32_t(uint8_t(archive[10])) << 16 | uint32_t(uint8_t(archive[11])) << 24;
    // Without this the subtraction below would wrap to a huge length.
    if (offset > archive.size())
        return false;
    PackedDirectory directory;
    return directory.Parse(bytes + offset, archive.size() - offset, offset, archive.size());
}

class PackedBundleTest : public ::testing::Test {
protected:
    // Must stay declared before path, whose initialiser uses it.
    TempFolder temp;
    std::string path = temp / "contents.dat";
};

} // namespace

TEST_F(PackedBundleTest, AnEmptyArchiveIsItsHeaderAndAnEmptyDirectory)
{
    { PackedBundle bundle(path, 0x20); }
    std::string expected;
    // Five header words, then an entry count and a pool size of zero: 28 bytes, with the directory
    // at 20.
    for (uint32_t v : {0xECEDDECEu, 1u, 20u, 0u, 0u, 0u, 0u})
        Put32(expected, v);
    EXPECT_EQ(temp.Read("contents.dat"), expected);
    PackedBundle reopened(path, ModeRead);
    EXPECT_TRUE(reopened.GetDirectory().Entries().empty());
}

TEST_F(PackedBundleTest, CreatedArchiveReadsBack)
{
    {
        PackedBundle bundle(path, 98);
        EXPECT_TRUE(bundle.CreateDirectory("Textures", false));
        WriteAll(bundle, "Textures/Logo.PNG", std::string(100, 'L'));
        WriteAll(bundle, "Data/Sub/deep.txt", "deep", 0x40 | ModeReplace); // folders made on the way
        WriteAll(bundle, "readme", "hello");
        // A folder can't take the name of an existing file, and "x/y" is refused while "x" doesn't
        // exist, unlike the write above, which creates its parents.
        EXPECT_FALSE(bundle.CreateDirectory("readme", false));
        EXPECT_FALSE(bundle.CreateDirectory("x/y", false));
    }
    BundleSystem system;
    Bundle& bundle = system.MountPackedBundle(path, ModeRead);
    // Names were written in other case; lookup ignores case, and through the system backslashes
    // work as separators too.
    EXPECT_EQ(ReadAll(bundle, "textures/logo.png"), std::string(100, 'L'));
    EXPECT_EQ(ReadAll(system, "DATA\\sub\\Deep.txt"), "deep");
    EXPECT_EQ(bundle.GetFileSizeByName("README"), 5);
    EXPECT_EQ(bundle.GetFileSizeByName("nope"), -1);

    const std::tuple<const char*, int32_t, bool> exists[] = {
        {"", 2, true}, {"", 3, true}, {"", 1, false}, {"", 0, false}, {"Textures", 2, true}, {"textures/", 1, false},
        {"Data/Sub", 0, true}, {"readme", 1, true}, {"readme", 2, false}, {"missing", 0, false},
    };
    for (const auto& [name, kind, expected] : exists)
        EXPECT_EQ(bundle.Exists(name, kind), expected) << name << " " << kind;

    // Results are relative to the folder asked for. The list is cleared between calls so that each
    // comparison sees one call's names.
    std::vector<std::string> list;
    EXPECT_TRUE(bundle.ListFiles(list, "textures", 3, true));
    EXPECT_TRUE(list.empty()); // listing compares the prefix with case
    EXPECT_TRUE(bundle.ListFiles(list, "Data", 3, false));
    EXPECT_EQ(list, std::vector<std::string>{"Sub"});
    list.clear();
    EXPECT_TRUE(bundle.ListFiles(list, "Data/", 1, true));
    EXPECT_EQ(list, std::vector<std::string>{"Sub/deep.txt"});
    list.clear();
    EXPECT_TRUE(bundle.ListFiles(list, "", 1, false));
    EXPECT_EQ(list, std::vector<std::string>{"readme"});

    FileHandle* h = bundle.OpenFile("Textures/Logo.PNG", ModeRead);
    ASSERT_NE(h, nullptr);
    char buf[100];
    // From 90 of 100 bytes a request for 100 gives the 10 that are left, and the position stops at
    // the end.
    EXPECT_EQ(bundle.SeekFile(h, 90, 0), 90);
    EXPECT_EQ(bundle.ReadFile(h, buf, 100), 10);
    EXPECT_EQ(h->position, 100);
    EXPECT_TRUE(bundle.IsFileAtEof(h));
    EXPECT_EQ(bundle.ReadFile(h, nullptr, 1), -1);
    bundle.CloseFile(h);
}

TEST_F(PackedBundleTest, RewritingAFileKeepsItsNeighbours)
{
    {
        PackedBundle bundle(path, 98);
        WriteAll(bundle, "a.txt", "short");
        WriteAll(bundle, "b.txt", "neighbour");
    }
    {
        PackedBundle bundle(path, 3);
        FileHandle* reader = bundle.OpenFile("a.txt", ModeRead); // reading handles may stay open
        WriteAll(bundle, "a.txt", "a much longer text than before");
        WriteAll(bundle, "c.txt", "new");
        char buf[5];
        // The open reader still sees the old five bytes although the entry was replaced, so a
        // rewrite must not reuse the space of the old data.
        EXPECT_EQ(bundle.ReadFile(reader, buf, 5), 5);
        EXPECT_EQ(std::string(buf, 5), "short");
        bundle.CloseFile(reader); // must not put the old entry back
    }
    PackedBundle bundle(path, ModeRead);
    EXPECT_EQ(ReadAll(bundle, "a.txt"), "a much longer text than before");
    EXPECT_EQ(ReadAll(bundle, "b.txt"), "neighbour");
    EXPECT_EQ(ReadAll(bundle, "c.txt"), "new");
}

TEST_F(PackedBundleTest, AnInterruptedSessionLeavesTheLastCommittedArchive)
{
    {
        PackedBundle bundle(path, 98);
        WriteAll(bundle, "kept.txt", "kept");
    }
    // The copy is taken after "kept.txt" was rewritten and closed but before any commit, so it
    // must still open with the old directory and the old text.
    const std::string snapshot = temp / "snapshot.dat";
    {
        PackedBundle bundle(path, 3);
        WriteAll(bundle, "kept.txt", "replaced");
        FileHandle* h = bundle.OpenFile("half.txt", ModeReplace);
        bundle.WriteFile(h, "half", 4);
        // What a crash at this point leaves on disk.
        std::filesystem::copy_file(path, snapshot);
        EXPECT_FALSE(bundle.Commit()); // not while a file is being written
        bundle.CloseFile(h);
        EXPECT_TRUE(bundle.Commit());
        // A second commit with nothing new to write succeeds as well.
        EXPECT_TRUE(bundle.Commit());
    }
    {
        PackedBundle crashed(snapshot, ModeRead);
        EXPECT_EQ(ReadAll(crashed, "kept.txt"), "kept");
        EXPECT_FALSE(crashed.Exists("half.txt", 0));
    }
    PackedBundle finished(path, ModeRead);
    EXPECT_EQ(ReadAll(finished, "kept.txt"), "replaced");
    EXPECT_EQ(ReadAll(finished, "half.txt"), "half");
}

TEST_F(PackedBundleTest, SeekPastTheEndOfAWrittenFileFillsZeros)
{
    {
        PackedBundle bundle(path, 98);
        FileHandle* h = bundle.OpenFile("z", ModeReplace);
        bundle.WriteFile(h, "ab", 2);
        // Two bytes written, then three past the end gives 5; the next byte lands at index 5,
        // making the size 6.
        EXPECT_EQ(bundle.SeekFile(h, 3, 2), 5);
        bundle.WriteFile(h, "c", 1);
        EXPECT_EQ(bundle.SeekFile(h, 0, 1), 6);
        bundle.CloseFile(h);
        // A following file shows that the filled gap counts towards the space "z" takes up.
        WriteAll(bundle, "after", "after");
    }
    PackedBundle bundle(path, ModeRead);
    EXPECT_EQ(ReadAll(bundle, "z"), std::string("ab\0\0\0c", 6));
    EXPECT_EQ(ReadAll(bundle, "after"), "after");
}

TEST_F(PackedBundleTest, FileStreamsWorkOverArchives)
{
    const std::string text(20000, 'q');
    {
        PackedBundle bundle(path, 98);
        // Declared after the bundle, so it is destroyed first, while the bundle it writes to still
        // exists.
        FileStream out("big.txt", 98, bundle);
        for (int i = 0; i < 100; ++i)
            out.Write(text.data(), 200);
    }
    PackedBundle bundle(path, ModeRead);
    FileStream in("BIG.TXT", 5, bundle);
    EXPECT_EQ(in.GetSize(), 20000);
    std::string back(20000, '\0');
    EXPECT_EQ(in.Read(back.data(), 20000, true), 20000);
    EXPECT_EQ(back, text);
}

TEST(PackedDirectoryTest, HandMadeArchivesAreCheckedFieldByField)
{
    const std::string contents = "xyzhi";
    const std::string good = RawArchive(contents, GoodEntries(), GoodPool);
    EXPECT_TRUE(Parses(good));

    // Works on fresh copies, so a change never leaks into another case.
    auto with = [&](auto change) {
        auto entries = GoodEntries();
        std::string pool = GoodPool;
        change(entries, pool);
        return RawArchive(contents, entries, pool);
    };
    struct Case {
        const char* what;
        std::string archive;
    };
    // Several values sit exactly on a limit. A count of 4 makes the pool size and pool (4 + 12
    // bytes) pass for a fourth entry, leaving no room for a pool. 0x10000000 entries of 16 bytes
    // come to 2^32, which is 0 in 32 bits. Name offset 12 is the first one past the pool, and 11
    // is its final NUL, hence an empty name. 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look
    // like a range within the file.
    const Case cases[] = {
        {"count beyond the file", RawArchive(contents, GoodEntries(), GoodPool, 0xECEDDECE, 4)},
        {"huge count", RawArchive(contents, GoodEntries(), GoodPool, 0xECEDDECE, 0x10000000)},
        {"pool size beyond the file", RawArchive(contents, GoodEntries(), GoodPool, 0xECEDDECE, -1, 13)},
        {"pool size wraps", RawArchive(contents, GoodEntries(), GoodPool, 0xECEDDECE, -1, 0xFFFFFFFF)},
        {"name offset outside the pool", with([](auto& e, auto&) { e[2].name = 12; })},
        {"name offset far away", with([](auto& e, auto&) { e[1].name = 0x7FFFFFFF; })},
        {"pool without final NUL", with([](auto&, auto& p) { p.back() = 'd'; })},
        {"empty name", with([](auto& e, auto&) { e[2].name = 11; })},
        {"unsorted", with([](auto& e, auto&) { std::swap(e[1], e[2]); })},
        {"duplicate name", with([](auto& e, auto& p) {
             // The added name starts at 12, the old pool length. It differs from "A" only in case,
             // which counts as a duplicate.
             p += std::string("a\0", 2);
             e[1] = {1, 0, 0, 12}; // "a" after "A"
             e[2] = {0, 20, 3, 2};
         })},
        {"data past the end", with([](auto& e, auto&) { e[2].size = 1000; })},
        {"data range wraps", with([](auto& e, auto&) { e[2].offset = 0xFFFFFFF0; e[2].size = 0x20; })},
        {"data inside the header", with([](auto& e, auto&) { e[1].offset = 4; })},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Parses(c.archive)) << c.what;

    // Directory offset and length themselves.
    std::string shortDirectory = good.substr(0, 20 + contents.size() + 6);
    // Cut to 31 bytes: the directory at 25 keeps its count and two bytes of the first entry.
    EXPECT_FALSE(Parses(shortDirectory));
    PackedDirectory directory;
    const auto* bytes = reinterpret_cast<const uint8_t*>(good.data());
    // The arguments are the directory's bytes, their length, its offset in the archive and the
    // archive's size. The good archive has 93 bytes, 68 of them directory, so 25 + 68 fits in 93
    // but not in 92.
    EXPECT_FALSE(directory.Parse(bytes + 25, good.size() - 25, 8, good.size())); // offset inside the header
    EXPECT_FALSE(directory.Parse(bytes + 25, good.size() - 25, 25, good.size() - 1)); // runs past the end
    EXPECT_TRUE(directory.Parse(bytes + 25, good.size() - 25, 25, good.size() + 100)); // trailing bytes are fine
    // The same object failed twice before; exactly three entries show that nothing was left over
    // from those attempts.
    EXPECT_EQ(directory.Entries().size(), 3u);
    ASSERT_TRUE(directory.Find("a/B.TXT"));
    EXPECT_EQ(directory.Find("a/B.TXT")->size, 3u);
    EXPECT_FALSE(directory.Find("b"));
}

TEST_F(PackedBundleTest, CorruptOrForeignArchivesAreRefusedAtMount)
{
    const std::string contents = "xyzhi";
    auto entries = GoodEntries();
    entries[2].size = 1000;
    temp.Write("bad.dat", RawArchive(contents, entries, GoodPool));
    EXPECT_DEATH(PackedBundle(temp / "bad.dat", ModeRead), "Unable to read packed bundle \".*bad.dat\": Bundle is corrupted");
    // Thirty bytes keep the header and contents but only five bytes of directory, the count and
    // one more.
    temp.Write("truncated.dat", RawArchive(contents, GoodEntries(), GoodPool).substr(0, 30));
    EXPECT_DEATH(PackedBundle(temp / "truncated.dat", ModeRead), "Bundle is corrupted");
    temp.Write("foreign.dat", RawArchive(contents, GoodEntries(), GoodPool, 0x12345678));
    EXPECT_DEATH(PackedBundle(temp / "foreign.dat", ModeRead), "Invalid bundle signature");
    temp.Write("tiny.dat", "abc");
    EXPECT_DEATH(PackedBundle(temp / "tiny.dat", ModeRead), "Unable to read packed bundle header");
    EXPECT_DEATH(PackedBundle(temp / "none.dat", ModeRead), "Unable to open packed bundle: .*none.dat");

    temp.Write("good.dat", RawArchive(contents, GoodEntries(), GoodPool));
    PackedBundle good(temp / "good.dat", ModeRead);
    EXPECT_EQ(ReadAll(good, "a/b.txt"), "xyz");
    EXPECT_EQ(ReadAll(good, "C"), "hi");
}

TEST_F(PackedBundleTest, WriteMisuseIsFatal)
{
    { PackedBundle created(path, 98); }
    EXPECT_DEATH(
        {
            PackedBundle bundle(path, ModeRead);
            bundle.OpenFile("x", ModeReplace);
        },
        "Qel::PackedBundle.OpenFile\\(\\): Bundle is not opened for writing");
    EXPECT_DEATH(
        {
            PackedBundle bundle(path, 3);
            bundle.OpenFile("x", ModeReplace);
            bundle.OpenFile("y", ModeReplace);
        },
        "Only one file can be opened for writing in the same time");
    EXPECT_DEATH(
        {
            PackedBundle bundle(path, 3);
            bundle.DeleteFile("x");
        },
        "Qel::BundledFileSystem.DeleteFile\\(\\): not implemented");
}
