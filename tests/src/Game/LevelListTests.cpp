/*
 * Checks the program's level list: which files it takes and in what order, how names and story
 * indices lead to entries, and what becomes of gaps in the numbered story files. The list and
 * g_vars.FirstStoryLevel are shared by the whole process, so the fixture saves both before a test
 * and rebuilds them after it. A test sets FirstStoryLevel before it calls BuildLevelList, because
 * building looks that name up and ends the program when it is not in the list. Calls that end the
 * program run inside EXPECT_DEATH, in a child process, so the parent's list stays as it was.
 */
#include "src/Game/LevelList.h"

#include "src/Common/GameVariables.h"

#include "QelEngine/Common/StringUtils.h"

#include "Support/LogRecorder.h"

#include <gtest/gtest.h>

namespace {

// Builds lists for a test and puts the program's list and FirstStoryLevel back afterwards.
class LevelListTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_firstStoryLevel = g_vars.FirstStoryLevel;
        for (int i = 0; i < GetLevelCount(); ++i)
            m_levels.push_back(GetLevelName(i));
        // An empty list has no name to ask for, and GetLevelName asserts on an index out of range.
        if (!m_levels.empty())
            m_storyStart = GetLevelName(GetFirstStoryLevel());
    }
    void TearDown() override
    {
        ClearLevelList();
        if (!m_levels.empty()) {
            // The list is rebuilt around the start it had, by name, since BuildLevelList panics on
            // a start it cannot find. An empty saved list is not rebuilt at all, as building from
            // no files ends the program too.
            g_vars.FirstStoryLevel = m_storyStart;
            BuildLevelList(m_levels);
        }
        // Comes last because the rebuild above needed its own value in the same variable.
        g_vars.FirstStoryLevel = m_firstStoryLevel;
    }

    // Levels "Data/Levels/L00.vql" to "L<count-1>.vql", the story starting at first.
    static void BuildNumbered(int count, int first)
    {
        std::vector<std::string> files;
        // Files go in backwards and with backslashes, so index i is level i only if building sorts
        // and normalises them. Two digits keep byte order equal to number order.
        for (int i = count - 1; i >= 0; --i)
            files.push_back(Qel::Sprintf("Data\\Levels\\L%02d.vql", i));
        g_vars.FirstStoryLevel = Qel::Sprintf("Data/Levels/L%02d.vql", first);
        BuildLevelList(files);
    }

private:
    std::string m_firstStoryLevel;
    std::vector<std::string> m_levels;
    std::string m_storyStart;
};

} // namespace

TEST_F(LevelListTest, KeepsLevelFilesNormalisedAndSortedByTheirBytes)
{
    g_vars.FirstStoryLevel = "Data/Levels/b.vql";
    // Eight names leave four entries: c.vqlx, notes.txt and the bare "vql" lack the extension, and
    // the path through Data/Other normalises to a.VQL, which is already there. The extension
    // itself counts in either case.
    BuildLevelList({"Data/Levels/b.vql", "Data\\Levels\\a.VQL", "Data/Levels/B.vql", "Data/Levels/./c.vqlx",
                    "Data/Levels/notes.txt", "Data/Other/../Levels/a.VQL", "Data/Levels/vql", "Z.Vql"});
    // Upper case sorts before lower case by byte value: B is 66, a is 97, b is 98.
    const std::vector<std::string> expected = {"Data/Levels/B.vql", "Data/Levels/a.VQL", "Data/Levels/b.vql", "Z.Vql"};
    ASSERT_EQ(GetLevelCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < GetLevelCount(); ++i)
        EXPECT_EQ(GetLevelName(i), expected[static_cast<size_t>(i)]);
    // The start matches b.vql at 2 and not B.vql at 0, so the exact case wins.
    EXPECT_EQ(GetFirstStoryLevel(), 2);
    // Names are found in their normalised form, with their case.
    EXPECT_EQ(FindLevelIndex("Data\\Levels\\a.VQL"), 1);
    EXPECT_EQ(FindLevelIndex("Data/./Levels/x/../B.vql"), 0);
    // In another case they are found as the bundles find files: its own case first, else the first
    // in the list.
    EXPECT_EQ(FindLevelIndex("DATA/levels/A.vql"), 1);
    EXPECT_EQ(FindLevelIndex("z.VQL"), 3);
    // Neither B.vql nor b.vql has this exact spelling, so the earlier of the two is taken.
    EXPECT_EQ(FindLevelIndex("data/Levels/b.VQL"), 0);
}

