#pragma once
// The pages of the C library's main heap, kept in memory for the GL driver. A
// software driver keeps writing parts of the heap it has not written before
// while a level plays: the heap grows in steps of SteadyHeapGrowth whose pages
// come in only when first written, and a block taken and freed without being
// written whole leaves pages out. Each such page is faulted in on the drawing
// thread at its first write, on a virtual machine several microseconds each: a
// few hundred kilobytes of them make a frame a millisecond longer. Follow,
// called once a frame, has a helper thread bring every page of the heap into
// memory whenever the heap's end has moved, without writing to them, so that
// the process's memory grows where the heap grows rather than in the frames
// that first use it.

#include <cstddef>
#include <future>

namespace Host::Os {

class SystemHeapPages {
public:
  SystemHeapPages() = default;
  SystemHeapPages(const SystemHeapPages &) = delete;
  SystemHeapPages &operator=(const SystemHeapPages &) = delete;
  // Waits for the helper's work.
  ~SystemHeapPages();

  // Starts the helper when the heap's end moved since the last start (the first
  // call always does) and no helper is at work; nothing more than a look at the
  // heap's end otherwise.
  void Follow();
  // Waits for the helper's work; false when the last one could not bring the
  // pages in (the system cannot do it without writing to them, or the heap was
  // not found) or none started.
  bool Settle();

private:
  const void *m_end = nullptr;
  std::future<bool> m_work;
  bool m_broughtIn = false;
};

// The first and the past-the-end address of the main heap's mapping, empty when
// there is none.
struct AddressRange {
  void *begin = nullptr;
  void *end = nullptr;
};
AddressRange MainHeapRange();

} // namespace Host::Os
