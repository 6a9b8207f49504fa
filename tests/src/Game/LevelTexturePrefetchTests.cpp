// A level's textures are decoded in the background while its first frames run: the in-game
// screen on the first demo level, updated but never drawn, has made the textures of objects and
// scenery far from the avatar, which a frame would otherwise load in the middle of play when they
// first come into view.

#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace LevelTexturePrefetchTests {

using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::TestLevel;

TEST(LevelTexturePrefetchGlTest, TexturesOfTheWholeLevelAreMadeBeforeTheyComeIntoView)
{
    TestLevel test(TestLevel::WithDevice);
    const DemoLevelData demo;
    Qel::TextureManager& textures = Qel::TextureManager::Instance();
    // Far from the avatar's start: the house, its door, the plants and rock spires of the scenery.
    const char* const far[] = {"data/pictures/house", "data/pictures/door", "data/pictures/plant",
                               "data/landscapeelements/rockspire"};
    for (const char* key : far)
        ASSERT_EQ(textures.FindTexture(key), nullptr) << key << " was made before the level";
    {
        DemoScreen screen(demo);
        ASSERT_NE(screen.screen->GetLevel(), nullptr);
        // The decoding runs on its own thread: frames go on until it is through (or long after).
        const auto pending = [&] { return textures.GetPrefetchQueued() > 0 || !textures.IsPreloaderDone(); };
        for (int frame = 0; frame < 5000 && pending(); ++frame) {
            screen.Frame(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        screen.Frame(10);
        for (const char* key : far) {
            const Qel::ManagedTexture* texture = textures.FindTexture(key);
            ASSERT_NE(texture, nullptr) << key << " was not made ahead of its first draw";
            EXPECT_EQ(texture->GetReferenceCount(), 0) << key << ": cached, owned by nobody";
        }
    }
    while (textures.UnloadUnreferenced(100)) {
    }
}

} // namespace LevelTexturePrefetchTests
