/*
 * Runs the menu from its "Show" animation to the hand-over to the next screen. The constructor
 * loads the scene, starts the music and tells pending profile notices; after that Update keeps the
 * panel fitted, watches the new-player dialog and carries out a departure. Play does not switch
 * screens at once: BeginLeave records the action and starts "Hide", and a later Update posts the
 * successor and queues the menu for deletion. IsLeaving is the shared guard, so that buttons and
 * cheat keys do nothing once a departure has begun.
 */
#include "src/Game/Screens/MenuScreen.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameData.h"
#include "src/Game/GameStartup.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/Profile.h"
#include "src/Game/ScreenFactory.h"
#include "src/Game/Screens/MoreGamesLink.h"
#include "src/Game/Screens/NewPlayerDialog.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <optional>

// Set by the constructor and cleared by the destructor, so a new menu can be built only after the
// old one has been destroyed, not merely queued for deletion.
MenuScreen* MenuScreen::s_instance = nullptr;

namespace {

constexpr float kMusicFadeSeconds = 1.0f;
// The panel keeps the 4:3 shape of the logical screen on windows taller than that.
constexpr float kPanelShape = 0.75f;

// The cut scenes the cheat keys replay, which then close back onto the menu.
struct CutSceneKey {
    const char* key;
    const char* scene;
    int32_t slides;
};
constexpr CutSceneKey kCutSceneKeys[] = {
    {"F1", "OpeningCutScene.scene", 6},     {"F2", "EndOfStage1CutScene.scene", 3},
    {"F3", "EndOfStage2CutScene.scene", 3}, {"F4", "EndOfStage3CutScene.scene", 2},
    {"F5", "EndOfStage4CutScene.scene", 2}, {"F6", "FinalCutScene.scene", 4},
};
// What follows a cut scene, passed to CreateComixScreen. The same opening scene with its 6 slides
// goes on to the stage map when Play starts it, but back to the menu when F1 replays it.
constexpr int32_t kOpensStageMap = ScreenFactory::kCutSceneThenStageMap;
constexpr int32_t kReturnsToMenu = 3;

} // namespace

MenuScreen::MenuScreen()
{
    QEL_ASSERT_MSG(!s_instance, "One menu at a time");
    s_instance = this;

    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    SetModal(true);
    if (Qel::Actor* moreGames = FindChild("BtnMoreGames", true)) {
        if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(moreGames))
            graphic->SetVisible(MoreGamesLink::IsOffered());
    }
    // FitScreenPanel uses this pointer on every update without a test, so a scene lacking the
    // graphic has to stop here.
    m_screenPanel = Qel::DynamicCast<Qel::Graphic>(GetChild("Screen", true));
    QEL_ASSERT_MSG(m_screenPanel, "Not a graphic: Screen");
    RefreshPlayerName();
    PlayMarker("Show");
    PlayMusic(kTitleMusic, false, true);
    PickWallpaper();
    auto* menu = Qel::DynamicCast<Qel::Scene>(GetChild("Menu", true));
    QEL_ASSERT_MSG(menu, "Not a scene: Menu");
    // ApplyParallaxProgress moves just the scenes registered this way, so without this call the
    // "Menu" scene would not pan.
    AddParallaxScene(menu);
    CollectParallaxLayers();
    TellProfileNotices();
}

void MenuScreen::TellProfileNotices()
{
    // Here the player sees the progress gone: a profile file that could not be read at start is
    // explained once, with where it went (or that it stays where it was, with nothing saved over).
    // A profile folder that cannot be written is told here too, before any progress is made.
    GameData& data = GetGameData();
    const std::string kept = data.TakeDamagedFileNotice();
    // Shows the bare file name: "a/b/c.bak" becomes "c.bak". Without a slash, find_last_of gives
    // npos, which plus one wraps to 0, and the whole text is kept.
    if (!kept.empty())
        ScreenFactory::PostNotice(ScreenFactory::kNoticeProfileDamaged, kept.substr(kept.find_last_of('/') + 1));
    // An empty string inside the optional still means there is something to tell; the notice then
    // goes out without a detail instead of with empty brackets.
    if (const std::optional<std::string> staying = data.TakeStayingDamagedFileNotice())
        ScreenFactory::PostNotice(ScreenFactory::kNoticeProfileStays,
                                  staying->empty() ? *staying : "(" + *staying + ")");
    if (const std::optional<std::string> unwritable = data.TakeUnwritableStorageNotice())
        ScreenFactory::PostNotice(ScreenFactory::kNoticeProfileUnwritable,
                                  unwritable->empty() ? *unwritable : "(" + *unwritable + ")");
}

