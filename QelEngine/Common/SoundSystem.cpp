/*
 * Plays cached sounds through a fixed set of channel slots on a host mixer. Play gets the sound
 * from GetSound, which finds or loads it, starts a voice, binds the slot with the voice's index
 * and returns a handle that later channel calls resolve through FindSlot. m_cache owns the sounds
 * and m_cacheOrder lists their keys by latest request, so the two must change together. Update has
 * to run regularly, since it resets the slots of ended voices. The mixer reads files and takes
 * memory through the static callbacks.
 */
#include "QelEngine/Common/SoundSystem.h"

#include "Host/Os/Time.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/VarManager.h"

#include <algorithm>
#include <climits>

namespace Qel {

namespace {

// Indexed by the enum value, so the order must stay that of SoundGroupType.
constexpr const char* kGroupNames[kSoundGroupCount] = {
    "MASTER", "MUSIC",     "MUSIC_SUB_0", "MUSIC_SUB_1", "AMBIENT",   "AMBIENT_SUB_0", "AMBIENT_SUB_1", "SFX",     "SFX_SUB_0",
    "SFX_SUB_1", "SFX_SUB_2", "SFX_SUB_3", "SFX_SUB_4", "SFX_SUB_5", "UI",            "UI_SUB_0",      "UI_SUB_1",
};

constexpr uint32_t kPublicationIntervalMs = 250;

// Sound files come through the bundle system, so packed bundles serve sound too.
class BundleSoundFiles final : public SoundFileAccess {
public:
    // The bundle system must outlive the sound system, whose shutdown still closes stream files.
    BundleSoundFiles() { BundleSystem::Instance(); }

