/*
 * Covers small helpers that share no state: cutting a texture region off a path, reading lines and
 * whole files, blend presets, the check for the scene tool, document addresses, timing, raw memory
 * and file existence. Most go through a table of inputs and expected results, printing the input
 * on failure. The file tests write into a temporary folder and read it back through a PlainBundle.
 */
#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/PlainBundle.h"
#include "QelEngine/Common/Utils.h"

#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

using namespace Qel;

TEST(UtilsTest, TextureRegionSuffix)
{
    struct Case {
        std::string path;
        bool cut;
        std::string rest;
        Aabb2 region;
    };
    const Aabb2 whole(0, 0, 1, 1);
    // A suffix is a question mark and twelve lower-case hex digits, three for each of left, top,
    // right and bottom, in units of 1/2048. So 400 is 1024 / 2048 = 0.5 and 800 is 1. Values above
    // 1 are accepted, as fff shows. Anything else leaves the path whole and the region at the full
    // texture.
    const Case cases[] = {
        {"gfx/atlas.png?000000800800", true, "gfx/atlas.png", whole},
        {"gfx/atlas.png?400400800800", true, "gfx/atlas.png", {0.5f, 0.5f, 1, 1}},
        {"a?fff001abc010", true, "a", {4095 / 2048.0f, 1 / 2048.0f, 0xabc / 2048.0f, 16 / 2048.0f}},
        {"?000000800800", true, "", whole},
        {"000000800800", false, "000000800800", whole},        // exactly twelve: never a suffix
        {"gfx/atlas.png", false, "gfx/atlas.png", whole},
        {"gfx/atlas.png?40040080080", false, "gfx/atlas.png?40040080080", whole}, // eleven digits
        {"gfx/atlas.png?400400800FFF", false, "gfx/atlas.png?400400800FFF", whole}, // upper case
        {"gfx/atlas.png?4004008008g0", false, "gfx/atlas.png?4004008008g0", whole},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        // Starts at values no case expects, so a region left unset would show. It must be written
        // even when there is no suffix.
        Aabb2 region(9, 9, 9, 9);
        EXPECT_EQ(ParseTextureRegionSuffix(path, region), c.cut) << c.path;
        EXPECT_EQ(path, c.rest);
        EXPECT_EQ(region, c.region) << c.path;
    }
}

TEST(UtilsTest, ReadLineAcceptsEveryTerminator)
{
    // A carriage return with a line feed ends one line, not two. A terminator at the end adds no
    // empty line, and a last line without one still counts.
    for (const char* text : {"one\ntwo\nthree\n", "one\r\ntwo\r\nthree\r\n", "one\rtwo\rthree\r", "one\ntwo\r\nthree"}) {
        MemoryStream stream(text, static_cast<int32_t>(std::strlen(text)), 0);
        std::vector<std::string> lines;
        // The loop stops at an absent value, not at an empty string, which is a valid blank line.
        while (std::optional<std::string> line = ReadLine(stream))
            lines.push_back(*line);
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"})) << text;
    }
    // Four bytes are handed over: two blank lines, one for each kind of ending, and the byte 0xFF.
    // The literal's closing zero is left out.
    const char blank[] = "\n\r\n\xFF";
    MemoryStream stream(blank, 4, 0);
    EXPECT_EQ(ReadLine(stream), "");
    EXPECT_EQ(ReadLine(stream), "");
    EXPECT_EQ(ReadLine(stream), "\xFF"); // a 0xFF byte is data, not the end
    EXPECT_EQ(ReadLine(stream), std::nullopt);
}

TEST(UtilsTest, ReadFileToStringReadsFromTheStart)
{
    const char data[] = "abc\0def";
    MemoryStream stream(data, 7, 0);
    // The position is moved away from the start, yet all seven bytes must come back, including the
    // zero in the middle.
    stream.Seek(5, Stream::FromStart);
    EXPECT_EQ(ReadFileToString(stream), std::string(data, 7));
    MemoryStream empty(0, 0);
    EXPECT_EQ(ReadFileToString(empty), "");
}

TEST(UtilsTest, BlendPresets)
{
    struct Case {
        BlendMode mode;
        BlendFactors factors;
        int32_t drawMode;
    };
    // Silhouette and Opaque have the same factors as Alpha and differ from it only in the draw
    // mode, so both lookups are needed to tell the modes apart.
    const Case cases[] = {
        {BlendMode::Default, {4, 5}, 0},  {BlendMode::Alpha, {4, 5}, 0},      {BlendMode::Add, {4, 1}, 0},
        {BlendMode::Burn, {6, 5}, 0},     {BlendMode::Overlay, {6, 1}, 0},    {BlendMode::Modulate, {6, 0}, 0},
        {BlendMode::Modulate2X, {6, 2}, 0}, {BlendMode::Silhouette, {4, 5}, 2}, {BlendMode::Opaque, {4, 5}, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetBlendFactors(c.mode), c.factors) << static_cast<int>(c.mode);
        EXPECT_EQ(BlendModeToDrawMode(c.mode), c.drawMode) << static_cast<int>(c.mode);
    }
}

