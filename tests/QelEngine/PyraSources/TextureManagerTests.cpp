// The texture cache: keys, sharing and references, render targets, the stub, unloading under a
// memory budget, preloading on the background thread and shutdown.

#include "TextureTestSupport.h"

#include "QelEngine/PyraSources/Common/TextureManager.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/TextureSource.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32RenderTargetTexture.h"

#include <chrono>
#include <thread>

namespace Qel::Testing {
namespace {

// Drives the texture manager against a real renderer and image files written to a temporary
// folder. Images go to disk under their key, GetTexture loads or finds them, and the tests then
// read reference counts, cache contents and drawn pixels. Textures made in the background arrive
// only through repeated Update calls, so those tests poll while a second thread decodes. A
// texture's reference count decides what unloading may remove and what shutdown reports, so the
// tests pair GetTexture with a release, except where a leftover reference is the point.
class TextureManagerGlTest : public TextureTest {
protected:
    // A 4 x 4 32-bit DDS of one colour: 64 bytes on the device.
    void WriteImage(const std::string& key, uint8_t value = 0x40)
    {
        // The extension is added here, so callers pass the same extensionless key that they later
        // give to GetTexture. The payload is 4 * 4 texels of 4 bytes, 64 in all, which the memory
        // checks rely on.
        WriteFile(key + ".dds", MakeDds(4, 4, "", 32, 0, Bytes(64, value)));
    }

