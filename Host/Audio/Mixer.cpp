#include "Host/Audio/Mixer.h"

#include "Host/Audio/Decoder.h"
#include "Host/Audio/Resampler.h"
#include "Host/Audio/Samples.h"
#include "Host/Audio/StreamReader.h"
#include "Host/Audio/StreamWorker.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Host::Audio {

namespace {

constexpr int kBlockFrames = 512;
constexpr int kMaxGroupDepth = 64;
// Loading reads this many frames at a time, into a buffer that starts at most this large.
constexpr int kLoadChunkFrames = 1 << 16;
constexpr size_t kFirstLoadFrames = 4096;
// Rate tables kept while no voice uses them.
constexpr size_t kCachedResamplers = 8;

int StreamCapacity(int rate)
{
    return std::max(rate, 16384); // about one second ahead
}

// Decodes a whole sound to its real end. The length the header claims is not trusted for sizing:
// the buffer grows with what really decodes, up to the limit of a loaded sound.
Result LoadSamples(Decoder& decoder, const std::shared_ptr<Memory>& memory, Block<int16_t>& out, int64_t& frames)
{
    const size_t channels = static_cast<size_t>(decoder.Channels());
    const size_t maxFrames = Mixer::kMaxLoadedBytes / (channels * sizeof(int16_t));
    const size_t claimed = decoder.Frames() > 0 ? static_cast<size_t>(std::min<int64_t>(decoder.Frames(), kLoadChunkFrames)) : 0;
    size_t capacity = std::min({std::max(claimed, kFirstLoadFrames), static_cast<size_t>(kLoadChunkFrames), maxFrames});
    Block<int16_t> samples(memory, capacity * channels);
    if (!samples)
        return Result::Memory;
    size_t done = 0;
    for (;;) {
        if (done == capacity) {
            if (capacity == maxFrames) {
                int16_t probe[2];
                const int got = decoder.Read(probe, 1);
                if (got < 0)
                    return Result::FileBad;
                if (got > 0)
                    return Result::Memory; // too long to hold in memory
                break;
            }
            const size_t grown = std::min(capacity * 2, maxFrames);
            if (!samples.Resize(grown * channels))
                return Result::Memory;
            capacity = grown;
        }
        const int want = static_cast<int>(std::min<size_t>(capacity - done, kLoadChunkFrames));
        const int got = decoder.Read(samples.data() + done * channels, want);
        if (got < 0 || got > want)
            return Result::FileBad;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    if (done == 0)
        return Result::Format;
    if (done < capacity)
        samples.Resize(done * channels); // when even shrinking fails, the larger block serves
    out = std::move(samples);
    frames = static_cast<int64_t>(done);
    return Result::Ok;
}

} // namespace

struct Mixer::VoiceState {
    bool active = false;
    uint32_t generation = 0;
    std::shared_ptr<Sound> sound;
    std::shared_ptr<StreamReader> stream;
    std::shared_ptr<const Resampler> resampler;
    int group = -1;
    float volume = 1.0f;
    float pan = 0.0f;
    bool paused = true;
    int loops = 0;
    int priority = kDefaultPriority;
    uint64_t order = 0; // start order; lower is older
    // Source frames are numbered along the play, across loop seams: a stream's as its reader
    // numbers them, a loaded sound's the same way, so both read the same frames.
    int64_t passBase = 0;    // number of the current pass's first frame
    int64_t silentBelow = 0; // frames numbered below this are silence (before the start or a seek)
    int64_t frame = 0;       // the position: whole frames into the current pass...
    uint32_t phase = 0;      // ...and the fraction, in units of 1/Up() of the resampler
    // An end that Update has not reported yet.
    bool endPending = false;
    uint32_t endGeneration = 0;
    uint64_t endOrder = 0;
};

Mixer::Mixer(int voices, const MemoryHooks& memory, const FileCallbacks& files)
    : m_memory(std::make_shared<Memory>(memory)),
      m_files(files),
      m_worker(std::make_unique<StreamWorker>([this] { Collect(m_workerCollecting, true); })),
      m_voices(static_cast<size_t>(std::max(voices, 1)))
{
    const size_t count = m_voices.size();
    m_retired.resize(count);
    m_collecting.resize(count);
    m_workerCollecting.resize(count);
    m_endedNow.resize(count);
    m_waits.resize(count);
    const int64_t span = Resampler::MaxSpan(kRate, kBlockFrames);
    m_left.resize(static_cast<size_t>(span));
    m_right.resize(static_cast<size_t>(span));
}

Mixer::~Mixer()
{
    StopDevice();
    {
        std::lock_guard lock(m_lock);
        for (auto& voice : m_voices)
            if (voice.active)
                End(voice, false);
    }
    Collect(m_collecting, false);
    m_resamplers.clear();
    m_worker.reset();
}

// ---- device

namespace {
void DeviceCallback(void* user, Uint8* stream, int bytes)
{
    static_cast<Mixer*>(user)->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}
} // namespace

Result Mixer::StartDevice()
{
    if (m_device)
        return Result::Ok;
    // Audio starts the library's event loop, which would otherwise catch the interrupt and
    // termination signals and only queue a quit event for them: a program that never reads its
    // events (no window, or none yet) could then only be killed. Like the video's start, it
    // leaves the signals to the engine.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Result::Output;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &DeviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0 && SDL_AudioInit("dummy") == 0) {
        // No sound hardware: play into a silent device, so sounds still run their course in time.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Result::Output;
    }
    m_device = device;
    SDL_PauseAudioDevice(device, 0);
    return Result::Ok;
}

