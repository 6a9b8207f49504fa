#pragma once
// The credits, opened by the options above themselves; "btnClose" closes back to them.

#include "src/Game/Screens/ParallaxOverlay.h"

class CreditsScreen : public ParallaxOverlay {
public:
    static constexpr const char* kSceneFile = "Credits.scene";
    static constexpr const char* kParallaxScene = "CreditsScreen";

    CreditsScreen();
};
