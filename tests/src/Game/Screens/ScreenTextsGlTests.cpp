// What the screens show in words, and how their buttons are drawn, on the demo data with its skin
// and dictionary. A translation is a dictionary: every text a shell scene holds is a key of the
// dictionary ("$KEY") or a number, and every text a screen shows, once its code has filled it in,
// is made of the dictionary's texts, numbers and names. Each stage has one name, the dictionary's,
// on the stage map and in the pause menu alike. A button's plate fills the button (a slider's
// track its slot), and a number the results show stands beside what it counts.

#include "Support/ShellRun.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Achievements.h"
#include "src/Game/HelperState.h"
#include "src/Game/LevelList.h"
#include "src/Game/LevelProgress.h"
#include "src/Game/ScreenFactory.h"
#include "src/Game/Screens/Window.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/SkinnedControl.h"
#include "QelEngine/Common/Slider.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/TextPresenter.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/Visual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ScreenTextsGlTests {

using GameTest::ShellRun;

// Names a screen may show as they are, in every language: the game's own and the test's player.
const char* const kNames[] = {"Pelamira", "Ada"};

// Whether the text is a number as the screens write them: digits with separators and signs, a
// count's "x", a stage's ":".
bool IsNumberText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || std::string(" ,.:+-x").find(c) != std::string::npos;
    });
}

// What is left of a text shown once the dictionary's texts, numbers, names and punctuation are taken
// out of it: words that no entry of the dictionary holds.
std::string Untranslated(std::string text)
{
    std::vector<std::string> known;
    for (const auto& [key, value] : Qel::Application::Instance().localization->GetEntries())
        if (!value.empty())
            known.push_back(value);
    for (const char* name : kNames)
        known.push_back(name);
    // The longest first, so that a text is taken out whole before a word of it.
    std::sort(known.begin(), known.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& value : known)
        for (size_t at = text.find(value); at != std::string::npos; at = text.find(value))
            text.replace(at, value.size(), " ");
    std::string rest;
    for (const char c : text)
        if (std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80))
            rest += c;
    return rest == "x" ? std::string() : rest;
}

// Every actor below the actor, itself included, and the skins of its controls.
void ForEachActor(Qel::Actor& actor, const std::function<void(Qel::Actor&)>& visit)
{
    visit(actor);
    if (auto* control = Qel::DynamicCast<Qel::SkinnedControl>(&actor))
        if (Qel::Visual* skin = control->GetSkinInstance())
            ForEachActor(*skin, visit);
    for (const auto& entry : actor.GetChildren())
        if (entry.item)
            ForEachActor(*entry.item, visit);
}

bool IsShown(Qel::Actor& actor)
{
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(&actor);
    return graphic && graphic->IsVisibleInHierarchy();
}

// The text a node shows, in UTF-8; none for a node that shows no text.
bool ShownText(Qel::Actor& actor, std::string& text)
{
    if (auto* t = Qel::DynamicCast<Qel::Text>(&actor)) {
        text = Qel::Utf16ToUtf8(t->GetDisplayText());
        return true;
    }
    if (auto* presenter = Qel::DynamicCast<Qel::TextPresenter>(&actor)) {
        text = Qel::Utf16ToUtf8(presenter->GetDisplayText());
        return true;
    }
    return false;
}

struct Screen {
    const char* what;
    std::function<Qel::Actor*()> open;
};

// Every screen and dialog of the game, opened through its factory.
std::vector<Screen> Screens()
{
    return {
        {"the splash", [] { return ScreenFactory::CreateSplashScreen(); }},
        {"the menu", [] { return ScreenFactory::CreateMenuScreen(); }},
        {"the profile list", [] { return ScreenFactory::CreateChoosePlayerDialog(); }},
        {"the new player", [] { return ScreenFactory::CreateNewPlayerDialog(); }},
        {"the confirmation", [] { return ScreenFactory::CreateConfirmDialog(); }},
        {"the options", [] { return ScreenFactory::CreateOptionsDialog(); }},
        {"the help", [] { return ScreenFactory::CreateHelpDialog(); }},
        {"the trophies", [] { return ScreenFactory::CreateAchievementsScreen(); }},
        {"the credits", [] { return ScreenFactory::CreateCreditsScreen(); }},
        {"the final credits", [] { return ScreenFactory::CreateFinalCreditsScreen(); }},
        {"the stage map", [] { return ScreenFactory::CreateMapScreen(true); }},
        {"the opening cut scene", [] { return ScreenFactory::CreateComixScreen("OpeningCutScene.scene", 6, 1); }},
        {"the end of stage 3", [] { return ScreenFactory::CreateComixScreen("EndOfStage3CutScene.scene", 2, 0); }},
        {"the helper dialog", [] { return ScreenFactory::CreateChooseHelperDialog(HelperState()); }},
        {"the in-game menu", [] { return ScreenFactory::CreateInGameMenuDialog(2, 3, false); }},
        {"the escaped swimmer", [] { return ScreenFactory::CreateInGameMenuDialog(0, 0, true); }},
        {"the results", [] { return ScreenFactory::CreateLevelCompleteDialog(LevelResults{3, 1200, 2, 1500, 3, 40}); }},
        {"an achievement", [] { return ScreenFactory::CreateGetAchievementDialog(AchievementStar, true); }},
    };
}

