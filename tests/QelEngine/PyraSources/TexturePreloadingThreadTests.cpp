// The texture cache's background decoder: asleep while it has nothing to do, awake for each job
// and for the stop.

#include "ImageFiles.h"
#include "QelEngine/Common/TempFolder.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/PyraSources/Common/TexturePreloadingThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Qel::Testing {
namespace {

// Waits (generously) until the thread has finished its job.
bool WaitUntilDone(const TexturePreloadingThread& preloader)
{
    for (int i = 0; i < 10000 && !preloader.IsDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return preloader.IsDone();
}

TEST(TexturePreloadingThreadTest, AnIdleThreadSleepsUntilGivenWorkAndStillTakesEveryJob)
{
    QelTest::TempFolder folder;
    BundleSystem::Instance().MountPlainBundle(folder.Path());
    folder.Write("idle/fish.png", [] {
        const Bytes png = MakePng(8, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(8 * 4 * 3, 0x5A));
        return std::string(png.begin(), png.end());
    }());

    TexturePreloadingThread preloader;
    preloader.Create();
    // A thread that polled every millisecond would wake about 200 times meanwhile, even on a
    // loaded machine; this one has had no reason to.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(preloader.GetWakeCount(), 0);

    constexpr int Jobs = 3;
    for (int job = 0; job < Jobs; ++job) {
        SCOPED_TRACE(job);
        preloader.RequestLoad("idle/fish");
        ASSERT_TRUE(WaitUntilDone(preloader)) << "the job was not picked up";
        EXPECT_EQ(preloader.GetPath(), "idle/fish");
        const std::unique_ptr<MemoryTexture> image = preloader.TakeImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 8);
        EXPECT_EQ(image->GetHeight(), 4);
    }
    preloader.RequestLoad("idle/missing");
    ASSERT_TRUE(WaitUntilDone(preloader));
    EXPECT_EQ(preloader.GetPath(), "") << "a key without a file";
    EXPECT_EQ(preloader.TakeImage(), nullptr);

    // One wake a job (fewer when a job came before the thread first went to sleep), none between.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(preloader.GetWakeCount(), Jobs + 1);
    EXPECT_GE(preloader.GetWakeCount(), 1);

    // The stop wakes the sleeping thread: Stop returns instead of waiting for a job forever.
    preloader.Stop();
    EXPECT_FALSE(preloader.IsCreated());
}

} // namespace
} // namespace Qel::Testing