void Mixer::StopDevice()
{
    if (!m_device)
        return;
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_device = 0;
}

// ---- sounds

Result Mixer::CreateSound(const std::string& name, bool stream, std::shared_ptr<Sound>& out)
{
    std::unique_ptr<Decoder> decoder;
    Result result = OpenDecoder(m_files, name, decoder);
    if (result != Result::Ok)
        return result;
    auto sound = std::make_shared<Sound>();
    sound->m_name = name;
    sound->m_stream = stream;
    sound->m_channels = decoder->Channels();
    sound->m_rate = decoder->Rate();
    sound->m_frames = decoder->Frames();
    if (!stream) {
        result = LoadSamples(*decoder, m_memory, sound->m_samples, sound->m_frames);
        if (result != Result::Ok)
            return result;
    }
    out = std::move(sound);
    return Result::Ok;
}

void Mixer::ReleaseSound(const std::shared_ptr<Sound>& sound)
{
    if (!sound)
        return;
    {
        std::lock_guard lock(m_lock);
        for (auto& voice : m_voices)
            if (voice.active && voice.sound == sound)
                End(voice, false);
    }
    Collect(m_collecting, false);
}

// ---- groups

bool Mixer::ValidGroup(int group) const
{
    return group >= 0 && group < static_cast<int>(m_groups.size()) && m_groups[group].alive;
}

int Mixer::NewGroup()
{
    // Arrays grow outside the lock, so the audio thread never waits on memory.
    std::vector<GroupState> groups;
    std::vector<float> gain;
    std::vector<char> paused;
    for (;;) {
        std::unique_lock lock(m_lock);
        for (size_t i = 0; i < m_groups.size(); ++i) {
            if (!m_groups[i].alive) {
                m_groups[i] = GroupState{true};
                return static_cast<int>(i);
            }
        }
        const size_t size = m_groups.size();
        if (size == m_groups.capacity() || size == m_groupGain.capacity() || size == m_groupPaused.capacity()) {
            if (groups.capacity() <= size) {
                lock.unlock();
                groups.reserve(2 * size + 16);
                gain.reserve(2 * size + 16);
                paused.reserve(2 * size + 16);
                continue;
            }
            groups.assign(m_groups.begin(), m_groups.end());
            gain.assign(m_groupGain.begin(), m_groupGain.end());
            paused.assign(m_groupPaused.begin(), m_groupPaused.end());
            m_groups.swap(groups);
            m_groupGain.swap(gain);
            m_groupPaused.swap(paused);
        }
        m_groups.push_back(GroupState{true});
        m_groupGain.push_back(1.0f);
        m_groupPaused.push_back(0);
        return static_cast<int>(size);
    } // the old arrays go after the lock
}

