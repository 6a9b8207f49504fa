// The in-game screen's heads-up display: the nodes of "GameScreen.scene" it drives, the counters,
// goal panel, target icons, secret-area bonus, coin flights and the achievements they award.

#include "src/Game/Screens/GameScreen.h"

#include "src/Common/DraggableScene.h"
#include "src/Common/GameUtils.h"
#include "src/Game/Achievements.h"
#include "src/Game/GameData.h"
#include "src/Game/Level.h"
#include "src/Game/Profile.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/Matrix32.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/Spline.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// The required child of that name and class; a missing one stops with "Object not found: ".
template <class T>
T* Bind(const Qel::Actor& parent, const char* name)
{
    Qel::Actor* child = parent.GetChild(name, true);
    T* typed = Qel::DynamicCast<T>(child);
    QEL_ASSERT_MSG(typed, (std::string(name) + " is not a " + std::string(T::ClassName)).c_str());
    return typed;
}

// A spline point, or a plain graphic standing in for one.
void PlaceNode(Qel::Actor& node, const Qel::Vector2& position)
{
    if (auto* point = Qel::DynamicCast<Qel::PointObject>(&node))
        point->SetPosition(position);
    else if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(&node))
        graphic->SetPosition(position);
}

void SetTexts(Qel::Actor& parent, const char* name, const std::string& text)
{
    std::vector<Qel::Text*> texts;
    FindTextsByName(parent, name, texts, true, false);
    for (Qel::Text* t : texts)
        t->SetText(text);
}

// Half the side of a target icon, and the gap it and the arrow keep from an indicator button and
// from the goal panel: wide enough that the two read as apart, not as one piece.
constexpr float kTargetIconHalfSide = 28.0f;
constexpr float kIndicatorGap = 16.0f;

// The box a HUD node covers in the screen's units: what it shows, through its parents' transforms
// below the screen's.
Qel::Aabb2 BoxOnScreen(const Qel::Actor& node, const Qel::Actor& screen)
{
    const Qel::Aabb2 world = GetWorldBounds(node);
    const Qel::Matrix32 toScreen = screen.GetWorldTransform().GetInverse();
    Qel::Aabb2 box;
    for (const Qel::Vector2& corner : {world.min, world.max, Qel::Vector2(world.min.x, world.max.y),
                                       Qel::Vector2(world.max.x, world.min.y)})
        box.AddPoint(toScreen.TransformPoint(corner));
    return box;
}

// A point of the HUD (the arrow's or an icon's centre) moved out of the boxes of the screen's
// panels grown by reach, the way away from each that leads towards the middle of the screen: a
// panel at a side is left sideways, one at the top or the bottom up or down (panels may have been
// dragged together, hence more than one pass).
Qel::Vector2 KeepClearOf(Qel::Vector2 at, float reach, const std::vector<Qel::Aabb2>& panels, const Qel::Aabb2& screen)
{
    const Qel::Vector2 middle = (screen.min + screen.max) * 0.5f;
    const Qel::Vector2 half = (screen.max - screen.min) * 0.5f;
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (const Qel::Aabb2& panel : panels) {
            const Qel::Aabb2 box(panel.min.x - reach, panel.min.y - reach, panel.max.x + reach, panel.max.y + reach);
            if (!box.Contains(at))
                continue;
            const Qel::Vector2 centre = (panel.min + panel.max) * 0.5f;
            // The nearer the panel stands to a side than to the top or the bottom, the sideways way out.
            const bool sideways =
                std::fabs(centre.x - middle.x) * half.y >= std::fabs(centre.y - middle.y) * half.x;
            if (sideways)
                at.x = centre.x < middle.x ? box.max.x : box.min.x;
            else
                at.y = centre.y < middle.y ? box.max.y : box.min.y;
            moved = true;
        }
        if (!moved)
            break;
    }
    return at;
}

