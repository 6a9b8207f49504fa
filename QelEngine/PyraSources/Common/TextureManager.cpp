/*
 * Keeps shared textures in two structures at once: hash buckets for finding one by key, and a list
 * from m_lruHead for ageing and memory counting. A request is answered from the buckets, else by
 * making a render target or loading a file, and falls back to the stub. Update feeds the
 * background decoder, first from the preload list and then from the prefetch queue, and turns each
 * decoded image into a managed texture. Room is made before a new texture enters the list, so that
 * texture cannot be the one unloaded.
 */
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "QelEngine/PyraSources/Common/PlainTexture.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32RenderTargetTexture.h"

#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>

namespace Qel {

TextureManager::TextureManager()
{
    m_preloader.Create();
}

TextureManager::~TextureManager()
{
    // The thread ends first, so no decoding runs while the textures are torn down. Dropping the
    // manager's own stub reference next lets the full unload take the stub too, unless someone
    // else holds it.
    m_preloader.Stop();
    if (m_stub) {
        m_stub->Release();
        m_stub = nullptr;
    }
    UnloadUnreferenced(100);
    if (m_textureCount > 0) {
        Trace(Sprintf("%d textures are still referenced:\n", m_textureCount));
        int number = 1;
        for (ManagedTexture* t = m_lruHead; t; t = t->GetNext())
            Trace(std::to_string(number++) + ": " + t->GetKey() + "\n");
    }
    // What is still referenced stays alive for its holders, outside any list.
    for (ManagedTexture* t = m_lruHead; t;) {
        // The link is read before Detach takes the texture out of the list.
        ManagedTexture* next = t->GetNext();
        t->Detach();
        t = next;
    }
    m_lruHead = nullptr;
    for (std::vector<ManagedTexture*>& bucket : m_buckets)
        bucket.clear();
}

std::string TextureManager::GetTextureKey(const std::string& path)
{
    std::string key = path.empty() || path[0] == '#' ? path : FileSystem::RemoveExtension(path);
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which plain char can give for bytes above 127.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return key;
}

// Multiplies by 33 and adds each byte, wrapping at 32 bits; bytes above 127 count as negative. The
// mask works as a modulo only while BucketCount is a power of two. For "a": 5381 * 33 + 97 =
// 177670, which lands in bucket 1542.
unsigned TextureManager::BucketOf(const std::string& key)
{
    uint32_t h = 5381;
    for (char c : key)
        h = h * 33 + uint32_t(int32_t(static_cast<signed char>(c)));
    return h & (BucketCount - 1);
}

// Adds no reference; a caller that keeps the result must add its own.
ManagedTexture* TextureManager::FindTexture(const std::string& key) const
{
    for (ManagedTexture* t : m_buckets[BucketOf(key)])
        if (t->GetKey() == key)
            return t;
    return nullptr;
}

unsigned TextureManager::GetUsedMemory() const
{
    unsigned total = 0;
    for (const ManagedTexture* t = m_lruHead; t; t = t->GetNext())
        total += unsigned(t->GetMemorySize());
    return total;
}

// With the default budget of 268435456 bytes the limit is about 228170138. Each check walks the
// whole list.
bool TextureManager::IsOverBudget() const
{
    return double(GetUsedMemory()) > double(m_memoryBudget) * 0.85;
}

// Expects a key already in the form GetTextureKey gives: "#A" would not match the render target
// test below.
ManagedTexture* TextureManager::GetTexture(const std::string& key)
{
    if (key.empty()) {
        ManagedTexture* stub = GetStubTexture();
        stub->AddRef();
        return stub;
    }
    if (ManagedTexture* found = FindTexture(key)) {
        found->AddRef();
        return found;
    }
    std::unique_ptr<Texture> texture;
    if (key.size() == 2 && key[0] == '#' && key[1] >= 'a' && key[1] <= 'd') {
        if (IsOverBudget())
            UnloadUnreferenced(30);
        // Indexed by the letter, so "#c" gives a 512 x 512 target.
        const int sides[] = {256, 256, 512, 1024};
        const int side = sides[key[1] - 'a'];
        texture = std::make_unique<Win32::RenderTargetTexture>(side, side);
    } else {
        if (!Win32::IsRunningInQelStudio()) {
            const PlatformRenderer* renderer = RendererSubsystem::GetIfExists();
            QEL_ASSERT_MSG(!renderer || !renderer->IsInFrame(),
                           Sprintf("Texture \"%s\" loaded during a render frame", key.c_str()));
        }
        texture = LoadTextureFile(key);
        if (!texture) {
            // The stub is not stored under the missing key, so a later request looks for the file
            // again.
            ManagedTexture* stub = GetStubTexture();
            stub->AddRef();
            return stub;
        }
        if (IsOverBudget())
            UnloadUnreferenced(30);
        if (m_recordLoads && std::find(m_preloadList.begin(), m_preloadList.end(), key) == m_preloadList.end())
            m_preloadList.push_back(key);
    }
    ManagedTexture* managed = Wrap(key, std::move(texture));
    managed->AddRef();
    return managed;
}

// Adds no reference. A texture made from a preloaded image therefore stays unloadable until
// GetTexture hands it out.
ManagedTexture* TextureManager::Wrap(const std::string& key, std::unique_ptr<Texture> texture)
{
    auto* managed = new ManagedTexture(key, std::move(texture), &m_lruHead);
    AddToHash(managed);
    ++m_textureCount;
    return managed;
}

void TextureManager::AddToHash(ManagedTexture* texture)
{
    std::vector<ManagedTexture*>& bucket = m_buckets[BucketOf(texture->GetKey())];
    // A key occurs at most once in its bucket; the texture already there stays.
    for (ManagedTexture* t : bucket)
        if (t->GetKey() == texture->GetKey())
            return;
    bucket.push_back(texture);
}

void TextureManager::RemoveFromHash(const std::string& key)
{
    std::vector<ManagedTexture*>& bucket = m_buckets[BucketOf(key)];
    const auto it =
        std::find_if(bucket.begin(), bucket.end(), [&](const ManagedTexture* t) { return t->GetKey() == key; });
    // Every texture to be unloaded is expected in its bucket, so a missing one is fatal.
    if (it == bucket.end())
        QEL_PANIC("Object not found");
    bucket.erase(it);
}

bool TextureManager::UnloadUnreferenced(int percent)
{
    int count = 0;
    ManagedTexture* tail = nullptr;
    for (ManagedTexture* t = m_lruHead; t; t = t->GetNext(), ++count)
        tail = t;
    // The share is taken of all textures, referenced ones included: 30 percent of 50 allows 15
    // unloads, and 30 percent of 2 rounds down to 0 and is raised to 1. Referenced textures are
    // skipped without using up the allowance.
    int remaining = std::max(count * percent / 100, 1);
    bool unloaded = false;
    for (ManagedTexture* t = tail; t && remaining > 0;) {
        ManagedTexture* previous = t->GetPrevious();
        if (t->GetReferenceCount() == 0) {
            // Must come before the delete, because the key belongs to the texture.
            RemoveFromHash(t->GetKey());
            delete t;
            --m_textureCount;
            --remaining;
            unloaded = true;
        }
        t = previous;
    }
    return unloaded;
}

ManagedTexture* TextureManager::GetStubTexture()
{
    if (!m_stub)
        CreateStubTexture();
    return m_stub;
}

void TextureManager::CreateStubTexture()
{
    // 8-pixel cells alternating white and blue, white at the top left.
    MemoryTexture image(128, 128, FormatRGB8, 1.0f, 1.0f, 1);
    uint8_t* p = image.GetLevelData(0);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x, p += 3) {
            const uint8_t c = (x / 8 + y / 8) % 2 ? 51 : 255;
            // Blue comes first in this format and is full in both colours; only green and red
            // change. At x = 8, y = 0 the cell sum is 1, which gives 51 and so blue.
            p[0] = 255;
            p[1] = c;
            p[2] = c;
        }
    auto texture = std::make_unique<Win32::PlainTexture>();
    texture->Create(image, 0);
    m_stub = Wrap(StubKey, std::move(texture));
    // The manager's own reference keeps UnloadUnreferenced from deleting the stub while m_stub
    // points to it.
    m_stub->AddRef();
}

