#pragma once
// The moment the program's first frame was shown, written down for whoever started the program and
// asked for it: with QEL_FIRST_FRAME_FILE naming an absolute path, the file is created there (only
// where no file is yet, never through a symbolic link, readable by the user alone) and holds the
// monotonic clock's reading in seconds on one line ("12345.678901234"). That clock
// (CLOCK_MONOTONIC) is the system's, the same in every process, so the starter compares it with its
// own reading taken before it started the program. Without the variable nothing is written, and a
// file that cannot be created is left alone.

namespace Host::Os {

// Writes the note now; true when it was written.
bool WriteFirstFrameNote();

} // namespace Host::Os
