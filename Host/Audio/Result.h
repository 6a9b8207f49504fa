#pragma once
// Result codes of the audio layer. The file codes are the ones the engine's file callbacks return.

namespace Host::Audio {

enum class Result : int {
    Ok = 0,
    NoFreeVoice = 10,      // every voice is busy with a more important sound
    FileBad = 19,          // a read failed
    FileCouldNotSeek = 20, // a seek did not reach the requested position
    FileEof = 22,          // fewer bytes than requested were read
    FileNotFound = 23,
    Format = 25,           // not an Ogg Vorbis or WAV file we can play
    InvalidHandle = 36,    // a voice or group that ended, was stopped or was reused
    InvalidParam = 37,
    Memory = 43,
    Output = 58,           // the audio device could not be opened
};

// A short English description of a result.
const char* Describe(Result result);

} // namespace Host::Audio
