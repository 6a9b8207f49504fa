/*
 * Opens a file through the callbacks, reads its first four bytes and hands the rewound file to the
 * Ogg or WAV decoder they name.
 */
#include "Host/Audio/Decoder.h"

#include "Host/Audio/OggDecoder.h"
#include "Host/Audio/WavDecoder.h"

#include <cstring>

namespace Host::Audio {

namespace {
thread_local int64_t t_decodersOpened = 0;
}

int64_t DecodersOpenedOnThisThread()
{
    return t_decodersOpened;
}

Result OpenDecoder(const FileCallbacks& callbacks, const std::string& name, std::unique_ptr<Decoder>& out)
{
    ++t_decodersOpened;
    auto file = std::make_unique<FileSource>();
    Result result = file->Open(callbacks, name);
    if (result != Result::Ok)
        return result;
    char signature[4] = {};
    // A file under four bytes or a failed read (-1) ends here as a format error.
    if (file->Read(signature, 4) != 4)
        return Result::Format;
    // Undoes the four-byte read, so the decoder starts at byte 0.
    result = file->Seek(0);
    if (result != Result::Ok)
        return result;
    if (std::memcmp(signature, "OggS", 4) == 0)
        return OggDecoder::Open(std::move(file), out);
    if (std::memcmp(signature, "RIFF", 4) == 0)
        return WavDecoder::Open(std::move(file), out);
    return Result::Format;
}

} // namespace Host::Audio
