/*
 * Checks a bundle that serves files from one folder, and the system that stacks several of them
 * and is itself used as a Bundle. Files are written to temporary folders, mounted, and then
 * reached by bundle path, while the folders are read directly to see where a write or delete
 * landed. Reads ask the newest mount first, while writes go to one write bundle. A handle
 * remembers the bundle that opened it, and the system accepts only handles it opened itself and
 * has not closed.
 */
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/PlainBundle.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Qel;
using QelTest::TempFolder;

namespace {

// Takes the base class, so the same helper reads from one bundle or from the whole system. A
// failed open gives a marker text, which makes the caller's comparison fail instead of passing a
// null handle on.
std::string ReadAll(Bundle& bundle, const std::string& path)
{
    FileHandle* h = bundle.OpenFile(path, ModeRead);
    if (!h)
        return "<missing>";
    // The buffer gets its full size first, so a read that returns fewer bytes than the reported
    // file size fails the check below.
    std::string text(static_cast<size_t>(bundle.GetFileSize(h)), '\0');
    EXPECT_EQ(bundle.ReadFile(h, text.data(), static_cast<int32_t>(text.size())), static_cast<int32_t>(text.size()));
    bundle.CloseFile(h);
    return text;
}

} // namespace

TEST(PlainBundleTest, NamesResolveWithoutRegardToCaseOrSlashKind)
{
    TempFolder temp;
    temp.Write("Data/Tilesets/Tilesets.txt", "tiles");
    temp.Write("cheats/ShowStatistics", "1");
    PlainBundle bundle(temp.Path());
    // Each spelling differs from the stored name in slash kind, in letter case or by a leading
    // slash, and still has to find the same file.
    const char* names[] = {"Data\\Tilesets\\Tilesets.txt", "data/tilesets/tilesets.TXT", "DATA\\tilesets/Tilesets.txt",
                           "cheats\\ShowStatistics", "/Data/Tilesets/Tilesets.txt"};
    for (const char* name : names)
        EXPECT_TRUE(bundle.Exists(name, KindFile)) << name;
    EXPECT_TRUE(bundle.Exists("data\\TILESETS", KindFolder));
    EXPECT_EQ(ReadAll(bundle, "data/tilesets/tilesets.txt"), "tiles");
    EXPECT_EQ(bundle.GetFileSizeByName("CHEATS/showstatistics"), 1);

    // A new file inside an existing folder of other case lands in that folder.
    FileHandle* h = bundle.OpenFile("data\\TILESETS\\new.txt", 98);
    ASSERT_NE(h, nullptr);
    bundle.CloseFile(h);
    // Looks on disk under the original spelling. Where the file system tells case apart, a second
    // folder data/TILESETS would make this fail.
    EXPECT_TRUE(std::filesystem::exists(temp / "Data/Tilesets/new.txt"));
}

TEST(PlainBundleTest, NothingOutsideTheRootIsReachable)
{
    TempFolder temp;
    // The file really exists one level above the root, so a refusal below cannot be mistaken for a
    // file that is simply not there.
    temp.Write("outside.txt", "secret");
    temp.Write("root/inside.txt", "ok");
    PlainBundle bundle(temp / "root");
    // "a/../../outside.txt" goes down one level and up two, so it ends above the root.
    // "./inside.txt" is refused as well, although its target lies inside.
    const char* refused[] = {"../outside.txt", "./inside.txt", "a/../../outside.txt", "..\\outside.txt", "/../outside.txt"};
    for (const char* path : refused) {
        EXPECT_FALSE(bundle.Exists(path, KindAny)) << path;
        EXPECT_EQ(bundle.OpenFile(path, ModeRead), nullptr) << path;
        EXPECT_EQ(bundle.GetFileSizeByName(path), -1) << path;
        EXPECT_FALSE(bundle.DeleteFile(path)) << path;
    }
    // A ".." that stays within the root is allowed. No folder "sub" was ever created, so the pair
    // is folded in the path without asking the disk.
    EXPECT_EQ(ReadAll(bundle, "sub/../inside.txt"), "ok");
    // The file still has its content after the DeleteFile calls above.
    EXPECT_EQ(temp.Read("outside.txt"), "secret");
}

class BundleSystemTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the system and its mounts go before the folders
    // they point to.
    TempFolder first, second;
    BundleSystem system;
};