// The box of a graphic's own rectangle (its Size, scaled about its pivot) in the screen's units,
// through its parents' transforms below the screen's: the indicator buttons stand in the node that
// is laid over the view.
Qel::Aabb2 RectOnScreen(const Qel::Graphic& node, const Qel::Actor& screen)
{
    const Qel::Vector2 size(node.GetSize().x * node.GetScale().x, node.GetSize().y * node.GetScale().y);
    const Qel::Vector2 min(node.GetPosition().x - node.GetPivot().x * size.x,
                           node.GetPosition().y - node.GetPivot().y * size.y);
    const Qel::Actor* parent = node.GetParent();
    const Qel::Matrix32 toScreen = screen.GetWorldTransform().GetInverse();
    Qel::Aabb2 box;
    for (const Qel::Vector2& corner : {min, min + size, Qel::Vector2(min.x, min.y + size.y),
                                       Qel::Vector2(min.x + size.x, min.y)})
        box.AddPoint(toScreen.TransformPoint(parent ? parent->GetWorldTransform().TransformPoint(corner) : corner));
    return box;
}

// The boxes the arrow and the target icons keep clear of: the indicator buttons that show and the
// goal panel where it stands, sliding in or out, while any of it is on screen.
std::vector<Qel::Aabb2> HudPanels(std::initializer_list<const Qel::Scene*> indicators, const Qel::Actor& goal,
                                  const Qel::Actor& hud, const Qel::Aabb2& screen)
{
    std::vector<Qel::Aabb2> panels;
    for (const Qel::Scene* indicator : indicators)
        if (indicator && indicator->IsVisible())
            panels.push_back(RectOnScreen(*indicator, hud));
    if (const Qel::Aabb2 box = BoxOnScreen(goal, hud); !box.IsEmpty() && box.Intersects(screen))
        panels.push_back(box);
    return panels;
}

constexpr int32_t kOohShinyCoins = 499;
constexpr int32_t kWorthItsWeightCoins = 4999;
constexpr int32_t kTrespasserAreas = 9;
constexpr int32_t kScoutingPartyAreas = 24;
constexpr int32_t kExplorerAreas = 49;

} // namespace

void GameScreen::BindHud()
{
    m_screenNode = Bind<Qel::Graphic>(*this, "Screen");
    m_levelName = Bind<Qel::Text>(*this, "LevelName");
    m_coins = GetChild("Coins", true);
    m_scores = GetChild("Scores", true);
    m_arrow = Bind<Qel::Graphic>(*this, "Arrow");
    m_houseIcon = Bind<Qel::Graphic>(*this, "HouseIcon");
    m_friendsToOpen = Bind<Qel::Graphic>(*m_houseIcon, "FriendsToOpenCounter");
    m_friendsToOpenLabel = Bind<Qel::Text>(*m_friendsToOpen, "Label");
    m_exitIcon = Bind<Qel::Graphic>(*this, "ExitIcon");
    m_goal = GetChild("Goal", true);
    m_goalType = m_goal->GetChild("Type", true);
    m_goalText = Bind<Qel::Text>(*m_goal, "Text");
    m_saved = GetChild("Saved", true);
    m_fadeGeneric = GetChild("FadeGeneric", true);
    m_fadeWin = GetChild("FadeWin", true);
    m_secretArea = GetChild("SecretArea", true);
    m_coinFlyEffects = GetChild("CoinFlyEffects", true);
    // The banners the avatar and the bosses play: looked up here so that a scene without them
    // stops at once rather than in the middle of a level.
    for (int banner = 0; banner < kHudBannerCount; ++banner)
        GetChild(GetHudBannerName(HudBanner(banner)), true);

    // The indicator buttons become draggable scenes in their places, which the pointer can use.
    Qel::Scene** indicators[] = {&m_speedBursting, &m_orbitMode, &m_mapButton};
    const char* names[] = {"SpeedBursting", "OrbitMode", "iPadMapButton"};
    for (size_t i = 0; i < 3; ++i) {
        Qel::Scene* old = Bind<Qel::Scene>(*this, names[i]);
        auto* replacement = new DraggableScene;
        ReplaceActor(old, replacement, true);
        *indicators[i] = replacement;
    }
    // The map button opens the map as the map key does.
    static_cast<DraggableScene*>(m_mapButton)->SetClickHandler([this] { ShowMap(); });

    // The coin template leaves the tree; each flight is a clone of it.
    Qel::Actor* coin = m_coinFlyEffects->GetChild("Coin", true);
    Qel::Actor* parent = coin->GetParent();
    parent->GetChildren().Remove(coin);
    m_coinTemplate.reset(coin);
}