const Screen& Named(const std::vector<Screen>& screens, const std::string& what)
{
    const auto found = std::find_if(screens.begin(), screens.end(), [&](const Screen& s) { return s.what == what; });
    QEL_ASSERT_MSG(found != screens.end(), ("no screen " + what).c_str());
    return *found;
}

// The demo data with a player and the story's levels, as the screens need them.
class ScreenTextsGlTest : public ::testing::Test {
protected:
    ScreenTextsGlTest() : run(ShellRun::WithDevice)
    {
        ScreenFactory::InstallStandIn(nullptr);
        std::vector<std::string> levels;
        for (int i = 1; i <= kStoryLevelCount; ++i)
            levels.push_back(run.data.Path(Qel::Sprintf("Data/Levels/Level%02d.vql", i)));
        m_firstLevel = g_vars.FirstStoryLevel;
        g_vars.FirstStoryLevel = levels.front();
        BuildLevelList(levels);
        GetGameData().AddProfile("Ada", true);
    }
    ~ScreenTextsGlTest() override
    {
        ClearLevelList();
        g_vars.FirstStoryLevel = m_firstLevel;
    }

    // The screen opened and shown to its end.
    static std::unique_ptr<Qel::Actor> Shown(const Screen& screen)
    {
        std::unique_ptr<Qel::Actor> actor(screen.open());
        if (!actor)
            return actor;
        for (int i = 0; i < 250 && actor->IsPlaying(); ++i)
            actor->Update(40);
        actor->Update(40);
        return actor;
    }

    ShellRun run;

private:
    std::string m_firstLevel;
};

TEST_F(ScreenTextsGlTest, EveryTextOfAShellSceneIsADictionaryKeyOrANumber)
{
    const std::map<std::string, std::string>& entries = Qel::Application::Instance().localization->GetEntries();
    int texts = 0;
    for (const std::string& file : run.data.Files({".scene"})) {
        if (!file.starts_with("Shell/"))
            continue;
        SCOPED_TRACE(file);
        const std::unique_ptr<Qel::Actor> scene(Qel::LoadActor("Shell", file.substr(6)));
        ASSERT_NE(scene, nullptr);
        ForEachActor(*scene, [&](Qel::Actor& actor) {
            std::string text;
            if (auto* t = Qel::DynamicCast<Qel::Text>(&actor))
                text = t->GetText();
            else if (auto* button = Qel::DynamicCast<Qel::Button>(&actor))
                text = button->GetText();
            else
                return;
            ++texts;
            if (text.starts_with("$")) {
                EXPECT_TRUE(entries.contains(text.substr(1))) << actor.GetName() << ": no dictionary entry " << text;
                return;
            }
            EXPECT_TRUE(IsNumberText(text) || std::find(std::begin(kNames), std::end(kNames), text) != std::end(kNames))
                << actor.GetName() << " holds \"" << text << "\", not a dictionary key";
        });
    }
    EXPECT_GT(texts, 100) << "the shell scenes were read";
}

TEST_F(ScreenTextsGlTest, EveryScreenShowsTheDictionarysTextsNumbersAndNamesOnly)
{
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.what);
        const std::unique_ptr<Qel::Actor> actor = Shown(screen);
        ASSERT_NE(actor, nullptr);
        int shown = 0;
        ForEachActor(*actor, [&](Qel::Actor& node) {
            std::string text;
            if (!IsShown(node) || !ShownText(node, text))
                return;
            ++shown;
            EXPECT_EQ(Untranslated(text), "") << node.GetName() << " shows \"" << text << "\"";
        });
        EXPECT_GT(shown, 0);
    }
}