    void* Open(const char* name, uint32_t& size) override
    {
        BundleSystem& bundles = BundleSystem::Instance();
        FileHandle* file = bundles.OpenFile(name, ModeRead | ModeShareRead);
        if (!file)
            return nullptr;
        const int64_t length = bundles.GetFileSize(file);
        // Sizes are handed on as 32 bits, so a negative or larger length is refused. The file is
        // closed here because the caller gets null and has nothing left to close.
        if (length < 0 || length > static_cast<int64_t>(UINT32_MAX)) {
            bundles.CloseFile(file);
            return nullptr;
        }
        size = static_cast<uint32_t>(length);
        return file;
    }
    void Close(void* file) override { BundleSystem::Instance().CloseFile(static_cast<FileHandle*>(file)); }
    int64_t Read(void* file, void* buffer, uint32_t size) override
    {
        const auto count = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
        return BundleSystem::Instance().ReadFile(static_cast<FileHandle*>(file), buffer, count);
    }
    int64_t Seek(void* file, uint32_t position) override
    {
        return BundleSystem::Instance().SeekFile(static_cast<FileHandle*>(file), position, Stream::FromStart);
    }
};

} // namespace

const char* SoundGroupTypeName(SoundGroupType type)
{
    const int index = static_cast<int>(type);
    return index >= 0 && index < kSoundGroupCount ? kGroupNames[index] : nullptr;
}

bool CheckFmodResult(Host::Audio::Result result, const char* file, int line)
{
    if (result == Host::Audio::Result::Ok)
        return true;
    Error(Sprintf("FMOD Error (%d) at file \"%s\", line %d: %s\n", static_cast<int>(result), file, line,
                  Host::Audio::Describe(result)));
    return false;
}

// ---- construction

SoundSystem::SoundSystem() : SoundSystem(SoundSystemOptions{})
{
}

// m_files is set before Initialize, since the mixer created there reads through it. If the device
// does not start, the object still exists with m_system null, and Play then returns 0.
SoundSystem::SoundSystem(const SoundSystemOptions& options)
    : m_options(options), m_files(options.files ? options.files : std::make_shared<BundleSoundFiles>())
{
    m_memoryLimit = MemoryLimitForPlatform(options.platform);
    Initialize();
}

// Shutdown must run here, while m_files is still held: it is declared after m_system, so member
// destruction alone would let go of it before the mixer.
SoundSystem::~SoundSystem()
{
    Shutdown();
}

SoundSystem& SoundSystem::Instance()
{
    return SoundSystemSingleton::Instance();
}

// The limits are 32 MiB for 1 and 2, 4 MiB for 4 and 6 MiB for 8. Another value gives 0, which
// Trim and Prepare take as no limit.
uint32_t SoundSystem::MemoryLimitForPlatform(int platform)
{
    switch (platform) {
    case 1:
    case 2: return 0x2000000;
    case 4: return 0x400000;
    case 8: return 0x600000;
    default:
        Warning("No sound memory limit specified for this platform\n");
        return 0;
    }
}

// Shuts down first, so it can be called again on a running system. m_serial carries on across a
// restart, which keeps handles from before it from matching new ones.
bool SoundSystem::Initialize()
{
    if (!Shutdown())
        return false;
    const Host::Audio::MemoryHooks memory{&MemoryAlloc, &MemoryRealloc, &MemoryFree};
    const Host::Audio::FileCallbacks files{this, &FileOpen, &FileClose, &FileRead, &FileSeek};
    m_system = std::make_unique<Host::Audio::Mixer>(kSoundChannelCount, memory, files);
    m_loader = std::make_unique<Host::Audio::SoundLoader>(*m_system);
    SetMemoryLimit(m_memoryLimit);
    if (m_options.openDevice && !QEL_CHECK_SOUND(m_system->StartDevice())) {
        Shutdown();
        return false;
    }
    for (auto& slot : m_channels)
        slot.Reset();
    for (int i = 0; i < kSoundGroupCount; ++i)
        m_groups.push_back(std::make_unique<ChannelGroup>(*m_system));
    using G = SoundGroupType;
    // Sixteen edges give each group except MASTER one parent. Groups sit in m_groups by enum
    // value, and a parent's value is lower than its children's, which Shutdown relies on.
    const std::pair<G, G> edges[] = {
        {G::MASTER, G::MUSIC},       {G::MASTER, G::AMBIENT},         {G::MASTER, G::SFX},             {G::MASTER, G::UI},
        {G::MUSIC, G::MUSIC_SUB_0},  {G::MUSIC, G::MUSIC_SUB_1},      {G::AMBIENT, G::AMBIENT_SUB_0}, {G::AMBIENT, G::AMBIENT_SUB_1},
        {G::SFX, G::SFX_SUB_0},      {G::SFX, G::SFX_SUB_1},          {G::SFX, G::SFX_SUB_2},         {G::SFX, G::SFX_SUB_3},
        {G::SFX, G::SFX_SUB_4},      {G::SFX, G::SFX_SUB_5},          {G::UI, G::UI_SUB_0},           {G::UI, G::UI_SUB_1},
    };
    for (const auto& [parent, child] : edges)
        m_groups[static_cast<int>(parent)]->AddGroup(*m_groups[static_cast<int>(child)]);
    return true;
}

// Takes things down from the users to the mixer: slots stop without a fade, sounds are released
// while the mixer exists, and the loader, built on a reference to the mixer, goes before it. A
// repeated call does nothing.
bool SoundSystem::Shutdown()
{
    if (!m_system)
        return true;
    for (auto& slot : m_channels)
        if (slot.GetHandle() != 0)
            slot.Stop(0.0f);
    for (auto& [key, sound] : m_cache)
        sound->Release(*m_system);
    m_cache.clear();
    m_cacheOrder.clear();
    // Going backwards releases each child group before its parent.
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        (*it)->Release();
    m_groups.clear();
    m_loader.reset();
    m_system.reset();
    return true;
}

// ---- frame update

void SoundSystem::Update(float seconds)
{
    if (!m_system)
        return;
    m_system->Update([this](Host::Audio::Voice channel) { OnChannelEnded(channel); });
    PublishMemoryUsage();
    for (auto& group : m_groups)
        group->Update(seconds);
    for (auto& slot : m_channels)
        slot.Update(seconds);
}

void SoundSystem::OnChannelEnded(Host::Audio::Voice channel)
{
    // Only the slot that still holds this very voice: its index may already serve a newer sound.
    if (channel.index >= 0 && channel.index < kSoundChannelCount && m_channels[channel.index].Holds(channel))
        m_channels[channel.index].Reset();
}

void SoundSystem::PublishMemoryUsage()
{
    const uint32_t now = Host::Os::Milliseconds();
    // The first call publishes at once. The unsigned difference stays right when the clock wraps:
    // from 0xFFFFFF00 to 0x64 it is 356, more than 250, so the value goes out.
    if (m_published && now - m_lastPublication <= kPublicationIntervalMs)
        return;
    m_published = true;
    m_lastPublication = now;
    const float megabytes = static_cast<float>(MemoryInUse()) / 1048576.0f;
    if (m_options.publishMemoryUsage)
        m_options.publishMemoryUsage(megabytes);
    else
        VarManager::Instance().SetFloat("FModMemoryUsage", megabytes);
}

// ---- playing

uint32_t SoundSystem::Play(const std::string& fileName, SoundGroupType group, bool stream)
{
    if (!m_system)
        return 0;
    // The group is looked up before the sound, so an unknown group loads nothing.
    ChannelGroup* target = FindGroup(group);
    if (!target)
        return 0;
    SoundInstance* sound = GetSound(fileName, stream);
    if (!sound)
        return 0;
    Host::Audio::Voice channel;
    if (!sound->Play(*m_system, channel))
        return 0;
    if (channel.index < 0 || channel.index >= kSoundChannelCount) {
        QEL_CHECK_SOUND(m_system->Stop(channel));
        return 0;
    }
    // Only the low 28 bits of the serial fit in the handle. Skipping serials where they are zero
    // keeps a handle on channel 0 from being 0, the value for failure.
    do
        ++m_serial;
    while ((m_serial & 0x0FFFFFFF) == 0);
    // The low four bits are the slot index and the rest is the serial: channel 3 with serial 5
    // gives 0x53.
    const uint32_t handle = static_cast<uint32_t>(channel.index) | (m_serial << 4);
    SoundChannel& slot = m_channels[channel.index];
    slot.Start(sound, handle, m_system.get(), channel);
    slot.SetPriority(0);
    slot.SetLoopCount(0);
    target->AddChannel(slot);
    return handle;
}

SoundSystem::CacheKey SoundSystem::KeyOf(const std::string& fileName, bool stream)
{
    return CacheKey(FileSystem::NormalizePath(fileName), stream);
}

// Null for 0 and for a handle whose slot was reset or reused: 0x53 leads to slot 3, and if that
// now holds 0x63 the comparison fails. The channel setters therefore ignore outdated handles. The
// mask depends on there being 16 slots.
SoundChannel* SoundSystem::FindSlot(uint32_t handle)
{
    if (!m_system || handle == 0)
        return nullptr;
    SoundChannel& slot = m_channels[handle & 15];
    return slot.GetHandle() == handle ? &slot : nullptr;
}

ChannelGroup* SoundSystem::FindGroup(SoundGroupType group) const
{
    const int index = static_cast<int>(group);
    if (!m_system || index < 0 || index >= static_cast<int>(m_groups.size()))
        return nullptr;
    return m_groups[index].get();
}

void SoundSystem::SetChannelVolume(uint32_t handle, float volume, float fade)
{
    if (SoundChannel* slot = FindSlot(handle))
        slot->SetVolume(volume, fade);
}

void SoundSystem::SetChannelPan(uint32_t handle, float pan, float fade)
{
    if (SoundChannel* slot = FindSlot(handle))
        slot->SetPan(pan, fade);
}

void SoundSystem::SetChannelPosition(uint32_t handle, uint32_t milliseconds)
{
    if (SoundChannel* slot = FindSlot(handle))
        slot->SetPosition(milliseconds);
}

void SoundSystem::ResumeChannel(uint32_t handle, float fade)
{
    if (SoundChannel* slot = FindSlot(handle))
        slot->Resume(fade);
}

void SoundSystem::StopChannel(uint32_t handle, float fade)
{
    if (SoundChannel* slot = FindSlot(handle))
        slot->Stop(fade);
}

void SoundSystem::SetChannelLoopCount(uint32_t handle, int count)
{
    if (SoundChannel* slot = FindSlot(handle))
        slot->SetLoopCount(count);
}

void SoundSystem::SetChannelPriority(uint32_t handle, int priority)
{
    if (SoundChannel* slot = FindSlot(handle))
        slot->SetPriority(priority);
}

// ---- groups

void SoundSystem::SetGroupVolume(SoundGroupType group, float volume, float /*fade*/)
{
    if (ChannelGroup* target = FindGroup(group))
        target->SetVolume(volume, 0.0f);
}

float SoundSystem::GetGroupVolume(SoundGroupType group) const
{
    const ChannelGroup* target = FindGroup(group);
    return target ? target->GetVolume() : 0.0f;
}

void SoundSystem::PauseGroup(SoundGroupType group, float fade)
{
    if (ChannelGroup* target = FindGroup(group))
        target->Pause(fade);
}

void SoundSystem::ResumeGroup(SoundGroupType group, float fade)
{
    if (ChannelGroup* target = FindGroup(group))
        target->Resume(fade);
}

void SoundSystem::SetApplicationActive(bool active)
{
    if (active)
        ResumeGroup(SoundGroupType::MASTER, 0.0f);
    else
        PauseGroup(SoundGroupType::MASTER, 0.0f);
}

// ---- cache

SoundInstance* SoundSystem::GetSound(const std::string& fileName, bool stream)
{
    if (!m_system)
        return nullptr;
    const CacheKey key = KeyOf(fileName, stream);
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        // The key leaves the list until the sound is ready. This moves it to the latest place and
        // also hides it from Trim, which picks from m_cacheOrder and would otherwise see a sound
        // that is not playing yet. On failure only the map entry is left to erase.
        auto at = std::find(m_cacheOrder.begin(), m_cacheOrder.end(), key);
        if (at != m_cacheOrder.end())
            m_cacheOrder.erase(at);
        const bool prepared = it->second->IsPending();
        if (!it->second->Finish()) {
            // A prepared sound that failed is dropped, as a failed load never enters the cache.
            m_cache.erase(it);
            return nullptr;
        }
        // A prepared sound had now is new to the cache, as one loaded here is.
        if (prepared)
            Trim();
        m_cacheOrder.push_back(key);
        return it->second.get();
    }
    std::unique_ptr<SoundInstance> created = SoundInstance::Create(*m_system, fileName, stream);
    if (!created)
        return nullptr;
    SoundInstance* sound = created.get();
    // Inserted before Trim but listed only after it, so the new sound cannot be unloaded to make
    // room for itself.
    m_cache.emplace(key, std::move(created));
    Trim();
    m_cacheOrder.push_back(key);
    return sound;
}

