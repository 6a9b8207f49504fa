// The game program as it is shipped: started as a process of its own.

#include "Support/ChildProcess.h"
#include "Support/StartHeapMargin.h"

#include "QelEngine/Platforms/Win32/Win32Mutex.h"

#include <gtest/gtest.h>

TEST(PelamiraProgramTest, ASecondInstanceEndsAtOnceWithZero)
{
    // This test plays the running game. When a real game holds the lock already, the program
    // meets the same.
    Qel::Win32::Mutex running("FA3365CA-CD4F-45E3-9EB3-73F7B02F7EBB");
    const bool held = running.TryLock();

    const QelTest::ChildResult second =
        QelTest::RunChild({PELAMIRA_PROGRAM}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"});
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.err.find("rendering window"), std::string::npos) << "it opened a window:\n" << second.err;
    // Without a display the message the player would see in a box goes to the log.
    EXPECT_NE(second.err.find("Pelamira: Pelamira is running already."), std::string::npos) << second.err;
    if (held)
        running.Unlock();
}

// Everything the game registers before its entry point is served by "SafeHeap", a heap of fixed
// size: a class or a key more must not end the game before it starts.
TEST(PelamiraProgramTest, StartsWithRoomLeftInSafeHeap)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator new is the C library's in this build";
#endif
    const QelTest::StartHeap heap = QelTest::RunStartHeapProbe(PELAMIRA_START_HEAP);
    ASSERT_TRUE(heap.reported) << heap.output;
    EXPECT_GE(heap.free, QelTest::StartHeapRoom) << heap.output;
}