// Goal panel, arrow and icons ----------------------------------------------------------------------

void GameScreen::ShowGoalMessage(const std::string& text, bool instant)
{
    if (text.empty()) {
        if (m_goalShown)
            m_goal->PlayMarker(instant ? "Hidden" : "Hide");
        else if (instant)
            m_goal->PlayMarker("Hidden");
        m_goalShown = false;
        return;
    }
    std::string type;
    std::string message = text;
    if (text[0] == '[') {
        const size_t close = text.find(']');
        if (close != std::string::npos) {
            type = text.substr(1, close - 1);
            message = text.substr(close + 1);
        }
    }
    if (!type.empty() && m_goalType->GetMarkers().Find(type))
        m_goalType->PlayMarker(type);
    else
        m_goalType->PlayFromFrame(0);
    m_goalText->SetText(message);
    if (!m_goalShown)
        m_goal->PlayMarker(instant ? "Shown" : "Show");
    else if (instant)
        m_goal->PlayMarker("Shown");
    m_goalShown = true;
}

void GameScreen::ShowArrow(float x, float y, float angle, float alpha)
{
    // The level points it at the edge of its view; it keeps clear of the panels standing there.
    const Qel::Vector2 size(m_arrow->GetSize().x * m_arrow->GetScale().x, m_arrow->GetSize().y * m_arrow->GetScale().y);
    const Qel::Aabb2 screen(m_screenNode->GetPosition(), m_screenNode->GetPosition() + m_screenNode->GetSize());
    const std::vector<Qel::Aabb2> panels =
        HudPanels({m_speedBursting, m_orbitMode, m_mapButton}, *m_goal, *this, screen);
    const float reach = std::max(size.x, size.y) * 0.5f + kIndicatorGap;
    m_arrow->SetPosition(KeepClearOf(Qel::Vector2(x, y), reach, panels, screen));
    m_arrow->SetRotation(angle);
    m_arrow->SetColor(WhiteWithAlpha(alpha));
    m_arrow->SetVisible(true);
}

void GameScreen::HideArrow()
{
    m_arrow->SetVisible(false);
}


Qel::Vector2 GameScreen::PlaceTargetIcon(Qel::Vector2 at) const
{
    // Whole on screen: the level marks a target at the very edge of its view.
    const Qel::Vector2 screenMin = m_screenNode->GetPosition();
    const Qel::Vector2 screenMax = screenMin + m_screenNode->GetSize();
    const Qel::Vector2 half(kTargetIconHalfSide, kTargetIconHalfSide);
    at.x = std::clamp(at.x, screenMin.x + half.x, std::max(screenMin.x + half.x, screenMax.x - half.x));
    at.y = std::clamp(at.y, screenMin.y + half.y, std::max(screenMin.y + half.y, screenMax.y - half.y));
    const Qel::Aabb2 screen(screenMin, screenMax);
    at = KeepClearOf(at, kTargetIconHalfSide + kIndicatorGap,
                     HudPanels({m_speedBursting, m_orbitMode, m_mapButton}, *m_goal, *this, screen), screen);
    // Nor over the arrow: an icon nearer to it than the two half sides moves on from it, towards the
    // middle of the screen, to that distance (where the level puts the icon of the arrow's target).
    if (m_arrow->IsVisible()) {
        const Qel::Vector2 arrow = m_arrow->GetPosition();
        const float apart = kTargetIconHalfSide + std::max(m_arrow->GetSize().x, m_arrow->GetSize().y) * 0.5f;
        if ((at - arrow).GetLength() < apart) {
            Qel::Vector2 inwards = (screenMin + screenMax) * 0.5f - arrow;
            if (inwards.Normalize() > 0.0f)
                at = arrow + inwards * apart;
        }
    }
    return at;
}

