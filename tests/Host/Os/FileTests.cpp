// A file written whole under a new name: the name is taken only when nothing is there, a link at
// it is never followed, and two writers at once never take the same name.

#include "Host/Os/File.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace FileTests {

namespace fs = std::filesystem;

// The entries of a folder by name.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileWriter, ANewFileTakesOnlyAFreeNameAndNeverFollowsALinkThere)
{
    struct Case {
        const char* what;
        // Puts an entry at the path; the outside folder is beside the written one.
        void (*place)(const fs::path& at, const fs::path& outside);
    };
    const Case cases[] = {
        {"a dangling link", [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "made", at); }},
        {"a link to a file", [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "kept", at); }},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
        {"a file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "earlier"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QelTest::TempFolder temp;
        const fs::path folder = temp / "written", outside = temp / "outside";
        fs::create_directories(folder);
        fs::create_directories(outside);
        std::ofstream(outside / "kept") << "outside";
        c.place(folder / "taken", outside);
        const std::vector<std::string> before = Names(folder);
        const fs::file_type kind = fs::symlink_status(folder / "taken").type();

        Host::Os::AtomicFileWriter writer;
        ASSERT_TRUE(writer.Begin((folder / "taken").string(), 0644));
        ASSERT_TRUE(writer.Write("new", 3));
        Host::Os::SetLastFileError(0);
        EXPECT_FALSE(writer.CommitAsNew((folder / "taken").string()));
        EXPECT_EQ(Host::Os::LastFileError(), EEXIST);
        EXPECT_FALSE(fs::exists(outside / "made"));
        EXPECT_EQ(temp.Read("outside/kept"), "outside");

        // The bytes wait for another name.
        ASSERT_TRUE(writer.CommitAsNew((folder / "free").string()));
        EXPECT_EQ(temp.Read("written/free"), "new");
        std::vector<std::string> after = before;
        after.push_back("free");
        std::sort(after.begin(), after.end());
        EXPECT_EQ(Names(folder), after) << "no temporary file is left";
        EXPECT_EQ(fs::symlink_status(folder / "taken").type(), kind) << "the entry at the taken name stays";
    }
}

// A new file's temporary name is short: the file takes a name as long as the folder allows, which
// the target's name followed by a temporary mark would not leave room for.
TEST(AtomicFileWriter, ANewFileTakesANameAtTheFoldersLimit)
{
    QelTest::TempFolder temp;
    const std::string longest(255, 'n');
    Host::Os::AtomicFileWriter writer;
    ASSERT_TRUE(writer.BeginNew(temp.Path(), 0644));
    ASSERT_TRUE(writer.Write("kept", 4));
    ASSERT_TRUE(writer.CommitAsNew(temp / longest)) << Host::Os::FileErrorText(Host::Os::LastFileError());
    EXPECT_EQ(writer.FolderSyncError(), 0);
    EXPECT_EQ(temp.Read(longest), "kept");
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{longest}) << "no temporary file is left";
}

TEST(AtomicFileWriter, TwoWritersAtOnceNeverTakeTheSameName)
{
    QelTest::TempFolder temp;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path folder = fs::path(temp.Path()) / std::to_string(round);
        fs::create_directories(folder);
        std::vector<std::string> taken(2);
        // Both write their bytes, then both try the names in turn at the same moment.
        std::atomic<int> ready{0};
        auto write = [&](int writerIndex) {
            Host::Os::AtomicFileWriter writer;
            const std::string bytes = "writer " + std::to_string(writerIndex);
            if (!writer.Begin((folder / "name-1").string(), 0644) || !writer.Write(bytes.data(), int64_t(bytes.size())))
                return;
            ++ready;
            while (ready.load() < 2) {
            }
            for (int n = 1; n <= 3; ++n) {
                const std::string name = "name-" + std::to_string(n);
                if (writer.CommitAsNew((folder / name).string())) {
                    taken[size_t(writerIndex)] = name;
                    return;
                }
                if (Host::Os::LastFileError() != EEXIST)
                    return;
            }
        };
        std::thread first(write, 0), second(write, 1);
        first.join();
        second.join();
        ASSERT_FALSE(taken[0].empty());
        ASSERT_FALSE(taken[1].empty());
        EXPECT_NE(taken[0], taken[1]);
        EXPECT_EQ(temp.Read(std::to_string(round) + "/" + taken[0]), "writer 0");
        EXPECT_EQ(temp.Read(std::to_string(round) + "/" + taken[1]), "writer 1");
        EXPECT_EQ(Names(folder).size(), 2u);
    }
}

} // namespace FileTests
