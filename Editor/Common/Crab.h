#pragma once
// A crab that walks along walls. In a level it turns to face away from the wall of the main
// layer's cell it stands in; off any wall it shows its question mark.

#include "Editor/Common/Creature.h"

class Crab : public Qel::RTTIClass<Crab, Creature> {
public:
    static constexpr std::string_view ClassName = "Crab";

    Crab();

    void OnMoved() override;

    // The sides of the cell that are wall, from the tile codes of the main layer's cell under the
    // crab: bits 1 left-top, 2 right-top, 4 left-bottom, 8 right-bottom. 0 outside a level or a grid.
    int GetEdgeMask() const;
};