    // Runs the preloading step until the condition holds (or a generous time passed).
    template <class Condition>
    bool UpdateUntil(TextureManager& manager, Condition condition)
    {
        // The condition is tested before each update, so one that already holds runs no update at
        // all. The limit is 5000 rounds of at least a millisecond, five seconds or more, so a
        // stuck preloader fails the test instead of hanging it.
        for (int i = 0; i < 5000 && !condition(); ++i) {
            manager.Update(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Tested once more because the loop may also have ended by running out of rounds.
        return condition();
    }

    // As a member of the derived class it is destroyed before the renderer and folder of the base,
    // though after TearDown has destroyed the render contexts. The shutdown tests reset it
    // earlier, while the context still exists.
    std::unique_ptr<TextureManager> manager = std::make_unique<TextureManager>();
};

TEST(TextureManagerKeyTest, KeysAndBuckets)
{
    // Keys are lower case without the extension. A dot in a folder name is no extension, so
    // "A.b/C" keeps it, and a path starting with '#' keeps even its ".png".
    const std::pair<const char*, const char*> keys[] = {
        {"", ""},
        {"Images/Foo.PNG", "images/foo"},
        {"images/foo.dds", "images/foo"},
        {"A.b/C", "a.b/c"},
        {"#A", "#a"},
        {"#Scene.png", "#scene.png"},
    };
    for (auto [path, key] : keys)
        EXPECT_EQ(TextureManager::GetTextureKey(path), key) << path;
    // djb2 over signed bytes, low eleven bits.
    EXPECT_EQ(TextureManager::BucketOf(""), 5381u & 0x7FF);
    // Worked through: 5381 * 33 + 97 is 177670, whose low eleven bits are 1542. The byte 0xE9
    // counts as -23 rather than 233, giving 177550 and bucket 1422.
    EXPECT_EQ(TextureManager::BucketOf("a"), (5381u * 33 + 'a') & 0x7FF);
    EXPECT_EQ(TextureManager::BucketOf("\xE9"), (5381u * 33 - 23) & 0x7FF);
}

TEST_F(TextureManagerGlTest, TexturesAreSharedByKeyAndStayCachedAtZeroReferences)
{
    WriteImage("shared/fish");
    // Two spellings of one path reduce to the same key, so the second call returns the first
    // texture with one more reference instead of loading again.
    ManagedTexture* a = manager->GetTexture(TextureManager::GetTextureKey("Shared/Fish.PNG"));
    ManagedTexture* b = manager->GetTexture(TextureManager::GetTextureKey("shared/fish.dds"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetReferenceCount(), 2);
    EXPECT_EQ(a->GetKey(), "shared/fish");
    EXPECT_EQ(a->GetWidth(), 4);
    EXPECT_EQ(manager->GetTextureCount(), 1);
    EXPECT_EQ(manager->GetUsedMemory(), 64u);
    EXPECT_EQ(a->Release(), 1);
    // Unlike the member Release, which returns the remaining count, this also clears the caller's
    // pointer. The count is now 0, yet the texture can still be found in the cache.
    ReleaseTexture(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->GetReferenceCount(), 0);
    EXPECT_EQ(manager->FindTexture("shared/fish"), a);
    // The death check runs in a child process, so the extra release doesn't disturb the count
    // here.
    EXPECT_DEATH(a->Release(), "Attempt to release not referenced texture");
}

TEST_F(TextureManagerGlTest, RenderTargetKeysAndTheStub)
{
    ManagedTexture* a = manager->GetTexture("#a");
    ManagedTexture* b = manager->GetTexture("#b");
    ManagedTexture* c = manager->GetTexture("#c");
    ManagedTexture* d = manager->GetTexture("#d");
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<Win32::RenderTargetTexture*>(&a->GetTexture()), nullptr);
    EXPECT_EQ(a->GetWidth(), 256);
    EXPECT_EQ(b->GetHeight(), 256);
    EXPECT_EQ(c->GetWidth(), 512);
    EXPECT_EQ(d->GetWidth(), 1024);

    // Other keys are files; a missing file gives the stub, which is searched for again each time.
    ManagedTexture* e = manager->GetTexture("#e");
    // A render target key is '#' and one letter from a to d. "#e" and "#ab" fall outside that and
    // are looked up as files.
    ManagedTexture* ab = manager->GetTexture("#ab");
    ManagedTexture* missing = manager->GetTexture("nowhere/fish");
    EXPECT_EQ(e, ab);
    EXPECT_EQ(e, missing);
    EXPECT_EQ(e->GetKey(), "<stub>");
    EXPECT_EQ(e->GetReferenceCount(), 4) << "three users and the manager";
    // The stub is not cached under the missing key. That is why the same request finds the real
    // image once the file has been written.
    EXPECT_EQ(manager->FindTexture("nowhere/fish"), nullptr);
    EXPECT_EQ(manager->GetTexture(""), e);
    WriteImage("nowhere/fish");
    ManagedTexture* found = manager->GetTexture("nowhere/fish");
    EXPECT_NE(found, e);

    // The checkerboard: white top-left cell, then blue, in 8-pixel cells.
    EXPECT_EQ(e->GetWidth(), 128);
    const std::vector<uint32_t> frame = Draw(*e);
    EXPECT_EQ(At(frame, 7, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(frame, 8, 0), 0xFF3333FFu);
    EXPECT_EQ(At(frame, 8, 8), 0xFFFFFFFFu);
    // The stub was handed out four times, for "#e", "#ab", the missing file and the empty key, so
    // it is released four times and only the manager's reference remains.
    for (ManagedTexture* t : {a, b, c, d, e, e, e, e, found})
        t->Release();
}

TEST_F(TextureManagerGlTest, UnloadingUnderASmallBudgetGoesLeastRecentlyDrawnFirst)
{
    std::vector<ManagedTexture*> textures;
    for (int i = 0; i < 10; ++i) {
        WriteImage("lru/t" + std::to_string(i));
        textures.push_back(manager->GetTexture("lru/t" + std::to_string(i)));
    }
    // Drawn in the order 9, 8, ..., 0: texture 9 is the least recently used.
    for (int i = 9; i >= 0; --i)
        textures[size_t(i)]->GetDeviceTexture();
    EXPECT_EQ(manager->GetMostRecentlyUsed(), textures[0]);
    for (int i = 0; i < 9; ++i)
        textures[size_t(i)]->Release();
    // Texture 9 is still referenced: skipped, not counted.
    manager->SetMemoryBudget(100);
    WriteImage("lru/new");
    ManagedTexture* fresh = manager->GetTexture("lru/new");
    // Going from the least recently drawn, 9 is skipped and 8, 7 and 6 are unloaded. Textures 0 to
    // 5, 9 and the new one make eight, still 512 bytes against a budget of 100: one load does not
    // unload everything it could.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(manager->FindTexture("lru/t" + std::to_string(i)) != nullptr, i < 6 || i == 9) << i;
    EXPECT_EQ(manager->GetTextureCount(), 8);
    EXPECT_EQ(manager->FindTexture("lru/new"), fresh);

    // Two unreferenced textures: at most one goes per step.
    fresh->Release();
    textures[9]->Release();
    std::unique_ptr<TextureManager> small = std::make_unique<TextureManager>();
    // This manager has its own cache and loads the files anew. Neither texture is drawn, and the
    // one loaded first goes first.
    small->GetTexture("lru/t0")->Release();
    small->GetTexture("lru/t1")->Release();
    EXPECT_TRUE(small->UnloadUnreferenced(30));
    EXPECT_EQ(small->GetTextureCount(), 1);
    EXPECT_EQ(small->FindTexture("lru/t0"), nullptr);
    EXPECT_TRUE(small->UnloadUnreferenced(30));
    // Both textures are gone after two steps, so a third finds nothing to unload and returns
    // false.
    EXPECT_FALSE(small->UnloadUnreferenced(30));
}

TEST_F(TextureManagerGlTest, PreloadedTexturesAreAdoptedOnTheMainThread)
{
    WriteImage("pre/a", 0x11);
    WriteImage("pre/b", 0x22);
    manager->SetPreloadList({"pre/a", "pre/b"});
    manager->Update(16);
    EXPECT_FALSE(manager->IsPreloadingActive()) << "no delay set: preloading stays off";
    manager->SetPreloadDelay(0);
    // Waiting for the last entry of the list is enough, because the entries are handled in order
    // and "pre/a" must be there by then.
    ASSERT_TRUE(UpdateUntil(*manager, [&] { return manager->FindTexture("pre/b") != nullptr; }));
    ManagedTexture* a = manager->FindTexture("pre/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetReferenceCount(), 0) << "cached, owned by nobody";
    // The request takes over the preloaded texture: its count goes from 0 to 1 and the cache still
    // holds two.
    EXPECT_EQ(manager->GetTexture("pre/a"), a);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(manager->GetTextureCount(), 2);
    a->Release();
}

TEST_F(TextureManagerGlTest, AMissingPreloadEntryIsRequestedAgainAndBlocksTheRest)
{
    WriteImage("block/after");
    manager->SetPreloadList({"block/missing", "block/after"});
    manager->SetPreloadDelay(0);
    // Fifty updates with pauses give the thread time to report the missing file repeatedly. The
    // list never moves on to "block/after", whereas the prefetch queue passes over missing files.
    for (int i = 0; i < 50; ++i) {
        manager->Update(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(manager->FindTexture("block/after"), nullptr);
    EXPECT_EQ(manager->GetTextureCount(), 0);
}

TEST_F(TextureManagerGlTest, LoadsAreRecordedIntoThePreloadList)
{
    WriteImage("rec/a");
    manager->SetRecordLoads(true);
    // Only a load that found its file is recorded; the request answered by the stub leaves no
    // entry.
    manager->GetTexture("rec/a")->Release();
    manager->GetTexture("rec/missing")->Release();
    EXPECT_EQ(manager->GetPreloadList(), std::vector<std::string>{"rec/a"});
}

TEST_F(TextureManagerGlTest, PrefetchedTexturesAreDecodedAheadAndMadeByTheUpdateOnce)
{
    WriteImage("ahead/a", 0x11);
    WriteImage("ahead/b", 0x22);
    WriteImage("ahead/drawn", 0x33);
    // One key twice, a missing file, one loaded before its turn, render targets: none of them
    // stops the queue or is made twice.
    for (const char* key : {"ahead/a", "ahead/missing", "ahead/a", "#a", "", "ahead/drawn", "ahead/b"})
        manager->Prefetch(key);
    // Of seven calls four are queued: a, missing, drawn and b. The repeated key, the render target
    // and the empty key are dropped at once.
    EXPECT_EQ(manager->GetPrefetchQueued(), 4u);
    EXPECT_EQ(manager->GetTextureCount(), 0) << "nothing is made before the update";
    ManagedTexture* drawn = manager->GetTexture("ahead/drawn");
    ASSERT_TRUE(UpdateUntil(*manager, [&] { return manager->FindTexture("ahead/b") != nullptr; }));
    ManagedTexture* a = manager->FindTexture("ahead/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetReferenceCount(), 0) << "cached, owned by nobody";
    EXPECT_EQ(manager->FindTexture("ahead/drawn"), drawn);
    EXPECT_EQ(manager->FindTexture("ahead/missing"), nullptr);
    EXPECT_EQ(manager->GetTextureCount(), 3);
    EXPECT_EQ(manager->GetPrefetchQueued(), 0u);
    drawn->Release();
}

TEST_F(TextureManagerGlTest, PathsResolvedInAPrefetchScopeAreQueued)
{
    // The scope works on the process's manager, which actors resolve against.
    TextureManager& shared = TextureManager::Instance();
    // The shared manager outlives single tests, so the checks compare with the count found here
    // instead of assuming an empty queue.
    const size_t queued = shared.GetPrefetchQueued();
    Actor owner;
    std::string insideKey;
    TextureSource outside;
    outside.SetPath(owner, "scope/outside.png");
    EXPECT_EQ(shared.GetPrefetchQueued(), queued);
    {
        const TextureManager::PrefetchScope scope(shared);
        TextureSource inside;
        inside.SetPath(owner, "scope/inside.png");
        // Copied because the source ends with this block, while the key is needed for the lookup
        // at the end.
        insideKey = inside.GetKey();
        EXPECT_EQ(shared.GetPrefetchQueued(), queued + 1);
    }
    EXPECT_FALSE(shared.IsPrefetchingResolved());
    // Its file is missing: the queue passes over it and is empty again.
    EXPECT_TRUE(UpdateUntil(shared, [&] { return shared.GetPrefetchQueued() == 0 && shared.IsPreloaderDone(); }));
    EXPECT_EQ(shared.FindTexture(insideKey), nullptr);
}

TEST_F(TextureManagerGlTest, ShutdownWhileThePreloaderIsBusyJoinsIt)
{
    // A large image keeps the preloading thread decoding while the manager goes away.
    const Bytes big = MakePng(2048, 1024, PNG_COLOR_TYPE_RGB, 8, Bytes(size_t(2048) * 1024 * 3, 0x5A));
    // About 6 MB of pixels to decode, so the job is still running when the manager is reset just
    // after one update.
    WriteFile("busy/big.png", big);
    manager->SetPreloadList({"busy/big"});
    manager->SetPreloadDelay(0);
    manager->Update(16);
    EXPECT_FALSE(manager->IsPreloaderDone());
    manager.reset();
}

TEST_F(TextureManagerGlTest, ShutdownListsTexturesStillReferenced)
{
    WriteImage("leak/fish");
    WriteImage("leak/free");
    ManagedTexture* held = manager->GetTexture("leak/fish");
    manager->GetTexture("leak/free")->Release();
    ::testing::internal::CaptureStderr();
    manager.reset();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Only the held texture is listed; "leak/free" was released and doesn't count.
    EXPECT_NE(log.find("1 textures are still referenced:\n1: leak/fish\n"), std::string::npos) << log;
    EXPECT_EQ(held->GetReferenceCount(), 1);
    // Shutdown leaves a referenced texture alive, so its holder has to delete it.
    delete held;
}

TEST_F(TextureManagerGlTest, LoadingDuringARenderFrameIsRefused)
{
    WriteImage("frame/fish");
    renderer.BeginRenderFrame();
    EXPECT_DEATH(manager->GetTexture("frame/fish"), "loaded during a render frame");
    // The refused load happened in the death check's child process; here the frame is still open
    // and must be ended before TearDown.
    renderer.EndRenderFrame();
}

} // namespace
} // namespace Qel::Testing
