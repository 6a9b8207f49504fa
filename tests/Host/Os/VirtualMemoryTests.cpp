// Pages brought into memory by the system on request: what they hold is kept, and a range that is
// not mapped, or not writable, is an answer rather than a fault, whatever part of it is so.

#include "Host/Os/VirtualMemory.h"

#include "Support/ResidentPages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

namespace VirtualMemoryTests {

using GameTest::PagesOut;
using Host::Os::PagesBroughtIn;

TEST(VirtualMemory, BringingPagesInKeepsWhatTheyHoldAndNeverFaults)
{
    const size_t page = Host::Os::PageSize();
    const size_t pages = 64, bytes = pages * page;
    struct Case {
        const char* name;
        size_t unmappedFrom; // pages from here on are not mapped
        bool readOnly;
        PagesBroughtIn answer;
        size_t pagesLeftOut; // AnyNumber: pages before a refused one may have come
                             // in or not
    };
    constexpr size_t AnyNumber = ~size_t(0);
    const Case cases[] = {
        {"a fresh writable range", pages, false, PagesBroughtIn::All, 0},
        {"a range no longer mapped", 0, false, PagesBroughtIn::Refused, pages - 1},
        {"a range whose second half is no longer mapped", pages / 2, false, PagesBroughtIn::Refused, AnyNumber},
        {"a read-only range", pages, true, PagesBroughtIn::Refused, pages - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto* memory = static_cast<unsigned char*>(mapped);
        memory[0] = 0x5A; // one page written before: it keeps its byte
        if (c.readOnly) {
            ASSERT_EQ(mprotect(memory, bytes, PROT_READ), 0);
        }
        if (c.unmappedFrom < pages) {
            ASSERT_EQ(munmap(memory + c.unmappedFrom * page, (pages - c.unmappedFrom) * page), 0);
        }
        ASSERT_EQ(PagesOut(memory + page, bytes - page), pages - 1);

        EXPECT_EQ(Host::Os::BringInPages(memory, bytes), c.answer);
        if (c.pagesLeftOut != AnyNumber) {
            EXPECT_EQ(PagesOut(memory + page, bytes - page), c.pagesLeftOut);
        }
        if (c.unmappedFrom > 0) {
            EXPECT_EQ(memory[0], 0x5A);
            munmap(memory, c.unmappedFrom * page);
        }
    }
}

} // namespace VirtualMemoryTests
