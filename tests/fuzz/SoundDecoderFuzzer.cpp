// Feeds arbitrary bytes to the sound decoders as a file: opening, decoding to the end and seeking
// must never read out of bounds, hang or crash, whatever the file holds.

#include "Host/Audio/Decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct MemoryFile {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};

Host::Audio::FileCallbacks Callbacks(MemoryFile& file)
{
    Host::Audio::FileCallbacks c;
    c.user = &file;
    c.open = [](void* user, const char*, uint32_t* size, void** handle) {
        *size = static_cast<MemoryFile*>(user)->size;
        *handle = user;
        return Host::Audio::Result::Ok;
    };
    c.close = [](void*, void*) { return Host::Audio::Result::Ok; };
    c.read = [](void*, void* handle, void* buffer, uint32_t size, uint32_t* read) {
        auto* f = static_cast<MemoryFile*>(handle);
        *read = std::min(size, f->size - f->position);
        if (*read)
            std::memcpy(buffer, f->data + f->position, *read);
        f->position += *read;
        return *read < size ? Host::Audio::Result::FileEof : Host::Audio::Result::Ok;
    };
    c.seek = [](void*, void* handle, uint32_t position) {
        auto* f = static_cast<MemoryFile*>(handle);
        if (position > f->size)
            return Host::Audio::Result::FileCouldNotSeek;
        f->position = position;
        return Host::Audio::Result::Ok;
    };
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    MemoryFile file{data, static_cast<uint32_t>(size), 0};
    std::unique_ptr<Host::Audio::Decoder> decoder;
    if (Host::Audio::OpenDecoder(Callbacks(file), "input", decoder) != Host::Audio::Result::Ok)
        return 0;
    std::vector<int16_t> frames(4096 * static_cast<size_t>(decoder->Channels()));
    int64_t total = 0;
    for (int rounds = 0; rounds < 4096; ++rounds) {
        const int got = decoder->Read(frames.data(), 4096);
        if (got <= 0)
            break;
        total += got;
    }
    if (decoder->Frames() > 1)
        decoder->Seek(decoder->Frames() / 2);
    decoder->Read(frames.data(), 16);
    return total >= 0 ? 0 : 1;
}