// The threshold is 85% of the limit, so 0x400000 gives 3565158 bytes. Pending sounds can be
// unloaded too, which cancels their load. If slots hold all the listed sounds, usage stays above
// the threshold.
void SoundSystem::Trim()
{
    if (m_memoryLimit == 0)
        return;
    const size_t threshold = TrimThreshold();
    for (size_t at = 0; at < m_cacheOrder.size();) {
        if (GetMemoryUsage() < threshold)
            break;
        // A copy, not a reference: UnloadEntry erases the element from m_cacheOrder first and then
        // still needs the key to find the map entry.
        const CacheKey candidate = m_cacheOrder[at];
        if (!IsPlaying(m_cache[candidate].get())) {
            UnloadEntry(candidate);
            // Unloading may have freed slots whose sounds were passed over, so the search starts
            // again. Each restart has one entry fewer, so it ends.
            at = 0;
        } else {
            ++at;
        }
    }
}

// Lowering the limit unloads nothing here; Trim applies it when the next new sound arrives.
// Without a loader the value is only stored, and Initialize passes it on.
void SoundSystem::SetMemoryLimit(uint32_t bytes)
{
    m_memoryLimit = bytes;
    if (m_loader)
        m_loader->SetBudget(m_memoryLimit != 0 ? TrimThreshold() : 0);
}