void GameScreen::ShowHouseIcon(float x, float y, float alpha, bool open, int32_t friendsToOpen)
{
    m_houseIcon->SetPosition(PlaceTargetIcon(Qel::Vector2(x, y)));
    m_houseIcon->SetColor(WhiteWithAlpha(alpha));
    m_houseIcon->SetVisible(true);
    m_exitIcon->SetVisible(false);
    m_friendsToOpen->SetVisible(friendsToOpen >= 1);
    if (friendsToOpen >= 1)
        m_friendsToOpenLabel->SetText(Qel::Sprintf("%d", friendsToOpen));
    if (m_iconState == 0)
        m_houseIcon->PlayMarker(open ? "Open" : "Close");
    else if (m_iconState == 1 && !open)
        m_houseIcon->PlayMarker("OpenAndClose");
    else if (m_iconState == 2 && open)
        m_houseIcon->PlayMarker("CloseAndOpen");
    m_iconState = open ? 1 : 2;
}

void GameScreen::SignalHouseIcon()
{
    m_houseIcon->PlayMarker("Signal");
    m_iconState = 1;
}

void GameScreen::ShowExitIcon(float x, float y, float alpha)
{
    m_exitIcon->SetPosition(PlaceTargetIcon(Qel::Vector2(x, y)));
    m_exitIcon->SetColor(WhiteWithAlpha(alpha));
    m_exitIcon->SetVisible(true);
    m_houseIcon->SetVisible(false);
    if (m_iconState != 3)
        m_exitIcon->PlayMarker("Show");
    m_iconState = 3;
}

void GameScreen::HideTargetIcons()
{
    m_iconState = 0;
    m_houseIcon->SetVisible(false);
    m_exitIcon->SetVisible(false);
}

// Score, coins, secret areas -----------------------------------------------------------------------

void GameScreen::AddScore(int32_t points)
{
    if (!m_level)
        return;
    int32_t& score = LevelEntry(HelperState::Score);
    score = Qel::SaturatingAdd(score, points);
    RefreshScoreCounter();
    if (points != 0)
        m_scores->PlayMarker("Take");
}

void GameScreen::RefreshScoreCounter()
{
    const int32_t score = m_level ? LevelEntry(HelperState::Score) : 0;
    SetTexts(*m_scores, "Text", Qel::ExpandText("STAGESELECT_SCORE") + " " + FormatThousands(score));
}

void GameScreen::AddCoins(int32_t amount, bool refresh)
{
    if (!m_level)
        return;
    int32_t& held = LevelEntry(HelperState::CoinsHeld);
    held = Qel::SaturatingAdd(held, amount);
    if (refresh) {
        RefreshCoinCounter();
        if (amount != 0)
            m_coins->PlayMarker("Take");
    }
    int32_t& total = LevelEntry(HelperState::CoinsCollected);
    total = Qel::SaturatingAdd(total, amount);
    if (total > kOohShinyCoins)
        UnlockAchievement(AchievementOohShiny);
    if (total > kWorthItsWeightCoins)
        UnlockAchievement(AchievementWorthItsWeight);
}

void GameScreen::RefreshCoinCounter()
{
    const int32_t coins = m_level ? LevelEntry(HelperState::CoinsHeld) : 0;
    SetTexts(*m_coins, "Text", Qel::Sprintf("%d", coins));
}

void GameScreen::ShowSecretAreaFound(int32_t points)
{
    if (points != 0) {
        SetTexts(*m_secretArea, "Score", "+" + FormatThousands(points));
        m_secretArea->PlayMarker("Show");
        AddScore(points);
    }
    if (!m_level)
        return;
    int32_t& found = LevelEntry(HelperState::SecretAreasFound);
    found = Qel::SaturatingAdd(found, 1);
    if (found > kTrespasserAreas)
        UnlockAchievement(AchievementTrespasser);
    if (found > kScoutingPartyAreas)
        UnlockAchievement(AchievementScoutingParty);
    if (found > kExplorerAreas)
        UnlockAchievement(AchievementExplorerOfTheDeep);
}