std::unique_ptr<Texture> TextureManager::LoadTextureFile(const std::string& key)
{
    std::string file;
    if (!FindImageFile(key, file))
        return nullptr;
    auto texture = std::make_unique<Win32::PlainTexture>();
    texture->LoadFromFile(file);
    return texture;
}

std::unique_ptr<Texture> TextureManager::CreateTextureFromImage(const std::string& key, const MemoryTexture& image)
{
    auto texture = std::make_unique<Win32::PlainTexture>();
    texture->Create(image, PlainTexture::GetFlagsFromAttributes(key));
    return texture;
}

// Call only while the preloader is done, since the thread works on the path and the image until
// then. Nothing is made when the key is empty, the image was already taken, or the texture was
// loaded on demand meanwhile; in that last case the decoded image is dropped.
void TextureManager::AdoptPreloadedImage()
{
    const std::string key = m_preloader.GetPath();
    std::unique_ptr<MemoryTexture> image = m_preloader.TakeImage();
    if (key.empty() || !image || FindTexture(key))
        return;
    if (IsOverBudget())
        UnloadUnreferenced(20);
    Wrap(key, CreateTextureFromImage(key, *image));
}

void TextureManager::Update(int milliseconds)
{
    if (m_preloadDelay >= 0) {
        m_preloadDelay -= milliseconds;
        // Preloading starts once less than one step is left: a delay of 100 with steps of 16
        // starts on the sixth call, at 4. A negative delay never gets here.
        if (m_preloadDelay < milliseconds) {
            m_preloadIndex = 0;
            m_preloadingActive = true;
        }
    }
    if (!m_preloadingActive || m_preloadIndex >= int(m_preloadList.size())) {
        PrefetchStep();
        return;
    }
    if (!m_preloader.IsDone())
        return;
    AdoptPreloadedImage();
    while (m_preloadIndex < int(m_preloadList.size())) {
        const std::string& key = m_preloadList[size_t(m_preloadIndex)];
        // Keys already cached are passed over, and at most one job is handed out per call.
        if (!FindTexture(key)) {
            m_preloader.RequestLoad(key);
            return;
        }
        ++m_preloadIndex;
    }
}

void TextureManager::Prefetch(const std::string& key)
{
    // The insert comes last, so that a key refused by an earlier test never enters the set. The
    // set mirrors the queue and makes the duplicate test quick.
    if (key.empty() || key[0] == '#' || FindTexture(key) || !m_prefetchQueued.insert(key).second)
        return;
    m_prefetch.push_back(key);
}

void TextureManager::PrefetchStep()
{
    if (!m_preloader.IsDone())
        return;
    if (m_prefetching) {
        AdoptPreloadedImage();
        m_prefetching = false;
    }
    while (!m_prefetch.empty()) {
        const std::string key = std::move(m_prefetch.front());
        m_prefetch.pop_front();
        // Leaving the set together with the queue allows the key to be queued again later, for
        // example after its texture was unloaded.
        m_prefetchQueued.erase(key);
        if (!FindTexture(key)) {
            m_preloader.RequestLoad(key);
            m_prefetching = true;
            return;
        }
    }
}

} // namespace Qel
