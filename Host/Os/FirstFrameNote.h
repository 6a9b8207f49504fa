#pragma once
// The moment the program's first frame was shown, written down for whoever started the program and
// asked for it: with QEL_FIRST_FRAME_FILE naming an absolute path, the file is created there (only
// where no file is yet, never through a symbolic link, neither at the file nor at a folder on the
// way, readable by the user alone) and holds one line of three readings in seconds: the monotonic
// clock's, then the processor time of the whole process and that of the calling thread
// ("12345.678901234 0.251000000 0.180000000"). The monotonic clock (CLOCK_MONOTONIC) is the
// system's, the same in every process, so the starter compares it with its own reading taken
// before it started the program; the processor times count from the program's start, which other
// programs' load disturbs less than the wall time. Without the variable nothing is written, and a
// file that cannot be created is left alone.

namespace Host::Os {

// Writes the note now, on the thread that showed the frame; true when it was written.
bool WriteFirstFrameNote();

} // namespace Host::Os
