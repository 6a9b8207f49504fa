/*
 * Maps a banner to its scene node name and marker, and a helper kind to its banner. Both rest on
 * shared numbering: banners 0 to 7 equal the helper kinds, so a cast or a comparison does the
 * work.
 */
#include "src/Game/HudBanner.h"

#include "src/Game/HelperState.h"

#include "QelEngine/Common/Log.h"

namespace {

constexpr const char* kBannerNames[kHudBannerCount] = {
    "WinnieJoined", "ProAmJoined", "SonarJoined", "ScoutJoined", "StealthJoined", "DefendersJoined",
    "FreezerJoined", "FighterJoined", "Combo", "SuperCombo", "MegaCombo", "FantasticCombo",
};

static_assert(int(HudBanner::FantasticCombo) + 1 == kHudBannerCount);
// Spot checks at kinds 0, 5 and 7; GetJoinedBanner's plain cast relies on this match.
static_assert(int(HudBanner::WinnieJoined) == HelperState::Seahorse &&
              int(HudBanner::DefendersJoined) == HelperState::Defenders &&
              int(HudBanner::FighterJoined) == HelperState::Fighter);

bool IsJoinedBanner(HudBanner banner)
{
    return int(banner) < HelperState::kHelperKindCount;
}

int BannerIndex(HudBanner banner)
{
    const int index = int(banner);
    QEL_ASSERT(index >= 0 && index < kHudBannerCount);
    return index;
}

} // namespace

const char* GetHudBannerName(HudBanner banner)
{
    return kBannerNames[BannerIndex(banner)];
}

const char* GetHudBannerMarker(HudBanner banner)
{
    // BannerIndex is called for its range assertion. SonarJoined (2) is below 8, Combo (8) is not.
    return IsJoinedBanner(HudBanner(BannerIndex(banner))) ? "Show" : "Start";
}

HudBanner GetJoinedBanner(int helperKind)
{
    QEL_ASSERT(HelperState::IsKind(helperKind));
    return HudBanner(helperKind);
}
