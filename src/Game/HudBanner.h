#pragma once
// The banners of the in-game screen's heads-up display that the game plays by name: a helper's
// "joined" banner when a beaten boss joins the avatar, one per helper kind in kind order, and the
// combo banners of the avatar's conversion streaks. Each is a node of the HUD's scene, named as the
// banner, that plays one marker.

#include <cstdint>

enum class HudBanner : int32_t {
    WinnieJoined,
    ProAmJoined,
    SonarJoined,
    ScoutJoined,
    StealthJoined,
    DefendersJoined,
    FreezerJoined,
    FighterJoined,
    Combo,
    SuperCombo,
    MegaCombo,
    FantasticCombo,
};

constexpr int kHudBannerCount = 12;

// The node's name ("SonarJoined", "MegaCombo").
const char* GetHudBannerName(HudBanner banner);
// The marker it plays: "Show" for a joined banner, "Start" for a combo banner.
const char* GetHudBannerMarker(HudBanner banner);
// The joined banner of a helper kind 0..7 (HelperState::Kind); another kind is an assertion.
HudBanner GetJoinedBanner(int helperKind);
