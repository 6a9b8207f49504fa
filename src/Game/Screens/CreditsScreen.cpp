/*
 * Hands its scene file and parallax scene name to ParallaxOverlay.
 */
#include "src/Game/Screens/CreditsScreen.h"

CreditsScreen::CreditsScreen()
    : ParallaxOverlay(kSceneFile, kParallaxScene)
{
}