TEST_F(ScreenTextsGlTest, EachStageHasTheDictionarysOneNameOnTheMapAndInThePauseMenu)
{
    const std::unique_ptr<Qel::Actor> map = Shown(Named(Screens(), "the stage map"));
    ASSERT_NE(map, nullptr);
    std::vector<std::string> names;
    for (int stage = 1; stage <= 5; ++stage) {
        SCOPED_TRACE(stage);
        const std::string name = Qel::ExpandText(Qel::Sprintf("STAGE_NAME_%d", stage));
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << "two stages of one name";
        names.push_back(name);
        const std::unique_ptr<Qel::Actor> menu(ScreenFactory::CreateInGameMenuDialog(stage - 1, 0, false));
        for (Qel::Actor* root : {map.get(), menu.get()}) {
            std::vector<Qel::Text*> texts;
            Qel::Actor* stageNames = root->GetChild("StageName", true);
            FindTextsByName(*stageNames, Qel::Sprintf("Name%d", stage), texts, true, false);
            FindTextsByName(*stageNames, Qel::Sprintf("Stage%dName", stage), texts, true, false);
            ASSERT_EQ(texts.size(), 1u) << root->GetName();
            EXPECT_EQ(Qel::Utf16ToUtf8(texts[0]->GetDisplayText()), name) << root->GetName();
        }
    }
}

TEST_F(ScreenTextsGlTest, EveryControlIsDrawnOverItsWholeSlot)
{
    int buttons = 0;
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.what);
        const std::unique_ptr<Qel::Actor> actor = Shown(screen);
        ASSERT_NE(actor, nullptr);
        ForEachActor(*actor, [&](Qel::Actor& node) {
            // A slider's track is drawn at the length its thumb travels: its slot has that length.
            if (auto* slider = Qel::DynamicCast<Qel::Slider>(&node)) {
                Qel::Visual* look = slider->GetSkinInstance();
                auto* track = look ? Qel::DynamicCast<Qel::Graphic>(look->FindChild("Track", false)) : nullptr;
                ASSERT_NE(track, nullptr) << slider->GetName();
                EXPECT_NEAR(track->GetSize().x, slider->GetSize().x, 1.0f) << slider->GetName();
                return;
            }
            auto* button = Qel::DynamicCast<Qel::Button>(&node);
            Qel::Visual* skin = button ? button->GetSkinInstance() : nullptr;
            if (!skin)
                return;
            auto* plate = Qel::DynamicCast<Qel::Graphic>(skin->FindChild("Plate", false));
            ASSERT_NE(plate, nullptr) << button->GetName() << "'s look has no plate";
            ++buttons;
            const Qel::Vector2 size = button->GetSize();
            const Qel::Vector2 from = plate->GetPosition() - Qel::Vector2(plate->GetPivot().x * plate->GetSize().x,
                                                                          plate->GetPivot().y * plate->GetSize().y);
            EXPECT_NEAR(from.x, 0.0f, 1.0f) << button->GetName();
            EXPECT_NEAR(from.y, 0.0f, 1.0f) << button->GetName();
            EXPECT_NEAR(plate->GetSize().x, size.x, 1.0f) << button->GetName() << " is drawn narrower than its slot";
            EXPECT_NEAR(plate->GetSize().y, size.y, 1.0f) << button->GetName();
        });
    }
    EXPECT_GT(buttons, 20);
}

// Each number of the results has its word or picture beside it, to its left on its row.
TEST_F(ScreenTextsGlTest, EveryNumberOfTheResultsStandsBesideWhatItCounts)
{
    const std::unique_ptr<Qel::Actor> results = Shown(Named(Screens(), "the results"));
    ASSERT_NE(results, nullptr);
    struct Item {
        std::string name;
        Qel::Vector2 centre;
        bool number = false;
    };
    std::vector<Item> items;
    ForEachActor(*results, [&](Qel::Actor& node) {
        auto* graphic = Qel::DynamicCast<Qel::Graphic>(&node);
        std::string text;
        const bool isText = ShownText(node, text);
        if (!graphic || !IsShown(node) || (!isText && !Qel::DynamicCast<Qel::Image>(&node)) || (isText && text.empty()))
            return;
        const Qel::Vector2 centre = graphic->GetWorldRenderState().matrix.TransformPoint(graphic->GetSize() * 0.5f);
        items.push_back({node.GetName(), centre, isText && IsNumberText(text)});
    });
    int numbers = 0;
    for (const Item& number : items) {
        if (!number.number)
            continue;
        ++numbers;
        const bool labelled = std::any_of(items.begin(), items.end(), [&](const Item& other) {
            return !other.number && std::abs(other.centre.y - number.centre.y) < 8.0f &&
                   other.centre.x < number.centre.x;
        });
        EXPECT_TRUE(labelled) << number.name << " stands alone on its row";
    }
    EXPECT_EQ(numbers, 4) << "the level, the score, the best score and the coins";
}

} // namespace ScreenTextsGlTests
