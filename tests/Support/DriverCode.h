#pragma once
// Pieces of code the software GL driver has made and mapped so far: it makes code for each new
// kind of draw it meets (a program with blending, textures and buffers of a kind), and maps each
// piece anonymously, executable. Counting them before and after some drawing tells whether the
// drawing had the driver make any.

#include <cstdio>
#include <cstring>

namespace QelTest {

inline int DriverCodeMappings()
{
    int mappings = 0;
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, maps)) {
            char perms[8] = {};
            unsigned long inode = 1;
            char path[256] = {};
            if (std::sscanf(line, "%*x-%*x %7s %*x %*x:%*x %lu %255s", perms, &inode, path) >= 2 &&
                std::strcmp(perms, "r-xp") == 0 && inode == 0 && path[0] == 0)
                ++mappings;
        }
        std::fclose(maps);
    }
    return mappings;
}

} // namespace QelTest
