#include "Host/Audio/Mixer.h"

#include "Host/Audio/Decoder.h"
#include "Host/Audio/StreamReader.h"
#include "Host/Audio/StreamWorker.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Host::Audio {

namespace {

constexpr int kBlockFrames = 512;
constexpr int kMaxGroupDepth = 64;

int StreamCapacity(int rate)
{
    return std::max(rate, 16384); // about one second ahead
}

} // namespace

struct Mixer::VoiceState {
    bool active = false;
    uint32_t generation = 0;
    std::shared_ptr<Sound> sound;
    std::shared_ptr<StreamReader> stream;
    int group = -1;
    float volume = 1.0f;
    float pan = 0.0f;
    bool paused = true;
    int loops = 0;
    int priority = kDefaultPriority;
    uint64_t order = 0;      // start order; lower is older
    double position = 0.0;   // in source frames, within the current pass
    uint64_t passBase = 0;   // stream frame number of the current pass's first frame
    double step = 1.0;       // source frames per output frame
};

Mixer::Mixer(int voices, const MemoryHooks& memory, const FileCallbacks& files)
    : m_memory(std::make_shared<Memory>(memory)),
      m_files(files),
      m_worker(std::make_unique<StreamWorker>()),
      m_voices(static_cast<size_t>(std::max(voices, 1)))
{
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
        const int channels = sound->m_channels;
        Block<int16_t> samples(m_memory, static_cast<size_t>(sound->m_frames) * channels);
        if (!samples)
            return Result::Memory;
        int64_t done = 0;
        while (done < sound->m_frames) {
            const int want = static_cast<int>(std::min<int64_t>(sound->m_frames - done, 1 << 16));
            const int got = decoder->Read(samples.data() + done * channels, want);
            if (got < 0)
                return Result::FileBad;
            if (got == 0)
                break;
            done += got;
        }
        if (done == 0)
            return Result::Format;
        if (done < sound->m_frames) {
            if (!samples.Resize(static_cast<size_t>(done) * channels))
                return Result::Memory;
            sound->m_frames = done;
        }
        sound->m_samples = std::move(samples);
    }
    out = std::move(sound);
    return Result::Ok;
}

void Mixer::ReleaseSound(const std::shared_ptr<Sound>& sound)
{
    if (!sound)
        return;
    std::lock_guard lock(m_lock);
    for (auto& voice : m_voices)
        if (voice.active && voice.sound == sound)
            End(voice, false);
}

// ---- groups

bool Mixer::ValidGroup(int group) const
{
    return group >= 0 && group < static_cast<int>(m_groups.size()) && m_groups[group].alive;
}

int Mixer::NewGroup()
{
    std::lock_guard lock(m_lock);
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (!m_groups[i].alive) {
            m_groups[i] = GroupState{true};
            return static_cast<int>(i);
        }
    }
    m_groups.push_back(GroupState{true});
    return static_cast<int>(m_groups.size() - 1);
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
    if (notify)
        m_ended.push_back(Voice{static_cast<int>(&voice - m_voices.data()), voice.generation});
    ++voice.generation;
    voice.active = false;
    if (voice.stream) {
        voice.stream->Finish(); // the worker lets go of it and closes its file
        voice.stream.reset();
    }
    voice.sound.reset();
}

Result Mixer::Start(const std::shared_ptr<Sound>& sound, Voice& out, int priority)
{
    if (!sound || sound->Frames() <= 0)
        return Result::InvalidParam;
    priority = std::clamp(priority, 0, kLowestPriority);
    std::shared_ptr<StreamReader> reader;
    if (sound->IsStream()) {
        // Every play of a stream decodes on its own; two plays never share a decoder.
        std::unique_ptr<Decoder> decoder;
        const Result result = OpenDecoder(m_files, sound->Name(), decoder);
        if (result != Result::Ok)
            return result;
        if (decoder->Channels() != sound->Channels())
            return Result::Format;
        reader = std::make_shared<StreamReader>(std::move(decoder), m_memory, StreamCapacity(sound->Rate()));
        if (!reader->Valid())
            return Result::Memory;
    }

    std::unique_lock lock(m_lock);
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
    const uint32_t generation = voice.generation;
    voice = VoiceState{};
    voice.active = true;
    voice.generation = generation;
    voice.sound = sound;
    voice.stream = reader;
    voice.priority = priority;
    voice.order = ++m_startCount;
    voice.step = static_cast<double>(sound->Rate()) / kRate;
    out = Voice{static_cast<int>(&voice - m_voices.data()), generation};
    lock.unlock();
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
    std::lock_guard lock(m_lock);
    VoiceState* state = Find(voice);
    if (!state)
        return Result::InvalidHandle;
    End(*state, false);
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
        if (frame >= state->sound->Frames())
            return Result::InvalidParam;
        state->position = static_cast<double>(frame);
        if (state->stream)
            state->passBase = state->stream->Seek(frame) - static_cast<uint64_t>(frame);
        else
            state->passBase = 0;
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
    ms = static_cast<uint32_t>(state->position * 1000.0 / state->sound->Rate());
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
    std::vector<Voice> done;
    {
        std::lock_guard lock(m_lock);
        done.swap(m_ended);
    }
    if (ended)
        for (const Voice& voice : done)
            ended(voice);
}

