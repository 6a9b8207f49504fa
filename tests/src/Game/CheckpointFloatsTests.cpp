// Every float of a checkpoint, crafted. A level is saved with the avatar, with each helper kind
// and with an object of each placeable class played a while beside it; then every float element
// of the level's own section, the avatar's, each helper's and each object's is set in turn to the
// largest floats, numbers beyond the float range (the text's infinities), not a number, the
// smallest denormal, -1 and the limits of a float field that names none. Each such checkpoint is
// refused, or it plays 20 frames, saves again and reads back: a saved game never leaves a player
// with games that cannot be saved.

#include "Support/BossFight.h"
#include "Support/ClassCompanions.h"
#include "Support/FatalMessage.h"
#include "Support/LevelCheckpointText.h"
#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/HelperState.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace CheckpointFloatsTests {

using GameTest::TestLevel;

// The values every float is given, as a checkpoint's text holds them.
struct Crafted {
    const char* what;
    std::string text;
};

const std::vector<Crafted>& CraftedValues()
{
    static const std::string largest = "340282346638528859811704183484516925440.00000";
    static const std::string beyond = "1" + std::string(39, '0') + ".00000";
    static const std::vector<Crafted> values = {
        {"the largest float", largest},
        {"the lowest float", "-" + largest},
        {"a number beyond the floats", beyond},
        {"a number below the floats", "-" + beyond},
        {"infinity", "inf"},
        {"minus infinity", "-inf"},
        {"not a number", "nan"},
        {"the smallest denormal", "0." + std::string(44, '0') + "1401298464324817"},
        {"-1", "-1.00000"},
        {"the highest default limit", Qel::ToString(StateIo::FloatLimits.high)},
        {"the lowest default limit", Qel::ToString(StateIo::FloatLimits.low)},
    };
    return values;
}

// A checkpoint as lines, with the section each line stands in.
struct CheckpointLines {
    std::vector<std::string> lines;
    std::vector<std::string> sections;

    explicit CheckpointLines(const std::string& text)
    {
        std::istringstream in(text);
        std::string section;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '"')
                section = line.substr(1, line.find('"', 1) - 1);
            lines.push_back(line);
            sections.push_back(section);
        }
    }

    // A float element: one number with a point, or a pair of them.
    static bool IsFloat(const std::string& line)
    {
        if (!line.starts_with("\tfld "))
            return false;
        const std::string value = line.substr(5);
        return !value.empty() && value[0] != '"' && value.find('.') != std::string::npos;
    }

    // The line with the value put in place of the float or of both of the pair's.
    static std::string WithValue(const std::string& line, const std::string& value)
    {
        if (line.find('[') != std::string::npos)
            return "\tfld [ " + value + " " + value + " ]";
        return "\tfld " + value;
    }

    std::string Text(size_t replaced, const std::string& line) const
    {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += (i == replaced ? line : lines[i]) + "\n";
        return text;
    }
};

// The engine's built-in font for the texts the objects draw (a house's counter), while the scope
// lives, unless a font system was there already.
class SystemFont {
public:
    SystemFont()
    {
        if (Qel::FontSubsystem::GetIfExists())
            return;
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        m_made = true;
    }
    ~SystemFont()
    {
        if (!m_made)
            return;
        Qel::FontSubsystem::Get().UnloadAll();
        Qel::FontSubsystem::Destroy();
    }
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

private:
    bool m_made = false;
};

// The level drawn as the in-game screen draws it, on the logical screen of 1024 x 768.
void Draw(TestLevel& test)
{
    Qel::DX8Renderer& renderer = test.Device().renderer;
    test.level->AcquireResources();
    renderer.BeginRenderFrame();
    renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
    test.level->RenderStandalone();
    renderer.EndRenderFrame();
    test.level->ReleaseResources();
}

// What became of a crafted checkpoint that was not refused, empty when it played, was drawn and
// saved again.
std::string PlayAndSaveAgain(TestLevel& test, std::unique_ptr<Level> restored)
{
    test.level = std::move(restored);
    std::string problem;
    const std::optional<std::string> fatal = QelTest::FatalMessageOf([&] {
        test.Run(20);
        Draw(test);
        std::string error;
        const std::string again = GameTest::SaveCheckpoint(*test.level, error);
        if (!error.empty()) {
            problem = "played, it cannot be saved: " + error;
            return;
        }
        if (!GameTest::RestoreCheckpoint(again, error))
            problem = "played and saved, it does not read back: " + error;
    });
    if (fatal) {
        // A level left in the middle of a frame is not taken down: it is left to the process.
        static_cast<void>(test.level.release());
        return "ended the program: " + *fatal;
    }
    return problem;
}