MenuScreen::~MenuScreen()
{
    QEL_ASSERT_MSG(s_instance == this, "Not the live menu");
    s_instance = nullptr;
}

void MenuScreen::PickWallpaper()
{
    Qel::Actor* wallpapers = FindChild("Wallpapers", true);
    if (!wallpapers)
        return;
    // Counts the markers from Wall_1 up to the first gap: with Wall_1, Wall_2 and Wall_4 the count
    // is 2, and Wall_4 is not considered. New wallpapers must therefore be numbered without holes.
    int count = 0;
    while (wallpapers->GetMarkers().Find(Qel::Sprintf(kWallpaperMarker, count + 1)))
        ++count;
    // The added one moves the draw to the markers' numbering, which starts at 1. With no marker at
    // all nothing is played.
    if (count >= 1)
        wallpapers->PlayMarker(Qel::Sprintf(kWallpaperMarker, Qel::RandomInt(count, 0) + 1));
}

// The pending action makes IsLeaving true from here on, while the menu is still on screen playing
// "Hide". Update waits for that animation before it acts.
void MenuScreen::BeginLeave(int32_t action)
{
    QEL_ASSERT_MSG(action != Stay, "Leaving the menu needs an action");
    m_pendingAction = action;
    PlayMarker("Hide");
}

// Has to be called again whenever the current profile changes while the menu is up, since the text
// is set just here; PollNewPlayerDialog does so after adding a player.
void MenuScreen::RefreshPlayerName()
{
    const Profile* profile = GetGameData().GetCurrentProfile();
    const std::string name = profile ? profile->name : Qel::ExpandText("$MENU_PLAYER_NAME");
    SetTextByName(*this, "PlayerName", name + "!");
}

void MenuScreen::ApplyParallaxProgress(float progress)
{
    for (Qel::Scene* scene : GetParallaxScenes())
        SetAnimationBetweenMarkers(*scene, "Left", "Right", progress);
}

// Works on the current view each time, so the panel follows a resized window. A view of 1000 by
// 1000 has the shape 1.0, above 0.75, so the panel becomes 750 high and starts 125 below the
// view's top. A view of 1600 by 900 has 0.5625 and is filled completely.
void MenuScreen::FitScreenPanel()
{
    const Qel::Aabb2& view = Qel::Application::Instance().screenRectangle;
    const Qel::Vector2 size = view.GetSize();
    float top = view.min.y;
    float height = size.y;
    // The width is tested first so that an empty view causes no division by zero.
    if (size.x > 0.0f && size.y / size.x > kPanelShape) {
        height = kPanelShape * size.x;
        top += (size.y - height) * 0.5f;
    }
    m_screenPanel->SetPosition(Qel::Vector2(view.min.x, top));
    m_screenPanel->SetSize(Qel::Vector2(size.x, height));
}

// Waits until the dialog is closing and its closing animation has ended. The name is read before
// the dialog is queued for deletion, and the pointer is dropped at once so that the next update
// does not touch a dialog that is going away.
void MenuScreen::PollNewPlayerDialog()
{
    NewPlayerDialog* dialog = m_newPlayerDialog;
    if (!dialog || !dialog->IsClosing() || dialog->IsPlaying())
        return;
    const std::string name = dialog->GetName();
    dialog->QueueForDeletion();
    m_newPlayerDialog = nullptr;
    // Cancelling clears the dialog's name, so an empty one means that the player backed out.
    if (name.empty())
        return;
    // With the most profiles the game keeps, none is added and the menu stays.
    GameData& data = GetGameData();
    if (!data.AddProfile(name, true))
        return;
    QEL_ASSERT_MSG(data.GetCurrentProfile(), "A new player is the current one");
    RefreshPlayerName();
    // A player whose profile could not be saved reads the notice here first; Play goes on from it.
    if (ScreenFactory::SaveGameDataOrTell())
        StartPlaying();
}

void MenuScreen::StartPlaying()
{
    StopMusic(kMusicFadeSeconds);
    BeginLeave(Play);
}

