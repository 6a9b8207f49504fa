#pragma once
// The trophy room, opened by the menu above itself: the trophies of the current player's unlocked
// achievements are lit ("On"), and the one under the pointer, lit or not, is described in
// "Description" (its "Win" child plays the achievement's name as a marker). "btnClose" closes back
// to the menu.

#include "src/Game/Screens/ParallaxOverlay.h"

#include <string>

class AchievementsScreen : public ParallaxOverlay {
public:
    static constexpr const char* kSceneFile = "Achievements.scene";
    static constexpr const char* kParallaxScene = "AchievementsScreen";

    // A trophy missing for an unlocked achievement is fatal.
    AchievementsScreen();

    // The first trophy, in the scene's order, under the pointer of the first virtual device;
    // empty when none is.
    std::string GetHoveredTrophy() const;
    const std::string& GetShownTrophy() const { return m_hoveredTrophy; }

    // Describes the trophy under the pointer when it changed, then the overlay's update.
    void Update(int32_t timeMs) override;

private:
    Qel::Graphic* m_description = nullptr;
    Qel::Actor* m_trophies = nullptr;
    std::string m_hoveredTrophy;
};
