#pragma once
// What a program's start probe (Support/StartHeapProbe.cpp) reports of "SafeHeap".

#include "Support/ChildProcess.h"

#include <cstddef>
#include <regex>
#include <string>

namespace QelTest {

// What a program's start leaves free of "SafeHeap" at least: room for a good many more classes and
// keys before the heap's fixed size stops a program (the editor, whose toolkit takes most of the
// heap, starts with some 65 KiB free).
inline constexpr size_t StartHeapRoom = 48 * 1024;

struct StartHeap {
    bool reported = false;
    size_t inUse = 0;
    size_t blocks = 0;
    size_t free = 0;
    std::string output; // for failure messages
};

inline StartHeap RunStartHeapProbe(const std::string& probe)
{
    StartHeap heap;
    const ChildResult run = RunChild({probe}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"});
    heap.output = run.out + run.err;
    std::smatch match;
    const std::regex line(R"(SafeHeap: (\d+) bytes in (\d+) blocks in use, (\d+) bytes free)");
    if (run.exited && run.code == 0 && std::regex_search(run.out, match, line)) {
        heap.reported = true;
        heap.inUse = std::stoul(match[1]);
        heap.blocks = std::stoul(match[2]);
        heap.free = std::stoul(match[3]);
    }
    return heap;
}

} // namespace QelTest