void SoundSystem::Prepare(const std::string& fileName, bool stream)
{
    if (!m_system || fileName.empty())
        return;
    const CacheKey key = KeyOf(fileName, stream);
    if (m_cache.count(key) != 0)
        return;
    if (m_memoryLimit != 0 && GetMemoryUsage() >= TrimThreshold())
        return;
    m_cache.emplace(key, SoundInstance::Prepare(*m_loader, fileName, stream));
    m_cacheOrder.push_back(key);
}

void SoundSystem::WaitUntilPrepared()
{
    // The sounds stay pending afterwards: GetSound collects each result through Finish, and a
    // failure is logged only then.
    if (m_loader)
        m_loader->WaitUntilIdle();
}

bool SoundSystem::IsPlaying(const SoundInstance* sound) const
{
    return std::any_of(m_channels.begin(), m_channels.end(),
                       [&](const SoundChannel& slot) { return slot.GetHandle() != 0 && slot.GetSound() == sound; });
}

void SoundSystem::UnloadEntry(const CacheKey& key)
{
    auto at = std::find(m_cacheOrder.begin(), m_cacheOrder.end(), key);
    QEL_ASSERT_MSG(at != m_cacheOrder.end(), Sprintf("Sound \"%s\" is not loaded", key.first.c_str()));
    m_cacheOrder.erase(at);
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        it->second->Release(*m_system);
        m_cache.erase(it);
    }
    // Release has stopped the voices of this sound, so the slots in use are refreshed to notice
    // it.
    for (auto& slot : m_channels)
        if (slot.GetHandle() != 0)
            slot.RefreshPlaying();
}

