// Feeds arbitrary bytes to the mixer as a sound file, loaded and streamed, and plays both through
// the offline mixer: resampled from the file's rate, looping over the seams, after a seek, and
// released while playing. Nothing may read out of bounds, hang or crash, and what comes out
// stays within full scale.

#include "Host/Audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct MemoryFile {
    const uint8_t* data;
    uint32_t size;
};

// Every open gets its own position: a stream's decoder reads on the worker thread meanwhile.
struct Handle {
    const MemoryFile* file;
    uint32_t position;
};

Host::Audio::FileCallbacks Callbacks(MemoryFile& file)
{
    Host::Audio::FileCallbacks c;
    c.user = &file;
    c.open = [](void* user, const char*, uint32_t* size, void** handle) {
        auto* f = static_cast<MemoryFile*>(user);
        *size = f->size;
        *handle = new Handle{f, 0};
        return Host::Audio::Result::Ok;
    };
    c.close = [](void*, void* handle) {
        delete static_cast<Handle*>(handle);
        return Host::Audio::Result::Ok;
    };
    c.read = [](void*, void* handle, void* buffer, uint32_t size, uint32_t* read) {
        auto* h = static_cast<Handle*>(handle);
        *read = std::min(size, h->file->size - h->position);
        if (*read)
            std::memcpy(buffer, h->file->data + h->position, *read);
        h->position += *read;
        return *read < size ? Host::Audio::Result::FileEof : Host::Audio::Result::Ok;
    };
    c.seek = [](void*, void* handle, uint32_t position) {
        auto* h = static_cast<Handle*>(handle);
        if (position > h->file->size)
            return Host::Audio::Result::FileCouldNotSeek;
        h->position = position;
        return Host::Audio::Result::Ok;
    };
    return c;
}

void Render(Host::Audio::Mixer& mixer, std::vector<float>& out, int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        mixer.Render(out.data(), static_cast<int>(out.size() / 2));
        for (float sample : out)
            if (!(std::abs(sample) <= 1.0f))
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    MemoryFile file{data, static_cast<uint32_t>(size)};
    Host::Audio::Mixer mixer(4, {}, Callbacks(file));
    std::vector<std::shared_ptr<Host::Audio::Sound>> sounds;
    std::vector<Host::Audio::Voice> voices;
    for (bool stream : {false, true}) {
        std::shared_ptr<Host::Audio::Sound> sound;
        if (mixer.CreateSound("input", stream, sound) != Host::Audio::Result::Ok)
            continue;
        Host::Audio::Voice voice;
        if (mixer.Start(sound, voice) != Host::Audio::Result::Ok)
            continue;
        mixer.SetLoops(voice, 2);
        mixer.SetPan(voice, stream ? 0.5f : -0.5f);
        mixer.SetPaused(voice, false);
        sounds.push_back(sound);
        voices.push_back(voice);
    }
    if (sounds.empty())
        return 0;

    std::vector<float> out(2 * 2048);
    Render(mixer, out, 4);
    // Jump somewhere (possibly past the end, which is refused), play on, then release the
    // sounds while they may still play.
    const uint32_t ms = size > 0 ? data[size / 2] * 7u : 0;
    for (const auto& voice : voices)
        mixer.SetPositionMs(voice, ms);
    Render(mixer, out, 4);
    mixer.Update([](Host::Audio::Voice) {});
    for (const auto& sound : sounds)
        mixer.ReleaseSound(sound);
    Render(mixer, out, 1);
    for (float sample : out)
        if (sample != 0.0f)
            std::abort(); // released sounds are silent
    return 0;
}