TEST_F(BundleSystemTest, NewestMountAnswersFirstAndWritesGoToTheWriteBundle)
{
    first.Write("both.txt", "first");
    first.Write("only-first.txt", "1");
    second.Write("both.txt", "second");
    // With nothing mounted there is no bundle to write to, and the open returns null instead of
    // failing hard.
    EXPECT_EQ(system.GetWriteBundle(), nullptr);
    EXPECT_EQ(system.OpenFile("both.txt", 98), nullptr);
    Bundle& a = system.MountPlainBundle(first.Path());
    Bundle& b = system.MountPlainBundle(second.Path());

    // Both folders hold both.txt, and the second was mounted last, so its text wins. A name that
    // only the first one has falls through to it.
    EXPECT_EQ(ReadAll(system, "both.txt"), "second");
    EXPECT_EQ(ReadAll(system, "only-first.txt"), "1");
    EXPECT_EQ(system.GetFileSizeByName("Only-First.txt"), 1);
    EXPECT_EQ(system.GetFileSizeByName("none.txt"), -1);
    EXPECT_EQ(system.OpenFile("none.txt", ModeRead), nullptr);

    // The file exists only in the first folder, but opening it for writing goes to b, the write
    // bundle at this point. A new file appears there and the first folder's copy keeps its "1".
    FileHandle* h = system.OpenFile("only-first.txt", 98);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->owner, &b);
    EXPECT_EQ(system.WriteFile(h, "xy", 2), 2);
    system.MountPlainBundle(first.Path() + "/sub"); // mounted meanwhile; the close still goes to b
    system.CloseFile(h);
    EXPECT_EQ(second.Read("only-first.txt"), "xy");
    EXPECT_EQ(first.Read("only-first.txt"), "1");

    system.SetWritePath(first.Path() + "/");
    EXPECT_EQ(system.GetWriteBundle(), nullptr); // roots are compared exactly
    // The same root spelled with backslashes does match, so slash kind is evened out before the
    // comparison, while the extra trailing slash above is not.
    std::string backslashed = first.Path();
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    system.SetWritePath(backslashed);
    EXPECT_EQ(system.GetWriteBundle(), &a);
    // "made" does not exist yet, so with true the missing parent is created too. The matching call
    // at the end removes "made" although it still holds "here".
    EXPECT_TRUE(system.CreateDirectory("made/here", true));
    EXPECT_TRUE(std::filesystem::is_directory(first / "made/here"));
    // Deleting also goes to the write bundle, now a, even though b was mounted later and has a
    // both.txt of its own.
    EXPECT_TRUE(system.DeleteFile("both.txt"));
    EXPECT_FALSE(std::filesystem::exists(first / "both.txt"));
    EXPECT_TRUE(system.RemoveDirectory("made", true));
}

TEST_F(BundleSystemTest, ListingsAreMergedSortedAndAMissingFolderIsEmpty)
{
    first.Write("Data/b.txt", "");
    first.Write("Data/a.txt", "");
    first.Write("Data/sub/z.txt", "");
    second.Write("Data/c.txt", "");
    second.Write("Data/a.txt", "");
    // Mounted between the other two, so the merge has to carry on past a bundle without the
    // folder.
    TempFolder third; // has no Data folder at all
    third.Write("other.txt", "");
    system.MountPlainBundle(first.Path());
    system.MountPlainBundle(third.Path());
    system.MountPlainBundle(second.Path());

    // The old entry must be gone afterwards: ListFiles replaces the content of the list and does
    // not append to it.
    std::vector<std::string> list{"stale"};
    EXPECT_TRUE(system.ListFiles(list, "Data", ListFilesFlag, false));
    // a.txt is in two bundles but is listed once, and sub/z.txt is left out because the last
    // argument is false.
    EXPECT_EQ(list, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(system.ListFiles(list, "data", ListFilesFlag | ListFoldersFlag, true));
    // Entries of subfolders are given relative to the listed folder, so "sub/z.txt" and not
    // "Data/sub/z.txt".
    EXPECT_EQ(list, (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "sub", "sub/z.txt"}));
    // A folder found in no bundle still counts as success, with the previous result cleared.
    EXPECT_TRUE(system.ListFiles(list, "nowhere", ListFilesFlag, true));
    EXPECT_TRUE(list.empty());
}

TEST_F(BundleSystemTest, ImportCopiesAFileIntoABundle)
{
    // The explicit length 3 keeps the zero byte and the "b" after it. The source folder is not
    // mounted: ImportFile takes a file system path for the source and a bundle path for the
    // target.
    first.Write("source.bin", std::string("a\0b", 3));
    Bundle& bundle = system.MountPlainBundle(second.Path());
    EXPECT_TRUE(bundle.ImportFile(first / "source.bin", "copied.bin"));
    EXPECT_EQ(second.Read("copied.bin"), std::string("a\0b", 3));
    EXPECT_FALSE(bundle.ImportFile(first / "missing.bin", "x.bin"));
}

TEST_F(BundleSystemTest, HandlesAreCheckedBeforeTheyAreForwarded)
{
    first.Write("a.txt", "abc");
    Bundle& plain = system.MountPlainBundle(first.Path());
    FileHandle* h = system.OpenFile("a.txt", ModeRead);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(system.IsFileAtEof(h));
    system.CloseFile(h);
    // Death tests match a regular expression, so the parentheses of the message are escaped.
    const char* closedTwice = "Qel::BundleSystem.CloseFile\\(\\): file handle is wrong or file is not opened";
    // The statement runs in a child process, so the test itself goes on with the same closed
    // handle for the calls below.
    EXPECT_DEATH(system.CloseFile(h), closedTwice);
    char buffer[4];
    EXPECT_DEATH(system.ReadFile(h, buffer, 3), "Qel::BundleSystem.ReadFile\\(\\): file handle is wrong");
    EXPECT_DEATH(system.SeekFile(h, 0, 0), "Qel::BundleSystem.SeekFile\\(\\): file handle is wrong");
    EXPECT_DEATH(system.IsFileAtEof(h), "Qel::BundleSystem.IsFileAtEof\\(\\): file handle is wrong");

    // A handle of a mounted bundle that the system did not open is not the system's to use.
    FileHandle* direct = plain.OpenFile("a.txt", ModeRead);
    ASSERT_NE(direct, nullptr);
    EXPECT_DEATH(system.GetFileSize(direct), "Qel::BundleSystem.GetFileSize\\(\\): file handle is wrong");
    EXPECT_DEATH(system.WriteFile(direct, "x", 1), "Qel::BundleSystem.WriteFile\\(\\): file handle is wrong");
    EXPECT_DEATH(system.SetEndOfFile(direct), "Qel::BundleSystem.SetEndOfFile\\(\\): file handle is wrong");
    // The handle is still open here, since the calls above died in child processes. It is closed
    // by the bundle that opened it.
    plain.CloseFile(direct);
}
