#pragma once
// Encodes a sound as Ogg Vorbis (variable bit rate) into a file. The stream's serial number is
// given by the caller, so the same sound always gives the same bytes.

#include "Synth.h"

#include <string>

namespace SoundMaker {

// Throws std::runtime_error naming the file when it cannot be encoded or written.
void WriteOgg(const std::string& path, const Sound& sound, float quality, int serial);

} // namespace SoundMaker