Result Mixer::ReleaseGroup(int group)
{
    std::lock_guard lock(m_lock);
    if (!ValidGroup(group))
        return Result::InvalidHandle;
    for (auto& voice : m_voices)
        if (voice.active && voice.group == group)
            voice.group = -1;
    for (auto& other : m_groups)
        if (other.alive && other.parent == group)
            other.parent = -1;
    m_groups[group] = GroupState{};
    return Result::Ok;
}

Result Mixer::AttachGroup(int child, int parent)
{
    std::lock_guard lock(m_lock);
    if (!ValidGroup(child) || !ValidGroup(parent))
        return Result::InvalidHandle;
    for (int at = parent, depth = 0; at >= 0; at = m_groups[at].parent, ++depth)
        if (at == child || depth >= kMaxGroupDepth)
            return Result::InvalidParam; // would make a cycle, or a tree too deep to walk
    m_groups[child].parent = parent;
    return Result::Ok;
}

Result Mixer::SetGroupVolume(int group, float volume)
{
    std::lock_guard lock(m_lock);
    if (!ValidGroup(group))
        return Result::InvalidHandle;
    if (!std::isfinite(volume))
        return Result::InvalidParam;
    m_groups[group].volume = std::max(volume, 0.0f);
    return Result::Ok;
}

Result Mixer::GetGroupVolume(int group, float& volume) const
{
    std::lock_guard lock(m_lock);
    if (!ValidGroup(group))
        return Result::InvalidHandle;
    volume = m_groups[group].volume;
    return Result::Ok;
}

Result Mixer::SetGroupPaused(int group, bool paused)
{
    std::lock_guard lock(m_lock);
    if (!ValidGroup(group))
        return Result::InvalidHandle;
    m_groups[group].paused = paused;
    return Result::Ok;
}

Result Mixer::GetGroupPaused(int group, bool& paused) const
{
    std::lock_guard lock(m_lock);
    if (!ValidGroup(group))
        return Result::InvalidHandle;
    paused = m_groups[group].paused;
    return Result::Ok;
}

Result Mixer::StopGroup(int group)
{
    {
        std::lock_guard lock(m_lock);
        if (!ValidGroup(group))
            return Result::InvalidHandle;
        for (auto& voice : m_voices) {
            if (!voice.active)
                continue;
            for (int at = voice.group, depth = 0; at >= 0 && depth < kMaxGroupDepth; at = m_groups[at].parent, ++depth) {
                if (at == group) {
                    End(voice, false);
                    break;
                }
            }
        }
    }
    Collect(m_collecting, false);
    return Result::Ok;
}

// ---- voices

Mixer::VoiceState* Mixer::Find(Voice voice)
{
    if (voice.index < 0 || voice.index >= static_cast<int>(m_voices.size()))
        return nullptr;
    VoiceState& state = m_voices[voice.index];
    return state.active && state.generation == voice.generation ? &state : nullptr;
}

const Mixer::VoiceState* Mixer::Find(Voice voice) const
{
    return const_cast<Mixer*>(this)->Find(voice);
}

void Mixer::End(VoiceState& voice, bool notify)
{
    const size_t index = static_cast<size_t>(&voice - m_voices.data());
    if (notify) {
        voice.endPending = true;
        voice.endGeneration = voice.generation;
        voice.endOrder = ++m_endCount;
    }
    ++voice.generation;
    voice.active = false;
    if (voice.stream)
        voice.stream->Finish(); // the worker lets go of it
    // Only moved here: the last reference may free sample data or close a file through the
    // user's callbacks, which must not happen under the lock or on the audio thread. The slot
    // is empty, as only Start revives a voice and it empties the slot first.
    Retired& retired = m_retired[index];
    retired.sound = std::move(voice.sound);
    retired.stream = std::move(voice.stream);
    retired.resampler = std::move(voice.resampler);
    m_retiring.store(true, std::memory_order_release);
}

