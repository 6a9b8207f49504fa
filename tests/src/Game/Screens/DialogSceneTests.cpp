// The in-game dialogs on the demo data's scenes: each opens, shows itself to a stop, takes its
// choice and hides itself to a stop, so the in-game screen sees it closed.

#include "Support/DemoData.h"

#include "src/Game/Achievements.h"
#include "src/Game/LevelProgress.h"
#include "src/Game/Screens/ChooseHelperDialog.h"
#include "src/Game/Screens/GetAchievementDialog.h"
#include "src/Game/Screens/InGameMenuDialog.h"
#include "src/Game/Screens/LevelCompleteDialog.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs the timeline until it stops; false when it is still playing after ten seconds.
bool RunsToAStop(Qel::Scene& dialog)
{
    for (int i = 0; i < 250 && dialog.IsPlaying(); ++i)
        dialog.Update(40);
    return !dialog.IsPlaying();
}

void Click(Qel::Scene& dialog, const char* button)
{
    dialog.OnButtonClicked(Qel::DynamicCast<Qel::Button>(dialog.GetChild(button, true)));
}

} // namespace

TEST(DialogSceneTest, EachDialogShowsAndHidesItselfToAStop)
{
    const GameTest::DemoData data;
    struct Case {
        const char* what;
        std::function<Qel::Scene*()> open;
        // Closes it as the player would; the closed test the in-game screen polls.
        std::function<void(Qel::Scene&)> close;
        std::function<bool(Qel::Scene&)> closed;
    };
    const Case cases[] = {
        {"the in-game menu", [] { return new InGameMenuDialog(4, 9, false); },
         [](Qel::Scene& d) { Click(d, "BtnResume"); },
         [](Qel::Scene& d) { return dynamic_cast<InGameMenuDialog&>(d).IsClosed(); }},
        {"the escaped swimmer", [] { return new InGameMenuDialog(0, 0, true); },
         [](Qel::Scene& d) { d.OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "SPACE")); },
         [](Qel::Scene& d) { return dynamic_cast<InGameMenuDialog&>(d).IsClosed(); }},
        {"the results", [] { return new LevelCompleteDialog(LevelResults{50, 123456, 4, 234567, 4, 99}); },
         [](Qel::Scene& d) { Click(d, "BtnContinue"); },
         [](Qel::Scene& d) { return dynamic_cast<LevelCompleteDialog&>(d).IsClosed(); }},
        {"an achievement", [] { return new GetAchievementDialog(AchievementMrPopular, true); },
         [](Qel::Scene& d) { Click(d, "BtnOk"); },
         [](Qel::Scene& d) { return dynamic_cast<GetAchievementDialog&>(d).IsClosed(); }},
        {"the helper dialog", [] { return new ChooseHelperDialog(HelperState()); },
         [](Qel::Scene& d) { Click(d, "BtnPlay"); },
         [](Qel::Scene& d) { return dynamic_cast<ChooseHelperDialog&>(d).IsFinished(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Qel::Scene> dialog(c.open());
        EXPECT_TRUE(dialog->IsPlaying()) << "it shows itself";
        EXPECT_TRUE(RunsToAStop(*dialog));
        EXPECT_FALSE(c.closed(*dialog));
        c.close(*dialog);
        EXPECT_TRUE(dialog->IsPlaying()) << "it hides itself";
        EXPECT_TRUE(RunsToAStop(*dialog));
        EXPECT_TRUE(c.closed(*dialog));
    }
}
