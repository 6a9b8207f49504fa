/*
 * Checks the file layer in three parts: path and mode helpers that work on values alone, disk
 * operations on handles and paths inside a temporary folder, and the table that tracks handles.
 * Operations report failure by null, false or -1 and leave the reason in a last-error code kept
 * per thread. That code is therefore read right after a call expected to fail. Open handles are
 * closed before the file's content is compared.
 */
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Platforms/Win32/Win32FileSystem.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace Qel;
using QelTest::TempFolder;

TEST(FileSystemPathTest, NormalizePath)
{
    // A ".." removes the name before it and stays when none is left: in "a/../../x" the first
    // cancels "a", the second remains, giving "../x". A leading "./" is kept, but later "." parts
    // vanish.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"a\\\\b//c", "a/b/c"},
        {"a/./b", "a/b"},
        {"a/b/../c", "a/c"},
        {"../x", "../x"},
        {"a/../../x", "../x"},
        {"./a/b", "./a/b"},
        {".\\a\\.\\b", "./a/b"},
        {"a/..", ""},
        {"../..", "../.."},
        {"/a//b", "/a/b"},
        {"/../etc", "../etc"},
        {"a/b/.", "a/b/"},
        {"a/...b/..c", "a/...b/..c"},
        {"Data\\Tilesets\\Tilesets.txt", "Data/Tilesets/Tilesets.txt"},
        // No drive letters on this platform: a colon is an ordinary character.
        {"c:\\x\\y", "c:/x/y"},
        {"x:/../y", "y"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FileSystem::NormalizePath(in), out) << in;
}

TEST(FileSystemPathTest, DirectoryExtensionAndCombine)
{
    // The last component is dropped even when a slash follows it, so "a/b/c/" gives "a/b/" and not
    // itself.
    const std::pair<const char*, const char*> directories[] = {
        {"", ""}, {"a/b/c", "a/b/"}, {"a/b/c/", "a/b/"}, {"c", ""}, {"/x", "/"}, {"/", "/"}, {"a\\\\b", "a/"},
    };
    for (const auto& [in, out] : directories)
        EXPECT_EQ(FileSystem::GetDirectoryPart(in), out) << in;

    // Only a dot in the last component counts, and only the last such dot: "a.b/c" has no
    // extension, "archive.tar.gz" has "gz".
    const std::pair<const char*, const char*> extensions[] = {
        {"a.b/c", ""}, {"archive.tar.gz", "gz"}, {"a/b.txt/", "txt"}, {"noext", ""}, {"a.", ""}, {"x\\y.png", "png"},
    };
    for (const auto& [in, out] : extensions)
        EXPECT_EQ(FileSystem::GetExtension(in), out) << in;

    // Removal also unifies slashes and drops a trailing one, so the result can differ from the
    // input in more than the extension.
    const std::pair<const char*, const char*> removed[] = {
        {"a/b.txt", "a/b"}, {"a.b/c", "a.b/c"}, {"a/b.txt/", "a/b"}, {"x.tar.gz", "x.tar"}, {"/.x", "/"}, {"a\\\\b.c", "a/b"},
    };
    for (const auto& [in, out] : removed)
        EXPECT_EQ(FileSystem::RemoveExtension(in), out) << in;

    EXPECT_EQ(FileSystem::UnifySlashes("a\\/\\b//c/"), "a/b/c/");
    EXPECT_EQ(FileSystem::CombinePath("", "a/./b"), "a/b");
    // The joined path is normalised as a whole, so ".." in the second part cancels the base.
    EXPECT_EQ(FileSystem::CombinePath("root/", "../x"), "x");
    EXPECT_EQ(FileSystem::CombinePath("root", "sub\\file"), "root/sub/file");
}

TEST(FileSystemPathTest, OpenModeNormalisation)
{
    // Normalising only adds bits. 0, 1 and 5 all end as 0x05; 0x10, 0x20 and 0x40 bring in 0x03,
    // and the last two also 0x10. So 98, which is 0x62, becomes 0x62 | 0x10 | 0x03 = 0x73.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0x05}, {1, 0x05}, {5, 0x05}, {2, 0x02}, {3, 0x03}, {0x10, 0x13}, {0x20, 0x33}, {98, 0x73}, {0x40, 0x53},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FileSystem::NormalizeOpenMode(in), out) << in;
}

