/*
 * Turns a crab to suit the wall around it whenever it moves. OnMoved asks GetEdgeMask for the wall
 * bits of the main layer's cell under the crab, and RotationOfWall maps them to an angle. A mask
 * that is not one whole side gives angle 0 and shows the question mark.
 */
#include "Editor/Common/Crab.h"

#include "Editor/Common/LevelDocument.h"
#include "src/Common/Layer.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/Graphic.h"

#include <cmath>

namespace {

// The rotation of a crab on a wall of that mask, or none when the mask is no single wall.
bool RotationOfWall(int mask, float& degrees)
{
    // Two corners make a side: 5 (1+4) is the left, 3 (1+2) the top, 10 (2+8) the right and 12
    // (4+8) the bottom.
    switch (mask) {
    case 5: degrees = 90.0f; return true;
    case 3: degrees = 180.0f; return true;
    case 10: degrees = 270.0f; return true;
    case 12: degrees = 0.0f; return true;
    default: degrees = 0.0f; return false;
    }
}

} // namespace

Crab::Crab() : RTTIClass("Crab", 0.36f, 0.36f) {}

int Crab::GetEdgeMask() const
{
    const LevelDocument* level = GetLevel();
    const Layer* layer = level ? level->GetMainLayer() : nullptr;
    const TileGrid* grid = layer ? layer->GetGrid() : nullptr;
    if (!grid)
        return 0;
    // A layer without a size or scale has no cells to look up.
    const float tileSize = layer->GetTileSize();
    if (!(tileSize > 0.0f) || !(layer->GetGlobalScale() > 0.0f))
        return 0;
    const Qel::Vector2 point = layer->ViewToLayer(GetPosition().x, GetPosition().y);
    // Floor keeps negative positions in the right cell: x -30 with tile size 64 gives -1, and a
    // grid offset of -2 makes that column 1.
    const double column = std::floor(double(point.x) / tileSize) - grid->GetOffsetX();
    const double row = std::floor(double(point.y) / tileSize) - grid->GetOffsetY();
    // Tested as doubles before the casts to int, and phrased so that NaN fails too.
    if (!(column >= 0.0 && column < grid->GetWidth() && row >= 0.0 && row < grid->GetHeight()))
        return 0;
    int mask = 0;
    for (int tileLayer = 0; tileLayer < TileGrid::LayerCount; ++tileLayer) {
        const uint16_t code = grid->GetCode(int(column), int(row), tileLayer);
        // Only a code with a nonzero high byte counts; its low four bits are merged across the
        // tile layers.
        if (code >> 8)
            mask |= code & 15;
    }
    return mask;
}

void Crab::OnMoved()
{
    Qel::Graphic* visual = GetVisual();
    if (!visual)
        return;
    auto* question = Qel::DynamicCast<Qel::Graphic>(visual->FindChild("Question", false));
    if (!question) {
        visual->SetRotation(0.0f);
        return;
    }
    float degrees = 0.0f;
    const bool onWall = RotationOfWall(GetEdgeMask(), degrees);
    visual->SetRotation(degrees);
    question->SetVisible(!onWall);
}

QEL_REGISTER_CLASS(Crab);
PELAMIRA_PLACEABLE_CLASS(Crab, 190);
