#pragma once
// The software mixer: 48 kHz stereo float, a fixed number of voices, a tree of groups.
//
// A voice is addressed by its index and a generation number; once the voice ends, is stopped or
// is stolen, its generation moves on and the old handle is refused with InvalidHandle. Group
// volumes multiply down the tree and a paused group pauses everything below it. Changes take
// effect at the start of the next rendered block. Sources at other rates are resampled with a
// band-limited filter; 48 kHz sources pass through unchanged.
//
// Control calls and Update belong to one thread (the main thread); Render runs on the device's
// thread, or on the caller's without a device. Under the mixer's lock nothing allocates, waits
// or calls the user's callbacks, and the device's thread never releases anything: what an ended
// voice let go of (sound data, a stream's decoder and file) is released by the stream worker,
// which the rendering thread wakes for it (rarely the wake-up slips and it takes the worker's
// longest sleep, a tenth of a second), or on the main thread by the next control call that ends
// voices or by Update.

#include "Host/Audio/Callbacks.h"
#include "Host/Audio/Memory.h"
#include "Host/Audio/Result.h"
#include "Host/Audio/Sound.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Host::Audio {

class Resampler;
class StreamReader;
class StreamWorker;

struct Voice {
    int index = -1;
    uint32_t generation = 0;
    friend bool operator==(const Voice&, const Voice&) = default;
};

class Mixer {
public:
    static constexpr int kRate = 48000;
    // Priorities run from 0 (most important) to 256 (least); new voices start with this one.
    static constexpr int kDefaultPriority = 128;
    static constexpr int kLowestPriority = 256;
    // Decoded samples of one loaded sound may take at most this much memory (about six minutes of
    // 48 kHz stereo); longer sounds are for streaming.
    static constexpr size_t kMaxLoadedBytes = size_t{64} << 20;

    Mixer(int voices, const MemoryHooks& memory = {}, const FileCallbacks& files = {});
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
    ~Mixer();

    // Opens the default audio device (a silent one when there is no sound hardware), which then
    // pulls from Render. Without it, Render is called by hand and waits for streams to be decoded, so its output is exact and repeatable.
    Result StartDevice();
    void StopDevice();
    bool HasDevice() const { return m_device != 0; }

    // Sounds. A loaded sound is decoded here, once, to the real end of its data (the length its
    // header claims is not trusted); one longer than kMaxLoadedBytes is refused with Memory. A
    // stream is only checked here and every play opens its own decoder, on the stream worker; its
    // end and loop seams are where the decoder really ends. Safe to call on any thread: it touches
    // nothing of the mixer's but the file callbacks and the memory hooks.
    Result CreateSound(const std::string& name, bool stream, std::shared_ptr<Sound>& out);
    // Stops every voice playing the sound. Its data lives on until the last reference goes.
    void ReleaseSound(const std::shared_ptr<Sound>& sound);

    // Groups: a new group has no parent, volume 1 and is not paused.
    int NewGroup();
    Result ReleaseGroup(int group);
    Result AttachGroup(int child, int parent);
    Result SetGroupVolume(int group, float volume);
    Result GetGroupVolume(int group, float& volume) const;
    Result SetGroupPaused(int group, bool paused);
    Result GetGroupPaused(int group, bool& paused) const;
    // Stops every voice in the group and the groups below it.
    Result StopGroup(int group);

    // Starts a sound, paused, on a free voice; when all are busy, steals the least important
    // one (the oldest among equals) unless it is more important than `priority`. Nothing is
    // decoded or opened here: a stream's file is opened by the stream worker, and a play whose
    // stream cannot be opened ends as a stream that fails does.
    Result Start(const std::shared_ptr<Sound>& sound, Voice& out, int priority = kDefaultPriority);
    Result SetGroup(Voice voice, int group);
    Result SetVolume(Voice voice, float volume);
    Result GetVolume(Voice voice, float& volume) const;
    // -1 left .. 1 right, balance law: the far side is turned down, the near side stays.
    Result SetPan(Voice voice, float pan);
    Result SetPaused(Voice voice, bool paused);
    Result GetPaused(Voice voice, bool& paused) const;
    Result Stop(Voice voice);
    Result SetPositionMs(Voice voice, uint32_t ms);
    Result GetPositionMs(Voice voice, uint32_t& ms) const;
    // Extra passes after the first: 0 plays once, -1 loops until stopped.
    Result SetLoops(Voice voice, int loops);
    Result SetPriority(Voice voice, int priority);
    Result GetPriority(Voice voice, int& priority) const;
    Result IsStream(Voice voice, bool& stream) const;
    // Ok with false for a voice that is over, rather than an error.
    Result IsPlaying(Voice voice, bool& playing) const;

    // Reports each voice that reached its end since the last call (not stopped or stolen ones).
    void Update(const std::function<void(Voice)>& ended);
    size_t BytesInUse() const { return m_memory->BytesInUse(); }

    // Mixes `frames` frames of interleaved stereo into `stereo`, clamped to -1 .. 1.
    void Render(float* stereo, int frames);

private:
    struct VoiceState;
    struct GroupState {
        bool alive = false;
        int parent = -1;
        float volume = 1.0f;
        bool paused = false;
    };
    // What an ended voice let go of, kept until the main thread releases it outside the lock.
    struct Retired {
        std::shared_ptr<Sound> sound;
        std::shared_ptr<StreamReader> stream;
        std::shared_ptr<const Resampler> resampler;
    };
    struct Ended {
        uint64_t order = 0;
        Voice voice;
    };
    struct StreamWait {
        std::shared_ptr<StreamReader> stream;
        uint64_t end = 0;
    };

    VoiceState* Find(Voice voice);
    const VoiceState* Find(Voice voice) const;
    bool ValidGroup(int group) const;
    void End(VoiceState& voice, bool notify);
    void Collect(std::vector<Retired>& staging, bool onlyWhenRetiring);
    std::shared_ptr<const Resampler> ResamplerFor(int rate);
    void WaitForStreams(int frames);
    void RenderBlock(float* stereo, int frames);
    // Makes window frames [0, count) of source frames from `first` on (as floats in m_left and
    // m_right when `samples`); returns how many are there.
    int64_t Pull(const VoiceState& voice, int64_t first, int64_t count, int64_t& length, bool samples);
    void MixVoice(VoiceState& voice, float gainLeft, float gainRight, float* stereo, int frames);

    std::shared_ptr<Memory> m_memory;
    FileCallbacks m_files;
    std::unique_ptr<StreamWorker> m_worker;

    // Main thread only.
    std::map<int, std::shared_ptr<const Resampler>> m_resamplers; // by source rate
    std::vector<Retired> m_collecting;
    std::vector<Ended> m_endedBefore; // ends of voices restarted before Update reported them
    std::vector<Ended> m_endedNow;

    // The stream worker only.
    std::vector<Retired> m_workerCollecting;

    std::mutex m_collectLock; // held while releasing; never with m_lock held before it

    // The rendering thread only: source frames of one voice as floats, and what it waits for.
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::vector<StreamWait> m_waits;

    mutable std::mutex m_lock; // everything below
    std::vector<VoiceState> m_voices;
    std::vector<Retired> m_retired; // one per voice
    std::atomic<bool> m_retiring{false}; // something was retired since the last collection began
    std::vector<GroupState> m_groups;
    std::vector<float> m_groupGain;
    std::vector<char> m_groupPaused;
    uint64_t m_startCount = 0;
    uint64_t m_endCount = 0;

    uint32_t m_device = 0;
};

} // namespace Host::Audio