void Mixer::Collect(std::vector<Retired>& staging, bool onlyWhenRetiring)
{
    if (onlyWhenRetiring && !m_retiring.load(std::memory_order_acquire))
        return; // the worker's rounds leave the locks alone while nothing ends
    // One collector at a time, so that a control call returns only once what it ended is gone,
    // even when the worker happened to pick it up. `staging` is empty and as long as m_retired,
    // so the swaps under the mixer's lock never allocate.
    std::lock_guard collecting(m_collectLock);
    m_retiring.store(false, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_lock);
        for (size_t i = 0; i < m_retired.size(); ++i)
            std::swap(m_retired[i], staging[i]);
    }
    for (auto& retired : staging)
        retired = Retired{};
}

std::shared_ptr<const Resampler> Mixer::ResamplerFor(int rate)
{
    const auto found = m_resamplers.find(rate);
    if (found != m_resamplers.end())
        return found->second;
    if (m_resamplers.size() >= kCachedResamplers)
        std::erase_if(m_resamplers, [](const auto& entry) { return entry.second.use_count() == 1; });
    auto resampler = Resampler::Create(rate, kRate, m_memory);
    if (resampler)
        m_resamplers.emplace(rate, resampler);
    return resampler;
}

Result Mixer::Start(const std::shared_ptr<Sound>& sound, Voice& out, int priority)
{
    if (!sound || sound->Frames() <= 0)
        return Result::InvalidParam;
    priority = std::clamp(priority, 0, kLowestPriority);
    std::shared_ptr<const Resampler> resampler = ResamplerFor(sound->Rate());
    if (!resampler)
        return Result::Memory;
    std::shared_ptr<StreamReader> reader;
    if (sound->IsStream()) {
        // Every play of a stream decodes on its own; two plays never share a decoder. The stream
        // worker opens it: a play that cannot open its file ends where a stream that fails ends.
        StreamReader::Opener opener = [files = m_files, name = sound->Name()](std::unique_ptr<Decoder>& decoder) {
            return OpenDecoder(files, name, decoder);
        };
        reader = std::make_shared<StreamReader>(std::move(opener), sound->Channels(), sound->Rate(), m_memory,
                                                StreamCapacity(sound->Rate()));
        if (!reader->Valid())
            return Result::Memory;
    }

    Retired previous; // released after the lock
    Ended unreported;
    {
        std::lock_guard lock(m_lock);
        VoiceState* chosen = nullptr;
        for (auto& voice : m_voices) {
            if (!voice.active) {
                chosen = &voice;
                break;
            }
        }
        if (!chosen) {
            // Least important first, then the oldest.
            for (auto& voice : m_voices)
                if (!chosen || voice.priority > chosen->priority ||
                    (voice.priority == chosen->priority && voice.order < chosen->order))
                    chosen = &voice;
            if (chosen->priority < priority)
                return Result::NoFreeVoice;
            End(*chosen, false);
        }
        VoiceState& voice = *chosen;
        const int index = static_cast<int>(&voice - m_voices.data());
        std::swap(previous, m_retired[static_cast<size_t>(index)]);
        if (voice.endPending)
            unreported = Ended{voice.endOrder, Voice{index, voice.endGeneration}};
        const uint32_t generation = voice.generation;
        voice = VoiceState{};
        voice.active = true;
        voice.generation = generation;
        voice.sound = sound;
        voice.stream = reader;
        voice.resampler = std::move(resampler);
        voice.priority = priority;
        voice.order = ++m_startCount;
        out = Voice{index, generation};
    }
    if (unreported.order)
        m_endedBefore.push_back(unreported);
    if (reader)
        m_worker->Add(std::move(reader));
    return Result::Ok;
}

Result Mixer::SetGroup(Voice voice, int group)
{
    std::lock_guard lock(m_lock);
    VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    if (group != -1 && !ValidGroup(group))
        return Result::InvalidParam;
    state->group = group;
    return Result::Ok;
}

Result Mixer::SetVolume(Voice voice, float volume)
{
    std::lock_guard lock(m_lock);
    VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    if (!std::isfinite(volume))
        return Result::InvalidParam;
    state->volume = std::max(volume, 0.0f);
    return Result::Ok;
}