TEST(UtilsTest, SceneToolTestComparesTheProgramName)
{
    struct Case {
        const char* path;
        bool studio;
    };
    // The path must end in the program's name in exactly this case, after either kind of slash,
    // and be longer than fourteen characters.
    const Case cases[] = {
        {"/opt/tools/QelStudio.exe", true},
        {"C:\\x\\QelStudio.exe", true},
        {"//QelStudio.exe", true},      // fifteen characters
        {"QelStudio.exe", false},       // not longer than fourteen
        {"/QelStudio.exe", false},      // exactly fourteen
        {"/opt/tools/qelstudio.exe", false},
        {"/opt/tools/QelStudio.exe.bak", false},
        {"/usr/games/Pelamira", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Win32::Detail::IsQelStudioPath(c.path), c.studio) << c.path;
    EXPECT_FALSE(Win32::IsRunningInQelStudio());
    EXPECT_EQ(GetPlatform(), 1);
}

TEST(UtilsTest, OpenDocumentRefusesWhatIsNotAWebAddress)
{
    // Besides other schemes and plain paths, an http address with nothing after the slashes, one
    // with a space and one with a leading dash are refused.
    for (const char* address : {"", "readme.txt", "/etc/passwd", "file:///etc/passwd", "javascript:alert(1)",
                                "ftp://host/x", "http://", "https://a b", "-https://x"})
        EXPECT_FALSE(OpenDocument(address)) << address;
}

TEST(UtilsTest, PerformanceCounterAndMemoryHelpers)
{
    EXPECT_GT(GetPerformanceFrequency(), 0u);
    const uint64_t a = GetPerformanceCounter();
    // Two readings may fall on the same tick, so equality is allowed.
    EXPECT_GE(GetPerformanceCounter(), a);

    char buffer[8] = "abcdefg";
    // Source and target overlap: "abcd" moves up by one within the same buffer, which needs a move
    // that copes with overlap.
    MoveMemory(buffer + 1, buffer, 4);
    EXPECT_STREQ(buffer, "aabcdfg");
    // The count comes before the value here, the reverse of memset.
    FillMemory(buffer, 2, 'z');
    CopyMemory(buffer + 5, "XY", 2);
    EXPECT_STREQ(buffer, "zzbcdXY");
    ZeroMemory(buffer, 8);
    // The last byte is checked because a string comparison would stop at the first zero.
    EXPECT_EQ(buffer[7], 0);
}

TEST(UtilsFileTest, ReadFileToStringThroughABundle)
{
    QelTest::TempFolder temp;
    PlainBundle bundle(temp.Path());
    std::string bytes = "line one\r\n";
    // The explicit length keeps the zero byte, which would otherwise end the literal. Like the
    // line ending before it, it must come back unchanged.
    bytes += std::string("\0\xFF", 2);
    bytes += std::string(70000, 'z'); // beyond the stream's buffer
    temp.Write("Data/notes.txt", bytes);
    EXPECT_EQ(ReadFileToString("Data/notes.txt", bundle), bytes);
    // An empty file gives an empty string, unlike a missing one, which panics.
    temp.Write("empty.txt", "");
    EXPECT_EQ(ReadFileToString("empty.txt", bundle), "");
}

TEST(UtilsFileDeathTest, AMissingFileIsAPanicNamingIt)
{
    QelTest::TempFolder temp;
    PlainBundle bundle(temp.Path());
    EXPECT_DEATH(ReadFileToString("missing/notes.txt", bundle), "missing/notes.txt");
}

TEST(UtilsFileTest, FileAndPathExistence)
{
    QelTest::TempFolder temp;
    PlainBundle bundle(temp.Path());
    temp.Write("Levels/one.lvl", "x");
    struct Case {
        const char* path;
        bool file, path_;
    };
    // A folder counts as a path but not as a file, which is the one case where the two functions
    // differ.
    const Case cases[] = {
        {"Levels/one.lvl", true, true}, {"Levels", false, true}, {"Levels/two.lvl", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path, bundle), c.file) << c.path;
        EXPECT_EQ(PathExists(c.path, bundle), c.path_) << c.path;
    }
}
