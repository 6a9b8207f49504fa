#pragma once
// The toolkit's libraries end the process at once (a trap) when they cannot make a thread or get
// memory. While the editor starts, such an end is told in the engine's one line for want of memory
// (QelEngine/Platforms/Win32/Win32ProgramStart.h) and the editor ends with code 1, as it does when
// its own code fails so; later the libraries end the process as they always do. Every other
// message of the libraries is written as it was.

class ToolkitStartFailures {
public:
    // Once, before the toolkit starts; later calls do nothing.
    static void Install();
};
