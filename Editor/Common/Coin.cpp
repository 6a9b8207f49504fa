/*
 * Shows a coin at a scale looked up from its size in the game variables. The constructor attaches
 * the visual first and then applies the default size to it. Without a visual, only the size is
 * stored.
 */
#include "Editor/Common/Coin.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Pixels.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>


void Coin::Register()
{
    PropertyRows::Declare<Coin, CoinKeys>();
    PropertyRows::For<Coin>().Show("Action");
}

Coin::Coin()
    : m_size(CoinKeys::Size), m_ignoredBySwimmer(CoinKeys::IgnoredBySwimmer)
{
    UseSceneActor(ObjectVisuals::Items, "Coin", "Stand");
    SetSize(m_size);
}

void Coin::SetSize(CoinSize value)
{
    m_size = value;
    Qel::Graphic* visual = GetVisual();
    if (!visual)
        return;
    const std::vector<float>& scales = g_vars.CoinScale;
    float scale = 0.0f;
    if (!scales.empty()) {
        const int64_t last = int64_t(scales.size()) - 1;
        // With three scales, size 5 uses index 2 and size -1 uses index 0. The empty check above
        // matters because last would be -1, below the lower bound.
        scale = scales[size_t(std::clamp<int64_t>(static_cast<int32_t>(value), 0, last))];
    }
    visual->SetScale(Pixels::SceneScale(scale));
}

QEL_REGISTER_CLASS(Coin);
PELAMIRA_PLACEABLE_CLASS(Coin, 360);
