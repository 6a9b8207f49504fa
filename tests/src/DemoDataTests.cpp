// The demo data as the build makes it in the game's folder: every file loads through the engine and
// the game without a warning or an error, holds what the game asks for, and the packed archive
// holds the same files.

#include "Support/DemoData.h"
#include "Support/DemoLevelSwim.h"
#include "Support/LogRecorder.h"
#include "Support/RecordingServices.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/SoundManager.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/Level.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/LevelList.h"
#include "src/Game/TailAttackedObject.h"
#include "src/Game/WindowModes.h"
#include "src/Game/Objects/Bosses/BossScout.h"
#include "src/Game/Objects/Creatures/Chomper.h"
#include "src/Game/Objects/Creatures/ElectricEel.h"
#include "src/Game/Objects/Creatures/MrGeneric.h"
#include "src/Game/Objects/Creatures/Stem.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/Objects/Props/BubbleWall.h"
#include "src/Game/Objects/Props/Coin.h"
#include "src/Game/Objects/Props/Crusher.h"
#include "src/Game/Objects/Props/ToxicJunk.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/PackedBundle.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/PyraSources/Common/Font.h"
#include "QelEngine/PyraSources/Common/MemoryTexture.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "QelEngine/PyraSources/RecordingDevice.h"
#include "QelEngine/PyraSources/RendererTestSupport.h"

#include "Host/Audio/Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>

using GameTest::DemoData;
using GameTest::LogRecorder;

