// A folder's entries as the file system gives them: each entry's kind, whether it is a link (and
// to what) and whether it is hidden, which the engine's listings and case-insensitive paths read.

#include "Host/Os/Folder.h"

#include "Support/AudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace FolderTests {

// What one entry must report, looked up by name. For a link, isFolder describes what it leads to,
// so a link to a folder sets both isFolder and isLink.
struct Expected {
    const char* name;
    bool isFolder;
    bool isLink;
    bool isHidden;
};

TEST(Folder, EntriesTellFoldersLinksAndHiddenNames)
{
    namespace fs = std::filesystem;
    const TestAudio::TempFolder temp;
    const fs::path root = temp.Path("listed");
    fs::create_directories(root / "Sub");
    fs::create_directories(temp.Path("outside"));
    std::ofstream(root / "file.png") << "x";
    std::ofstream(root / ".hidden") << "x";
    fs::create_directory_symlink(temp.Path("outside"), root / "folderLink");
    fs::create_symlink(root / "file.png", root / "fileLink");
    // The target is never created: the entry must still be listed, as a link that is no folder,
    // instead of being dropped or failing the listing.
    fs::create_symlink(root / "missing", root / "dangling");

    std::vector<Host::Os::FolderEntry> entries;
    ASSERT_TRUE(Host::Os::ListFolder(root.string(), entries));
    const Expected expected[] = {
        {"Sub", true, false, false},       {"file.png", false, false, false}, {".hidden", false, false, true},
        {"folderLink", true, true, false}, {"fileLink", false, true, false},  {"dangling", false, true, false},
    };
    // The lookups below find only missing entries; the count catches surplus ones, such as "." and
    // "..".
    EXPECT_EQ(entries.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // Directory order is not fixed, so entries are searched by name and not compared by
        // position.
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const Host::Os::FolderEntry& entry) { return entry.name == e.name; });
        // Stops the test before a failed search would be dereferenced.
        ASSERT_NE(found, entries.end());
        EXPECT_EQ(found->isFolder, e.isFolder);
        EXPECT_EQ(found->isLink, e.isLink);
        EXPECT_EQ(found->isHidden, e.isHidden);
    }
}

TEST(Folder, AMissingFolderListsNothing)
{
    const TestAudio::TempFolder temp;
    std::vector<Host::Os::FolderEntry> entries;
    // The failure shows in the return value, and the list, empty before the call, gains nothing.
    EXPECT_FALSE(Host::Os::ListFolder(temp.Path("missing"), entries));
    EXPECT_TRUE(entries.empty());
}

} // namespace FolderTests
