#pragma once
// The engine's only way to make sound: a tree of 17 channel groups, 16 channel slots addressed by
// handles, and a cache of loaded sounds trimmed under a memory budget, over the host mixer.

#include "Host/Audio/Mixer.h"
#include "Host/Audio/SoundLoader.h"
#include "QelEngine/Common/CoreUtils.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/Common/ChannelGroup.h"
#include "QelEngine/Common/SoundChannel.h"
#include "QelEngine/Common/SoundInstance.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qel {

enum class SoundGroupType : int32_t {
    MASTER,
    MUSIC,
    MUSIC_SUB_0,
    MUSIC_SUB_1,
    AMBIENT,
    AMBIENT_SUB_0,
    AMBIENT_SUB_1,
    SFX,
    SFX_SUB_0,
    SFX_SUB_1,
    SFX_SUB_2,
    SFX_SUB_3,
    SFX_SUB_4,
    SFX_SUB_5,
    UI,
    UI_SUB_0,
    UI_SUB_1,
};
constexpr int kSoundGroupCount = 17;
constexpr int kSoundChannelCount = 16;

// The value's name as scene files write it ("MASTER", "SFX_SUB_3", ...); null when out of range.
const char* SoundGroupTypeName(SoundGroupType type);

// Logs "FMOD Error (...) at file ..., line ...: ..." for anything but Ok; never fatal.
bool CheckFmodResult(Host::Audio::Result result, const char* file, int line);
#define QEL_CHECK_SOUND(call) ::Qel::CheckFmodResult((call), __FILE__, __LINE__)

// Where the sound system reads files; by default the bundle system.
class SoundFileAccess {
public:
    virtual ~SoundFileAccess() = default;
    // The file, or null when it cannot be opened; `size` receives its size.
    virtual void* Open(const char* name, uint32_t& size) = 0;
    virtual void Close(void* file) = 0;
    // The count read, negative on a read error.
    virtual int64_t Read(void* file, void* buffer, uint32_t size) = 0;
    // Seeks from the start; the resulting position, negative on an error.
    virtual int64_t Seek(void* file, uint32_t position) = 0;
};

struct SoundSystemOptions {
    bool openDevice = true;
    // Null: the bundle system.
    std::shared_ptr<SoundFileAccess> files;
    // Picks the memory limit (see SoundSystem::MemoryLimitForPlatform).
    int platform = GetPlatform();
    // Receives the memory in use, in megabytes, at most every 250 ms, on the main thread.
    // Empty: the settings variable "FModMemoryUsage".
    std::function<void(float megabytes)> publishMemoryUsage;
};

class SoundSystem {
public:
    using CacheKey = std::pair<std::string, bool>; // file path (normalised), stream flag

    SoundSystem();
    explicit SoundSystem(const SoundSystemOptions& options);
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;
    virtual ~SoundSystem();

    static SoundSystem& Instance();

    bool Initialize();
    bool Shutdown();
    bool IsInitialized() const { return m_system != nullptr; }
    void Update(float seconds);

    uint32_t Play(const std::string& fileName, SoundGroupType group, bool stream);
    uint32_t PlaySound(SoundGroupType group, const std::string& fileName) { return Play(fileName, group, false); }
    uint32_t PlayStream(SoundGroupType group, const std::string& fileName) { return Play(fileName, group, true); }

    void SetChannelVolume(uint32_t handle, float volume, float fade);
    void SetChannelPan(uint32_t handle, float pan, float fade);
    void SetChannelPosition(uint32_t handle, uint32_t milliseconds);
    void ResumeChannel(uint32_t handle, float fade);
    void StopChannel(uint32_t handle, float fade);
    void SetChannelLoopCount(uint32_t handle, int count);
    void SetChannelPriority(uint32_t handle, int priority);

    void SetGroupVolume(SoundGroupType group, float volume, float fade);
    float GetGroupVolume(SoundGroupType group) const;
    void PauseGroup(SoundGroupType group, float fade);
    void ResumeGroup(SoundGroupType group, float fade);
    // The application pauses every sound while it is inactive (no fades).
    void SetApplicationActive(bool active);