void SoundSystem::UnloadSound(const std::string& fileName)
{
    if (!m_system)
        return;
    bool found = false;
    for (bool stream : {false, true}) {
        const CacheKey key = KeyOf(fileName, stream);
        if (std::find(m_cacheOrder.begin(), m_cacheOrder.end(), key) != m_cacheOrder.end()) {
            UnloadEntry(key);
            found = true;
        }
    }
    QEL_ASSERT_MSG(found, Sprintf("Sound \"%s\" is not loaded", fileName.c_str()));
}

// Lets a caller step through the slots playing a file: pass 0 first, then each handle returned,
// until 0 comes back. After 0x53 the search begins at slot 4. Only the slot bits of afterHandle
// count, so that sound may have ended meanwhile.
uint32_t SoundSystem::FindChannelOfSound(const std::string& fileName, uint32_t afterHandle) const
{
    if (!m_system)
        return 0;
    const SoundInstance* sounds[2] = {};
    for (bool stream : {false, true})
        if (auto it = m_cache.find(KeyOf(fileName, stream)); it != m_cache.end())
            sounds[stream] = it->second.get();
    if (!sounds[0] && !sounds[1])
        return 0;
    const int first = afterHandle == 0 ? 0 : static_cast<int>(afterHandle & 15) + 1;
    for (int i = first; i < kSoundChannelCount; ++i) {
        const SoundChannel& slot = m_channels[i];
        // The null test matters when only one form is cached: the other entry of sounds is null
        // and would match a slot without a sound.
        if (slot.GetHandle() != 0 && slot.GetSound() && (slot.GetSound() == sounds[0] || slot.GetSound() == sounds[1]))
            return slot.GetHandle();
    }
    return 0;
}

// The mixer's own count, which steers trimming; the published figure is the process-wide total
// from the memory callbacks.
size_t SoundSystem::GetMemoryUsage() const
{
    return m_system ? m_system->BytesInUse() : 0;
}