// Crafts every float of the sections chosen in the level's checkpoint, and tells of each that was
// neither refused nor played and saved again.
void CraftEveryFloat(TestLevel& test, const std::string& scenario,
                     const std::function<bool(const std::string& section)>& chosen)
{
    SCOPED_TRACE(scenario);
    const SystemFont font;
    std::string error;
    const std::string text = GameTest::SaveCheckpoint(*test.level, error);
    ASSERT_EQ(error, "");
    const CheckpointLines checkpoint(text);
    int floats = 0;
    std::vector<std::string> faults;
    // Each element's place in its section, from 1 on, as the field function has it.
    int element = 0;
    for (size_t i = 0; i < checkpoint.lines.size(); ++i) {
        const std::string& section = checkpoint.sections[i];
        element = checkpoint.lines[i].starts_with("\tfld ") ? element + 1 : 0;
        if (section == "classlist" || !chosen(section) || !CheckpointLines::IsFloat(checkpoint.lines[i]))
            continue;
        ++floats;
        for (const Crafted& value : CraftedValues()) {
            const std::string crafted = checkpoint.Text(i, CheckpointLines::WithValue(checkpoint.lines[i], value.text));
            std::unique_ptr<Level> restored = GameTest::RestoreCheckpoint(crafted, error);
            if (!restored)
                continue;
            if (const std::string problem = PlayAndSaveAgain(test, std::move(restored)); !problem.empty())
                faults.push_back(Qel::Sprintf("%s, element %d (%s, line %zu) at %s: ", section.c_str(), element,
                                              checkpoint.lines[i].c_str() + 1, i + 1, value.what) +
                                 problem);
        }
    }
    EXPECT_GT(floats, 0) << "no float to craft";
    std::string all;
    for (const std::string& fault : faults)
        all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " crafted floats of " << floats << " taken:\n" << all;
}

// A small open cave, the avatar at its default place.
void Cave(TestLevel& test)
{
    test.Corners({"............",
                  "............",
                  "............",
                  "............",
                  "............",
                  "############"});
}

TEST(CheckpointFloatsGlTest, TheLevelAndTheAvatar)
{
    TestLevel test(TestLevel::WithDevice);
    Cave(test);
    test.Start();
    test.Run(20);
    CraftEveryFloat(test, "level and avatar",
                    [](const std::string& section) { return section == "Level" || section == "Avatar"; });
}

// Each helper kind beside the avatar at its highest upgrade, with an enemy and a friend nearby to
// act on, a second into its work.
TEST(CheckpointFloatsGlTest, EachHelperKind)
{
    for (int kind = 0; kind < HelperState::kHelperKindCount; ++kind) {
        TestLevel test(TestLevel::WithDevice);
        g_vars.DefendersCount = {2, 3, 4, 5};
        Cave(test);
        test.FileObject("MrGeneric", GameTest::Placed("enemy", {6.5f, 3.5f}));
        test.FileObject("Stem", GameTest::Placed("friend", {3.5f, 4.5f}));
        test.Start();
        test.level->SetHelper(kind, 3);
        test.Run(100);
        CraftEveryFloat(test, Qel::Sprintf("helper kind %d", kind), [](const std::string& section) {
            return section != "Level" && section != "Avatar" && section != "MrGeneric" && section != "Stem";
        });
    }
}

// An object of each placeable class near the avatar, three seconds into the level: a boss is in
// its fight by then.
class CheckpointFloatsOfClassGlTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CheckpointFloatsOfClassGlTest, EveryFloatIsRefusedOrPlaysAndSavesAgain)
{
    const std::string& name = GetParam();
    TestLevel test(TestLevel::WithDevice);
    Cave(test);
    test.FileObject(name, GameTest::PlacedFields(name, "4.50000 3.50000"));
    for (const GameTest::Companion& companion : GameTest::CompanionsOf(name))
        test.FileObject(companion.className, companion.fields);
    test.Start();
    test.Run(300);
    CraftEveryFloat(test, name, [](const std::string& section) { return section != "Level" && section != "Avatar"; });
}

INSTANTIATE_TEST_SUITE_P(Classes, CheckpointFloatsOfClassGlTest, ::testing::ValuesIn([] {
                             std::vector<std::string> classes;
                             for (const std::string& name : PlaceableClasses())
                                 if (name != "Avatar")
                                     classes.push_back(name);
                             return classes;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace CheckpointFloatsTests