TEST_F(LevelListTest, StoryIndicesCountFromTheFirstStoryLevelAndWrap)
{
    BuildNumbered(60, 3);
    struct Case {
        int storyIndex;
        int levelIndex;
    };
    // With 60 levels and the start at 3, story index s gives (s + 3) modulo 60: 57 gives 60 and so
    // 0, -4 gives -1 and so 59, 123 gives 126 and so 6.
    const Case cases[] = {{0, 3}, {1, 4}, {56, 59}, {57, 0}, {59, 2}, {60, 3}, {-1, 2}, {-4, 59}, {123, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(StoryIndexToLevelIndex(c.storyIndex), c.levelIndex) << c.storyIndex;
        // The way back yields an index within 0 to 59, so 123 returns as 3.
        EXPECT_EQ(LevelIndexToStoryIndex(c.levelIndex), WrapLevelIndex(c.storyIndex)) << c.storyIndex;
    }
    EXPECT_EQ(WrapLevelIndex(-60), 0);
    EXPECT_EQ(WrapLevelIndex(-61), 59);
    EXPECT_EQ(WrapLevelIndex(2147483647), 2147483647 % 60);
    // The smallest int is 8 below a multiple of 60, and the result must not be negative, hence 60
    // - 8 = 52.
    EXPECT_EQ(WrapLevelIndex(-2147483647 - 1), 52);
    // The index is wrapped to 7 before the start is added, giving 10; adding 3 first would
    // overflow int.
    EXPECT_EQ(StoryIndexToLevelIndex(2147483647), (2147483647 % 60 + 3) % 60);
}

TEST_F(LevelListTest, NoLevelFilesEndTheProgram)
{
    std::vector<std::string> none;
    EXPECT_DEATH(BuildLevelList(none), "No level files \\(\\*\\.vql\\) found!");
    EXPECT_DEATH(BuildLevelList({"Data/readme.txt", "Data/Levels/"}), "No level files");
}

TEST_F(LevelListTest, MissingLevelsEndTheProgramNamingThem)
{
    BuildNumbered(5, 0);
    EXPECT_DEATH(FindLevelIndex("Data/Levels/L07.vql"), "Panic error in file .*\n  Level not found: Data/Levels/L07.vql");
    // The same lookup for callers that can do without the level: it returns -1 and the program
    // goes on.
    EXPECT_EQ(FindLevelIndexOrNone("Data/Levels/L07.vql"), -1);
    EXPECT_DEATH(GetLevelName(5), "Assertion failed in file \"src/Game/LevelList.cpp\"");
    EXPECT_DEATH(GetLevelName(-1), "Assertion failed");

    // A story that starts at a level that does not exist is a fault of the tuning file.
    g_vars.FirstStoryLevel = "Data/Levels/Missing.vql";
    EXPECT_DEATH(BuildLevelList({"Data/Levels/L00.vql"}),
                 "Level not found: Data/Levels/Missing.vql \\(FirstStoryLevel in \"Config.cfg\"\\)");
}

// The story's levels are numbered files: a number missing between two that are there keeps its
// place in the list, marked missing and logged, so that the story does not shift onto the next
// file. Names of no number, of another series or past the story's end are left as they are.
TEST_F(LevelListTest, AMissingNumberedStoryLevelKeepsItsPlace)
{
    struct Case {
        const char* situation;
        std::vector<std::string> files;
        std::vector<std::string> expected;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"one missing",
         {"L/Level01.vql", "L/Level02.vql", "L/Level03.vql", "L/Level05.vql"},
         {"L/Level01.vql", "L/Level02.vql", "L/Level03.vql", "L/Level04.vql", "L/Level05.vql"},
         {"L/Level04.vql"}},
        {"two in a row, with other files around",
         {"A/Intro.vql", "L/Level01.vql", "L/Level04.vql", "L/Levels.vql", "Z/Level02.vql"},
         {"A/Intro.vql", "L/Level01.vql", "L/Level02.vql", "L/Level03.vql", "L/Level04.vql", "L/Levels.vql",
          "Z/Level02.vql"},
         {"L/Level02.vql", "L/Level03.vql"}},
        {"none missing", {"L/Level01.vql", "L/Level02.vql"}, {"L/Level01.vql", "L/Level02.vql"}, {}},
        {"another width is another series",
         {"L/Level01.vql", "L/Level003.vql"},
         {"L/Level003.vql", "L/Level01.vql"},
         {}},
        {"a number past the story's fifty levels",
         {"L/Level01.vql", "L/Level02.vql", "L/Level99.vql"},
         [] {
             // Level99 is there, but filling stops at the story's last number, so 51 to 98 get no
             // entries.
             std::vector<std::string> names;
             for (int i = 1; i <= 50; ++i)
                 names.push_back(Qel::Sprintf("L/Level%02d.vql", i));
             names.push_back("L/Level99.vql");
             return names;
         }(),
         [] {
             std::vector<std::string> names;
             for (int i = 3; i <= 50; ++i)
                 names.push_back(Qel::Sprintf("L/Level%02d.vql", i));
             return names;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        g_vars.FirstStoryLevel = "L/Level01.vql";
        // A new recorder for each case, made before the build that logs, keeps one case's messages
        // out of the next.
        GameTest::LogRecorder log;
        BuildLevelList(c.files);
        std::vector<std::string> names;
        std::vector<std::string> missing;
        for (int i = 0; i < GetLevelCount(); ++i) {
            names.push_back(GetLevelName(i));
            if (IsLevelFileMissing(i))
                missing.push_back(GetLevelName(i));
        }
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(missing, c.missing);
        for (const std::string& name : c.missing)
            EXPECT_NE(log.Text().find("Level file missing: " + name), std::string::npos) << log.Text();
        if (c.missing.empty()) {
            EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
        }
    }
    ClearLevelList();
}
