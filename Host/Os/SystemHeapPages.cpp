/*
 * Finds the main heap's mapping in the process's own map list and has an asynchronous task
 * populate it from end to end once the program break has moved.
 */
#include "Host/Os/SystemHeapPages.h"

#include "Host/Os/VirtualMemory.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace Host::Os {

namespace {

const void *HeapEnd() {
  void *end = ::sbrk(0);
  return end == reinterpret_cast<void *>(-1) ? nullptr : end;
}

bool BringInHeap() {
  const AddressRange heap = MainHeapRange();
  if (!heap.begin)
    return false;
  return BringInPages(heap.begin, size_t(static_cast<char *>(heap.end) -
                                         static_cast<char *>(heap.begin)));
}

} // namespace

AddressRange MainHeapRange() {
  AddressRange range;
  FILE *maps = std::fopen("/proc/self/maps", "r");
  if (!maps)
    return range;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    const size_t length = std::strlen(line);
    // fgets keeps the newline, so the seven characters compared are the name and the newline;
    // shorter lines are skipped before the pointer steps back.
    if (length < 7 || std::strcmp(line + length - 7, "[heap]\n") != 0)
      continue;
    unsigned long begin = 0, end = 0;
    if (std::sscanf(line, "%lx-%lx", &begin, &end) == 2 && begin < end) {
      range.begin = reinterpret_cast<void *>(begin);
      range.end = reinterpret_cast<void *>(end);
    }
    break;
  }
  std::fclose(maps);
  return range;
}

SystemHeapPages::~SystemHeapPages() { (void)Settle(); }

void SystemHeapPages::Follow() {
  const void *end = HeapEnd();
  if (end == m_end)
    return;
  if (m_work.valid() &&
      m_work.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return; // looked at again next frame
  m_end = end;
  // The old future is empty or ready here, so replacing it does not block.
  m_work = std::async(std::launch::async, BringInHeap);
}

bool SystemHeapPages::Settle() {
  // get() empties the future, so a second call skips it and returns the kept result.
  if (m_work.valid())
    m_broughtIn = m_work.get();
  return m_broughtIn;
}

} // namespace Host::Os
