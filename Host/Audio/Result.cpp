/*
 * Maps each result code to a fixed English string literal, so the pointer stays valid for the
 * whole run and the caller never frees it.
 */
#include "Host/Audio/Result.h"

namespace Host::Audio {

const char* Describe(Result result)
{
    switch (result) {
    case Result::Ok: return "No errors.";
    case Result::NoFreeVoice: return "Every voice is in use by a sound of higher priority.";
    case Result::FileBad: return "Error loading file.";
    case Result::FileCouldNotSeek: return "Couldn't perform seek operation.";
    case Result::FileEof: return "End of file unexpectedly reached while trying to read essential data.";
    case Result::FileNotFound: return "File not found.";
    case Result::Format: return "Unsupported file or audio format.";
    case Result::InvalidHandle: return "An invalid object handle was used.";
    case Result::InvalidParam: return "An invalid parameter was passed to this function.";
    case Result::Memory: return "Not enough memory or resources.";
    case Result::Output: return "The audio device could not be opened.";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; with no default
    // case, compilers can warn about an enumerator left out.
    return "Unknown error.";
}

} // namespace Host::Audio
