#pragma once
// What the helpers' tests share: a level started with the avatar at the origin and a helper of one
// kind at an upgrade level, frames run until a condition holds, and the level's checkpoint as
// text and read back.

#include "Support/LevelCheckpointText.h"
#include "Support/TestLevel.h"

#include "src/Game/Level.h"

#include <functional>
#include <memory>
#include <string>

namespace GameTest {

// Runs frames until done() holds, at most limit of them; whether it came to hold.
inline bool RunUntil(TestLevel& test, const std::function<bool()>& done, int limit = 1000)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        test.Frame();
    }
    return done();
}

// Starts the level with the avatar at the origin and gives it the helper T at the upgrade level;
// null when the level made no T.
template <class T>
T* StartWithHelper(TestLevel& test, int upgradeLevel)
{
    test.PlaceAvatar({0, 0});
    test.Start();
    test.level->SetHelper(T::Kind, upgradeLevel);
    return dynamic_cast<T*>(test.level->GetCurrentHelper());
}

} // namespace GameTest
