#include "src/Game/Screens/NoticeDialog.h"

#include "Support/ShellRun.h"

#include "src/Game/GameData.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/Profile.h"
#include "src/Game/ScreenFactory.h"
#include "src/Game/Screens/ChoosePlayerDialog.h"
#include "src/Game/Screens/MenuScreen.h"
#include "src/Game/Screens/NewPlayerDialog.h"
#include "src/Game/Screens/OptionsDialog.h"

#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using GameTest::ShellRun;

struct NoticeRun : ShellRun {
    // The notice in front of every other screen, or null.
    NoticeDialog* FrontNotice()
    {
        return Root().GetChildren().GetCount() ? dynamic_cast<NoticeDialog*>(Root().GetChildren().Get(0)) : nullptr;
    }
    MenuScreen& OpenMenu()
    {
        auto* menu = new MenuScreen;
        Root().GetChildren().Add(menu);
        Frame(20);
        return *menu;
    }
    // Closes the notice with RETURN and runs until it has gone.
    bool CloseNotice()
    {
        NoticeDialog* notice = Find<NoticeDialog>();
        if (!notice)
            return false;
        notice->OnInput(Qel::InputEvent(Qel::ButtonPressed, "KEYBOARD", 0, "RETURN"));
        return RunUntil([&] { return Find<NoticeDialog>() == nullptr; });
    }
};

} // namespace

// Every save the player's choice in a menu asks for tells the player when the storage failed: a
// notice in front of the screens, over which the player's choice still stands in memory.
TEST(NoticeDialogTest, AFailedSaveFromAMenuIsToldInFront)
{
    struct Case {
        const char* path;
        std::function<void(NoticeRun&)> act;
    };
    const std::vector<Case> cases = {
        {"options' Ok",
         [](NoticeRun& run) {
             auto* options = new OptionsDialog;
             run.Root().GetChildren().Add(options);
             run.Frame(0);
             ShellRun::Click(*options, "BtnOk");
         }},
        {"a name through Play",
         [](NoticeRun& run) {
             MenuScreen& menu = run.OpenMenu();
             ShellRun::Click(menu, "btnPlay");
             run.Frame(20);
             auto* dialog = run.Find<NewPlayerDialog>();
             ASSERT_NE(dialog, nullptr);
             Qel::DynamicCast<Qel::Edit>(dialog->GetChild(NewPlayerDialog::kNameEdit, true))->SetText("Mara");
             ShellRun::Click(*dialog, "btnOk");
             ASSERT_TRUE(run.RunUntil([&] { return run.Find<NewPlayerDialog>() == nullptr; }));
             run.Frames(3);
             ASSERT_NE(GetGameData().GetCurrentProfile(), nullptr);
             EXPECT_EQ(GetGameData().GetCurrentProfile()->name, "Mara") << "kept in memory";
             EXPECT_EQ(menu.GetPendingAction(), MenuScreen::Stay) << "the player reads the notice first";
             EXPECT_EQ(MenuScreen::Instance(), &menu);
         }},
        {"the players' list Ok",
         [](NoticeRun& run) {
             GetGameData().AddProfile("Ada", true);
             auto* list = new ChoosePlayerDialog;
             run.Root().GetChildren().Add(list);
             run.Frame(0);
             ShellRun::Click(*list, "btnOk");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NoticeRun run;
        run.storage.failSaves = true;
        c.act(run);
        if (::testing::Test::HasFatalFailure())
            return;
        run.Frames(2);
        EXPECT_GE(run.storage.saves, 1);
        EXPECT_FALSE(run.storage.stored);
        NoticeDialog* notice = run.FrontNotice();
        ASSERT_NE(notice, nullptr) << "in front of every screen";
        EXPECT_EQ(run.Count<NoticeDialog>(), 1);
        EXPECT_NE(Qel::ExpandText("$NOTICE_NOT_SAVED"), "$NOTICE_NOT_SAVED") << "the dictionary has it";
        EXPECT_EQ(notice->GetLines(), std::vector<std::string>{Qel::ExpandText("$NOTICE_NOT_SAVED")});
        EXPECT_TRUE(run.CloseNotice());
    }
}

// A profile file that did not read at start is told on the menu, where the player sees the
// progress gone: once, with the name it was kept under, or that it stays with nothing saved over it.
TEST(NoticeDialogTest, AProfileFileThatDidNotReadIsToldOnTheMenuOnce)
{
    struct Case {
        const char* situation;
        const char* keptAs;
    };
    const Case cases[] = {
        {"kept aside", "/home/p/.local/share/Pelamira/Profile.dat.damaged"},
        {"could not be moved", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        NoticeRun run;
        run.storage.stored = true;
        run.storage.payload = "not a profile file";
        run.storage.damagedKeptAs = c.keptAs;
        GameSettings settings;
        ASSERT_FALSE(GetGameData().Load(settings));
        run.OpenMenu();
        run.Frames(2);
        NoticeDialog* notice = run.FrontNotice();
        ASSERT_NE(notice, nullptr);
        // The expected line is made here, with the dictionary the run loaded.
        const std::string line = c.keptAs[0] ? Qel::ExpandText("$HUD_PROFILE_DAMAGED") + " Profile.dat.damaged"
                                             : Qel::ExpandText("$NOTICE_PROFILE_STAYS");
        EXPECT_EQ(notice->GetLines(), std::vector<std::string>{line});
        EXPECT_TRUE(run.CloseNotice());

        run.Root().GetChildren().Clear();
        Qel::Actor::DeleteQueuedActors();
        run.OpenMenu();
        run.Frames(2);
        EXPECT_EQ(run.Find<NoticeDialog>(), nullptr) << "told once";
    }
}

// Notices that come while one is open join it on lines of their own, each once; screens posted
// after it go behind it until it closes.
TEST(NoticeDialogTest, LaterNoticesJoinTheOpenOneAndLaterScreensGoBehindIt)
{
    NoticeRun run;
    ScreenFactory::PostNotice("$NOTICE_NOT_SAVED", "(a)");
    ScreenFactory::PostNotice("$NOTICE_LEVEL_MISSING", "Levels/Level04.vql");
    ScreenFactory::PostNotice("$NOTICE_NOT_SAVED", "(a)");
    run.Frame(0);
    ASSERT_EQ(run.Count<NoticeDialog>(), 1);
    EXPECT_EQ(run.FrontNotice()->GetLines(),
              (std::vector<std::string>{Qel::ExpandText("$NOTICE_NOT_SAVED") + " (a)",
                                        Qel::ExpandText("$NOTICE_LEVEL_MISSING") + " Levels/Level04.vql"}));
    GetAppListener().PostScreenCommand(new OptionsDialog);
    run.Frames(2);
    EXPECT_NE(run.FrontNotice(), nullptr) << "the options went behind";
    EXPECT_NE(run.Find<OptionsDialog>(), nullptr);
    EXPECT_TRUE(run.CloseNotice());
    GetAppListener().PostScreenCommand(new OptionsDialog);
    run.Frames(2);
    EXPECT_NE(dynamic_cast<OptionsDialog*>(run.Root().GetChildren().Get(0)), nullptr) << "in front once it closed";
}