// ---- rendering

void Mixer::Render(float* stereo, int frames)
{
    std::lock_guard lock(m_lock);
    for (int done = 0; done < frames;) {
        const int n = std::min(kBlockFrames, frames - done);
        RenderBlock(stereo + 2 * done, n);
        done += n;
    }
}

void Mixer::RenderBlock(float* stereo, int frames)
{
    std::fill(stereo, stereo + 2 * frames, 0.0f);

    // Effective volume and pause of every group, down from its ancestors.
    const size_t groups = m_groups.size();
    m_groupGain.assign(groups, 1.0f);
    m_groupPaused.assign(groups, 0);
    for (size_t g = 0; g < groups; ++g) {
        if (!m_groups[g].alive)
            continue;
        float gain = 1.0f;
        bool paused = false;
        for (int at = static_cast<int>(g), depth = 0; at >= 0 && depth < kMaxGroupDepth; at = m_groups[at].parent, ++depth) {
            gain *= m_groups[at].volume;
            paused = paused || m_groups[at].paused;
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

void Mixer::MixVoice(VoiceState& voice, float gainLeft, float gainRight, float* stereo, int frames)
{
    const Sound& sound = *voice.sound;
    const int channels = sound.Channels();
    const int64_t length = sound.Frames();
    constexpr float kScale = 1.0f / 32768.0f;

    // Where the samples come from: the loaded data, or a window of the stream copied out of its ring.
    const int16_t* data = sound.Samples();
    uint64_t windowStart = 0;
    int64_t windowFrames = length;
    if (voice.stream) {
        windowStart = voice.passBase + static_cast<uint64_t>(voice.position);
        const int need = static_cast<int>(std::ceil(voice.step * frames)) + 2;
        if (!m_device)
            voice.stream->WaitFor(windowStart + static_cast<uint64_t>(need));
        m_streamScratch.resize(static_cast<size_t>(need) * channels);
        windowFrames = voice.stream->Fetch(windowStart, need, m_streamScratch.data());
        if (windowFrames == 0 && voice.stream->Failed()) {
            End(voice, true);
            return;
        }
        data = m_streamScratch.data();
    }

    for (int f = 0; f < frames; ++f) {
        const int64_t i = static_cast<int64_t>(voice.position);
        const float t = static_cast<float>(voice.position - static_cast<double>(i));
        // Frame i and the one after it, which is the first frame again when the voice loops on.
        int64_t at0 = i;
        int64_t at1 = i + 1 < length ? i + 1 : (voice.loops != 0 ? (voice.stream ? i + 1 : 0) : -1);
        if (voice.stream) {
            at0 = static_cast<int64_t>(voice.passBase + static_cast<uint64_t>(i) - windowStart);
            if (at1 >= 0)
                at1 = static_cast<int64_t>(voice.passBase + static_cast<uint64_t>(at1) - windowStart);
            if (at0 >= windowFrames || at1 >= windowFrames)
                break; // the decoder is behind: hold here and go on next block
        }
        const int16_t* s0 = data + at0 * channels;
        float l = s0[0] * kScale;
        float r = s0[channels - 1] * kScale;
        if (t != 0.0f) {
            float l1 = 0.0f, r1 = 0.0f;
            if (at1 >= 0) {
                const int16_t* s1 = data + at1 * channels;
                l1 = s1[0] * kScale;
                r1 = s1[channels - 1] * kScale;
            }
            l += (l1 - l) * t;
            r += (r1 - r) * t;
        }
        stereo[2 * f] += l * gainLeft;
        stereo[2 * f + 1] += r * gainRight;

        voice.position += voice.step;
        if (voice.position >= static_cast<double>(length)) {
            if (voice.loops == 0) {
                End(voice, true);
                return;
            }
            if (voice.loops > 0)
                --voice.loops;
            voice.position -= static_cast<double>(length);
            voice.passBase += static_cast<uint64_t>(length);
        }
    }
    if (voice.stream)
        voice.stream->Drop(voice.passBase + static_cast<uint64_t>(voice.position));
}

} // namespace Host::Audio
