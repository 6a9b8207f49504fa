#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/PlainBundle.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class DirectoryAttributesTest : public ::testing::Test {
protected:
    QelTest::TempFolder temp;
    Qel::DirectoryAttributes attributes;

    void Load()
    {
        Qel::PlainBundle bundle(temp.Path());
        attributes.LoadAll(bundle);
    }
};

TEST_F(DirectoryAttributesTest, LaterRulesWinAndFolderRulesCoverWholeComponents)
{
    temp.Write(".attributes", "'*' PixelAccess 'true'  # every file\n'*' MipMaps 'false'\n");
    temp.Write("ui/.attributes", "\"*\" MipMaps \"TRUE\"\n'logo.png' mipmaps 'no'\n'sub' MipMaps ''\n'gone.png' MipMaps 'true'");
    temp.Write("ui/logo.png", "");
    temp.Write("ui/logos.png", "");
    temp.Write("ui/sub/deep/.attributes", "'*' MIPMAPS 'True'");
    temp.Write("ui/sub/a.png", "");
    temp.Write("uiextra/b.png", "");
    Load();

    struct Case {
        const char* path;
        bool mipMaps;
    } cases[] = {
        {"ui/button.png", true},       // ui's "*" beats the root's
        {"UI\\Button.DDS", true},      // case, separators and extension do not matter
        {"ui/logo.png", false},        // the file rule comes after the folder rule
        {"ui/logo.dds", false},        // extensions removed on both sides
        {"ui/logos.png", true},        // "logo" covers no "logos"
        {"uiextra/b.png", false},      // "ui" covers no "uiextra": the root's rule
        {"ui/sub/a.png", false},       // an empty value gives the default
        {"ui/sub/deep/x.png", true},   // the deeper folder's file comes later
        {"other/c.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attributes.GetBool(c.path, "MipMaps", false), c.mipMaps) << c.path;

    EXPECT_TRUE(attributes.GetBool("ui/sub/a.png", "mipmaps", true)); // empty: the default
    EXPECT_TRUE(attributes.GetBool("anything/at/all.png", "pixelaccess", false));
    EXPECT_EQ(attributes.Lookup("ui/logo.png", "MIPMAPS", "none"), "no");
    EXPECT_EQ(attributes.Lookup("ui/logo.png", "Unknown", "none"), "none");
    EXPECT_EQ(attributes.Lookup("ui/gone.png", "MipMaps", "x"), "TRUE"); // missing targets are skipped

    // Loading again rebuilds from scratch.
    temp.Write(".attributes", "");
    temp.Write("ui/.attributes", "");
    temp.Write("ui/sub/deep/.attributes", "");
    Load();
    EXPECT_EQ(attributes.Lookup("ui/logo.png", "MipMaps", "none"), "none");
}

TEST_F(DirectoryAttributesTest, SyntaxErrorsNameTheFileAndLine)
{
    temp.Write("ui/.attributes", "'*' MipMaps 'true'\n'*' 'true'\n");
    EXPECT_DEATH(Load(), "Syntax error on line 2\\.\n Error: Missing attribute name\n Line was: '\\*' 'true'\n File: "
                         "ui/\\.attributes");
    temp.Write("ui/.attributes", "'*' MipMaps 'true\n");
    EXPECT_DEATH(Load(), "Illegal EOL found inside quoted string");
}

} // namespace