// ---- callbacks

Host::Audio::Result SoundSystem::FileOpen(void* user, const char* name, uint32_t* size, void** handle)
{
    if (!name)
        return Host::Audio::Result::Ok;
    auto* self = static_cast<SoundSystem*>(user);
    uint32_t fileSize = 0;
    void* file = self->m_files->Open(name, fileSize);
    if (!file)
        return Host::Audio::Result::FileNotFound;
    *size = fileSize;
    *handle = file;
    return Host::Audio::Result::Ok;
}

Host::Audio::Result SoundSystem::FileClose(void* user, void* handle)
{
    if (!handle)
        return Host::Audio::Result::InvalidParam;
    static_cast<SoundSystem*>(user)->m_files->Close(handle);
    return Host::Audio::Result::Ok;
}

Host::Audio::Result SoundSystem::FileRead(void* user, void* handle, void* buffer, uint32_t size, uint32_t* bytesRead)
{
    if (!handle)
        return Host::Audio::Result::InvalidParam;
    const int64_t got = static_cast<SoundSystem*>(user)->m_files->Read(handle, buffer, size);
    if (got < 0) {
        *bytesRead = 0;
        return Host::Audio::Result::FileBad;
    }
    *bytesRead = static_cast<uint32_t>(std::min<int64_t>(got, size));
    // A short read is reported as end of file along with its bytes: asking for 4096 with 1000 left
    // sets *bytesRead to 1000 and returns FileEof.
    return *bytesRead < size ? Host::Audio::Result::FileEof : Host::Audio::Result::Ok;
}

Host::Audio::Result SoundSystem::FileSeek(void* user, void* handle, uint32_t position)
{
    if (!handle)
        return Host::Audio::Result::InvalidParam;
    const int64_t at = static_cast<SoundSystem*>(user)->m_files->Seek(handle, position);
    // Landing anywhere but the requested position counts as failure, which covers negative results
    // too.
    return at == static_cast<int64_t>(position) ? Host::Audio::Result::Ok : Host::Audio::Result::FileCouldNotSeek;
}

// Counts the block size the memory manager reports, not the size asked for, so that MemoryFree
// subtracts by the same measure. A request for 0 bytes takes 1, so null means failure alone.
// Relaxed order is enough for a counter that guards no other data.
void* SoundSystem::MemoryAlloc(size_t size)
{
    void* block = MemoryManager::TryAllocate(std::max<size_t>(size, 1));
    if (!block) {
        Error(Sprintf("Failed to allocate memory for FMod: %zu bytes\n", size));
        return nullptr;
    }
    s_memoryInUse.fetch_add(static_cast<int64_t>(MemoryManager::GetBlockSize(block)), std::memory_order_relaxed);
    return block;
}

void* SoundSystem::MemoryRealloc(void* block, size_t size)
{
    if (!block)
        return MemoryAlloc(size);
    // Read before the reallocation, after which the old pointer may no longer be valid.
    const size_t old = MemoryManager::GetBlockSize(block);
    void* moved = MemoryManager::TryReallocate(block, std::max<size_t>(size, 1));
    if (!moved) {
        Error(Sprintf("Failed to reallocate memory for FMod: %zu -> %zu bytes\n", old, size));
        return nullptr;
    }
    // The difference is signed, so a shrink from 4096 to 1024 bytes adds -3072. A failed
    // reallocation leaves the count as it was.
    s_memoryInUse.fetch_add(static_cast<int64_t>(MemoryManager::GetBlockSize(moved)) - static_cast<int64_t>(old),
                            std::memory_order_relaxed);
    return moved;
}

void SoundSystem::MemoryFree(void* block)
{
    if (!block)
        return;
    // The size has to be read before the block is given back.
    s_memoryInUse.fetch_sub(static_cast<int64_t>(MemoryManager::GetBlockSize(block)), std::memory_order_relaxed);
    MemoryManager::Deallocate(block);
}

} // namespace Qel
