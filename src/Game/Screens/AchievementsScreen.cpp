/*
 * Lights the trophies of unlocked achievements once, on construction, and then follows the pointer
 * on every update. Names tie the parts together: an achievement's name finds its trophy, and the
 * hovered trophy's name is the marker played in "Win". A trophy renamed in the scene therefore
 * needs a matching achievement name and marker.
 */
#include "src/Game/Screens/AchievementsScreen.h"

#include "src/Game/Achievements.h"

#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/VirtualInputDevice.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

AchievementsScreen::AchievementsScreen()
    : ParallaxOverlay(kSceneFile, kParallaxScene)
{
    m_description = Qel::DynamicCast<Qel::Graphic>(GetChild("Description", true));
    QEL_ASSERT_MSG(m_description, "Not a graphic: Description");
    m_description->GetChild("Win", true);
    m_trophies = GetChild("Trophies", true);
    for (int id = 0; id < AchievementCount; ++id) {
        if (IsAchievementUnlocked(id))
            m_trophies->GetChild(GetAchievementName(id), false)->PlayMarker("On");
    }
}

std::string AchievementsScreen::GetHoveredTrophy() const
{
    // Without a window there is no pointer (the menus run headless so).
    if (!Qel::GameRenderWindowSubsystem::GetIfExists())
        return {};
    const Qel::Vector2 pointer = Qel::InputSystem::Instance().GetVirtualDevice(0).GetPointerPosition();
    for (const auto& entry : m_trophies->GetChildren()) {
        // Where trophies overlap, the first hit in child order wins.
        if (entry.item && entry.item->HitTest(pointer))
            return entry.item->GetName();
    }
    return {};
}

void AchievementsScreen::Update(int32_t timeMs)
{
    const std::string hovered = GetHoveredTrophy();
    // Acting only on a change keeps the markers from restarting every frame. Going straight from
    // one trophy to another plays "Show" again with no "Hide" between.
    if (hovered != m_hoveredTrophy) {
        if (!hovered.empty()) {
            m_description->PlayMarker("Show");
            m_description->GetChild("Win", true)->PlayMarker(hovered);
        } else {
            m_description->PlayMarker("Hide");
        }
        m_hoveredTrophy = hovered;
    }
    ParallaxOverlay::Update(timeMs);
}