Result Mixer::GetVolume(Voice voice, float& volume) const
{
    std::lock_guard lock(m_lock);
    const VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    volume = state->volume;
    return Result::Ok;
}

Result Mixer::SetPan(Voice voice, float pan)
{
    std::lock_guard lock(m_lock);
    VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    if (!std::isfinite(pan))
        return Result::InvalidParam;
    state->pan = std::clamp(pan, -1.0f, 1.0f);
    return Result::Ok;
}

Result Mixer::SetPaused(Voice voice, bool paused)
{
    std::lock_guard lock(m_lock);
    VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    state->paused = paused;
    return Result::Ok;
}

Result Mixer::GetPaused(Voice voice, bool& paused) const
{
    std::lock_guard lock(m_lock);
    const VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    paused = state->paused;
    return Result::Ok;
}

Result Mixer::Stop(Voice voice)
{
    {
        std::lock_guard lock(m_lock);
        VoiceState* state = Find(voice);
        if (!state)
            return Result::InvalidHandle;
        End(*state, false);
    }
    Collect(m_collecting, false);
    return Result::Ok;
}

Result Mixer::SetPositionMs(Voice voice, uint32_t ms)
{
    {
        std::lock_guard lock(m_lock);
        VoiceState* state = Find(voice);
        if (!state)
            return Result::InvalidHandle;
        const int64_t frame = static_cast<int64_t>(ms) * state->sound->Rate() / 1000;
        // A stream's real length, once its decoder has found it, rules over the header's.
        const int64_t known = state->stream ? state->stream->Length() : -1;
        if (frame >= (known >= 0 ? known : state->sound->Frames()))
            return Result::InvalidParam;
        // The filter's lead-in before the position is read too, so a jump sounds the same
        // whether the sound is loaded or streamed.
        const int64_t lead = std::max<int64_t>(frame - state->resampler->Before(), 0);
        if (state->stream) {
            const auto number = static_cast<int64_t>(state->stream->Seek(lead));
            state->passBase = number - lead;
            state->silentBelow = number;
        } else {
            state->silentBelow = state->passBase + lead;
        }
        state->frame = frame;
        state->phase = 0;
        if (!state->stream)
            return Result::Ok;
    }
    m_worker->Wake();
    return Result::Ok;
}

Result Mixer::GetPositionMs(Voice voice, uint32_t& ms) const
{
    std::lock_guard lock(m_lock);
    const VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    const double frames = static_cast<double>(state->frame) + static_cast<double>(state->phase) / state->resampler->Up();
    ms = static_cast<uint32_t>(std::min(frames * 1000.0 / state->sound->Rate(), 4294967295.0));
    return Result::Ok;
}

Result Mixer::SetLoops(Voice voice, int loops)
{
    std::lock_guard lock(m_lock);
    VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    if (loops < -1)
        return Result::InvalidParam;
    state->loops = loops;
    return Result::Ok;
}

Result Mixer::SetPriority(Voice voice, int priority)
{
    std::lock_guard lock(m_lock);
    VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    if (priority < 0 || priority > kLowestPriority)
        return Result::InvalidParam;
    state->priority = priority;
    return Result::Ok;
}

Result Mixer::GetPriority(Voice voice, int& priority) const
{
    std::lock_guard lock(m_lock);
    const VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    priority = state->priority;
    return Result::Ok;
}

Result Mixer::IsStream(Voice voice, bool& stream) const
{
    std::lock_guard lock(m_lock);
    const VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    stream = state->sound->IsStream();
    return Result::Ok;
}

Result Mixer::IsPlaying(Voice voice, bool& playing) const
{
    std::lock_guard lock(m_lock);
    playing = Find(voice) != nullptr;
    return Result::Ok;
}

