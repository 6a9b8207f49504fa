// The conversion of the paths that name files of the project: what is stored for paths inside
// the project folder, typed relative or with a leading backslash (always with backslashes between
// folders, as the level files have them), and which paths are refused as outside it.

#include "Editor/Window/ProjectPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class ProjectPathsTest : public testing::Test {
protected:
    void SetUp() override
    {
        project = (std::filesystem::temp_directory_path() / "qelproject-XXXXXX").string();
        ASSERT_NE(::mkdtemp(project.data()), nullptr);
        std::filesystem::create_directory(project + "/Data");
    }
    void TearDown() override { std::filesystem::remove_all(project); }

    std::string project;
};

TEST_F(ProjectPathsTest, DataPaths)
{
    struct Case {
        std::string path;
        const char* stored; // null: refused
    };
    const Case cases[] = {
        {project + "/Data/Pic.png", "Data\\Pic.png"},
        {project + "/Data/My Pic 2.png", "Data\\My Pic 2.png"},
        {project + "/Top.png", "Top.png"},
        {project + "/Data/../Data/Pic.png", "Data\\Pic.png"},
        {"\\Data\\Pic.png", "\\Data\\Pic.png"},
        {"\\Data/Pic.png", "\\Data\\Pic.png"},
        {"Data/Pic.png", "Data\\Pic.png"},
        {"Data\\My Pic.png", "Data\\My Pic.png"},
        {"./Data/Pic.png", ".\\Data\\Pic.png"},
        {"", ""},
        {"/elsewhere/Pic.png", nullptr},
        {project + "/../Pic.png", nullptr},
        {project + "-sibling/Pic.png", nullptr},
        {"\\..\\Pic.png", nullptr},
        {"../Pic.png", nullptr},
        {"Data/../../Pic.png", nullptr},
        {"Data\\..\\..\\Pic.png", nullptr},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        std::string message;
        const bool converted = MakeDataRelativePath(out, message, c.path, project);
        if (c.stored) {
            EXPECT_TRUE(converted) << c.path;
            EXPECT_EQ(out, c.stored) << c.path;
            EXPECT_EQ(message, "") << c.path;
        } else {
            EXPECT_FALSE(converted) << c.path;
            EXPECT_EQ(out, "old") << c.path;
            EXPECT_EQ(message, "Can't use a file outside the project directory: " + c.path);
        }
    }
}

TEST_F(ProjectPathsTest, AnAbsolutePathIsRefusedWithoutAProjectFolder)
{
    std::string out;
    std::string message;
    EXPECT_FALSE(MakeDataRelativePath(out, message, project + "/Data/Pic.png", project + "/missing"));
    EXPECT_FALSE(MakeDataRelativePath(out, message, project + "/Data/Pic.png", ""));
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(MakeDataRelativePath(out, message, "Data/Pic.png", ""));
}

} // namespace