namespace {

// Font textures are made by the renderer: a renderer on the recording device stands in for the
// game's while it lives.
class RecordingRendererScope {
public:
    RecordingRendererScope()
        : m_renderer([this] { return std::make_unique<Qel::Testing::RecordingDriver>(&m_device); })
    {
        Qel::VarManager::Instance().SetInt("BackBufferAlpha", 0);
        m_renderer.Initialize();
        m_renderer.SetRenderContext(m_renderer.CreateRenderContext(&m_host, false));
        Qel::RendererSubsystem::Set(&m_renderer);
    }
    ~RecordingRendererScope()
    {
        // The cached textures live on this renderer's device: none may stay for a later test.
        Qel::TextureManager& manager = Qel::TextureManager::Instance();
        while (manager.UnloadUnreferenced(100)) {
        }
        Qel::RendererSubsystem::Set(nullptr);
        m_renderer.DestroyAllRenderContexts();
    }
    RecordingRendererScope(const RecordingRendererScope&) = delete;
    RecordingRendererScope& operator=(const RecordingRendererScope&) = delete;

private:
    Qel::Testing::RenderWindowScope m_window{64, 48};
    Qel::Testing::FrameHost m_host{64, 48};
    Qel::Testing::RecordingDevice* m_device = nullptr;
    Qel::DX8Renderer m_renderer;
};

// The log without the line of the texture loader's thread, which says when it starts (in whichever
// test loads the process's first texture).
std::string WithoutLoaderStart(std::string said)
{
    if (said.starts_with("New thread is created"))
        said.erase(0, said.find('\n') + 1);
    return said;
}

// The data's sound presets in place of the sound manager's, for a scope.
class DemoPresets {
public:
    DemoPresets() : m_saved(g_soundManager.GetPresets()), m_savedNames(g_soundManager.GetPresetNames())
    {
        g_soundManager.SetPresets({});
        g_soundManager.LoadPresets();
    }
    ~DemoPresets() { g_soundManager.SetPresets(std::move(m_saved), std::move(m_savedNames)); }
    DemoPresets(const DemoPresets&) = delete;
    DemoPresets& operator=(const DemoPresets&) = delete;

private:
    std::map<std::string, SoundPreset> m_saved;
    std::vector<std::string> m_savedNames;
};

// Calls visit on the actor and everything below it.
template <typename Visit>
void ForEachActor(Qel::Actor& actor, const Visit& visit)
{
    visit(actor);
    for (const auto& entry : actor.GetChildren())
        if (entry.item)
            ForEachActor(*entry.item, visit);
}

// A scene the game finds by name in a data file, and the markers it plays on it.
struct NamedScene {
    const char* file;
    const char* name;
    std::vector<const char*> markers;
};

// What the avatar, the train, the level and its objects, the in-game screen's heads-up display and
// the application's cursors and controls ask of the data.
const NamedScene TheGamesScenes[] = {
    {"Data/effects.scene", "DefaultLight", {}},
    {"Data/effects.scene", "OcclusionCircle", {}},
    {"Data/effects.scene", "Cursor", {"Min", "Max"}},
    {"Data/effects.scene", "Score", {}},
    {"Data/effects.scene", "Whirl", {}},
    {"Data/effects.scene", "Outline", {}},
    {"Data/effects.scene", "RingWeak", {}},
    {"Data/effects.scene", "RingStrong", {}},
    {"Data/effects.scene", "RingDefender", {}},
    {"Data/effects.scene", "SuperGlow", {"Active", "Inactive"}},
    {"Data/effects.scene", "Invincibility", {"Enable", "Enabled", "Disable", "Disabled"}},
    {"Data/effects.scene", "Ink", {"Enabled", "Disabled"}},
    {"Data/effects.scene", "CoinGlow", {}},
    {"Data/effects.scene", "DistanceGlow", {"Friend", "Enemy", "FriendFlash"}},
    {"Data/effects.scene", "Bullet", {"Hit", "BounceBack"}},
    {"Data/effects.scene", "Star1", {}},
    {"Data/effects.scene", "Star2", {}},
    {"Data/effects.scene", "Star3", {}},
    {"Data/effects.scene", "Body", {"normal", "invisible"}},
    {"Data/characters.scene", "Avatar",
     {"Idle", "Rush", "BoostStart", "BoostFailed", "Hurt", "Dead", "Shock", "Poison", "Freez", "Unfreez", "Flashing"}},
    {"Data/characters.scene", "Sled", {"Slow", "Fast"}},
    {"Data/characters.scene", "Trail", {}},
    {"Data/characters.scene", "DeadParticles", {}},
    {"Data/characters.scene", "AvatarGlow", {}},
    {"Data/characters.scene", "Friend", {"Idle", "Attached", "BecomeFriend"}},
    {"Data/characters.scene", "Stem", {"Idle", "IdleToAttached", "Attached", "BackToIdle", "BecomeFriend"}},
    {"Data/characters.scene", "Chomper",
     {"Hidden", "Alert", "Attack", "Calm", "EnemyAttach", "EnemyAttached", "EnemyDetachCalm", "Idle", "Attached",
      "BecomeFriend"}},
    {"Data/characters.scene", "Chaser",
     {"Ambush", "Charge", "CalmDown", "BackToAmbush", "Idle", "Attached", "BecomeFriend"}},
    {"Data/characters.scene", "Puffer2", {"EnemyIdle", "Attack", "AfterAttack", "Idle", "Attached", "BecomeFriend"}},
    {"Data/items.scene", "Coin", {"Stand", "Jump", "Take"}},
    {"Data/items.scene", "Exit", {"Idle", "Touch"}},
    {"Data/items.scene", "FriendsHouse", {}},
    {"Data/items.scene", "FriendHouse", {"Normal", "Filled", "CloseDoor", "OpenDoor", "AfterFilling"}},
    {"Data/items.scene", "FriendsToOpenCounter", {}},
    {"Data/items.scene", "ChooseHelper", {"Show", "Hide"}},
    {"Data/items.scene", "ControllerType", {"Mouse", "Joystick"}},
    {"Data/items.scene", "Indicator", {"Min", "Max"}},
    {"Data/items.scene", "Progress", {"Min", "Max"}},
    {"Shell/GameScreen.scene", "Screen", {}},
    {"Shell/GameScreen.scene", "LevelName", {}},
    {"Shell/GameScreen.scene", "Coins", {"Take"}},
    {"Shell/GameScreen.scene", "Scores", {"Take"}},
    {"Shell/GameScreen.scene", "Arrow", {}},
    {"Shell/GameScreen.scene", "HouseIcon", {"Open", "Close", "OpenAndClose", "CloseAndOpen", "Signal"}},
    {"Shell/GameScreen.scene", "FriendsToOpenCounter", {}},
    {"Shell/GameScreen.scene", "Label", {}},
    {"Shell/GameScreen.scene", "ExitIcon", {"Show"}},
    {"Shell/GameScreen.scene", "Goal", {"Show", "Shown", "Hide", "Hidden"}},
    {"Shell/GameScreen.scene", "Type", {}},
    {"Shell/GameScreen.scene", "Saved", {"Saved", "Hidden"}},
    {"Shell/GameScreen.scene", "FadeGeneric", {"Fadein", "Fadeout", "FadeoutFast", "Faded", "Normal"}},
    {"Shell/GameScreen.scene", "FadeWin", {"Fadein", "Fadeout", "FadeoutFast", "Faded", "Normal"}},
    {"Shell/GameScreen.scene", "SecretArea", {"Show"}},
    {"Shell/GameScreen.scene", "SpeedBursting", {}},
    {"Shell/GameScreen.scene", "OrbitMode", {"Enable", "Disable"}},
    {"Shell/GameScreen.scene", "iPadMapButton", {}},
    {"Shell/GameScreen.scene", "CoinFlyEffects", {}},
    {"Shell/GameScreen.scene", "Coin", {"Go", "Die"}},
    {"Shell/GameScreen.scene", "SplinePoint1", {}},
    {"Shell/GameScreen.scene", "SplinePoint2", {}},
    {"Shell/GameScreen.scene", "Combo", {"Start"}},
    {"Shell/GameScreen.scene", "SuperCombo", {"Start"}},
    {"Shell/GameScreen.scene", "MegaCombo", {"Start"}},
    {"Shell/GameScreen.scene", "FantasticCombo", {"Start"}},
    {"Shell/GameScreen.scene", "WinnieJoined", {"Show"}},
    {"Shell/GameScreen.scene", "ProAmJoined", {"Show"}},
    {"Shell/GameScreen.scene", "SonarJoined", {"Show"}},
    {"Shell/GameScreen.scene", "ScoutJoined", {"Show"}},
    {"Shell/GameScreen.scene", "StealthJoined", {"Show"}},
    {"Shell/GameScreen.scene", "DefendersJoined", {"Show"}},
    {"Shell/GameScreen.scene", "FreezerJoined", {"Show"}},
    {"Shell/GameScreen.scene", "FighterJoined", {"Show"}},
    {"Skin/Default.skin", "Default", {"Loop", "FadeOut"}},
    {"Skin/Default.skin", "Hand", {"Loop", "FadeOut"}},
    {"Skin/Default.skin", "HandCursor", {"Loop", "FadeOut"}},
    {"Skin/Default.skin", "Qel::Button", {"Normal", "Focus", "Press", "Disable"}},
    {"Skin/Default.skin", "Qel::Edit", {"Normal", "Focus", "Disable"}},
    // The stage map's buttons and the state pictures on them.
    {"Skin/Default.skin", "StageButton", {"Def", "Over", "Select"}},
    {"Skin/Default.skin", "LevelButton", {"Def", "Over", "Select"}},
    {"Skin/Default.skin", "Stage", {"Locked", "Unlocked", "Complete", "Perfect"}},
    {"Skin/Default.skin", "Level", {"Locked", "Unlocked", "Complete", "Perfect"}},
    {"Data/items.scene", "BubbleWall", {"LockedMin", "LockedMax", "Unlocked", "Inactive"}},
    {"Data/items.scene", "SpeedBurst", {"Normal", "Mature"}},
    {"Data/items.scene", "SpeedBurstFruit", {"Normal", "Eat"}},
    {"Data/effects.scene", "SpeedBurstIcon", {}},
    {"Data/items.scene", "SuperGlow", {"Normal", "Mature"}},
    {"Data/items.scene", "SuperGlowFruit", {"Normal", "Eat"}},
    {"Data/effects.scene", "SuperGlowIcon", {}},
    {"Data/items.scene", "PyraBlast", {"Normal", "Mature"}},
    {"Data/items.scene", "PyraBlastFruit", {"Normal", "Eat"}},
    {"Data/effects.scene", "PyraBlastIcon", {}},
    {"Data/items.scene", "Fortune", {"Normal", "Mature"}},
    {"Data/items.scene", "FortuneFruit", {"Normal", "Eat"}},
    {"Data/effects.scene", "FortuneIcon", {}},
    {"Data/items.scene", "Sticky", {"Normal", "Mature"}},
    {"Data/items.scene", "StickyFruit", {"Normal", "Eat"}},
    {"Data/effects.scene", "StickyIcon", {}},
    {"Data/items.scene", "Plant", {"Grow", "Eat"}},
    {"Data/items.scene", "FruitMarker", {}},
    {"Data/items.scene", "FrozenSticky", {"Start", "Started", "Stop", "Crash"}},
    {"Data/effects.scene", "PyraBlastWave", {}},
    {"Data/effects.scene", "Spawn", {}},
    // The in-game dialogs (their own "Show" and "Hide" are played by DialogSceneTests).
    {"Shell/InGameMenu.scene", "StageNumber", {}},
    {"Shell/InGameMenu.scene", "LevelNumber", {}},
    {"Shell/InGameMenu.scene", "StageName", {"Stage1", "Stage2", "Stage3", "Stage4", "Stage5"}},
    {"Shell/InGameMenu.scene", "BtnResume", {}},
    {"Shell/InGameMenu.scene", "BtnReplay", {}},
    {"Shell/InGameMenu.scene", "BtnOptions", {}},
    {"Shell/InGameMenu.scene", "BtnHelp", {}},
    {"Shell/InGameMenu.scene", "BtnClose", {}},
    {"Shell/LevelComplete.scene", "NumberLevel", {}},
    {"Shell/LevelComplete.scene", "NumbersScore", {}},
    {"Shell/LevelComplete.scene", "HighScoreNumbers", {}},
    {"Shell/LevelComplete.scene", "Coins", {}},
    {"Shell/LevelComplete.scene", "Stars", {"Star0", "Star1", "Star2", "Star3", "Star4"}},
    {"Shell/LevelComplete.scene", "HighScoreStars", {"Star0", "Star1", "Star2", "Star3", "Star4"}},
    {"Shell/LevelComplete.scene", "BtnContinue", {}},
    {"Shell/LevelComplete.scene", "BtnReplay", {}},
    {"Shell/LevelComplete.scene", "BtnSelect", {}},
    {"Shell/AchievementGetDialog.scene", "Ok", {}},
    {"Shell/AchievementGetDialog.scene", "AnyKey", {}},
    {"Shell/AchievementGetDialog.scene", "Description",
     {"GlowPower", "UniverseMaster", "Incandescent", "WorthItsWeight", "PersonalTrainer", "SuperStar", "Star",
      "The100Club", "BarrageOfBubbles", "ExplorerOfTheDeep", "LariatRoundup", "OohShiny", "BFF", "LoveTap",
      "ScoutingParty", "Pacifist", "UnderTheHood", "NotEasilyBaited", "CrowdControl", "ScoutMaster", "Trespasser",
      "MrInvincible", "Puzzling", "WallsOfJericho", "MrPopular"}},
    {"Shell/ChooseHelper.scene", "Description", {"Show", "Hide"}},
    {"Shell/ChooseHelper.scene", "Position",
     {"Position1", "Position2", "Position3", "Position4", "Position5", "Position6", "Position7", "Position8"}},
    {"Shell/ChooseHelper.scene", "Helper",
     {"Mustang", "Darter", "Sounder", "Scout", "Shade", "Leatherbacks", "Frosty", "TapOut"}},
    {"Shell/ChooseHelper.scene", "CostGroup", {}},
    {"Shell/ChooseHelper.scene", "Coins", {}},
    {"Shell/ChooseHelper.scene", "NotEnoughCoins", {"Show1", "Show2"}},
    {"Shell/ChooseHelper.scene", "BtnPlay", {}},
    {"Shell/ChooseHelper.scene", "BtnUpgrade", {}},
    {"Shell/ChooseHelper.scene", "Friend1", {"Locked", "Select", "Unlocked", "Take", "Direct", "Click"}},
    {"Shell/ChooseHelper.scene", "Friend8", {"Locked", "Select", "Unlocked", "Take", "Direct", "Click"}},
    {"Shell/ChooseHelper.scene", "Stars", {"Zero", "One", "Two", "Three"}},
    {"Data/effects.scene", "WallHurt", {}},
    {"Data/characters.scene", "MrGeneric", {"Normal", "BecomeFriend", "Idle", "IdleToAttached", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "EnemyLight", {"StartFear", "StartAngry", "Fear", "Angry"}},
    {"Data/characters.scene", "EnemyLightStreak", {"Normal", "Bad"}},
    {"Data/characters.scene", "BadScout", {"Normal", "Tease", "Dead"}},
    {"Data/characters.scene", "Catcher", {"EnemyIdle", "BecomeFriend", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "CatcherArm", {}},
    {"Data/characters.scene", "Thief", {"EnemyIdle", "BecomeFriend", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "Turtle1", {"Normal", "FlyAway", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "Turtle2", {"Normal", "FlyAway", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "Turtle3", {"Normal", "FlyAway", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "Turtle4", {"Normal", "FlyAway", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "Turtle5", {"Normal", "FlyAway", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "Seahorse",
     {"Normal", "Attack", "RescuingFriend", "Emo1", "Emo2", "Emo3", "Emo4", "FriendBack"}},
    // The squid, the bubble, the bubble maker and its shot, the crystal sharks and the hive.
    {"Data/characters.scene", "InkFish",
     {"Normal", "Attack", "BecomeFriend", "Idle", "IdleToAttached", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "_Ink", {"Normal", "Drain", "Empty", "Full"}},
    {"Data/characters.scene", "Bubble", {"StartFear", "StartAngry", "Fear", "Angry", "BecomeFriend"}},
    {"Data/characters.scene", "BubbleMaker",
     {"EnemyIdle", "Inflate", "Go", "BecomeFriend", "Idle", "IdleToAttached", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "CrystalShark", {"EnemyIdle", "Attack", "BecomeFriend"}},
    {"Data/characters.scene", "CrystalShark2", {"EnemyIdle", "Attack", "BecomeFriend"}},
    {"Data/characters.scene", "CrystalShark3", {"EnemyIdle", "Attack", "BecomeFriend"}},
    {"Data/effects.scene", "BubbleProjectile", {"Life", "DeadOld", "Kill"}},
    {"Data/items.scene", "Hive", {"Stop", "Work", "EndWork", "Dead1", "Dead2", "Dead3", "Dead4", "Dead5", "Dead6"}},
    // The splash, the menu and the profile dialogs.
    {"Shell/Splash.scene", "portal_large", {}},
    {"Shell/Menu.scene", "Screen", {}},
    {"Shell/Menu.scene", "Menu", {"Left", "Right"}},
    {"Shell/Menu.scene", "Wallpapers", {"Wall_1", "Wall_2", "Wall_3"}},
    {"Shell/Menu.scene", "PlayerName", {}},
    {"Shell/Menu.scene", "btnPlay", {}},
    {"Shell/Menu.scene", "btnProfiles", {}},
    {"Shell/Menu.scene", "btnOptions", {}},
    {"Shell/Menu.scene", "btnTrophy", {}},
    {"Shell/Menu.scene", "btnHelp", {}},
    {"Shell/Menu.scene", "btnClose", {}},
    {"Shell/Menu.scene", "BtnMoreGames", {}},
    {"Shell/ProfileSelect.scene", "Selection", {"01", "02", "03", "04", "Hidden"}},
    {"Shell/ProfileSelect.scene", "Player01", {}},
    {"Shell/ProfileSelect.scene", "Player02", {}},
    {"Shell/ProfileSelect.scene", "Player03", {}},
    {"Shell/ProfileSelect.scene", "Player04", {}},
    {"Shell/ProfileSelect.scene", "btnOk", {}},
    {"Shell/ProfileSelect.scene", "btnNew", {}},
    {"Shell/ProfileSelect.scene", "btnDelete", {}},
    {"Shell/ProfileNew.scene", "editName", {}},
    {"Shell/ProfileNew.scene", "btnOk", {}},
    {"Shell/ProfileNew.scene", "btnCancel", {}},
    {"Shell/Confirm.scene", "BtnOk", {}},
    {"Shell/Confirm.scene", "btnCancel", {}},
    {"Skin/Default.skin", "LabelButton", {"Normal", "Focus", "Press", "Disable"}},
    {"Skin/Default.skin", "NameEdit", {"Normal", "Focus", "Disable"}},
    // The helpers.
    {"Data/characters.scene", "StealthHelper", {"Normal", "Stealth", "Unstealth", "AboutToUnstealth", "InStealth", "Emo1"}},
    {"Data/characters.scene", "Scout", {"Idle", "Alarm", "Idle02", "Idle03", "Idle04"}},
    {"Data/characters.scene", "Pilot", {"Idle1", "Idle2", "Idle3"}},
    {"Data/characters.scene", "Sonar", {"Normal", "Attack", "Emo1", "Emo2"}},
    {"Data/characters.scene", "Freezer", {"Move", "Attack", "Emo1", "Emo2", "Emo3"}},
    {"Data/characters.scene", "HelperFighter", {"Idle", "Charge", "Attack", "Emo1", "Emo2", "Emo3"}},
    {"Data/items.scene", "FrozenFull", {"Start", "Started", "Stop", "Crash"}},
    {"Data/items.scene", "FrozenHalf", {"Start", "Started", "Stop", "Crash"}},
    {"Data/characters.scene", "AquaticBeholder",
     {"Normal", "Go1", "Go2", "Go3", "Go4", "Go5", "Go6", "Go7", "Go8", "Go9", "Go10", "Go11", "Go12", "Go13", "Go14", "Go15",
      "End", "BecomeFriend", "Idle", "IdleToAttached", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "Mouth", {"Emo1"}},
    {"Data/characters.scene", "AquaticBeholderKid", {"Normal", "Show", "Dead"}},
    {"Data/characters.scene", "Morpher",
     {"Normal", "Morph1", "Morph2", "Morph3", "Morph4", "Morph5", "Morph6", "BecomeFriend", "Idle", "IdleToAttached", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "Eel", {"Normal", "Attack", "Sticky"}},
    // Level hazards.
    {"Data/items.scene", "Geyser", {"Min", "Max"}},
    {"Data/items.scene", "Barrel1", {}},
    {"Data/items.scene", "Barrel2", {}},
    {"Data/items.scene", "Wheel1", {}},
    {"Data/items.scene", "Wheel2", {}},
    {"Data/characters.scene", "Jellyfish", {"Start", "Normal", "Relax"}},
    {"Data/characters.scene", "TentaclePlant", {"Normal", "LoopStart", "LoopEnd", "SwingLeft", "SwingRight"}},
    // The bosses of the race, the fighter, the freezer, the sonar and the stealth.
    {"Data/characters.scene", "BadSwimer", {"Hey", "Speed", "Normal", "Dead"}},
    {"Data/characters.scene", "FighterEnemy", {"Normal", "Angry", "Attack", "Boom", "Abashed", "Dead", "Died"}},
    {"Data/characters.scene", "BodyDamageGroup", {"One", "Two", "Three", "Four", "Five"}},
    {"Data/characters.scene", "HeadDamageGroup", {"One", "Two", "Three", "Four", "Five"}},
    {"Data/characters.scene", "BadFreezer", {"Normal", "Before", "Attack", "Crash1", "Crash2", "Crash3", "Crash4", "Crash5"}},
    {"Data/characters.scene", "BadSonar", {"Normal", "Attack", "Dead"}},
    {"Data/characters.scene", "_Part1", {"Dead"}},
    {"Data/characters.scene", "_Part8", {"Dead"}},
    {"Data/characters.scene", "BadStealthHelper", {"Normal", "Show", "Hide", "Transform"}},
    // The crab, the sea hog and its cannon, the tank fish.
    {"Data/characters.scene", "Crab", {"EnemyIdle", "EnemyMove", "Attack", "BecomeFriend", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "ClawLeft", {}},
    {"Data/characters.scene", "ClawRight", {}},
    {"Data/characters.scene", "SeaHog", {"Normal", "Attack", "Hide", "BadAgain", "BecomeFriend", "Idle", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "SeaHogCannonTop", {"Normal", "Attack"}},
    {"Data/characters.scene", "SeaHogCannonBottom", {"Normal", "Attack"}},
    {"Data/characters.scene", "Tank", {"Normal", "FindUs", "Attack1", "Attack2", "Smack", "BecomeFriend", "Idle", "Attached", "BackToIdle"}},
    // The urchin boss's own scene file and the turtle squad.
    {"Data/Boss.scene", "BossDrUrchin",
     {"normal", "normal_loop", "suck", "spitOut", "afterAttack", "KickAss", "Hide", "Show", "Furious", "Dead"}},
    {"Data/Boss.scene", "Damage1", {}},
    {"Data/Boss.scene", "Damage2", {}},
    {"Data/Boss.scene", "Damage3", {}},
    {"Data/Boss.scene", "Damage4", {}},
    {"Data/characters.scene", "BadTurtle1", {"Normal", "Attack", "Knockdown", "Surrender", "Dead"}},
    {"Data/characters.scene", "BadTurtle2", {"Normal", "Attack", "Knockdown", "Surrender", "Dead"}},
    {"Data/characters.scene", "BadTurtle3", {"Normal", "Attack", "Knockdown", "Surrender", "Dead"}},
    {"Data/characters.scene", "BadTurtle4", {"Normal", "Attack", "Knockdown", "Surrender", "Dead"}},
    {"Data/characters.scene", "BadTurtle5", {"Normal", "Attack", "Knockdown", "Surrender", "Dead"}},
    {"Data/characters.scene", "BadTurtlesLight", {"Start", "StartFear", "StartAngry", "Fear", "Angry", "Damage", "Dead"}},
    {"Data/effects.scene", "BadDefendersPushWaves", {"On", "Off"}},
    // What the level editor shows for the two bosses.
    {"Data/dr_urchin_demo.scene", "Demo", {}},
    {"Data/bad_turtles_demo.scene", "Demo", {}},
    {"Data/characters.scene", "LostLurePuffer", {"Normal", "Show", "Attack"}},
    {"Data/characters.scene", "FireFly", {}},
    {"Data/characters.scene", "SchoolOfFish", {}},
    {"Data/characters.scene", "AnglerFish", {"StaticF", "Static", "Show"}},
    {"Data/characters.scene", "Shell", {"Idle", "Attack"}},
    {"Data/items.scene", "Crusher", {}},
    {"Data/items.scene", "HammerFish", {"Min", "Max"}},
    {"Data/items.scene", "CoralBarb", {"Min", "Max"}},
    {"Data/items.scene", "Crystal01", {}},
    {"Data/items.scene", "Crystal02", {}},
    {"Data/items.scene", "Crystal03", {}},
    {"Data/items.scene", "Crystal04", {}},
    {"Data/items.scene", "Crystal05", {}},
    {"Data/items.scene", "Crystal06", {}},
    {"Data/items.scene", "Crystal07", {}},
    {"Data/items.scene", "Crystal08", {}},
    {"Data/items.scene", "CoralBarb04", {"Min", "Max"}},
    {"Data/items.scene", "CoralBarb03", {"Min", "Max"}},
    // The dragon fish and the sea serpent.
    {"Data/characters.scene", "DragonFish",
     {"Normal", "BecomeFriend", "Idle", "IdleToAttached", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "AutoAnimate", {}},
    {"Data/characters.scene", "Attachment1", {"See", "Show", "Hide"}},
    {"Data/characters.scene", "Attachment10", {"See", "Show", "Hide"}},
    {"Data/characters.scene", "DragonGlow", {}},
    {"Data/characters.scene", "Memb1", {"See", "Show", "Hide"}},
    {"Data/characters.scene", "Memb10", {"See", "Show", "Hide"}},
    {"Data/characters.scene", "MembDeco4", {"See", "Show", "Hide"}},
    {"Data/characters.scene", "MembDeco8", {"See", "Show", "Hide"}},
    {"Data/characters.scene", "MembDeco15", {"See", "Show", "Hide"}},
    {"Data/characters.scene", "MembDeco16", {"See", "Show", "Hide"}},
    {"Data/characters.scene", "_Tail", {}},
    {"Data/characters.scene", "SeaSerpent",
     {"Normal", "Attack", "BecomeFriend", "Idle", "IdleToAttached", "Attached", "BackToIdle"}},
    {"Data/characters.scene", "SeaSerpentPart", {"Show", "Dead"}},
    {"Data/characters.scene", "SeaSerpentTail", {}},
    // A friend's eyes show its trance while a dragon fish holds it.
    {"Data/characters.scene", "_Eyes", {"Hypnosis", "Normal"}},
};

} // namespace

TEST(DemoDataTest, HoldsTheFilesTheGameAsksFor)
{
    const DemoData data;
    std::vector<std::string> expected = {
        "Config.cfg", "Dictionary.txt", "Skin/Default.skin", "Data/Tilesets/Tilesets.txt", "Data/Sound/Presets.txt",
        "Fonts/Kabel_36.fnt", "Fonts/Kabel_36.png", "Fonts/VQnt.fnt", "Fonts/VQnt.png", "Fonts/VQnt_Glow.fnt",
        "Fonts/VQnt_Glow.png",
        // Music of the screens.
        "Data/Music/VQ Boss fight new.ogg", "Data/Music/HelperJingle.ogg", "Data/Music/RecapScreen.ogg",
        "Data/Music/Title.ogg",
        // Sounds named by the game's code.
        "Data/Sound/AmbientBubblesUnderwaterLoop.ogg", "Data/Sound/ButtonMenuPush.ogg", "Data/Sound/button_push.ogg",
        "Data/Sound/glow.ogg", "Data/Sound/alert.ogg", "Data/Sound/StealFriends.ogg",
        "Data/Sound/DragonFishStealFriend.ogg"};
    for (int n = 1; n <= 5; ++n)
        expected.push_back("Data/Music/VQ ingame" + std::to_string(n) + ".ogg");
    for (int n = 1; n <= 14; ++n)
        expected.push_back("Data/Sound/Indahouse/Indahouse" + std::to_string(n) + ".ogg");
    for (int n = 1; n <= 3; ++n)
        expected.push_back("Data/Sound/Upgrade" + std::to_string(n) + ".ogg");
    // The five stages of the story, from the level the tuning variables start it at.
    for (int n = 1; n <= 50; ++n)
        expected.push_back(Qel::Sprintf("Data/Levels/Level%02d.vql", n));
    // The splash's logo.
    expected.push_back("Logos/logo.png");
    // The game asks with its own spelling of the paths; the bundle finds them whatever the case.
    for (const std::string& file : expected)
        EXPECT_TRUE(Qel::FileExists(data.Path(file))) << file;
}

TEST(DemoDataTest, EveryScene)
{
    const DemoData data;
    const std::vector<std::string> scenes = data.Files({".scene", ".skin"});
    ASSERT_FALSE(scenes.empty());
    for (const std::string& file : scenes) {
        LogRecorder log;
        const std::unique_ptr<Qel::Actor> actor(Qel::LoadActor(data.Path(file)));
        ASSERT_NE(actor, nullptr) << file;
        EXPECT_EQ(log.Text(), "") << file;
    }
}

TEST(DemoDataTest, HoldsTheScenesAndMarkersTheGameFindsByName)
{
    const DemoData data;
    std::map<std::string, std::unique_ptr<Qel::Actor>> files;
    for (const NamedScene& wanted : TheGamesScenes) {
        std::unique_ptr<Qel::Actor>& file = files[wanted.file];
        if (!file)
            file.reset(Qel::LoadActor(data.Path(wanted.file)));
        ASSERT_NE(file, nullptr) << wanted.file;
        const Qel::Actor* scene = file->FindChild(wanted.name, true);
        ASSERT_NE(scene, nullptr) << wanted.file << ": " << wanted.name;
        for (const char* marker : wanted.markers)
            EXPECT_NE(scene->GetMarkers().Find(marker), nullptr) << wanted.file << ": " << wanted.name << " " << marker;
    }
}

namespace {

// The marker names the game's code plays by a literal name (PlayMarker and PlayAnimation, both
// names of a choice between two), comments left out. Names the code builds are not seen.
std::set<std::string> MarkerNamesInSources()
{
    const std::regex call(R"re((PlayMarker|PlayAnimation)\(([^;]*))re");
    const std::regex literal(R"re("([^"%]+)")re");
    std::set<std::string> names;
    const std::filesystem::path root = std::filesystem::path(PELAMIRA_SOURCE_DIR) / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            continue;
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line.compare(start, 2, "//") == 0)
                continue;
            if (line.find("PlayMarker(") == std::string::npos && line.find("PlayAnimation(") == std::string::npos)
                continue;
            std::smatch match;
            if (!std::regex_search(line, match, call))
                continue;
            const std::string arguments = match[2].str();
            for (auto it = std::sregex_iterator(arguments.begin(), arguments.end(), literal); it != std::sregex_iterator();
                 ++it)
                names.insert((*it)[1].str());
        }
    }
    return names;
}

} // namespace

// The table above is the code's: every marker the game plays by a literal name is in a row of it,
// so a marker the code starts to play is looked for in the demo scenes too.
TEST(DemoDataTest, TheSceneTableHoldsEveryMarkerTheCodePlays)
{
    std::set<std::string> listed;
    for (const NamedScene& scene : TheGamesScenes)
        listed.insert(scene.markers.begin(), scene.markers.end());
    // Played only where the scene has it (the cut scenes look for it first).
    const std::set<std::string> optional = {"Slide01"};
    const std::set<std::string> played = MarkerNamesInSources();
    EXPECT_GT(played.size(), 50u) << "the sources were not read";
    for (const std::string& name : played)
        EXPECT_TRUE(listed.count(name) || optional.count(name)) << name << " is played but in no row of the table";
}

// The nodes the game casts to a class after finding them: a plain graphic where the game wants a
// text or an emitter is a stop (required nodes) or a feature that silently never shows (the trail).
TEST(DemoDataTest, NodesTheGameCastsAreOfTheirClasses)
{
    using IsA = bool (*)(const Qel::Actor*);
    struct TypedNode {
        const char* file;
        const char* parent; // looked up first, the node below it
        const char* name;
        IsA isA;
    };
    const auto graphic = [](const Qel::Actor* a) { return Qel::DynamicCast<Qel::Graphic>(a) != nullptr; };
    const auto text = [](const Qel::Actor* a) { return Qel::DynamicCast<Qel::Text>(a) != nullptr; };
    const auto scene = [](const Qel::Actor* a) { return Qel::DynamicCast<Qel::Scene>(a) != nullptr; };
    const auto emitter = [](const Qel::Actor* a) { return Qel::DynamicCast<Qel::ParticleEmitter>(a) != nullptr; };
    const TypedNode nodes[] = {
        {"Data/characters.scene", "Avatar", "Trail", emitter},
        {"Data/characters.scene", "Avatar", "DeadParticles", emitter},
        {"Data/characters.scene", "Avatar", "Sled", graphic},
        {"Shell/GameScreen.scene", "GameScreen", "Screen", graphic},
        {"Shell/GameScreen.scene", "GameScreen", "LevelName", text},
        {"Shell/GameScreen.scene", "Coins", "Text", text},
        {"Shell/GameScreen.scene", "Scores", "Text", text},
        {"Shell/GameScreen.scene", "GameScreen", "Arrow", graphic},
        {"Shell/GameScreen.scene", "GameScreen", "HouseIcon", graphic},
        {"Shell/GameScreen.scene", "HouseIcon", "FriendsToOpenCounter", graphic},
        {"Shell/GameScreen.scene", "FriendsToOpenCounter", "Label", text},
        {"Shell/GameScreen.scene", "GameScreen", "ExitIcon", graphic},
        {"Shell/GameScreen.scene", "Goal", "Type", graphic},
        {"Shell/GameScreen.scene", "Goal", "Text", text},
        {"Shell/GameScreen.scene", "SecretArea", "Score", text},
        {"Shell/GameScreen.scene", "GameScreen", "SpeedBursting", scene},
        {"Shell/GameScreen.scene", "GameScreen", "OrbitMode", scene},
        {"Shell/GameScreen.scene", "GameScreen", "iPadMapButton", scene},
        {"Shell/GameScreen.scene", "CoinFlyEffects", "Coin", scene},
        {"Shell/GameScreen.scene", "Coin", "SplinePoint1", graphic},
        {"Shell/GameScreen.scene", "Coin", "SplinePoint2", graphic},
    };
    const DemoData data;
    std::map<std::string, std::unique_ptr<Qel::Actor>> files;
    for (const TypedNode& node : nodes) {
        std::unique_ptr<Qel::Actor>& file = files[node.file];
        if (!file)
            file.reset(Qel::LoadActor(data.Path(node.file)));
        ASSERT_NE(file, nullptr) << node.file;
        const Qel::Actor* parent = file->GetName() == node.parent ? file.get() : file->FindChild(node.parent, true);
        ASSERT_NE(parent, nullptr) << node.file << ": " << node.parent;
        const Qel::Actor* found = parent->FindChild(node.name, true);
        ASSERT_NE(found, nullptr) << node.file << ": " << node.parent << "/" << node.name;
        EXPECT_TRUE(node.isA(found)) << node.file << ": " << node.parent << "/" << node.name << " is a "
                                     << found->GetClassInfo()->GetName();
    }
}

// A node's own animators follow its parent's timeline, not its own: a node that plays markers and
// carries the animation itself would never move when they play (and follows whatever its parent
// plays instead). Its markers animate its children; its own animators only start its markers at
// its parent's ("Trigger").
TEST(DemoDataTest, NodesWithMarkersAnimateTheirChildren)
{
    const DemoData data;
    for (const std::string& file : data.Files({".scene", ".skin"})) {
        const std::unique_ptr<Qel::Actor> scene(Qel::LoadActor(data.Path(file)));
        ASSERT_NE(scene, nullptr) << file;
        ForEachActor(*scene, [&](Qel::Actor& actor) {
            if (actor.GetMarkers().GetCount() == 0)
                return;
            for (const auto& entry : actor.GetAnimators())
                EXPECT_EQ(entry.item->GetPropertyPath(), "Trigger@Qel::Actor") << file << ": " << actor.GetName();
        });
    }
}

// Every picture a scene shows exists, and every font a text asks for.
TEST(DemoDataTest, ScenesNameTexturesAndFontsThatExist)
{
    const DemoData data;
    const RecordingRendererScope renderer;
    for (const std::string& file : data.Files({".scene", ".skin"})) {
        LogRecorder log;
        const std::unique_ptr<Qel::Actor> scene(Qel::LoadActor(data.Path(file)));
        ASSERT_NE(scene, nullptr) << file;
        ForEachActor(*scene, [&](Qel::Actor& actor) {
            if (auto* image = Qel::DynamicCast<Qel::Image>(&actor)) {
                if (image->GetTexturePath().empty())
                    return;
                image->AcquireResources();
                EXPECT_FALSE(image->IsResourceMissing()) << file << ": " << image->GetName() << " shows "
                                                         << image->GetTexturePath();
                image->ReleaseResources();
            }
            if (auto* text = Qel::DynamicCast<Qel::Text>(&actor)) {
                EXPECT_TRUE(Qel::FileExists(data.Path("Fonts/" + text->GetFontName() + ".fnt")))
                    << file << ": " << text->GetName() << " asks for " << text->GetFontName();
            }
        });
        EXPECT_EQ(WithoutLoaderStart(log.Text()), "") << file;
    }
}

// A layer of a screen that covers the logical screen (a backdrop, a fade, a veil) reaches over the
// largest view, so that a window or full screen of any shape shows it in the bands beside the
// logical screen too, instead of the clear colour.
TEST(DemoDataTest, ScreenLayersOverTheLogicalScreenReachOverTheLargestView)
{
    const DemoData data;
    const Qel::Aabb2 logical(0.0f, 0.0f, kLogicalScreenWidth, kLogicalScreenHeight);
    const Qel::Aabb2 largest = LargestView();
    const auto covers = [](const Qel::Aabb2& box, const Qel::Aabb2& area) {
        return box.Contains(area.min) && box.Contains(area.max);
    };
    int layers = 0;
    for (const std::string& file : data.Files({".scene"})) {
        if (file.rfind("Shell/", 0) != 0)
            continue;
        const std::unique_ptr<Qel::Actor> scene(Qel::LoadActor(data.Path(file)));
        ASSERT_NE(scene, nullptr) << file;
        ForEachActor(*scene, [&](Qel::Actor& actor) {
            const auto* image = Qel::DynamicCast<Qel::Image>(&actor);
            if (!image)
                return;
            const Qel::Matrix32 matrix = image->GetWorldRenderState().matrix;
            Qel::Aabb2 box;
            box.Set(matrix.TransformPoint(Qel::Vector2(0.0f, 0.0f)), matrix.TransformPoint(image->GetSize()));
            if (!covers(box, logical))
                return;
            ++layers;
            EXPECT_TRUE(covers(box, largest)) << file << ": " << image->GetName() << " covers " << box.min.x << ", "
                                              << box.min.y << " to " << box.max.x << ", " << box.max.y;
        });
    }
    EXPECT_GE(layers, 30) << "the screens' backdrops, fades and veils";
}

TEST(DemoDataTest, EveryFont)
{
    const DemoData data;
    const RecordingRendererScope renderer;
    const std::vector<std::string> fonts = data.Files({".fnt"});
    EXPECT_EQ(fonts.size(), 3u);
    for (const std::string& file : fonts) {
        LogRecorder log;
        const Qel::Font font(data.Path(file.substr(0, file.size() - 4)));
        EXPECT_TRUE(font.IsLoaded()) << file;
        for (const char* text : {"Score: 1,234", "Indahouse!", "\xE2\x80\x9CSwim\xE2\x80\x9D \xE2\x80\x93 10 \xE2\x82\xAC"})
            for (char16_t code : Qel::Utf8ToUtf16(text))
                EXPECT_TRUE(font.HasChar(code)) << file << " lacks " << uint32_t(code);
        EXPECT_EQ(log.Text(), "") << file;
    }
}

TEST(DemoDataTest, EveryPicture)
{
    const DemoData data;
    const std::vector<std::string> pictures = data.Files({".png"});
    ASSERT_FALSE(pictures.empty());
    for (const std::string& file : pictures) {
        LogRecorder log;
        Qel::MemoryTexture texture;
        texture.LoadFromFile(data.Path(file));
        EXPECT_GT(texture.GetWidth(), 0) << file;
        EXPECT_GT(texture.GetHeight(), 0) << file;
        EXPECT_EQ(log.Text(), "") << file;
    }
}

TEST(DemoDataTest, EverySoundDecodesToItsEnd)
{
    const DemoData data;
    const std::vector<std::string> sounds = data.Files({".ogg"});
    ASSERT_GE(sounds.size(), 50u);
    for (const std::string& file : sounds) {
        std::unique_ptr<Host::Audio::Decoder> decoder;
        ASSERT_EQ(Host::Audio::OpenDecoder({}, data.HostPath(file), decoder), Host::Audio::Result::Ok) << file;
        std::vector<int16_t> buffer(4096 * size_t(decoder->Channels()));
        int64_t frames = 0;
        int peak = 0;
        for (int n; (n = decoder->Read(buffer.data(), 4096)) != 0;) {
            ASSERT_GT(n, 0) << file << ": decoding failed after " << frames << " frames";
            frames += n;
            for (int i = 0; i < n * decoder->Channels(); ++i)
                peak = std::max(peak, std::abs(int(buffer[size_t(i)])));
        }
        EXPECT_EQ(frames, decoder->Frames()) << file;
        EXPECT_GT(frames, decoder->Rate() / 20) << file << " is shorter than 50 ms";
        // Audible, and not clipping (the makers normalise to at most 0.85).
        EXPECT_GT(peak, 3000) << file;
        EXPECT_LT(peak, 32000) << file;
    }
}

TEST(DemoDataTest, DictionaryAndTuningVariables)
{
    const DemoData data;
    LogRecorder log;
    Qel::Localization dictionary;
    dictionary.Load(data.Path("Dictionary.txt"));
    for (const char* key : {"THOUSANDS_SEPARATOR", "STAGESELECT_SCORE", "MENU_PLAYER_NAME"})
        EXPECT_NE(dictionary.GetString(key), "") << key;
    EXPECT_EQ(dictionary.GetString("THOUSANDS_SEPARATOR"), ",");
    // No value runs into the next entry's key, and none ends in a line break.
    for (const auto& [key, value] : dictionary.GetEntries()) {
        EXPECT_EQ(value.find('['), std::string::npos) << key;
        EXPECT_FALSE(value.ends_with('\n') || value.ends_with('\r')) << key;
    }

    GameVariables vars;
    EXPECT_TRUE(vars.Load(data.Path("Config.cfg")));
    EXPECT_EQ(log.Text(), "");
}

TEST(DemoDataTest, TilesetsWithEveryShapeAndTheirMapTiles)
{
    const DemoData data;
    LogRecorder log;
    LoadTilesets(true);
    int count = 0;
    for (int index = 0; index < 256; ++index) {
        const Tileset* tileset = GetTilesetByIndex(index);
        if (!tileset)
            continue;
        ++count;
        EXPECT_TRUE(tileset->HasValidTileSize()) << tileset->name;
        EXPECT_NE(tileset->mapScene, nullptr) << tileset->name;
        for (int shape = 1; shape < 16; ++shape)
            EXPECT_GE(tileset->pieceCounts[size_t(shape)], 1) << tileset->name << " " << GetTilePieceName(shape);
        // Collision reads the pieces' pixels.
        const std::string sheet = "Data/Tilesets/" + tileset->name + ".png";
        EXPECT_TRUE(Qel::FileExists(data.Path(sheet))) << sheet;
        EXPECT_TRUE(data.Attributes().GetBool(sheet, "PixelAccess", false)) << sheet;
    }
    UnloadTilesets();
    EXPECT_GE(count, 2);
    EXPECT_EQ(log.Text(), "");
}

TEST(DemoDataTest, SoundGroupsAndPresetsNameFilesThatExist)
{
    const DemoData data;
    LogRecorder log;
    SoundManager sounds;
    sounds.Init();
    for (int group = 0; group < SoundManager::kGroupCount; ++group)
        EXPECT_GE(sounds.GetGroup(group).samples.size(), 2u) << "group " << group;
    EXPECT_FALSE(sounds.GetPresets().empty());
    for (const auto& [name, preset] : sounds.GetPresets())
        for (const auto& [cue, samples] : preset.cues)
            for (const SoundSample& sample : samples)
                EXPECT_TRUE(Qel::FileExists(data.Path("Data/Sound/" + sample.file)))
                    << name << " " << cue << ": " << sample.file;
    EXPECT_EQ(log.Text(), "");
}

TEST(DemoDataTest, PackedArchiveHoldsTheSameFiles)
{
    const DemoData data;
    Qel::PackedBundle archive(std::string(PELAMIRA_GAME_DIR) + "/contents.dat", Qel::ModeRead);
    std::vector<std::string> packed;
    archive.ListFiles(packed, "", Qel::ListFilesFlag, true);
    std::sort(packed.begin(), packed.end());
    // The editor's own images sit beside the game's data but are not packed: the game never reads them.
    std::vector<std::string> files = data.Files({});
    std::erase_if(files, [](const std::string& file) { return file.starts_with("Editor/"); });
    EXPECT_FALSE(files.empty());
    EXPECT_EQ(packed, files);
    for (const std::string& file : packed)
        EXPECT_EQ(Qel::ReadFileToString(file, archive), data.Read(file)) << file;
}

// Each generated level starts with its avatar in open water, inside walls that close it all round,
// with no open corner the avatar cannot swim to, and a few seconds of play leave the avatar inside.
namespace {

// A level that runs steers by the mouse and hides the system cursor; the cursor is shown again
// when the test ends, whichever way it ends.
class SystemCursorScope {
public:
    SystemCursorScope() : m_wasVisible(IsSystemCursorVisible()) {}
    ~SystemCursorScope() { SetSystemCursorVisible(m_wasVisible, true); }
    SystemCursorScope(const SystemCursorScope&) = delete;
    SystemCursorScope& operator=(const SystemCursorScope&) = delete;

private:
    bool m_wasVisible;
};

// The levels of the demo data played on a recording device: the scene libraries are read afresh
// from the data, and when the test ends, whichever way it ends, the tilesets and libraries it
// loaded are let go and the tuning variables it read are put back.
class DemoLevelsScope {
public:
    DemoLevelsScope() { ReleaseSceneLibraries(); }
    ~DemoLevelsScope()
    {
        UnloadTilesets();
        ReleaseSceneLibraries();
        g_vars = m_savedVars;
    }
    DemoLevelsScope(const DemoLevelsScope&) = delete;
    DemoLevelsScope& operator=(const DemoLevelsScope&) = delete;

private:
    // Creatures that wander test the tiles' pixels from the start: they need a device.
    const RecordingRendererScope m_renderer;
    const GameTest::RecordingServices m_services;
    const GameVariables m_savedVars = g_vars;
};

} // namespace

TEST(DemoDataTest, EveryLevelStartsWithItsAvatarInOneOpenCave)
{
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    // The sounds the props play come from the data's presets, as in the game.
    const DemoPresets presets;
    LogRecorder log;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    const std::vector<std::string> levels = data.Files({".vql"});
    EXPECT_EQ(levels.size(), 50u);
    for (const std::string& file : levels) {
        Level level;
        level.Start(data.Path(file), HelperState());
        // The avatar and the exit, by their class names (the level holds one of each), or the
        // level's end trigger.
        const GameObject* avatar = nullptr;
        const GameObject* exit = nullptr;
        for (const auto& entry : level.GetObjects()) {
            if (entry.item && entry.item->GetClassInfo()->GetName() == "Avatar")
                avatar = entry.item;
            if (entry.item && entry.item->GetClassInfo()->GetName() == "Exit")
                exit = entry.item;
        }
        // The urchin's level ends where the urchin's death opens the way, a trigger that waits
        // disabled.
        for (const auto& entry : level.GetInactiveObjects())
            if (entry.item && entry.item->GetName() == "Level_end_special")
                exit = entry.item;
        // A boss whose fight ends its level stands where the level ends.
        for (const auto& entry : level.GetObjects())
            if (!exit && entry.item && entry.item->GetClassInfo()->GetName().starts_with("Boss"))
                exit = entry.item;
        ASSERT_NE(avatar, nullptr) << file;
        EXPECT_NE(exit, nullptr) << file;
        const TileGrid* grid = level.GetMainGrid();
        ASSERT_NE(grid, nullptr) << file;

        const int width = grid->GetWidth() - 1, height = grid->GetHeight() - 1;
        std::vector<int> reached(size_t(width) * size_t(height), 0);
        const Qel::Vector2 start = avatar->GetPosition();
        const Qel::IntVector2 corner = grid->NearestCorner(start.x, start.y);
        ASSERT_EQ(grid->GetCornerOrEmpty(corner.x, corner.y), 0) << file << ": the avatar starts in a wall";
        // Open corners reached from the avatar's; a corner on the edge must be wall.
        std::vector<Qel::IntVector2> queue{corner};
        reached[size_t(corner.y) * size_t(width) + size_t(corner.x)] = 1;
        while (!queue.empty()) {
            const Qel::IntVector2 c = queue.back();
            queue.pop_back();
            ASSERT_TRUE(c.x > 0 && c.y > 0 && c.x < width - 1 && c.y < height - 1) << file << ": open to the edge";
            for (const Qel::IntVector2 n : {Qel::IntVector2(c.x + 1, c.y), Qel::IntVector2(c.x - 1, c.y),
                                            Qel::IntVector2(c.x, c.y + 1), Qel::IntVector2(c.x, c.y - 1)}) {
                int& seen = reached[size_t(n.y) * size_t(width) + size_t(n.x)];
                if (!seen && grid->GetCornerOrEmpty(n.x, n.y) == 0) {
                    seen = 1;
                    queue.push_back(n);
                }
            }
        }
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j)
                EXPECT_TRUE(reached[size_t(i) * size_t(width) + size_t(j)] || grid->GetCornerOrEmpty(j, i) != 0)
                    << file << ": corner " << j << ", " << i << " is open but out of reach";

        for (int frame = 0; frame < 300; ++frame)
            level.Update(10);
        const Qel::Vector2 end = avatar->GetPosition();
        const Qel::IntVector2 endCorner = grid->NearestCorner(end.x, end.y);
        EXPECT_TRUE(reached[size_t(endCorner.y) * size_t(width) + size_t(endCorner.x)]) << file;

        // Each house takes a friend sent home from its door, as in play: the house looks for the
        // bubble wall it opens then.
        std::vector<FriendsHouse*> houses;
        std::vector<Creature*> friends;
        for (const auto& entry : level.GetObjects()) {
            if (auto* house = Qel::DynamicCast<FriendsHouse>(entry.item))
                houses.push_back(house);
            else if (auto* creature = Qel::DynamicCast<Creature>(entry.item);
                     creature && creature->IsFriend() && !creature->IsInTrain() && creature->GetState() == GameObject::Active)
                friends.push_back(creature);
        }
        for (size_t i = 0; i < houses.size() && i < friends.size(); ++i) {
            friends[i]->SetPosition(houses[i]->GetPosition());
            friends[i]->SendToHouse(houses[i]);
        }
        for (int frame = 0; frame < 10; ++frame)
            level.Update(10);
        for (size_t i = 0; i < houses.size(); ++i)
            EXPECT_EQ(houses[i]->GetFriendsDelivered(), i < friends.size() ? 1 : 0) << file << ": house " << i;
    }
    // Nothing is warned about while the levels load and play: no sound a prop asks its preset for
    // is missing, no marker a creature plays, no bubble wall a house looks for.
    EXPECT_EQ(WithoutLoaderStart(log.Text()), "");
}

// Every look of a crusher that has a sound preset of its own finds in the data's presets each cue
// a crusher asks for: "start", "move" and "stop", with the ending of either way.
TEST(DemoDataTest, EveryCrusherLookFindsTheSoundCuesItPlays)
{
    const DemoData data;
    ReleaseSceneLibraries();
    const DemoPresets presets;
    const std::map<std::string, SoundPreset>& defined = g_soundManager.GetPresets();
    int withPresets = 0;
    for (int visual = 1; visual < Crusher::VisualCount; ++visual) {
        Crusher crusher;
        crusher.SetVisualKind(CrusherVisual{visual});
        const std::string preset = crusher.GetEffectivePreset();
        if (preset.empty())
            continue;
        ++withPresets;
        const auto found = defined.find(preset);
        ASSERT_NE(found, defined.end()) << "look " << visual << ": " << preset;
        for (const char* cue : {"startf", "startb", "movef", "moveb", "stopf", "stopb"})
            EXPECT_TRUE(found->second.cues.count(cue)) << "look " << visual << ": " << preset << " " << cue;
    }
    EXPECT_GE(withPresets, 10);
    ReleaseSceneLibraries();
}

// Every level but the swimmer's race (whose race runs on through) closes the way to its exit
// behind a bubble wall that the friends' house opens once it is full: with the wall's box as rock
// the exit cannot be reached from the avatar's start, without it it can. So the house is never
// optional.
TEST(DemoDataTest, EveryLevelClosesItsExitBehindTheHousesBubbleWall)
{
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    int without = 0;
    for (const std::string& file : data.Files({".vql"})) {
        Level level;
        level.Start(data.Path(file), HelperState());
        const GameObject* exit = level.FindObject("Level_end_special");
        const BubbleWall* wall = nullptr;
        const FriendsHouse* house = nullptr;
        bool race = false;
        for (const auto& entry : level.GetObjects()) {
            race = race || entry.item->GetClassInfo()->GetName() == "BossSwimmer";
            if (auto* found = Qel::DynamicCast<BubbleWall>(entry.item))
                wall = found;
            else if (auto* found = Qel::DynamicCast<FriendsHouse>(entry.item))
                house = found;
            else if (Qel::DynamicCast<Exit>(entry.item))
                exit = entry.item;
        }
        for (const auto& entry : level.GetInactiveObjects())
            if (entry.item->GetName() == "Level_end_special")
                exit = entry.item;
        // Where a boss's fight ends the level, there is no way out to close.
        bool bossEnds = !race;
        for (const auto& entry : level.GetObjects())
            bossEnds = bossEnds && !Qel::DynamicCast<Exit>(entry.item);
        bool boss = false;
        for (const auto& entry : level.GetObjects())
            boss = boss || entry.item->GetClassInfo()->GetName().starts_with("Boss");
        if (race || (bossEnds && boss))
            continue;
        ASSERT_NE(house, nullptr) << file;
        ASSERT_NE(exit, nullptr) << file;
        if (!wall) {
            ++without;
            ADD_FAILURE() << file << " has no bubble wall: its house is optional";
            continue;
        }
        EXPECT_EQ(house->FindBubbleWall(), wall) << file;
        const TileGrid& grid = *level.GetMainGrid();
        Qel::Aabb2 box;
        ASSERT_TRUE(wall->GetBox(box)) << file;
        const auto reaches = [&](bool shut) {
            const int width = grid.GetWidth() - 1, height = grid.GetHeight() - 1;
            const auto open = [&](const Qel::IntVector2& c) {
                if (c.x < 0 || c.y < 0 || c.x >= width || c.y >= height || grid.GetCornerOrEmpty(c.x, c.y) != 0)
                    return false;
                const Qel::Vector2 at = GameTest::CornerPoint(grid, c);
                return !shut || !(at.x >= box.min.x - 0.25f && at.x <= box.max.x + 0.25f && at.y >= box.min.y - 0.25f &&
                                  at.y <= box.max.y + 0.25f);
            };
            const Qel::Vector2 from = level.GetAvatar()->GetPosition(), to = exit->GetPosition();
            const Qel::IntVector2 goal = grid.NearestCorner(to.x, to.y);
            std::vector<char> seen(size_t(width) * size_t(height), 0);
            std::vector<Qel::IntVector2> queue{grid.NearestCorner(from.x, from.y)};
            while (!queue.empty()) {
                const Qel::IntVector2 c = queue.back();
                queue.pop_back();
                if (!open(c) || seen[size_t(c.y) * size_t(width) + size_t(c.x)])
                    continue;
                seen[size_t(c.y) * size_t(width) + size_t(c.x)] = 1;
                if (c.x == goal.x && c.y == goal.y)
                    return true;
                for (const Qel::IntVector2 n : {Qel::IntVector2(c.x + 1, c.y), Qel::IntVector2(c.x - 1, c.y),
                                                Qel::IntVector2(c.x, c.y + 1), Qel::IntVector2(c.x, c.y - 1)})
                    queue.push_back(n);
            }
            return false;
        };
        EXPECT_TRUE(reaches(false)) << file << ": the exit cannot be reached";
        EXPECT_FALSE(reaches(true)) << file << ": the bubble wall does not close the way to the exit";
    }
    std::printf("%d levels without a bubble wall\n", without);
}

// Every level tells the player what to do, in the order the player meets it: a trigger just off
// the avatar's start (not round it, where it would fire unseen) shows the first goal and points the arrow (and the map's goal marker) at the first
// lost friend; each friend points on to the next and the last to the house; a trigger round the
// house says what the house needs; the full house points at the level's end. Every goal is a text
// of the dictionary, its icon one the heads-up display has, and every object a goal points at is
// in the level.
TEST(DemoDataTest, EveryLevelShowsItsGoalsInTheOrderThePlayerMeetsThem)
{
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    Qel::Localization dictionary;
    dictionary.Load(data.Path("Dictionary.txt"));
    const std::set<std::string> icons = {"Info", "House", "Exit", "Boss", "Warning"};
    constexpr float kNearStart = 4.0f;
    // The house says what it needs on the way into it, short of its centre.
    constexpr float kNearHouse = 3.5f;
    int goals = 0;
    for (const std::string& file : data.Files({".vql"})) {
        SCOPED_TRACE(file);
        Level level;
        level.Start(data.Path(file), HelperState());
        const Qel::Vector2 start = level.GetAvatar()->GetPosition();
        const AreaTrigger* first = nullptr;
        const AreaTrigger* atHouse = nullptr;
        const FriendsHouse* house = nullptr;
        std::map<std::string, const GameObject*> named;
        std::vector<const GameObject*> withGoals;
        for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
            for (const auto& entry : *list) {
                const GameObject* object = entry.item;
                if (!object->GetName().empty())
                    named[object->GetName()] = object;
                if (const auto* found = Qel::DynamicCast<FriendsHouse>(object))
                    house = found;
                if (!object->GetGoal().empty())
                    withGoals.push_back(object);
            }
        ASSERT_NE(house, nullptr);
        for (const GameObject* object : withGoals)
            if (const auto* trigger = Qel::DynamicCast<AreaTrigger>(object)) {
                if (!trigger->Contains(start) && (trigger->GetPosition() - start).GetLength() < kNearStart)
                    first = trigger;
                else if ((trigger->GetPosition() - house->GetPosition()).GetLength() < kNearHouse)
                    atHouse = trigger;
            }
        // Every goal a text of the dictionary with an icon the display has, pointing at an object
        // of the level.
        for (const GameObject* object : withGoals) {
            ++goals;
            std::string goal = object->GetGoal();
            if (goal.starts_with("[")) {
                const std::string icon = goal.substr(1, goal.find(']') - 1);
                EXPECT_TRUE(icons.count(icon)) << object->GetName() << ": " << goal;
                goal.erase(0, goal.find(']') + 1);
            }
            ASSERT_TRUE(goal.starts_with("$")) << object->GetName() << ": " << goal;
            EXPECT_NE(dictionary.GetString(goal.substr(1)), "") << object->GetName() << ": " << goal;
            if (!object->GetGoalTarget().empty()) {
                EXPECT_TRUE(named.count(object->GetGoalTarget())) << object->GetName() << " points at "
                                                                  << object->GetGoalTarget();
                // What the goals lead through, never a place off the way (a hint, such as the
                // plant an eaten fruit tells of, leaves the arrow where it was).
                const auto found = named.find(object->GetGoalTarget());
                const GameObject* target = found != named.end() ? found->second : nullptr;
                EXPECT_TRUE(!target || Qel::DynamicCast<Stem>(target) || Qel::DynamicCast<FriendsHouse>(target) ||
                            Qel::DynamicCast<Exit>(target) || Qel::DynamicCast<AreaTrigger>(target) ||
                            target->GetClassInfo()->GetName().starts_with("Boss"))
                    << object->GetName() << " points off the way, at the " << target->GetClassInfo()->GetName() << " "
                    << target->GetName();
            }
        }
        // From the start through every lost friend to the house, and on to the end.
        ASSERT_NE(first, nullptr) << "no goal at the start";
        std::set<const GameObject*> visited;
        const GameObject* at = named.count(first->GetGoalTarget()) ? named[first->GetGoalTarget()] : nullptr;
        while (at && Qel::DynamicCast<Stem>(at) && visited.insert(at).second)
            at = named.count(at->GetGoalTarget()) ? named[at->GetGoalTarget()] : nullptr;
        EXPECT_EQ(at, house) << "the friends found do not lead to the house";
        for (const auto& entry : level.GetObjects())
            if (const auto* stem = Qel::DynamicCast<Stem>(entry.item)) {
                EXPECT_TRUE(visited.count(stem)) << stem->GetName() << " is on no goal's way";
            }
        EXPECT_NE(atHouse, nullptr) << "the house does not say what it needs";
        EXPECT_FALSE(house->GetGoal().empty()) << "the full house shows no goal";
        const GameObject* end = named.count(house->GetGoalTarget()) ? named[house->GetGoalTarget()] : nullptr;
        ASSERT_NE(end, nullptr) << "the full house points nowhere";
        // The way out, or the boss whose fight ends the level (or the trigger that starts it).
        const auto isBoss = [](const GameObject* object) {
            return object && object->GetClassInfo()->GetName().starts_with("Boss");
        };
        const bool toTheBoss = isBoss(end) || (Qel::DynamicCast<AreaTrigger>(end) && named.count(end->GetTarget()) &&
                                               isBoss(named[end->GetTarget()]));
        EXPECT_TRUE(Qel::DynamicCast<Exit>(end) || end->GetName() == "Level_end_special" || toTheBoss) << end->GetName();
    }
    std::printf("%d goals in the levels\n", goals);
}

namespace {

// A level started from its file, with what its swims are measured between: the avatar's start,
// the friends' house and the level's end (its exit, else the trigger the urchin's death opens,
// else the boss whose fight ends it), as corners of the main grid.
struct LevelWays {
    explicit LevelWays(Level& started) : level(started), grid(*started.GetMainGrid())
    {
        for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
            for (const auto& entry : *list) {
                const GameObject* object = entry.item;
                if (Qel::DynamicCast<Avatar>(object))
                    start = Corner(*object);
                else if (Qel::DynamicCast<FriendsHouse>(object) && !house)
                    house = Corner(*object);
                else if (Qel::DynamicCast<Exit>(object) || object->GetName() == "Level_end_special")
                    end = Corner(*object);
                else if (const auto* trigger = Qel::DynamicCast<AreaTrigger>(object))
                    triggers.push_back(trigger);
            }
        for (const auto& entry : level.GetObjects())
            if (!end && entry.item->GetClassInfo()->GetName().starts_with("Boss"))
                end = Corner(*entry.item);
    }

    Qel::IntVector2 Corner(const GameObject& object) const
    {
        return grid.NearestCorner(object.GetPosition().x, object.GetPosition().y);
    }
    size_t Index(const Qel::IntVector2& c) const { return size_t(c.y) * size_t(grid.GetWidth() - 1) + size_t(c.x); }

    // The open corners a swim from the corner reaches, diagonal steps included, with the water in
    // the triggers' rectangles taken out.
    std::vector<bool> Reach(const Qel::IntVector2& from, const std::vector<const AreaTrigger*>& out) const
    {
        const int width = grid.GetWidth() - 1, height = grid.GetHeight() - 1;
        std::vector<bool> reached(size_t(width) * size_t(height), false);
        const auto open = [&](const Qel::IntVector2& c) {
            if (c.x < 0 || c.y < 0 || c.x >= width || c.y >= height || grid.GetCornerOrEmpty(c.x, c.y) != 0)
                return false;
            const Qel::Vector2 at = GameTest::CornerPoint(grid, c);
            return std::none_of(out.begin(), out.end(), [&](const AreaTrigger* t) { return t->Contains(at); });
        };
        if (!open(from))
            return reached;
        std::vector<Qel::IntVector2> queue{from};
        reached[Index(from)] = true;
        while (!queue.empty()) {
            const Qel::IntVector2 c = queue.back();
            queue.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Qel::IntVector2 n(c.x + dx, c.y + dy);
                    if (open(n) && !reached[Index(n)]) {
                        reached[Index(n)] = true;
                        queue.push_back(n);
                    }
                }
        }
        return reached;
    }

    // The open corners a swim from the start reaches while the bubble walls are shut (their boxes
    // and the water a quarter unit round them taken out), by straight steps: no swim slips between
    // a wall's box and a corner of rock.
    std::vector<bool> ReachWhileTheWallsAreShut() const
    {
        constexpr float kWallMargin = 0.25f;
        std::vector<Qel::Aabb2> shut;
        for (const auto& entry : level.GetObjects())
            if (const auto* wall = Qel::DynamicCast<BubbleWall>(entry.item); wall && wall->GetBox(shut.emplace_back()))
                shut.back() = Qel::Aabb2(shut.back().min - Qel::Vector2(kWallMargin, kWallMargin),
                                         shut.back().max + Qel::Vector2(kWallMargin, kWallMargin));
            else if (wall)
                shut.pop_back();
        const int width = grid.GetWidth() - 1, height = grid.GetHeight() - 1;
        std::vector<bool> reached(size_t(width) * size_t(height), false);
        const auto open = [&](const Qel::IntVector2& c) {
            if (c.x < 0 || c.y < 0 || c.x >= width || c.y >= height || grid.GetCornerOrEmpty(c.x, c.y) != 0 ||
                reached[Index(c)])
                return false;
            const Qel::Vector2 at = GameTest::CornerPoint(grid, c);
            return std::none_of(shut.begin(), shut.end(), [&](const Qel::Aabb2& box) { return box.Contains(at); });
        };
        std::vector<Qel::IntVector2> queue;
        if (open(start)) {
            reached[Index(start)] = true;
            queue.push_back(start);
        }
        while (!queue.empty()) {
            const Qel::IntVector2 c = queue.back();
            queue.pop_back();
            for (const Qel::IntVector2 n : {Qel::IntVector2(c.x + 1, c.y), Qel::IntVector2(c.x - 1, c.y),
                                            Qel::IntVector2(c.x, c.y + 1), Qel::IntVector2(c.x, c.y - 1)})
                if (open(n)) {
                    reached[Index(n)] = true;
                    queue.push_back(n);
                }
        }
        return reached;
    }

    // The triggers as the player meets them: one alone, or those that share a name and each
    // name it as a target, so that the first met switches the others off.
    std::map<std::string, std::vector<const AreaTrigger*>> Groups() const
    {
        std::map<std::string, std::vector<const AreaTrigger*>> groups;
        int unnamed = 0;
        for (const AreaTrigger* trigger : triggers)
            groups[trigger->GetName().empty() ? "#" + std::to_string(++unnamed) : trigger->GetName()].push_back(trigger);
        return groups;
    }

    // The open corners from which the avatar wakes the creature: nearer than the distance at which
    // a creature starts to act, through the rock as well.
    std::vector<Qel::IntVector2> Waking(const GameObject& creature) const
    {
        std::vector<Qel::IntVector2> near;
        for (int i = 0; i < grid.GetHeight() - 1; ++i)
            for (int j = 0; j < grid.GetWidth() - 1; ++j)
                if (grid.GetCornerOrEmpty(j, i) == 0 &&
                    (GameTest::CornerPoint(grid, {j, i}) - creature.GetPosition()).GetLength() <
                        g_vars.CreatureActivateDistance)
                    near.emplace_back(j, i);
        return near;
    }

    // The way the goals lead along, traced as the level's maker traces it: from the start by each
    // lost friend in the order the goals lead through them to the house, and on to the end; with
    // the index on it where it reaches each friend and the house.
    struct GoalsWay {
        std::vector<Qel::IntVector2> corners;
        std::map<size_t, const GameObject*> reached;
        size_t houseAt = 0;

        // The index of the first corner of the way inside one of the triggers' rectangles; none
        // where it meets none.
        std::optional<size_t> FirstIn(const TileGrid& grid, const std::vector<const AreaTrigger*>& members) const
        {
            for (size_t i = 0; i < corners.size(); ++i)
                if (std::any_of(members.begin(), members.end(), [&](const AreaTrigger* t) {
                        return t->Contains(GameTest::CornerPoint(grid, corners[i]));
                    }))
                    return i;
            return std::nullopt;
        }
    };
    GoalsWay TraceGoalsWay() const
    {
        GoalsWay way{{start}, {}, 0};
        std::vector<std::pair<Qel::IntVector2, const GameObject*>> stops;
        for (int k = 1; const GameObject* stem = level.FindObject(Qel::Sprintf("LostFriend%d", k)); ++k)
            stops.emplace_back(Corner(*stem), stem);
        for (const auto& entry : level.GetObjects())
            if (Qel::DynamicCast<FriendsHouse>(entry.item) && house && Corner(*entry.item) == *house)
                stops.emplace_back(*house, entry.item);
        if (end)
            stops.emplace_back(*end, nullptr);
        for (const auto& [to, object] : stops) {
            // Traced back from where it goes, down the swims from where it sets out.
            const std::vector<Qel::IntVector2> leg = GameTest::DistanceField(grid, way.corners.back()).WayFrom(to);
            EXPECT_FALSE(leg.empty()) << "no swim to " << to.x << ", " << to.y;
            if (leg.empty())
                return way;
            way.corners.insert(way.corners.end(), leg.rbegin() + 1, leg.rend());
            if (object)
                way.reached[way.corners.size() - 1] = object;
            if (Qel::DynamicCast<FriendsHouse>(object))
                way.houseAt = way.corners.size() - 1;
        }
        return way;
    }

    Level& level;
    const TileGrid& grid;
    Qel::IntVector2 start;
    std::optional<Qel::IntVector2> house;
    std::optional<Qel::IntVector2> end;
    std::vector<const AreaTrigger*> triggers;
};

// Whether the trigger is met on the way: not a secret area, nor the level's end, nor part of the
// fight the end waits for (the race's finish, the urchin's weak spots, which its fight sends the
// player to).
bool IsOnTheWay(const AreaTrigger& trigger)
{
    return trigger.GetSecretAreaScore() == 0 && trigger.GetName() != "Level_end_special" &&
           trigger.GetName() != "RaceFinish" && trigger.GetTarget().find("DrUrchin") == std::string::npos;
}

// Whether the object is an enemy the avatar meets: a creature or a body that is no friend, no stem
// and no boss.
bool IsEnemy(const GameObject& object)
{
    const auto* creature = Qel::DynamicCast<Creature>(&object);
    return Qel::DynamicCast<TailAttackedObject>(&object) && !Qel::DynamicCast<Stem>(&object) &&
           !object.GetClassInfo()->GetName().starts_with("Boss") && !(creature && creature->IsFriend());
}

} // namespace

// The rating counts every enabled trigger as a secret left, and what a trigger says the player must
// be told: so every trigger on the way is met by every swim from the start to the house, or by
// every swim from there on to the level's end. The water is flooded from the start with the
// trigger's rectangles taken out (those of the triggers that stand for one, which switch each
// other off), and either the house or the end is left out of its reach.
TEST(DemoDataTest, EveryTriggerOnTheWayIsMetByEverySwimToTheHouseAndTheEnd)
{
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    int checked = 0;
    for (const std::string& file : data.Files({".vql"})) {
        SCOPED_TRACE(file);
        Level level;
        level.Start(data.Path(file), HelperState());
        const LevelWays ways(level);
        ASSERT_TRUE(ways.house && ways.end);
        for (const auto& [name, members] : ways.Groups()) {
            if (!IsOnTheWay(*members.front()))
                continue;
            ++checked;
            for (const AreaTrigger* member : members) {
                if (members.size() > 1) {
                    const std::vector<std::string> targets = GameObject::SplitNames(member->GetTarget());
                    EXPECT_NE(std::find(targets.begin(), targets.end(), name), targets.end())
                        << name << ": a trigger of several does not switch the others off";
                }
            }
            const std::vector<bool> reached = ways.Reach(ways.start, members);
            EXPECT_TRUE(!reached[ways.Index(*ways.house)] || !reached[ways.Index(*ways.end)])
                << name << " at " << members.front()->GetPosition().x << ", " << members.front()->GetPosition().y
                << " (" << members.size() << " rectangles) can be swum round";
        }
    }
    std::printf("%d triggers on the way\n", checked);
    EXPECT_GT(checked, 200);
}

// Before any swim comes within the distance that wakes the first enemy of a level, it crosses a
// trigger that saves a checkpoint; where the player first meets enemies of a kind (the red fish of
// the second level, the chompers of the fourth to sixth), a warning of them, which saves one too.
// An enemy that wakes from the water round the start is met before anything could come before
// it. Flooded as above, from the start with the trigger's rectangles taken out.
TEST(DemoDataTest, EachEnemyKindIsWarnedOfAndACheckpointSavedBeforeAnySwimWakesTheFirst)
{
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    // The warnings by the text they show, the enemies they tell of (any where none is named), and
    // the levels that give them.
    struct Warning {
        const char* goal;
        const char* enemy;
        std::set<std::string> levels;
    };
    const Warning warnings[] = {{"[Warning]$GOAL_ENEMY", nullptr, {"Level02"}},
                                {"[Warning]$GOAL_CHOMPER", "Chomper", {"Level04", "Level05", "Level06"}}};
    constexpr int kNearStart = 5;
    for (const std::string& file : data.Files({".vql"})) {
        SCOPED_TRACE(file);
        const std::string name = std::filesystem::path(file).stem().string();
        Level level;
        level.Start(data.Path(file), HelperState());
        const LevelWays ways(level);
        const std::vector<bool> fromStart = ways.Reach(ways.start, {});
        // The corners from which the avatar wakes an enemy of the kind, but for those that wake
        // from near the start.
        const auto waking = [&](const char* enemy) {
            std::vector<Qel::IntVector2> corners;
            const std::vector<bool> nearStart = [&] {
                std::vector<bool> near(fromStart.size(), false);
                const TileGrid& grid = ways.grid;
                for (int i = 0; i < grid.GetHeight() - 1; ++i)
                    for (int j = 0; j < grid.GetWidth() - 1; ++j) {
                        const Qel::IntVector2 c(j, i);
                        near[ways.Index(c)] = std::abs(j - ways.start.x) <= kNearStart &&
                                              std::abs(i - ways.start.y) <= kNearStart && fromStart[ways.Index(c)];
                    }
                return near;
            }();
            for (const auto& entry : level.GetObjects()) {
                const GameObject* object = entry.item;
                if (!Qel::DynamicCast<TailAttackedObject>(object) || Qel::DynamicCast<Stem>(object) ||
                    object->GetClassInfo()->GetName().starts_with("Boss") ||
                    (enemy && object->GetClassInfo()->GetName() != enemy))
                    continue;
                const std::vector<Qel::IntVector2> near = ways.Waking(*object);
                if (std::none_of(near.begin(), near.end(), [&](const Qel::IntVector2& c) { return nearStart[ways.Index(c)]; }))
                    corners.insert(corners.end(), near.begin(), near.end());
            }
            return corners;
        };
        // Whether the triggers save a checkpoint before every swim from the start to the corners.
        const auto savesBefore = [&](const std::vector<const AreaTrigger*>& members,
                                     const std::vector<Qel::IntVector2>& corners) {
            const std::vector<bool> reached = ways.Reach(ways.start, members);
            return std::all_of(members.begin(), members.end(), [](const AreaTrigger* t) { return t->GetSaveOnTrigger(); }) &&
                   std::none_of(corners.begin(), corners.end(), [&](const Qel::IntVector2& c) {
                       const Qel::Vector2 at = GameTest::CornerPoint(ways.grid, c);
                       return reached[ways.Index(c)] ||
                              std::any_of(members.begin(), members.end(), [&](const AreaTrigger* t) { return t->Contains(at); });
                   });
        };
        const auto groups = ways.Groups();
        const std::vector<Qel::IntVector2> anyEnemy = waking(nullptr);
        if (!anyEnemy.empty()) {
            EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [&](const auto& group) {
                return savesBefore(group.second, anyEnemy);
            })) << "an enemy is woken before any checkpoint is saved";
        }
        for (const Warning& warning : warnings) {
            bool warned = false;
            for (const auto& [group, members] : groups)
                if (members.front()->GetGoal() == warning.goal) {
                    warned = true;
                    EXPECT_TRUE(savesBefore(members, waking(warning.enemy)))
                        << group << " at " << members.front()->GetPosition().x << ", " << members.front()->GetPosition().y
                        << " comes after a swim wakes the enemy it warns of, or saves no checkpoint";
                }
            EXPECT_EQ(warned, warning.levels.count(name) > 0) << warning.goal;
        }
    }
}

// A death costs no more than the stretch of the way swum since the last checkpoint: along the way
// the goals lead (from the start by each lost friend in turn to the house, and on to the level's
// end), each friend found saves one, and one is saved before each pack of enemies, so that a death
// never loses a friend found nor takes the player back past the beginning of more than one pack.
// A save is a trigger on the way that saves (met where the way first enters one of its
// rectangles), a friend that saves as it joins, and the house, which saves once it is full. A pack
// is what the way wakes from one stretch of calm water at least kCalmGap corners long, where it
// comes within the distance that wakes none of the level's enemies (those a trigger brings out
// too), to the next. The way is traced as the level's maker traces it.
TEST(DemoDataTest, BetweenTwoCheckpointsTheWayFindsNoFriendAndComesToOnePackOfEnemies)
{
    constexpr int kCalmGap = 4;
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    int mostEnemies = 0;
    int longest = 0;
    std::string mostEnemiesIn, longestIn;
    for (const std::string& file : data.Files({".vql"})) {
        SCOPED_TRACE(file);
        Level level;
        level.Start(data.Path(file), HelperState());
        const LevelWays ways(level);
        ASSERT_TRUE(ways.house && ways.end);
        const LevelWays::GoalsWay goalsWay = ways.TraceGoalsWay();
        const std::vector<Qel::IntVector2>& way = goalsWay.corners;
        const std::map<size_t, const GameObject*>& reached = goalsWay.reached;
        // The saves along the way, by the index where each comes.
        std::set<size_t> saves;
        for (const auto& [index, object] : reached)
            if (object->GetSaveOnTrigger())
                saves.insert(index);
        for (const auto& [name, members] : ways.Groups()) {
            const auto saving = [](const AreaTrigger* t) { return t->GetSaveOnTrigger(); };
            if (!IsOnTheWay(*members.front()) || !std::all_of(members.begin(), members.end(), saving))
                continue;
            if (const std::optional<size_t> met = goalsWay.FirstIn(ways.grid, members))
                saves.insert(*met);
        }
        // The corners of the way within the distance that wakes an enemy, and where the way first
        // wakes each.
        std::vector<bool> waking(way.size(), false);
        std::vector<size_t> woken;
        for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
            for (const auto& entry : *list) {
                if (!IsEnemy(*entry.item))
                    continue;
                std::set<size_t> near;
                for (const Qel::IntVector2& c : ways.Waking(*entry.item))
                    near.insert(ways.Index(c));
                bool met = false;
                for (size_t i = 0; i < way.size(); ++i)
                    if (near.count(ways.Index(way[i]))) {
                        waking[i] = true;
                        if (!met)
                            woken.push_back(i);
                        met = true;
                    }
            }
        // Where the way comes to each pack.
        std::vector<size_t> packs;
        for (size_t i = 0, calm = kCalmGap; i < way.size(); ++i) {
            if (!waking[i]) {
                ++calm;
                continue;
            }
            if (calm >= kCalmGap)
                packs.push_back(i);
            calm = 0;
        }
        // Each stretch from a save (or the start) up to the next: the friends found in it that no
        // save keeps, the packs it comes to, the enemies it wakes and its length.
        std::vector<size_t> bounds{0};
        bounds.insert(bounds.end(), saves.begin(), saves.end());
        bounds.push_back(way.size());
        int levelEnemies = 0, levelLongest = 0;
        for (size_t b = 0; b + 1 < bounds.size(); ++b) {
            const size_t from = bounds[b], to = bounds[b + 1];
            for (const auto& [index, object] : reached)
                EXPECT_FALSE(Qel::DynamicCast<Stem>(object) && index > from && index < to)
                    << object->GetName() << " is lost with a death";
            EXPECT_LE(std::count_if(packs.begin(), packs.end(), [&](size_t i) { return i >= from && i < to; }), 1)
                << "the way from its corner " << from << " to " << to
                << " comes to more than one pack of enemies without a checkpoint";
            levelEnemies = std::max(levelEnemies, int(std::count_if(woken.begin(), woken.end(),
                                                                     [&](size_t i) { return i >= from && i < to; })));
            levelLongest = std::max(levelLongest, int(to - from));
        }
        std::printf("%s: %zu saves on a way of %zu corners past %zu packs; at most %d enemies, %d corners between two\n",
                    file.c_str(), saves.size(), way.size(), packs.size(), levelEnemies, levelLongest);
        const std::string name = std::filesystem::path(file).stem().string();
        if (levelEnemies > mostEnemies) {
            mostEnemies = levelEnemies;
            mostEnemiesIn = name;
        }
        if (levelLongest > longest) {
            longest = levelLongest;
            longestIn = name;
        }
    }
    std::printf("Between two checkpoints at most %d enemies woken (%s), %d corners of the way (%s)\n", mostEnemies,
                mostEnemiesIn.c_str(), longest, longestIn.c_str());
}

// A chomper that catches the avatar holds it until the player shakes free, within its lunge of
// where it waits; another enemy that the avatar held there wakes guards it, and makes the catch a
// death. No coin lies where taking it brings the avatar within the lunge of a guarded chomper, so
// the coins lead no one onto such a catch; and in the levels that warn of the chompers, where the
// player learns them, no red fish guards one.
TEST(DemoDataTest, NoCoinLeadsOntoAGuardedChomperAndNoRedFishGuardsOneWhereTheyAreWarnedOf)
{
    // The avatar takes a coin from this far off.
    constexpr float kCoinReach = 1.0f;
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    const float guardReach = g_vars.CreatureActivateDistance + g_vars.ChomperAttackRadius;
    int chompers = 0;
    int guarded = 0;
    int warned = 0;
    for (const std::string& file : data.Files({".vql"})) {
        SCOPED_TRACE(file);
        Level level;
        level.Start(data.Path(file), HelperState());
        std::vector<const GameObject*> coins;
        std::vector<const GameObject*> enemies;
        bool warns = false;
        for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
            for (const auto& entry : *list) {
                if (Qel::DynamicCast<Coin>(entry.item))
                    coins.push_back(entry.item);
                else if (IsEnemy(*entry.item))
                    enemies.push_back(entry.item);
                warns = warns || entry.item->GetGoal() == "[Warning]$GOAL_CHOMPER";
            }
        warned += warns ? 1 : 0;
        for (const GameObject* chomper : enemies) {
            if (!Qel::DynamicCast<Chomper>(chomper))
                continue;
            ++chompers;
            const Qel::Vector2 at = chomper->GetPosition();
            const GameObject* guard = nullptr;
            for (const GameObject* enemy : enemies)
                if (!Qel::DynamicCast<Chomper>(enemy) && (enemy->GetPosition() - at).GetLength() < guardReach) {
                    guard = enemy;
                    EXPECT_FALSE(warns && Qel::DynamicCast<MrGeneric>(enemy))
                        << "a red fish at " << enemy->GetPosition().x << ", " << enemy->GetPosition().y
                        << " guards the chomper at " << at.x << ", " << at.y;
                }
            if (!guard)
                continue;
            ++guarded;
            for (const GameObject* coin : coins)
                EXPECT_GE((coin->GetPosition() - at).GetLength(), g_vars.ChomperAttackRadius + kCoinReach)
                    << "the coin at " << coin->GetPosition().x << ", " << coin->GetPosition().y
                    << " leads onto the chomper at " << at.x << ", " << at.y << ", guarded by the "
                    << guard->GetClassInfo()->GetName() << " at " << guard->GetPosition().x << ", "
                    << guard->GetPosition().y;
        }
    }
    std::printf("%d of the levels' %d chompers are guarded\n", guarded, chompers);
    EXPECT_GT(chompers, 100);
    EXPECT_EQ(warned, 3) << "the levels that warn of the chompers";
}

// Each boss that acts once the avatar comes near (the seahorse joins, the freezer, the sonar and
// the stealth wake) tells of itself first: a trigger with its fight's text is crossed by every
// swim from the start before it comes within the distance that wakes the boss.
TEST(DemoDataTest, EveryBossThatWakesIsToldOfBeforeAnySwimWakesIt)
{
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    const std::set<std::string> waking = {"BossSeahorse", "BossFreezer", "BossSonar", "BossStealth"};
    int bosses = 0;
    for (const std::string& file : data.Files({".vql"})) {
        SCOPED_TRACE(file);
        Level level;
        level.Start(data.Path(file), HelperState());
        const LevelWays ways(level);
        for (const auto& entry : level.GetObjects()) {
            if (!waking.count(entry.item->GetClassInfo()->GetName()))
                continue;
            ++bosses;
            const std::vector<Qel::IntVector2> corners = ways.Waking(*entry.item);
            bool told = false;
            for (const auto& [name, members] : ways.Groups()) {
                if (!members.front()->GetGoal().starts_with("[Boss]$GOAL_BOSS_"))
                    continue;
                const std::vector<bool> reached = ways.Reach(ways.start, members);
                told = told || std::none_of(corners.begin(), corners.end(), [&](const Qel::IntVector2& c) {
                    return reached[ways.Index(c)];
                });
            }
            EXPECT_TRUE(told) << entry.item->GetClassInfo()->GetName() << " wakes before its text is shown";
        }
    }
    EXPECT_EQ(bosses, 4);
}

// A fight that waits past the house (one the full house leads to, or one whose end ends the level)
// is neither started nor told while the house is not full. A trigger that starts a boss there
// fires before the house is full for no swim, whichever way the player goes: it waits disabled
// until the full house enables it, or stands where no swim from the start reaches it while the
// house's bubble wall is shut. One that only tells of a fight (told before any swim wakes its
// boss, wherever that is) is not met on the way the goals lead along before it reaches the house.
TEST(DemoDataTest, NoFightIsStartedOrToldBeforeTheHouseItWaitsBehindIsFull)
{
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    int fights = 0;
    int levels = 0;
    for (const std::string& file : data.Files({".vql"})) {
        SCOPED_TRACE(file);
        Level level;
        level.Start(data.Path(file), HelperState());
        const LevelWays ways(level);
        const auto isBoss = [](const GameObject* object) {
            return object && object->GetClassInfo()->GetName().starts_with("Boss");
        };
        const auto startsABoss = [&](const GameObject& object) {
            const std::vector<std::string> names = GameObject::SplitNames(object.GetTarget());
            return std::any_of(names.begin(), names.end(),
                               [&](const std::string& name) { return isBoss(level.FindObject(name)); });
        };
        // Whether the level's fight waits past the house: what the full house's goal leads to is a
        // boss or what starts one, or a boss's joining ends the level.
        const FriendsHouse* house = nullptr;
        bool pastTheHouse = false;
        for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
            for (const auto& entry : *list) {
                if (const auto* found = Qel::DynamicCast<FriendsHouse>(entry.item); found && !house)
                    house = found;
                if (const auto* scout = Qel::DynamicCast<BossScout>(entry.item); scout && scout->GetFinal())
                    pastTheHouse = true;
            }
        ASSERT_NE(house, nullptr);
        const GameObject* next = level.FindObject(house->GetGoalTarget());
        for (int step = 0; next && step < 8 && !pastTheHouse; ++step) {
            pastTheHouse = isBoss(next) || (Qel::DynamicCast<AreaTrigger>(next) && startsABoss(*next));
            next = next->GetGoalTarget().empty() ? nullptr : level.FindObject(next->GetGoalTarget());
        }
        if (!pastTheHouse)
            continue;
        ++levels;
        const std::vector<std::string> enabledByTheHouse = GameObject::SplitNames(house->GetTarget());
        const std::vector<bool> beforeTheHouse = ways.ReachWhileTheWallsAreShut();
        const LevelWays::GoalsWay goalsWay = ways.TraceGoalsWay();
        for (const auto& [name, members] : ways.Groups()) {
            const AreaTrigger& trigger = *members.front();
            if (!startsABoss(trigger) && !trigger.GetGoal().starts_with("[Boss]$GOAL_BOSS_"))
                continue;
            ++fights;
            if (!startsABoss(trigger)) {
                const std::optional<size_t> told = goalsWay.FirstIn(ways.grid, members);
                EXPECT_TRUE(!told || *told > goalsWay.houseAt)
                    << name << " at " << trigger.GetPosition().x << ", " << trigger.GetPosition().y
                    << " is met on the way the goals lead along at its corner " << *told << ", before the house at "
                    << goalsWay.houseAt;
                continue;
            }
            if (!trigger.GetEnabled()) {
                EXPECT_NE(std::find(enabledByTheHouse.begin(), enabledByTheHouse.end(), name), enabledByTheHouse.end())
                    << name << " waits disabled, and the full house does not enable it";
                continue;
            }
            std::optional<Qel::IntVector2> met;
            const TileGrid& grid = ways.grid;
            for (int i = 0; i < grid.GetHeight() - 1 && !met; ++i)
                for (int j = 0; j < grid.GetWidth() - 1 && !met; ++j)
                    if (beforeTheHouse[ways.Index({j, i})] &&
                        std::any_of(members.begin(), members.end(), [&](const AreaTrigger* t) {
                            return t->Contains(GameTest::CornerPoint(grid, {j, i}));
                        }))
                        met = Qel::IntVector2(j, i);
            EXPECT_FALSE(met) << name << " at " << trigger.GetPosition().x << ", " << trigger.GetPosition().y
                              << " fires at the corner " << met->x << ", " << met->y
                              << ", which a swim reaches before the house is full";
        }
    }
    std::printf("%d triggers of fights past the house in %d levels\n", fights, levels);
    EXPECT_GE(levels, 8);
}

// Junk lies on a flat floor, clear of the walls: a barrel on its side is wider than a corner, so
// the rock runs a corner on either side under it and the water a corner on either side of it; on
// a ledge or against a wall it would hang in the water or stick out of the rock.
TEST(DemoDataTest, JunkLiesOnFlatFloorsClearOfTheWalls)
{
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    int junk = 0;
    for (const std::string& file : data.Files({".vql"})) {
        SCOPED_TRACE(file);
        Level level;
        level.Start(data.Path(file), HelperState());
        const TileGrid& grid = *level.GetMainGrid();
        const auto rock = [&](int j, int i) { return !grid.IsInCornerRange(j, i) || grid.GetCornerOrEmpty(j, i) != 0; };
        for (const GameObjectCollection* list : {&level.GetObjects(), &level.GetInactiveObjects()})
            for (const auto& entry : *list) {
                if (!Qel::DynamicCast<ToxicJunk>(entry.item))
                    continue;
                ++junk;
                const Qel::Vector2 at = entry.item->GetPosition();
                const Qel::IntVector2 c = grid.NearestCorner(at.x, at.y);
                EXPECT_TRUE(!rock(c.x, c.y) && rock(c.x - 1, c.y + 1) && rock(c.x, c.y + 1) && rock(c.x + 1, c.y + 1))
                    << "the junk at " << at.x << ", " << at.y << " lies on no flat floor";
                EXPECT_TRUE(!rock(c.x - 1, c.y) && !rock(c.x + 1, c.y))
                    << "the junk at " << at.x << ", " << at.y << " lies against a wall";
            }
    }
    EXPECT_GE(junk, 50);
}

// Every story position has a level of its own: the story starts at the first level and runs
// through the five stages without wrapping.
TEST(DemoDataTest, StoryPositionsPlayTheirOwnLevels)
{
    const DemoData data;
    const GameVariables savedVars = g_vars;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    ScanLevelFiles();
    // Bundles mounted by earlier tests of the same process may add levels of their own.
    int storyLevels = 0;
    for (int i = 0; i < GetLevelCount(); ++i)
        storyLevels += GetLevelName(i).starts_with("Data/Levels/Level") ? 1 : 0;
    EXPECT_EQ(storyLevels, kStoryLevelCount);
    for (const auto& [position, file] : {std::pair{0, "Data/Levels/Level01.vql"}, std::pair{9, "Data/Levels/Level10.vql"},
                                         std::pair{10, "Data/Levels/Level11.vql"},
                                         std::pair{49, "Data/Levels/Level50.vql"}})
        EXPECT_EQ(GetLevelName(StoryIndexToLevelIndex(position)), file) << position;
    ClearLevelList();
    g_vars = savedVars;
}

// The generated levels' ambushers by the story's level: none in the first three, chompers and
// puffers from the fourth, a chaser at most from the sixth (where a stem has side water for it).
TEST(DemoDataTest, AmbushersWaitFromTheFourthLevelOfTheStory)
{
    const DemoData data;
    int chasers = 0;
    for (int story = 1; story <= 10; ++story) {
        const std::string text = data.Read(Qel::Sprintf("Data/Levels/Level%02d.vql", story));
        std::map<std::string, int> count;
        for (const char* name : {"Chomper", "Puffer", "Chaser"})
            for (size_t at = text.find(std::string("\"") + name + "\" {"); at != std::string::npos;
                 at = text.find(std::string("\"") + name + "\" {", at + 1))
                ++count[name];
        EXPECT_EQ(count["Chomper"] > 0, story >= 4) << story;
        EXPECT_EQ(count["Puffer"] > 0, story >= 4) << story;
        EXPECT_LE(count["Chaser"], story >= 6 ? 1 : 0) << story;
        chasers += count["Chaser"];
    }
    EXPECT_GE(chasers, 3) << "the chaser found no stem to wait behind in most levels";
}

// The boss levels that need a ring: the turtle squad in the twentieth level, started by an area
// trigger, with stems for a ring of ten; the urchin in the fiftieth, in the arena of its tuning
// opened into the cave, with its three triggers, the four stems its hits bring out and the level's
// end that its death opens.
TEST(DemoDataTest, TheRingBossesWaitInTheirLevelsWithTheirTriggersAndStems)
{
    const DemoData data;
    auto count = [](const std::string& text, const std::string& needle) {
        int found = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++found;
        return found;
    };
    const std::string squadLevel = data.Read("Data/Levels/Level20.vql");
    EXPECT_EQ(count(squadLevel, "\"BossDefenders\" {"), 1);
    // Its trigger: one box, or the boxes of a ring round the way into its room.
    EXPECT_GE(count(squadLevel, "\tTarget \"BossDefenders"), 1);
    EXPECT_GE(count(squadLevel, "\"Stem\" {"), 10);
    const std::string urchinLevel = data.Read("Data/Levels/Level50.vql");
    EXPECT_EQ(count(urchinLevel, "\"BossDrUrchin\" {"), 1);
    EXPECT_EQ(count(urchinLevel, "\tTarget \"DrUrchin\""), 3);
    for (int hit = 1; hit <= 4; ++hit)
        EXPECT_EQ(count(urchinLevel, Qel::Sprintf("Name \"boss_hit_special_spawn_%d\"", hit)), 1) << hit;
    EXPECT_GE(count(urchinLevel, "\"Stem\" {") - 4, 4) << "stems for a ring wider than the urchin";
    EXPECT_EQ(count(urchinLevel, "Name \"Level_end_special\""), 1);
    EXPECT_EQ(count(urchinLevel, "\tTarget \"Level_end_special\""), 1);
    for (int story = 1; story <= 50; ++story) {
        const std::string text = data.Read(Qel::Sprintf("Data/Levels/Level%02d.vql", story));
        EXPECT_EQ(count(text, "\"BossDrUrchin\" {") + count(text, "\"BossDefenders\" {"),
                  story == 20 || story == 50 ? 1 : 0)
            << story;
    }

    // The urchin's arena is open water and holds the urchin.
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    {
        Level level;
        level.Start(data.Path("Data/Levels/Level50.vql"), HelperState());
        const Qel::Aabb2 arena(g_vars.BossUrchinActiveAreaMinX, g_vars.BossUrchinActiveAreaMinY,
                               g_vars.BossUrchinActiveAreaMaxX, g_vars.BossUrchinActiveAreaMaxY);
        const GameObject* urchin = level.FindObject("DrUrchin");
        ASSERT_NE(urchin, nullptr);
        EXPECT_TRUE(arena.Contains(urchin->GetPosition()));
        const TileGrid* grid = level.GetMainGrid();
        ASSERT_NE(grid, nullptr);
        int solid = 0;
        for (float y = arena.min.y; y <= arena.max.y; y += 1.0f)
            for (float x = arena.min.x; x <= arena.max.x; x += 1.0f) {
                const Qel::IntVector2 corner = grid->NearestCorner(x, y);
                solid += grid->GetCornerOrEmpty(corner.x, corner.y) != 0 ? 1 : 0;
            }
        EXPECT_EQ(solid, 0) << "rock in the urchin's arena";
    }
}

// What the level editor copies from the data to show the objects it places: each actor, found
// anywhere in its file, is a graphic, with the direct children the editor changes and the markers
// it plays. The editor's own pictures are beside them.
TEST(DemoDataTest, HoldsTheActorsTheEditorShowsObjectsWith)
{
    struct EditorActor {
        const char* file;
        const char* name;
        std::vector<const char*> children;
        std::vector<const char*> markers;
    };
    const char* characters = "Data/characters.scene";
    const char* items = "Data/items.scene";
    const EditorActor actors[] = {
        {characters, "Stem", {}, {}},
        {characters, "Puffer2", {}, {"Attack"}},
        {characters, "Chaser", {}, {}},
        {characters, "Chomper", {}, {"Editor"}},
        {characters, "Catcher", {}, {}},
        {characters, "Thief", {}, {}},
        {characters, "Morpher", {}, {}},
        {characters, "MrGeneric", {}, {}},
        {characters, "CrystalShark", {}, {}},
        {characters, "CrystalShark2", {}, {}},
        {characters, "CrystalShark3", {}, {}},
        {characters, "Bubble", {}, {}},
        {characters, "BubbleMaker", {}, {}},
        {characters, "Crab", {"Question"}, {}},
        {characters, "Tank", {}, {}},
        {characters, "InkFish", {}, {}},
        {characters, "AquaticBeholder", {}, {}},
        {characters, "SeaHogCannonTop", {}, {}},
        {characters, "SeaHog", {}, {}},
        {characters, "SeaHogCannonBottom", {}, {}},
        {characters, "Avatar", {}, {}},
        {characters, "AnglerFish", {}, {}},
        {characters, "Shell", {}, {}},
        {characters, "FireFly", {}, {}},
        {characters, "SchoolOfFish", {}, {}},
        {characters, "FighterEnemy", {}, {}},
        {characters, "BadSwimer", {}, {}},
        {characters, "Seahorse", {}, {}},
        {characters, "BadScout", {}, {}},
        {characters, "BadStealthHelper", {}, {"Show"}},
        {characters, "BadFreezer", {}, {}},
        {characters, "BadSonar", {}, {}},
        {characters, "Eel", {}, {}},
        {characters, "Jellyfish", {}, {}},
        {characters, "TentaclePlant", {}, {}},
        {characters, "LostLurePuffer", {}, {}},
        {characters, "DragonFish", {}, {"Normal"}},
        {characters, "SeaSerpent", {}, {}},
        {characters, "SeaSerpentPart", {}, {}},
        {characters, "SeaSerpentTail", {}, {}},
        {items, "Hive", {}, {}},
        {items, "Crusher", {}, {}},
        {items, "HammerFish", {}, {}},
        {items, "CoralBarb", {"CoralBarb"}, {}},
        {items, "Crystal01", {}, {}},
        {items, "Crystal02", {}, {}},
        {items, "Crystal03", {}, {}},
        {items, "Crystal04", {}, {}},
        {items, "Crystal05", {}, {}},
        {items, "Crystal06", {}, {}},
        {items, "Crystal07", {}, {}},
        {items, "Crystal08", {}, {}},
        {items, "CoralBarb04", {}, {}},
        {items, "CoralBarb03", {}, {}},
        {items, "Coin", {}, {"Stand"}},
        {items, "FriendsHouse", {}, {}},
        {items, "BubbleWall", {}, {}},
        {items, "Exit", {}, {"Idle"}},
        {items, "Geyser", {}, {"Max"}},
        {items, "Barrel1", {}, {}},
        {items, "Barrel2", {}, {}},
        {items, "Wheel1", {}, {}},
        {items, "Wheel2", {}, {}},
        {items, "AreaTrigger", {}, {}},
        {items, "PathVertex", {}, {}},
        {items, "SpeedBurst", {}, {}},
        {items, "SuperGlow", {}, {}},
        {items, "PyraBlast", {}, {}},
        {items, "Fortune", {}, {}},
        {items, "Sticky", {}, {}},
        {items, "SpeedBurstFruit", {}, {}},
        {items, "SuperGlowFruit", {}, {}},
        {items, "PyraBlastFruit", {}, {}},
        {items, "FortuneFruit", {}, {}},
        {items, "StickyFruit", {}, {}},
        {"Data/effects.scene", "DefaultLight", {}, {}},
        {"Data/bad_turtles_demo.scene", "Demo", {}, {}},
        {"Data/dr_urchin_demo.scene", "Demo", {}, {}},
    };
    const DemoData data;
    std::map<std::string, std::unique_ptr<Qel::Actor>> files;
    for (const EditorActor& wanted : actors) {
        SCOPED_TRACE(std::string(wanted.file) + ": " + wanted.name);
        std::unique_ptr<Qel::Actor>& file = files[wanted.file];
        if (!file)
            file.reset(Qel::LoadActor(data.Path(wanted.file)));
        ASSERT_NE(file, nullptr);
        const Qel::Actor* actor = file->FindChild(wanted.name, true);
        ASSERT_NE(actor, nullptr);
        EXPECT_NE(Qel::DynamicCast<Qel::Graphic>(actor), nullptr);
        for (const char* child : wanted.children)
            EXPECT_NE(Qel::DynamicCast<Qel::Graphic>(actor->FindChild(child, false)), nullptr) << child;
        for (const char* marker : wanted.markers)
            EXPECT_NE(actor->GetMarkers().Find(marker), nullptr) << marker;
    }
    for (const char* picture : {"Editor/bulb.png", "Editor/target.png"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(PELAMIRA_GAME_DIR) / picture)) << picture;
}

// No two creatures, nor a creature and a friends' house, start within a body's width of each
// other: the gap between their bodies is at least the smaller body's width. A house counts as a
// body of a unit's radius, where the avatar hands its friends in (0.9 in the first stage, whose
// chompers flank their house two corners off), an eel as its head. Every class a level places
// counts, those that wait out of the level (woken by a trigger, brought out by a boss) where they
// come in.
TEST(DemoDataTest, NoTwoCreaturesStartWithinABodysWidth)
{
    constexpr float kHouseRadius = 1.0f;
    constexpr float kFirstStageHouseRadius = 0.9f;
    constexpr int kFirstStageLevels = 10;
    const SystemCursorScope cursor;
    const DemoData data;
    const DemoLevelsScope demoLevels;
    ASSERT_TRUE(g_vars.Load(data.Path("Config.cfg")));
    LoadTilesets(true);
    int bodies = 0;
    int stacked = 0;
    int levels = 0;
    for (const std::string& file : data.Files({".vql"})) {
        const bool firstStage = levels++ < kFirstStageLevels;
        Level level;
        level.Start(data.Path(file), HelperState());
        struct Body {
            const GameObject* object;
            float radius;
        };
        std::vector<Body> placed;
        for (const GameObjectCollection* objects : {&level.GetObjects(), &level.GetInactiveObjects()})
            for (const auto& entry : *objects) {
                if (const auto* body = Qel::DynamicCast<TailAttackedObject>(entry.item))
                    placed.push_back({body, body->GetRadius()});
                else if (const auto* eel = Qel::DynamicCast<ElectricEel>(entry.item))
                    placed.push_back({eel, eel->GetContactRadius()});
                else if (Qel::DynamicCast<FriendsHouse>(entry.item))
                    placed.push_back({entry.item, firstStage ? kFirstStageHouseRadius : kHouseRadius});
            }
        bodies += int(placed.size());
        for (size_t a = 0; a < placed.size(); ++a)
            for (size_t b = a + 1; b < placed.size(); ++b) {
                const float gap = (placed[a].object->GetPosition() - placed[b].object->GetPosition()).GetLength() -
                                  placed[a].radius - placed[b].radius;
                if (gap >= 2.0f * std::min(placed[a].radius, placed[b].radius))
                    continue;
                ++stacked;
                ADD_FAILURE() << file << ": " << placed[a].object->GetClassInfo()->GetName() << " and "
                              << placed[b].object->GetClassInfo()->GetName() << " at "
                              << placed[b].object->GetPosition().x << ", " << placed[b].object->GetPosition().y
                              << " are " << gap << " apart";
            }
    }
    std::printf("%d pairs of the %d bodies of the levels start within a body's width\n", stacked, bodies);
}