void Mixer::Update(const std::function<void(Voice)>& ended)
{
    size_t count = 0;
    {
        std::lock_guard lock(m_lock);
        for (size_t i = 0; i < m_voices.size(); ++i) {
            VoiceState& voice = m_voices[i];
            if (voice.endPending) {
                m_endedNow[count++] = Ended{voice.endOrder, Voice{static_cast<int>(i), voice.endGeneration}};
                voice.endPending = false;
            }
        }
    }
    Collect(m_collecting, false);
    std::vector<Ended> done;
    done.swap(m_endedBefore);
    done.insert(done.end(), m_endedNow.begin(), m_endedNow.begin() + static_cast<std::ptrdiff_t>(count));
    std::sort(done.begin(), done.end(), [](const Ended& a, const Ended& b) { return a.order < b.order; });
    if (ended)
        for (const Ended& end : done)
            ended(end.voice);
}

// ---- rendering

void Mixer::Render(float* stereo, int frames)
{
    for (int done = 0; done < frames;) {
        const int n = std::min(kBlockFrames, frames - done);
        if (!m_device)
            WaitForStreams(n);
        {
            std::lock_guard lock(m_lock);
            RenderBlock(stereo + 2 * done, n);
        }
        done += n;
    }
    // A voice that ended here let go of what the worker releases.
    if (m_retiring.load(std::memory_order_acquire))
        m_worker->Nudge();
}

void Mixer::WaitForStreams(int frames)
{
    // Without a device, output is exact: every stream is decoded as far as the next block reads.
    // The waiting happens outside the lock, so control calls go on meanwhile; a stream stopped
    // meanwhile may be let go of here, on the caller's thread (without a device, the main one).
    size_t count = 0;
    {
        std::lock_guard lock(m_lock);
        for (const auto& voice : m_voices) {
            if (!voice.active || voice.paused || !voice.stream)
                continue;
            const Resampler& resampler = *voice.resampler;
            int64_t end = voice.passBase + voice.frame - resampler.Before() + resampler.Span(voice.phase, frames);
            const int64_t length = voice.stream->Length();
            if (length >= 0 && voice.loops == 0)
                end = std::min(end, voice.passBase + length); // silence after the last pass
            if (end > voice.silentBelow)
                m_waits[count++] = StreamWait{voice.stream, static_cast<uint64_t>(end)};
        }
    }
    bool woken = false;
    for (size_t i = 0; i < count; ++i) {
        if (!m_waits[i].stream->Decoded(m_waits[i].end)) {
            if (!woken)
                m_worker->Wake(); // it may be asleep until a ring wants filling in real time
            woken = true;
            m_waits[i].stream->WaitFor(m_waits[i].end);
        }
        m_waits[i].stream.reset();
    }
}

void Mixer::RenderBlock(float* stereo, int frames)
{
    std::fill(stereo, stereo + 2 * frames, 0.0f);

    // Effective volume and pause of every group, down from its ancestors.
    const size_t groups = m_groups.size();
    for (size_t g = 0; g < groups; ++g) {
        float gain = 1.0f;
        bool paused = false;
        if (m_groups[g].alive) {
            for (int at = static_cast<int>(g), depth = 0; at >= 0 && depth < kMaxGroupDepth; at = m_groups[at].parent, ++depth) {
                gain *= m_groups[at].volume;
                paused = paused || m_groups[at].paused;
            }
        }
        m_groupGain[g] = gain;
        m_groupPaused[g] = paused;
    }

    for (auto& voice : m_voices) {
        if (!voice.active || voice.paused)
            continue;
        float gain = voice.volume;
        if (voice.group >= 0) {
            if (m_groupPaused[voice.group])
                continue;
            gain *= m_groupGain[voice.group];
        }
        const float left = gain * (voice.pan > 0.0f ? 1.0f - voice.pan : 1.0f);
        const float right = gain * (voice.pan < 0.0f ? 1.0f + voice.pan : 1.0f);
        MixVoice(voice, left, right, stereo, frames);
    }

    for (int i = 0; i < 2 * frames; ++i)
        stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
}

