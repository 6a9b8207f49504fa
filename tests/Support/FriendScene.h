#pragma once
// A creature scene with the markers a friend plays, 100 frames apart, and the marker a scene
// passed last: what the tests of the train and of the avatar's companions read to see which
// animation a friend was told to play.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/SceneTestSupport.h"

#include <string>

namespace GameTest {

inline Qel::Scene* FriendScene()
{
    auto* scene = new Qel::Scene;
    int frame = 0;
    for (const char* marker : {"Idle", "IdleToAttached", "Attached", "BackToIdle"})
        scene->GetMarkers().Add(QelTest::MakeMarker(marker, frame += 100));
    return scene;
}

// The name of the last marker at or before the actor's frame ("" before the first).
inline std::string LastMarker(const Qel::Actor& actor)
{
    std::string found;
    for (const auto& entry : actor.GetMarkers())
        if (entry.item->frame <= actor.GetFrame())
            found = entry.item->name;
    return found;
}

} // namespace GameTest