    // The cached sound or stream, loaded (or waited for, when it was prepared) on first request;
    // null (after logging) when it cannot be had.
    SoundInstance* GetSound(const std::string& fileName, bool stream);
    // Loads the sound, or checks the stream, on the loader's thread ahead of its first play, and
    // caches it as the latest requested. Nothing is done for a name already cached, nor while the
    // cache is at the memory limit's trimming threshold: preparing never pushes a sound out. The
    // loader begins each load only below that threshold, with the loads before it counted; one it
    // passes over is loaded at the sound's first request, which trims the cache as any new sound does.
    void Prepare(const std::string& fileName, bool stream);
    // Waits until everything prepared so far is loaded.
    void WaitUntilPrepared();
    // Unloads the sound and the stream of that name; the name must be cached.
    void UnloadSound(const std::string& fileName);
    uint32_t FindChannelOfSound(const std::string& fileName, uint32_t afterHandle) const;
    size_t GetMemoryUsage() const;

    uint32_t GetMemoryLimit() const { return m_memoryLimit; }
    void SetMemoryLimit(uint32_t bytes);
    static uint32_t MemoryLimitForPlatform(int platform);

    // Bytes the mixer holds through the memory callbacks, across the process.
    static int64_t MemoryInUse() { return s_memoryInUse.load(std::memory_order_relaxed); }

    // Inspection, mostly for the application's overlay and for tests.
    const std::vector<CacheKey>& GetCacheOrder() const { return m_cacheOrder; }
    const SoundChannel& GetChannel(int index) const { return m_channels[index]; }
    Host::Audio::Mixer* GetMixer() const { return m_system.get(); }

    // The mixer's callbacks; `user` is the sound system. They may run on the stream worker thread.
    static Host::Audio::Result FileOpen(void* user, const char* name, uint32_t* size, void** handle);
    static Host::Audio::Result FileClose(void* user, void* handle);
    static Host::Audio::Result FileRead(void* user, void* handle, void* buffer, uint32_t size, uint32_t* bytesRead);
    static Host::Audio::Result FileSeek(void* user, void* handle, uint32_t position);
    static void* MemoryAlloc(size_t size);
    static void* MemoryRealloc(void* block, size_t size);
    static void MemoryFree(void* block);

private:
    // The cache's key: the file's path in one spelling, so "Data\\Sound\\a.ogg" and
    // "Data/Sound/a.ogg" are one sound.
    static CacheKey KeyOf(const std::string& fileName, bool stream);
    SoundChannel* FindSlot(uint32_t handle);
    ChannelGroup* FindGroup(SoundGroupType group) const;
    void UnloadEntry(const CacheKey& key);
    // Unloads the least recently requested sounds that are not playing until the memory in use is
    // below the trimming threshold (with a limit set).
    void Trim();
    bool IsPlaying(const SoundInstance* sound) const;
    void OnChannelEnded(Host::Audio::Voice channel);
    void PublishMemoryUsage();
    size_t TrimThreshold() const { return static_cast<size_t>(m_memoryLimit * 0.85); }

    std::unique_ptr<Host::Audio::Mixer> m_system;
    std::unique_ptr<Host::Audio::SoundLoader> m_loader;
    std::map<CacheKey, std::unique_ptr<SoundInstance>> m_cache;
    std::vector<std::unique_ptr<ChannelGroup>> m_groups;
    std::array<SoundChannel, kSoundChannelCount> m_channels;
    std::vector<CacheKey> m_cacheOrder; // least recently requested first
    uint32_t m_serial = 0;
    uint32_t m_memoryLimit = 0;

    SoundSystemOptions m_options;
    std::shared_ptr<SoundFileAccess> m_files;
    uint32_t m_lastPublication = 0;
    bool m_published = false;

    static inline std::atomic<int64_t> s_memoryInUse{0};
};

using SoundSystemSingleton = SubSystemSingleton<SoundSystem, SoundSystem>;

} // namespace Qel
