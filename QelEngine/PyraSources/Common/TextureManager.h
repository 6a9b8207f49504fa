#pragma once
// The engine's texture cache. Textures are asked for by key and shared; each user holds a
// reference. Unreferenced textures stay cached until the memory in use passes 85 % of the budget,
// then the least recently drawn go first. Keys "#a" to "#d" are render targets; a missing file
// gives the checkerboard stub. Textures of a preload list can be decoded in the background.

#include "QelEngine/PyraSources/Common/ManagedTexture.h"
#include "QelEngine/PyraSources/Common/TexturePreloadingThread.h"

#include "QelEngine/Common/CoreUtils.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Qel {

class TextureManager : public Singleton<TextureManager> {
public:
    static constexpr int BucketCount = 2048;
    static constexpr unsigned DefaultMemoryBudget = 0x10000000u;
    static constexpr const char* StubKey = "<stub>";

    // Starts the preloading thread, which idles until given work.
    TextureManager();
    // Stops and joins the preloading thread, unloads everything unreferenced and lists what is
    // still referenced.
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // The texture of key with one reference added for the caller; the stub when there is no file.
    // Never null.
    ManagedTexture* GetTexture(const std::string& key);
    // "" for "", a '#' path in lower case, else the path without its extension in lower case.
    static std::string GetTextureKey(const std::string& path);
    ManagedTexture* FindTexture(const std::string& key) const;
    // The sum of the memory sizes of every managed texture.
    unsigned GetUsedMemory() const;
    // Unloads unreferenced textures from the least recently used end: percent of all textures,
    // at least one. True when anything was unloaded.
    bool UnloadUnreferenced(int percent);
    // The preloading step, once a frame.
    void Update(int milliseconds);

    unsigned GetMemoryBudget() const { return m_memoryBudget; }
    void SetMemoryBudget(unsigned bytes) { m_memoryBudget = bytes; }
    int GetTextureCount() const { return m_textureCount; }
    // The most recently used texture; follow GetNext towards the least recently used.
    ManagedTexture* GetMostRecentlyUsed() const { return m_lruHead; }

    // Preloading configuration: the keys to preload, whether loads on demand are appended to
    // them, and the delay in milliseconds before preloading starts (-1: never).
    void SetPreloadList(std::vector<std::string> keys) { m_preloadList = std::move(keys); }
    const std::vector<std::string>& GetPreloadList() const { return m_preloadList; }
    void SetRecordLoads(bool record) { m_recordLoads = record; }
    void SetPreloadDelay(int milliseconds) { m_preloadDelay = milliseconds; }
    bool IsPreloadingActive() const { return m_preloadingActive; }
    bool IsPreloaderDone() const { return m_preloader.IsDone(); }

    // Textures wanted soon, decoded in the background ahead of their first draw: once the preload
    // list has nothing pending, Update hands the preloading thread these keys one at a time, in
    // the order given, and makes the texture of each image decoded. A key loaded meanwhile, or
    // whose file is missing, is passed over; one given twice is queued once.
    void Prefetch(const std::string& key);
    size_t GetPrefetchQueued() const { return m_prefetch.size(); }
    // While a PrefetchScope is open, every texture path an actor resolves is prefetched (a level
    // being read and spawned opens one: what it will draw is decoded while the first frames run).
    bool IsPrefetchingResolved() const { return m_prefetchScopes > 0; }

    class PrefetchScope {
    public:
        explicit PrefetchScope(TextureManager& manager) : m_manager(manager) { ++m_manager.m_prefetchScopes; }
        ~PrefetchScope() { --m_manager.m_prefetchScopes; }
        PrefetchScope(const PrefetchScope&) = delete;
        PrefetchScope& operator=(const PrefetchScope&) = delete;

    private:
        TextureManager& m_manager;
    };

    static unsigned BucketOf(const std::string& key);

private:
    bool IsOverBudget() const;
    ManagedTexture* Wrap(const std::string& key, std::unique_ptr<Texture> texture);
    void AddToHash(ManagedTexture* texture);
    void RemoveFromHash(const std::string& key);
    ManagedTexture* GetStubTexture();
    void CreateStubTexture();
    std::unique_ptr<Texture> LoadTextureFile(const std::string& key);
    std::unique_ptr<Texture> CreateTextureFromImage(const std::string& key, const MemoryTexture& image);
    void AdoptPreloadedImage();
    void PrefetchStep();

    bool m_recordLoads = false;
    std::vector<std::string> m_preloadList;
    int m_preloadIndex = 0;
    bool m_preloadingActive = false;
    int m_preloadDelay = -1;
    TexturePreloadingThread m_preloader;
    std::deque<std::string> m_prefetch;
    std::unordered_set<std::string> m_prefetchQueued;
    // The preloading thread holds a key of the prefetch queue.
    bool m_prefetching = false;
    int m_prefetchScopes = 0;
    unsigned m_memoryBudget = DefaultMemoryBudget;
    int m_textureCount = 0;
    ManagedTexture* m_lruHead = nullptr;
    std::array<std::vector<ManagedTexture*>, BucketCount> m_buckets;
    ManagedTexture* m_stub = nullptr;
};

} // namespace Qel