Qel::Actor* MenuScreen::CreatePlayScreen() const
{
    const Profile* profile = GetGameData().GetCurrentProfile();
    QEL_ASSERT_MSG(profile, "Playing needs a current profile");
    // The order decides: a saved game is resumed whatever the story position is. Without one,
    // position 7, say, leads to the stage map, and only position 0 shows the opening cut scene.
    if (profile->GetSavedGame())
        return ScreenFactory::CreateGameScreen();
    if (profile->storyPosition != 0)
        return ScreenFactory::CreateMapScreen(true);
    return ScreenFactory::CreateComixScreen("OpeningCutScene.scene", 6, kOpensStageMap);
}

void MenuScreen::Update(int32_t timeMs)
{
    // While the player looks at this screen, the driver is made ready for one more blend mode's
    // look a frame, so that an effect's first draw in a level makes it no code in mid-play.
    if (Qel::PlatformRenderer* renderer = Qel::RendererSubsystem::GetIfExists())
        (void)renderer->WarmBlendModes(1);
    FitScreenPanel();
    PollNewPlayerDialog();
    // The deletion test keeps the successor from being posted a second time if another update
    // comes before the menu is gone.
    if (m_pendingAction != Stay && !IsPlaying() && !IsQueuedForDeletion()) {
        if (m_pendingAction == Play)
            PostScreenCommand(CreatePlayScreen());
        QueueForDeletion();
    }
    ParallaxScreen::Update(timeMs);
}

void MenuScreen::OnButtonClicked(Qel::Button* button)
{
    if (IsLeaving() || !button)
        return;
    const std::string& name = button->GetName();
    if (name == "btnPlay") {
        if (GetGameData().GetCurrentProfile()) {
            // The menu's own departure begins here; the screen itself is chosen later, in
            // CreatePlayScreen, from the profile that is current at that moment.
            StartPlaying();
        } else if (!m_newPlayerDialog) {
            m_newPlayerDialog = Qel::DynamicCast<NewPlayerDialog>(ScreenFactory::CreateNewPlayerDialog());
            QEL_ASSERT_MSG(m_newPlayerDialog, "Not a new-player dialog");
            // The menu still needs the dialog after it has closed, to read the name, and deletes
            // it itself in PollNewPlayerDialog. This has to be set before the dialog is posted.
            m_newPlayerDialog->SetDestroyOnClose(false);
            PostScreenCommand(m_newPlayerDialog);
        }
    } else if (name == "btnProfiles") {
        PostScreenCommand(ScreenFactory::CreateChoosePlayerDialog());
    } else if (name == "btnOptions") {
        PostScreenCommand(ScreenFactory::CreateOptionsDialog());
    } else if (name == "btnTrophy") {
        PostScreenCommand(ScreenFactory::CreateAchievementsScreen());
    } else if (name == "btnHelp") {
        PostScreenCommand(ScreenFactory::CreateHelpDialog());
    } else if (name == "btnClose") {
        PostScreenCommand(ScreenFactory::CreateConfirmDialog());
    } else if (name == "BtnMoreGames") {
        MoreGamesLink::Open();
    }
}

// Cut scenes are posted while the menu lives on behind them, whereas F8 replaces the menu. True
// means that the key was one of these, even when no credits screen could be made.
bool MenuScreen::HandleCheatKey(const Qel::InputEvent& event)
{
    for (const CutSceneKey& cut : kCutSceneKeys) {
        if (event.IsButtonPressed("KEYBOARD", cut.key)) {
            StopMusic(kMusicFadeSeconds);
            PostScreenCommand(ScreenFactory::CreateComixScreen(cut.scene, cut.slides, kReturnsToMenu));
            return true;
        }
    }
    if (event.IsButtonPressed("KEYBOARD", "F8")) {
        // Without the credits screen the menu stays rather than leave nothing behind.
        if (Qel::Scene* credits = ScreenFactory::CreateFinalCreditsScreen()) {
            StopMusic(kMusicFadeSeconds);
            PostScreenCommand(credits);
            // Marks the menu as leaving without a pending action, so that Update does not post a
            // play screen beside the credits.
            m_leftForCredits = true;
            QueueForDeletion();
        }
        return true;
    }
    return false;
}

void MenuScreen::OnInput(const Qel::InputEvent& event)
{
    if (!IsLeaving() && AreCheatKeysEnabled())
        HandleCheatKey(event);
    ParallaxScreen::OnInput(event);
}