void GameScreen::PlayBanner(HudBanner banner)
{
    GetChild(GetHudBannerName(banner), true)->PlayMarker(GetHudBannerMarker(banner));
}

// Coin flights -------------------------------------------------------------------------------------

void GameScreen::SpawnCoinFlyEffect(float worldX, float worldY, float scale)
{
    QEL_ASSERT_MSG(m_level, "A coin flight needs a level");
    Qel::Actor* flight = m_coinTemplate->Clone();
    Qel::Actor* start = flight->GetChild("SplinePoint1", true);
    Qel::Actor* end = flight->GetChild("SplinePoint2", true);
    PlaceNode(*start, m_level->WorldToScreen(Qel::Vector2(worldX, worldY)));
    if (auto* coins = Qel::DynamicCast<Qel::Graphic>(m_coins))
        PlaceNode(*end, GetWorldPosition(*coins));
    for (const auto& entry : flight->GetChildren()) {
        auto* graphic = Qel::DynamicCast<Qel::Graphic>(entry.item);
        if (graphic && !Qel::DynamicCast<Qel::Spline>(entry.item))
            graphic->SetScale(graphic->GetScale() * scale);
    }
    flight->PlayMarker("Go");
    m_coinFlyEffects->GetChildren().Add(flight);
    m_coinFlights.push_back(CoinFlight{flight, start, worldX, worldY});
}

void GameScreen::UpdateCoinFlights()
{
    // A flight whose "Die" has run goes at the end of this update; before, every collected coin
    // stayed in the tree for the rest of the level.
    std::erase_if(m_dyingFlights, [](Qel::Actor* flight) {
        if (flight->IsPlaying())
            return false;
        flight->QueueForDeletion();
        return true;
    });
    for (size_t i = m_coinFlights.size(); i-- > 0;) {
        CoinFlight& record = m_coinFlights[i];
        if (!record.flight->IsPlaying()) {
            record.flight->PlayMarker("Die");
            m_dyingFlights.push_back(record.flight);
            ArriveCoinFlight(i);
        } else if (m_level) {
            PlaceNode(*record.start, m_level->WorldToScreen(Qel::Vector2(record.worldX, record.worldY)));
        }
    }
}

void GameScreen::ArriveCoinFlight(size_t index)
{
    m_coinFlights.erase(m_coinFlights.begin() + std::ptrdiff_t(index));
    RefreshCoinCounter();
    m_coins->PlayMarker("Take");
}

void GameScreen::ForgetDeletedFlights()
{
    // A flight whose timeline ends in a delete marker is deleted at the end of this update: it
    // has arrived, and nothing may hold it after that.
    std::erase_if(m_dyingFlights, [](Qel::Actor* flight) { return flight->IsQueuedForDeletion(); });
    for (size_t i = m_coinFlights.size(); i-- > 0;)
        if (m_coinFlights[i].flight->IsQueuedForDeletion())
            ArriveCoinFlight(i);
}

void GameScreen::ClearCoinFlights()
{
    for (const auto& entry : m_coinFlyEffects->GetChildren())
        if (entry.item)
            entry.item->QueueForDeletion();
    m_coinFlights.clear();
    m_dyingFlights.clear();
}

// Achievements -------------------------------------------------------------------------------------

bool GameScreen::UnlockAchievement(int32_t id)
{
    if (!::UnlockAchievement(id))
        return false;
    m_pendingAchievements.insert(m_pendingAchievements.begin(), id);
    return true;
}

bool GameScreen::UnlockAchievementAnywhere(int32_t id)
{
    if (s_instance)
        return s_instance->UnlockAchievement(id);
    return ::UnlockAchievement(id);
}

void GameScreen::CheckAllHelpersAchievement()
{
    const HelperState& state = m_level ? m_level->GetHelperState() : m_profile->helperState;
    if (state.AllUnlocked())
        UnlockAchievement(AchievementBFF);
}
