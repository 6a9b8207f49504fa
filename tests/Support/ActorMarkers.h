#pragma once
// Where a screen's timeline stands, by the names of its markers.

#include "QelEngine/Common/Actor.h"

#include <cstdint>
#include <string>

namespace GameTest {

// The section the actor plays: the latest marker at or before its frame that does not end a
// section (those are named "... end"); "" before the first.
inline std::string Section(const Qel::Actor& actor)
{
    std::string found;
    int32_t best = -1;
    for (const auto& entry : actor.GetMarkers()) {
        const Qel::Marker* marker = entry.item;
        if (marker->frame <= actor.GetFrame() && marker->frame > best && !marker->name.ends_with(" end")) {
            best = marker->frame;
            found = marker->name;
        }
    }
    return found;
}

// The marker the actor stands at (the last of those at its frame); "" between markers.
inline std::string MarkerAtFrame(const Qel::Actor& actor)
{
    const Qel::MarkerCollection& markers = actor.GetMarkers();
    std::string name;
    for (uint32_t i = 0; i < markers.GetCount(); ++i)
        if (markers.Get(i)->frame == actor.GetFrame())
            name = markers.Get(i)->name;
    return name;
}

} // namespace GameTest