TEST(FileSystemErrorTest, TextsOfTheErrorCodes)
{
    // The codes are written as numbers so that renumbering a constant fails here.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "No errors"},
        {-1, "One or more parameters are wrong"},
        {-2, "Operation was canceled"},
        {-3, "Path is too long"},
        {-4, "Media was removed"},
        {-5, "Wrong media was inserted"},
        {-6, "Function (operation) not supported"},
        {-7, "Bundle not loaded"},
        {-8, "Bundle is corrupted"},
        {-9, "Bundle is still in use (some files are opened)"},
        {-10, "File in bundle is duplicated and is in use now"},
        {-17, "File or directory not found"},
        {-18, "File or directory already exists"},
        {-19, "Can not rename/move file or directory"},
        {-20, "Directory is not empty"},
        {-21, "Sharing violation error"},
        {-22, "Access denied"},
        {-23, "Data (CRC) error"},
        {-24, "Unknown system error"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(FileSystem::GetErrorText(code), text) << code;
    // -11 falls in the gap between -10 and -17: a code without a text asserts instead of returning
    // a default.
    EXPECT_DEATH(FileSystem::GetErrorText(-11), "Assertion failed");
}

TEST(FileSystemErrorTest, ErrorCodesArePerThread)
{
    FileSystem& fs = FileSystem::Instance();
    fs.SetLastError(FileSystem::ErrorAccessDenied);
    // The new thread starts at 0 and sets its own error on the same instance; after the join this
    // thread must still see its own code.
    std::thread([&] {
        EXPECT_EQ(fs.GetLastError(), 0);
        EXPECT_FALSE(fs.OpenFile("/nonexistent/for/sure", 1));
        EXPECT_EQ(fs.GetLastError(), FileSystem::ErrorNotFound);
    }).join();
    EXPECT_EQ(fs.GetLastError(), FileSystem::ErrorAccessDenied);
    EXPECT_EQ(fs.GetLastErrorText(), "Access denied");
}

class FileSystemTest : public ::testing::Test {
protected:
    // The instance is shared by the whole process, so only the folder is fresh for each test.
    FileSystem& fs = FileSystem::Instance();
    TempFolder temp;
};

TEST_F(FileSystemTest, OpeningAMissingFileReportsNotFound)
{
    EXPECT_EQ(fs.OpenFile(temp / "missing.txt", 1), nullptr);
    EXPECT_EQ(fs.GetLastError(), -17);
    EXPECT_EQ(fs.GetLastErrorText(), "File or directory not found");
    // Searching backwards from 0 matches at the start only. The prefix holds system error 2, no
    // such file; the wording after it is left open.
    EXPECT_EQ(fs.GetSystemErrorText().rfind("OS[2]: ", 0), 0u) << fs.GetSystemErrorText();
    EXPECT_EQ(fs.GetFileSizeByName(temp / "missing.txt"), -1);
}

TEST_F(FileSystemTest, CreateOnlyRefusesAnExistingFileAndReplaceEmptiesIt)
{
    temp.Write("f", "12345");
    // 0x10 creates but refuses an existing file, leaving its content for the next open. 0x20
    // empties it at once, before anything is written.
    EXPECT_EQ(fs.OpenFile(temp / "f", 0x10), nullptr);
    EXPECT_EQ(fs.GetLastError(), FileSystem::ErrorAlreadyExists);
    FileHandle* h = fs.OpenFile(temp / "f", 0x20);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(fs.GetFileSize(h), 0);
    fs.CloseFile(h);
    EXPECT_EQ(temp.Read("f"), "");
}

TEST_F(FileSystemTest, ReadWriteSeekAndCut)
{
    // The missing parent folders are created by the open itself.
    FileHandle* h = fs.OpenFile(temp / "deep/er/file.bin", 98);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(fs.WriteFile(h, "hello world", 11), 11);
    EXPECT_EQ(fs.GetFileSize(h), 11);
    EXPECT_TRUE(fs.IsFileAtEof(h));
    // The last argument is the origin: 0 start, 1 current position, 2 end. 11 - 5 gives 6, and a
    // target before the start is clamped to 0.
    EXPECT_EQ(fs.SeekFile(h, -5, 2), 6);
    char buf[16] = {};
    EXPECT_EQ(fs.ReadFile(h, buf, 16), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(fs.SeekFile(h, -100, 1), 0);
    EXPECT_EQ(fs.SeekFile(h, 5, 0), 5);
    // The file is cut at the current position, 5, which leaves "hello".
    EXPECT_TRUE(fs.SetEndOfFile(h));
    EXPECT_EQ(fs.GetFileSize(h), 5);

    // Bad arguments give -1, distinct from a short read, which returns the count it got.
    EXPECT_EQ(fs.ReadFile(h, nullptr, 1), -1);
    EXPECT_EQ(fs.GetLastError(), -1);
    EXPECT_EQ(fs.WriteFile(h, buf, -1), -1);
    fs.CloseFile(h);
    EXPECT_EQ(temp.Read("deep/er/file.bin"), "hello");
}

TEST_F(FileSystemTest, SeekingPastTheEndGrowsAWritableFileOnly)
{
    temp.Write("f", "abc");
    FileHandle* w = fs.OpenFile(temp / "f", 3);
    ASSERT_NE(w, nullptr);
    // The seek itself extends the file, 3 + 100 = 103, without any write.
    EXPECT_EQ(fs.SeekFile(w, 100, 2), 103);
    EXPECT_EQ(fs.GetFileSize(w), 103);
    EXPECT_EQ(fs.SeekFile(w, 40000, 0), 40000); // more than one chunk of zeros
    fs.CloseFile(w);
    EXPECT_EQ(temp.Read("f"), "abc" + std::string(40000 - 3, '\0'));

    FileHandle* r = fs.OpenFile(temp / "f", 1);
    ASSERT_NE(r, nullptr);
    // A read-only handle fails here and the file keeps its size, unlike FileStream's reader, which
    // clamps to the end.
    EXPECT_EQ(fs.SeekFile(r, 100, 2), -1);
    fs.CloseFile(r);
    EXPECT_EQ(std::filesystem::file_size(temp / "f"), 40000u);
}

TEST_F(FileSystemTest, ListingSkipsHiddenEntriesAndCanRecurse)
{
    temp.Write("a.txt", "");
    temp.Write(".hidden", "");
    temp.Write("sub/b.txt", "");
    temp.Write("sub/inner/c.txt", "");
    temp.Write(".git/x", "");
    // The old entry shows that the list is replaced, and also emptied when listing fails.
    std::vector<std::string> list{"stale"};
    EXPECT_TRUE(fs.ListFiles(list, temp.Path(), ListFilesFlag, false));
    EXPECT_EQ(list, std::vector<std::string>{"a.txt"});

    EXPECT_TRUE(fs.ListFiles(list, temp.Path(), ListFilesFlag | ListFoldersFlag, true));
    // Sorted because the listing order is not part of the contract. Names are relative to the
    // listed folder, and hidden folders are not entered.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"a.txt", "sub", "sub/b.txt", "sub/inner", "sub/inner/c.txt"}));

    list = {"stale"};
    EXPECT_FALSE(fs.ListFiles(list, temp / "nope", ListFilesFlag, true));
    EXPECT_EQ(fs.GetLastError(), -17);
    EXPECT_TRUE(list.empty());
}

TEST_F(FileSystemTest, FoldersAreCreatedRecursivelyAndRemovedWithoutFollowingLinks)
{
    EXPECT_TRUE(fs.CreateDirectory(temp / "a", false));
    // An existing folder counts as success; a missing parent fails unless creation is recursive.
    EXPECT_TRUE(fs.CreateDirectory(temp / "a", false));
    EXPECT_FALSE(fs.CreateDirectory(temp / "x/y", false));
    EXPECT_TRUE(fs.CreateDirectory(temp / "a/b/c", true));
    EXPECT_TRUE(fs.Exists(temp / "a/b/c", KindFolder));
    EXPECT_FALSE(fs.Exists(temp / "a/b/c", KindFile));

    // A link inside the tree points at precious data outside it.
    temp.Write("precious/keep.txt", "keep");
    temp.Write("a/b/file.txt", "x");
    std::filesystem::create_directory_symlink(temp / "precious", temp / "a/b/link");
    std::filesystem::create_symlink(temp / "precious/keep.txt", temp / "a/filelink");

    EXPECT_FALSE(fs.RemoveDirectory(temp / "a", false));
    EXPECT_EQ(fs.GetLastError(), FileSystem::ErrorNotEmpty);
    // Recursive removal deletes the links themselves and must not descend through them, or the
    // file in "precious" would be lost.
    EXPECT_TRUE(fs.RemoveDirectory(temp / "a", true));
    EXPECT_FALSE(fs.Exists(temp / "a", KindAny));
    EXPECT_EQ(temp.Read("precious/keep.txt"), "keep");

    // A link to a folder is not removed as if it were that folder.
    std::filesystem::create_directory_symlink(temp / "precious", temp / "alias");
    EXPECT_FALSE(fs.RemoveDirectory(temp / "alias", true));
    EXPECT_EQ(temp.Read("precious/keep.txt"), "keep");
}

TEST_F(FileSystemTest, CopyMoveAndDelete)
{
    temp.Write("src", "data");
    // The last argument true means fail if the target exists; false replaces it.
    EXPECT_TRUE(fs.CopyFile(temp / "src", temp / "dst", true));
    EXPECT_FALSE(fs.CopyFile(temp / "src", temp / "dst", true));
    EXPECT_EQ(fs.GetLastError(), FileSystem::ErrorAlreadyExists);
    temp.Write("src", "new data");
    EXPECT_TRUE(fs.CopyFile(temp / "src", temp / "dst", false));
    EXPECT_EQ(temp.Read("dst"), "new data");

    // A move never replaces an existing target, and the failed attempt must leave the source for
    // the next one.
    EXPECT_FALSE(fs.MoveFile(temp / "src", temp / "dst"));
    EXPECT_TRUE(fs.MoveFile(temp / "src", temp / "moved"));
    EXPECT_EQ(temp.Read("moved"), "new data");
    EXPECT_TRUE(fs.DeleteFile(temp / "moved"));
    EXPECT_FALSE(fs.DeleteFile(temp / "moved"));
    EXPECT_EQ(fs.GetLastError(), -17);
}

TEST_F(FileSystemTest, DirectoriesOfTheProcess)
{
    const std::string current = fs.GetCurrentDirectory();
    EXPECT_EQ(current.back(), '/');
    // GetFullPath is called through the platform class, hence the cast. The expected path can be
    // joined directly because the current directory ends in a slash.
    auto& platform = static_cast<Win32::FileSystem&>(fs);
    EXPECT_EQ(platform.GetFullPath("x/../y"), current + "y");
    EXPECT_EQ(platform.GetFullPath("/a/./b"), "/a/b");
    const std::string binary = fs.GetBinaryDirectory();
    EXPECT_EQ(binary.back(), '/');
    EXPECT_TRUE(fs.Exists(binary, KindFolder));
}

TEST_F(FileSystemTest, ClosingAHandleTwiceIsFatal)
{
    temp.Write("f", "x");
    // The whole sequence runs in the child process, so no handle is opened in this one.
    EXPECT_DEATH(
        {
            FileHandle* h = fs.OpenFile(temp / "f", 1);
            fs.CloseFile(h);
            fs.CloseFile(h);
        },
        "CloseFile\\(\\): file handle is wrong or file is not opened");
}

TEST(FileHandleTableTest, AddRemoveAndScan)
{
    FileHandleTable table;
    // The handles live on the stack: the table only refers to them and must not free them.
    FileHandle handles[40];
    for (FileHandle& h : handles)
        table.Add(&h);
    for (FileHandle& h : handles)
        EXPECT_TRUE(table.Contains(&h));
    // Taking out every second handle must not hide the 20 that remain.
    for (int i = 0; i < 40; i += 2)
        table.Remove(&handles[i]);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(table.Contains(&handles[i]), i % 2 == 1);
    int left = 0;
    // GetAny does not take the handle out, so the loop ends only because each one is removed; an
    // empty table gives null.
    while (FileHandle* h = table.GetAny()) {
        table.Remove(h);
        ++left;
    }
    EXPECT_EQ(left, 20);
    EXPECT_FALSE(table.Contains(nullptr));
}
