// The in-game screen's frames keep the GL driver's heap in memory: once a
// level's frames are drawn, every page of the C library's heap, which the
// software driver writes as it draws, is in memory, so that no later frame
// faults one in at the driver's first write to it.

#include "Support/AddressSanitizer.h"
#include "Support/DemoScreen.h"
#include "Support/TestLevel.h"

#include "Host/Os/SystemHeapPages.h"
#include "Host/Os/VirtualMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace DriverHeapTests {

using GameTest::DemoLevelData;
using GameTest::DemoScreen;
using GameTest::TestLevel;

// Pages of the main heap not in memory.
size_t HeapPagesOut() {
  const Host::Os::AddressRange heap = Host::Os::MainHeapRange();
  if (!heap.begin)
    return 0;
  const size_t page = Host::Os::PageSize();
  const size_t pages =
      size_t(static_cast<char *>(heap.end) - static_cast<char *>(heap.begin)) /
      page;
  std::vector<unsigned char> in(pages);
  if (mincore(heap.begin, pages * page, in.data()) != 0)
    return pages;
  size_t out = 0;
  for (const unsigned char p : in)
    out += (p & 1) == 0;
  return out;
}

TEST(DriverHeapGlTest, ALevelsFramesBringTheWholeHeapIn) {
  if (QEL_TEST_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's allocator serves malloc";
  constexpr int kWidth = 256, kHeight = 192;
  TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
  const DemoLevelData demo;
  DemoScreen screen(demo);
  ASSERT_NE(screen.screen->GetLevel(), nullptr);
  // Memory the heap grows by and nobody writes: only the frames can bring it
  // in.
  malloc_trim(0);
  const size_t bytes = size_t(16) << 20;
  void *unwritten = std::malloc(bytes);
  ASSERT_NE(unwritten, nullptr);
  std::free(unwritten);
  ASSERT_GT(HeapPagesOut(), 0u);
  // The helper that brings the pages in works beside the frames: a few frames,
  // then a wait.
  size_t out = 0;
  for (int frame = 0; frame < 200; ++frame) {
    screen.Frame(10);
    (void)screen.Draw(test.Device(), kWidth, kHeight);
    out = HeapPagesOut();
    if (out == 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(out, 0u) << "pages of the heap left for the driver's first writes";
}

} // namespace DriverHeapTests
