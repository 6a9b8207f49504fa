#pragma once
// What every scripted run of the whole game checks. After each frame: never a second menu or
// in-game screen under the root, and the in-game screen's instance exists exactly while that
// screen is there. After each step: exactly the screens the step should leave, front first. At
// named steps a frame is kept; after the run each is compared with its golden picture
// "golden/NAME.png" of the test data, each channel within a tolerance, all but a small share of
// the pixels (missing, or with QEL_UPDATE_GOLDEN=1 in the environment, the picture is written
// instead, to be looked at and committed).

#include "Support/DemoScreen.h"
#include "Support/GameDriver.h"

#include "src/Game/Screens/GameScreen.h"
#include "src/Game/Screens/MenuScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace GameTest {

class GameRunChecks {
public:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;
    static constexpr int kTolerance = 6;             // per channel, of 255
    static constexpr double kDifferingShare = 0.001; // of the pixels
    static constexpr int kAllowed = int(kDifferingShare * kWidth * kHeight);

    GameRunChecks()
        : m_goldenFolder(std::filesystem::absolute(std::string(QEL_TEST_DATA_DIR) + "/golden").string())
    {
    }

    // The options every run starts from: the window the golden pictures have.
    static GameDriver::Options Options()
    {
        GameDriver::Options options;
        options.windowWidth = kWidth;
        options.windowHeight = kHeight;
        return options;
    }

    // Checks the root after every frame of the game's run.
    void Attach(GameDriver& game)
    {
        m_game = &game;
        m_step = "the start";
        game.afterFrame = [this] { CheckRoot(); };
    }

    // After a step: exactly these screens, front first.
    void Step(const std::string& name, const std::vector<std::string>& expected)
    {
        m_step = name;
        EXPECT_EQ(m_game->Screens(), expected) << "after " << name;
        CheckRoot();
    }

    // Keeps the last frame under the name.
    void Capture(const std::string& name)
    {
        if (!keepCaptures)
            return;
        const GameDriver::Picture shot = m_game->Capture(name);
        EXPECT_EQ(shot.width, kWidth) << name;
        EXPECT_EQ(shot.height, kHeight) << name;
        m_captures.push_back({shot.width, shot.height, shot.pixels});
        m_names.push_back(name);
    }

    void CompareCaptures() const
    {
        for (size_t i = 0; i < m_captures.size(); ++i) {
            const Picture& frame = m_captures[i];
            const std::string& name = m_names[i];
            if (frame.pixels.size() != size_t(kWidth) * kHeight) {
                ADD_FAILURE() << name << ": no frame of " << kWidth << " x " << kHeight << " was captured";
                continue;
            }
            const auto shown = std::count_if(frame.pixels.begin(), frame.pixels.end(), [](uint32_t pixel) {
                return (pixel >> 16 & 0xFF) > 8 || (pixel >> 8 & 0xFF) > 8 || (pixel & 0xFF) > 8;
            });
            EXPECT_GT(shown, kWidth * kHeight / 10) << name << ": the frame shows next to nothing";
            // What the comparison must tell apart: each step's frame from the one before it.
            if (i > 0) {
                EXPECT_GT(CountDiffering(frame, m_captures[i - 1]), 4 * kAllowed)
                    << name << " would pass for " << m_names[i - 1];
            }
            Compare(frame, name);
        }
    }

    // Off: Capture keeps nothing (a run timed at another window size).
    bool keepCaptures = true;

    static int CountDiffering(const Picture& a, const Picture& b)
    {
        int differing = 0;
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF)) > kTolerance) {
                    ++differing;
                    break;
                }
        return differing;
    }

private:
    void CheckRoot()
    {
        const std::vector<std::string> screens = m_game->Screens();
        const auto count = [&](const char* name) { return std::count(screens.begin(), screens.end(), name); };
        Once(count("MenuScreen") <= 1, "a second menu");
        Once(count("GameScreen") <= 1, "a second in-game screen");
        const bool inGame = m_game->Find<GameScreen>() != nullptr;
        Once(!inGame || GameScreen::Instance() == m_game->Find<GameScreen>(), "another in-game screen's instance");
        Once(inGame || GameScreen::Instance() == nullptr, "an in-game screen's instance without the screen");
        Once(MenuScreen::Instance() == m_game->Find<MenuScreen>(), "a menu's instance that is not the menu shown");
    }

    // A broken rule is reported once per step, with the screens then.
    void Once(bool holds, const std::string& what)
    {
        if (holds || !m_reported.insert(what + " @ " + m_step).second)
            return;
        std::string shown;
        for (const std::string& name : m_game->Screens())
            shown += " " + name;
        ADD_FAILURE() << what << " after " << m_step << "; the screens:" << shown;
    }

    void Compare(const Picture& frame, const std::string& name) const
    {
        const std::string golden = m_goldenFolder + "/" + name + ".png";
        const char* update = std::getenv("QEL_UPDATE_GOLDEN");
        if ((update && std::string(update) == "1") || !std::filesystem::exists(golden)) {
            ASSERT_TRUE(frame.Write(golden)) << golden;
            std::cout << "Wrote the golden picture " << golden << "; look at it and commit it\n";
            return;
        }
        Picture expected;
        ASSERT_TRUE(expected.Read(golden)) << golden;
        ASSERT_EQ(expected.width, kWidth) << golden;
        ASSERT_EQ(expected.height, kHeight) << golden;
        const int differing = CountDiffering(frame, expected);
        if (differing > kAllowed) {
            const std::string actual = ::testing::TempDir() + name + ".actual.png";
            frame.Write(actual);
            ADD_FAILURE() << differing << " pixels differ from " << golden << " by more than " << kTolerance
                          << "; the frame is in " << actual;
        }
    }

    std::string m_goldenFolder;
    GameDriver* m_game = nullptr;
    std::string m_step;
    std::set<std::string> m_reported;
    std::vector<Picture> m_captures;
    std::vector<std::string> m_names;
};

} // namespace GameTest