int64_t Mixer::Pull(const VoiceState& voice, int64_t first, int64_t count, int64_t& length, bool samples)
{
    const Sound& sound = *voice.sound;
    const int channels = sound.Channels();
    float* left = m_left.data();
    float* right = m_right.data();
    auto silence = [&](int64_t from, int64_t to) {
        if (!samples)
            return;
        std::fill(left + from, left + to, 0.0f);
        std::fill(right + from, right + to, 0.0f);
    };
    int64_t done = std::clamp<int64_t>(voice.silentBelow - first, 0, count);
    silence(0, done);

    if (!voice.stream) {
        // The loaded data, pass after pass while the voice loops on, silence after the last.
        length = sound.Frames();
        while (done < count) {
            const int64_t offset = first + done - voice.passBase;
            if (offset >= length && voice.loops == 0) {
                silence(done, count);
                break;
            }
            const int64_t at = (offset % length + length) % length;
            const int64_t run = std::min(count - done, length - at);
            if (samples)
                ToFloats(sound.Samples() + at * channels, channels, run, left + done, right + done);
            done += run;
        }
        // The next block reads on from here: ask for its data now, as a voice's reads are too
        // short and far apart for the processor to notice the pattern.
        const int64_t next = (first + count - voice.passBase) % length;
        if (samples && next >= 0) {
            const auto* from = reinterpret_cast<const char*>(sound.Samples() + next * channels);
            const auto* to = reinterpret_cast<const char*>(sound.Samples() + std::min(next + count, length) * channels);
            for (const char* p = from; p < to; p += 64)
                __builtin_prefetch(p);
        }
        return count;
    }

    // The same frames out of the stream's ring, as far as they are decoded.
    const int64_t from = first + done;
    const int got = voice.stream->Fetch(static_cast<uint64_t>(from), static_cast<int>(count - done), samples ? left + done : nullptr,
                                        right + done, length);
    int64_t usable = got;
    bool last = false;
    if (length >= 0 && voice.loops == 0 && from + got >= voice.passBase + length) {
        usable = std::max<int64_t>(voice.passBase + length - from, 0);
        last = true;
    }
    done += usable; // frames fetched past the end of the last pass are overwritten with silence
    if (last) {
        silence(done, count);
        done = count;
    }
    return done;
}

void Mixer::MixVoice(VoiceState& voice, float gainLeft, float gainRight, float* stereo, int frames)
{
    const Resampler& resampler = *voice.resampler;
    const int64_t first = voice.passBase + voice.frame - resampler.Before();
    int64_t length = -1; // of a pass; unknown while a stream's decoder has not reached its end
    // A voice turned all the way down only moves on: its samples are neither converted nor mixed.
    const bool silent = gainLeft == 0.0f && gainRight == 0.0f;
    const int64_t available = Pull(voice, first, resampler.Span(voice.phase, frames), length, !silent);
    const float* right = voice.sound->Channels() == 2 ? m_right.data() : nullptr;

    int64_t at = 0; // window index of the next output frame's first tap
    for (int done = 0;;) {
        if (length > 0 && voice.frame >= length) {
            // The end of a pass: the real end of the data, not what a header claimed.
            if (voice.loops == 0) {
                End(voice, true);
                return;
            }
            if (voice.loops > 0)
                --voice.loops;
            voice.frame -= length;
            voice.passBase += length;
            continue;
        }
        if (done >= frames)
            break;
        int64_t n = resampler.Feedable(at, voice.phase, available, frames - done);
        if (length > 0)
            n = std::min(n, resampler.OutputsToAdvance(length - voice.frame, voice.phase));
        if (n <= 0) {
            // The decoder is behind: hold here and go on next block; or it failed, and this is the end.
            if (voice.stream && voice.stream->Failed()) {
                End(voice, true);
                return;
            }
            break;
        }
        const int64_t before = at;
        if (silent)
            resampler.Skip(at, voice.phase, static_cast<int>(n));
        else
            resampler.Mix(m_left.data(), right, at, voice.phase, static_cast<int>(n), gainLeft, gainRight, stereo + 2 * done);
        voice.frame += at - before;
        done += static_cast<int>(n);
    }
    if (voice.stream)
        voice.stream->Drop(static_cast<uint64_t>(std::max<int64_t>(voice.passBase + voice.frame - resampler.Before(), 0)));
}

} // namespace Host::Audio
