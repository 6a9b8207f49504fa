// The menus' dialogs as a player opens them, each by its button (GameDriver): a dialog arrives
// whole, its texts and buttons fading in with its panel from its first frame, at any frame step;
// and the dark backing that keeps the screen below from showing through a dialog's panel stays
// inside the panel's rounded outline at every shape of window. The players' list and the quit's
// confirmation are golden pictures on the frame they appear and once settled.

#include "GameRun/GameRuns.h"

#include "src/Game/Screens/HelpDialog.h"
#include "src/Game/Screens/NoticeDialog.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using GameTest::GameRunChecks;
using namespace GameTest::GameRuns;

namespace DialogArrivalTests {

// How long a dialog's "Show" takes.
constexpr int kShowMs = 400;
constexpr int kF12 = 0x7B;

// The dialog of that class under the root, or null.
using Finder = std::function<Qel::Graphic*()>;
template <class T>
Finder Find(GameDriver& game)
{
    return [&game]() -> Qel::Graphic* { return game.Find<T>(); };
}

// Called as a dialog is on its way, with what it is, how to find it and the name of a control on
// it; returns once it has settled in front.
using Look = std::function<void(const std::string& what, const Finder& dialog, const std::string& control)>;

// The profile folder cannot be written while it lives: a file stands in its place. Afterwards the
// folder is back as it was.
class UnwritableProfileFolder {
public:
    UnwritableProfileFolder()
        : m_folder(std::filesystem::path(GetGameData().GetStoragePath()).parent_path()),
          m_away(m_folder.string() + ".away")
    {
        if (std::filesystem::exists(m_folder))
            std::filesystem::rename(m_folder, m_away);
        std::ofstream(m_folder) << "not a folder";
    }
    ~UnwritableProfileFolder()
    {
        std::filesystem::remove(m_folder);
        if (std::filesystem::exists(m_away))
            std::filesystem::rename(m_away, m_folder);
    }
    UnwritableProfileFolder(const UnwritableProfileFolder&) = delete;
    UnwritableProfileFolder& operator=(const UnwritableProfileFolder&) = delete;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_away;
};

// From the splash, every dialog the menus open, each by the button a player clicks and each over
// a screen that stands still: a new player's name (the menu's Play without a player), the players
// (empty, and again with the player the list's New made), a notice of a save that failed (a player
// chosen in the list), the options, the help and the quit's confirmation. Each is handed to look()
// on its way and closed by its button afterwards.
void OpenEveryDialog(GameDriver& game, const Look& look)
{
    ASSERT_NE(game.WaitFor<SplashScreen>(), nullptr) << game.LastError();
    game.Key(kSpace);
    ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();

    ASSERT_TRUE(game.Press("btnPlay")) << game.LastError();
    look("a new player's name", Find<NewPlayerDialog>(game), NewPlayerDialog::kNameEdit);
    ASSERT_NE(game.WaitFor<NewPlayerDialog>(), nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("btnCancel")) << game.LastError();
    ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();

    ASSERT_TRUE(game.Press("btnProfiles")) << game.LastError();
    look("the players", Find<ChoosePlayerDialog>(game), "btnOk");
    ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
    // The name dialog comes in front while the list hides behind it.
    ASSERT_TRUE(game.Press("btnNew")) << game.LastError();
    ASSERT_NE(game.WaitFor<NewPlayerDialog>(), nullptr) << game.LastError();
    game.Type("Diver");
    ASSERT_TRUE(game.Press("btnOk")) << game.LastError();
    look("the players with one", Find<ChoosePlayerDialog>(game), "Player01");
    ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
    {
        // Choosing a player saves, which fails and is told.
        const UnwritableProfileFolder unwritable;
        ASSERT_TRUE(game.Press("Player01")) << game.LastError();
        look("a notice", Find<NoticeDialog>(game), "BtnOk");
        ASSERT_NE(game.WaitFor<NoticeDialog>(), nullptr) << game.LastError();
    }
    ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
    ASSERT_NE(game.WaitFor<ChoosePlayerDialog>(), nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("btnOk")) << game.LastError();
    ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();

    ASSERT_TRUE(game.Press("btnOptions")) << game.LastError();
    look("the options", Find<OptionsDialog>(game), "SliderMusic");
    ASSERT_NE(game.WaitFor<OptionsDialog>(), nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("BtnOk")) << game.LastError();
    ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();

    ASSERT_TRUE(game.Press("btnHelp")) << game.LastError();
    look("the help", Find<HelpDialog>(game), "btnNext");
    ASSERT_NE(game.WaitFor<HelpDialog>(), nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
    ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();

    ASSERT_TRUE(game.Press("btnClose")) << game.LastError();
    look("the quit's confirmation", Find<ConfirmDialog>(game), "btnCancel");
    ASSERT_NE(game.WaitFor<ConfirmDialog>(), nullptr) << game.LastError();
    ASSERT_TRUE(game.Press("btnCancel")) << game.LastError();
    ASSERT_NE(game.WaitFor<MenuScreen>(), nullptr) << game.LastError();
}

// The screen drawn again at this moment with the graphic left out: for that drawing it has no
// alpha (its visibility stays, which a control's focus would follow).
GameDriver::Picture DrawnWithout(GameDriver& game, Qel::Graphic& graphic)
{
    const Qel::Color color = graphic.GetColor();
    graphic.SetColor(Qel::Color(color.value & 0x00FFFFFFu));
    Qel::Application::Instance().Render();
    GameDriver::Picture frame = game.Capture("without " + graphic.GetName());
    graphic.SetColor(color);
    return frame;
}

// The screen as it stands, drawn.
GameDriver::Picture Drawn(GameDriver& game, const std::string& what)
{
    Qel::Application::Instance().Render();
    return game.Capture(what);
}

// The brightness of a pixel, the mean of its channels.
int Brightness(uint32_t pixel)
{
    return int((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
}

GameTest::Picture AsPicture(const GameDriver::Picture& frame)
{
    return {frame.width, frame.height, frame.pixels};
}

// One frame of a dialog's arrival: the time since it came under the root, what was drawn, and the
// same moment drawn without the dialog.
struct Moment {
    int elapsedMs = 0;
    GameDriver::Picture drawn;
    GameDriver::Picture below;
};

// The settled dialog's pixels that show a text, a button's label or face or the panel's rim: those
// it makes brighter by this much than the screen below.
constexpr int kLit = 64;
// A pixel whose screen below changed by more than this between a moment and the settled dialog
// (a screen below still moving) does not tell how far the dialog had come.
constexpr int kBelowStill = 16;

// A run of the menus whose frames take the steps given in turn (milliseconds) from each dialog's
// arrival until it has settled.
class FadeRun {
public:
    FadeRun(GameDriver& game, std::vector<int> steps, std::string pattern)
        : m_game(game), m_steps(std::move(steps)), m_pattern(std::move(pattern))
    {
    }

    // The dialog of that name is a golden picture on its first frame, "<name>FirstFrame", and
    // settled, "<name>Settled".
    void KeepGoldenPictures(const std::string& what, const std::string& name) { m_golden[what] = name; }

    // Frames at the steps until the dialog is under the root, then until its show has had its time;
    // then frames until it has settled. Its first frames, a frame every 50 ms after them and the
    // first after its show's time are drawn and kept with the same moment drawn without the
    // dialog, and checked: its lit pixels (texts, buttons, rim) have come in as far as its show's
    // time has gone, none of them more than a little further; and once that time is over they are
    // all there. Faint as it is, from its first frame on the control named takes keys and clicks.
    void Look(const std::string& what, const Finder& find, const std::string& control)
    {
        SCOPED_TRACE(what + " at " + m_pattern);
        Qel::Graphic* dialog = find();
        for (int i = 0; i < 500 && !dialog; ++i) {
            Step();
            dialog = find();
        }
        ASSERT_NE(dialog, nullptr) << "it did not come";
        ASSERT_TRUE(dialog->IsUnsettled()) << "it was drawn before it was seen under the root";
        // Its first frame takes the first step.
        m_next = 0;
        const int64_t start = m_game.ElapsedMs();
        std::vector<Moment> moments;
        int frames = 0, lastKept = 0;
        for (int elapsed = 0; elapsed < kShowMs;) {
            Step();
            ASSERT_EQ(find(), dialog);
            elapsed = int(m_game.ElapsedMs() - start);
            if (++frames > kFirstFrames && elapsed - lastKept < kKeptEveryMs && elapsed < kShowMs)
                continue;
            lastKept = elapsed;
            moments.push_back({elapsed, Drawn(m_game, what), DrawnWithout(m_game, *dialog)});
            if (frames == 1) {
                const Qel::Actor* shown = dialog->FindChild(control, true);
                ASSERT_NE(shown, nullptr) << control;
                EXPECT_TRUE(shown->IsVisibleInHierarchy())
                    << control << " takes no keys or clicks on the first frame, " << elapsed << " ms after it came";
            }
        }
        ASSERT_TRUE(m_game.RunUntil([&] { return !dialog->IsPlaying(); })) << "its show never stopped";
        const GameDriver::Picture settled = Drawn(m_game, what);
        const GameDriver::Picture settledBelow = DrawnWithout(m_game, *dialog);
        for (const Moment& moment : moments)
            if (!ArrivedWithItsPanel(moment, settled, settledBelow))
                break;
        if (const auto golden = m_golden.find(what); golden != m_golden.end()) {
            GameTest::ExpectLikeGolden(AsPicture(moments.front().drawn), golden->second + "FirstFrame",
                                       GameRunChecks::kTolerance, GameRunChecks::kDifferingShare);
            GameTest::ExpectLikeGolden(AsPicture(settled), golden->second + "Settled", GameRunChecks::kTolerance,
                                       GameRunChecks::kDifferingShare);
        }
    }

private:
    void Step() { m_game.Frame(m_steps[m_next++ % m_steps.size()]); }

    // How far each lit pixel has come on its way in (0 as the screen below shows it, 1 as the
    // settled dialog does) against the share of the show's time gone, which is as far as the
    // panel has come. False, with a failure, when they part.
    static bool ArrivedWithItsPanel(const Moment& moment, const GameDriver::Picture& settled,
                                    const GameDriver::Picture& settledBelow)
    {
        const float share = std::min(1.0f, float(moment.elapsedMs) / float(kShowMs));
        int measured = 0, ahead = 0;
        float sum = 0.0f;
        for (size_t i = 0; i < settled.pixels.size(); ++i) {
            const int below = Brightness(moment.below.pixels[i]);
            const int settledBelowIt = Brightness(settledBelow.pixels[i]);
            const int full = Brightness(settled.pixels[i]) - settledBelowIt;
            if (full < kLit || std::abs(below - settledBelowIt) > kBelowStill)
                continue;
            const float progress = float(Brightness(moment.drawn.pixels[i]) - below) / float(full);
            ++measured;
            sum += progress;
            ahead += progress > share + kAhead ? 1 : 0;
        }
        EXPECT_GT(measured, int(settled.pixels.size()) / 200) << "the settled dialog shows next to nothing";
        if (measured <= int(settled.pixels.size()) / 200)
            return false;
        const float mean = sum / float(measured);
        EXPECT_LE(ahead, measured / 100)
            << ahead << " of the " << measured << " pixels of its texts, buttons and rim are more than " << kAhead
            << " further in than its panel " << moment.elapsedMs << " ms after it came, on its way " << share;
        EXPECT_NEAR(mean, share, kOffTime) << "its texts, buttons and rim have come in " << mean << " of the way "
                                           << moment.elapsedMs << " ms after it came";
        return ahead <= measured / 100 && std::abs(mean - share) <= kOffTime;
    }

    // The frames of an arrival checked: every one of the first, then one every so often.
    static constexpr int kFirstFrames = 3;
    static constexpr int kKeptEveryMs = 50;
    // How much further in than the fade a lit pixel may be (the dialog's layers blended over each
    // other do not come in in exact proportion to their alpha), and how far the lit pixels' mean.
    static constexpr float kAhead = 0.25f;
    static constexpr float kOffTime = 0.1f;

    GameDriver& m_game;
    std::vector<int> m_steps;
    std::string m_pattern;
    size_t m_next = 0;
    std::map<std::string, std::string> m_golden;
};

// The backing's pixels (those that change when it is left out) that lie outside the panel's (those
// that change when the panel is left out, and their neighbours, for the edges' blending).
int BackingOutsideThePanel(GameDriver& game, Qel::Actor& dialog, std::string& where)
{
    auto* panel = Qel::DynamicCast<Qel::Graphic>(dialog.FindChild("Panel", true));
    auto* backing = Qel::DynamicCast<Qel::Graphic>(dialog.FindChild("Backing", true));
    EXPECT_NE(panel, nullptr);
    EXPECT_NE(backing, nullptr);
    if (!panel || !backing)
        return 0;
    const GameDriver::Picture shown = Drawn(game, "shown");
    const GameDriver::Picture noPanel = DrawnWithout(game, *panel);
    const GameDriver::Picture noBacking = DrawnWithout(game, *backing);
    const int w = shown.width, h = shown.height;
    const auto at = [&](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };
    std::vector<bool> underPanel(shown.pixels.size(), false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (shown.pixels[at(x, y)] != noPanel.pixels[at(x, y)])
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                            underPanel[at(x + dx, y + dy)] = true;
    int outside = 0;
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (shown.pixels[at(x, y)] != noBacking.pixels[at(x, y)] && !underPanel[at(x, y)]) {
                ++outside;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    std::ostringstream text;
    text << "between " << left << ", " << top << " and " << right << ", " << bottom << " of " << w << " x " << h;
    where = text.str();
    return outside;
}

} // namespace DialogArrivalTests

// Every dialog of the menus, opened by its button with the frames taking 7, 10 or 33 ms or steps
// that jitter between 1 and 41 ms: from its first frame on, its texts and buttons come in with its
// panel as far as the show's time has gone, and it has come in whole once its 400 ms are over.
TEST(DialogArrivalGlTest, EveryDialogFadesInWholeAtEveryFrameStep)
{
    using DialogArrivalTests::FadeRun;
    struct Case {
        const char* pattern;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"10 ms frames", {10}},
        {"7 ms frames", {7}},
        {"33 ms frames", {33}},
        {"jittery frames", {1, 23, 12, 33, 4, 17, 41, 9, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        GameDriver::Options options = GameRunChecks::Options();
        // The steps between the arrivals.
        options.frameMs = c.steps.size() == 1 ? c.steps.front() : 10;
        const int code = GameDriver::Run(options, [&](GameDriver& game) {
            // The frames of the arrivals are drawn where they are checked.
            game.draw = false;
            FadeRun run(game, c.steps, c.pattern);
            if (&c == &cases[0]) {
                run.KeepGoldenPictures("the players with one", "ArrivalPlayers");
                run.KeepGoldenPictures("the quit's confirmation", "ArrivalConfirm");
            }
            DialogArrivalTests::OpenEveryDialog(
                game, [&](const std::string& what, const DialogArrivalTests::Finder& dialog,
                          const std::string& control) { run.Look(what, dialog, control); });
        });
        EXPECT_EQ(code, 0);
    }
}

// Every dialog of the menus, settled, full screen on a monitor of 4:3, 5:4 and 16:9: no pixel of
// its backing shows outside its panel's rounded outline.
TEST(DialogArrivalGlTest, EveryDialogsBackingKeepsInsideItsPanelAtEveryShape)
{
    struct Case {
        const char* shape;
        int width;
        int height;
    };
    const Case cases[] = {{"4:3", 1024, 768}, {"5:4", 1280, 1024}, {"16:9", 1366, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        GameDriver::Options options;
        options.desktopWidth = c.width;
        options.desktopHeight = c.height;
        options.desktopDisplay = true;
        int dialogs = 0;
        const int code = GameDriver::Run(options, [&](GameDriver& game) {
            game.draw = false;
            ASSERT_TRUE(game.RunUntil([&] { return game.Find<SplashScreen>() != nullptr; }, 100));
            game.Key(DialogArrivalTests::kF12);
            const Qel::GameRenderWindow& window = Qel::GameRenderWindowSubsystem::Get();
            ASSERT_TRUE(window.IsFullscreen());
            ASSERT_EQ(window.GetWidth(), c.width);
            ASSERT_EQ(window.GetHeight(), c.height);
            DialogArrivalTests::OpenEveryDialog(
                game, [&](const std::string& what, const DialogArrivalTests::Finder& find, const std::string&) {
                    ASSERT_TRUE(game.RunUntil([&] {
                        Qel::Graphic* dialog = find();
                        return dialog && game.Front() == dialog && !dialog->IsPlaying();
                    })) << what << " did not come";
                    ++dialogs;
                    std::string where;
                    EXPECT_EQ(DialogArrivalTests::BackingOutsideThePanel(game, *find(), where), 0)
                        << what << ": its backing shows outside its panel " << where;
                });
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(dialogs, 7);
    }
}
