// Drawing particles: pixels of the headless device for linkage, colour, frames and sizes; the
// recording device for what a frame costs (draw calls and state changes) and for render lists.

#include "LeafTestSupport.h"
#include "QelEngine/PyraSources/RecordingDevice.h"

#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/ParticleTemplate.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/PyraSources/Common/ManagedTexture.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <memory>
#include <string>
#include <vector>

namespace ParticleDrawTests {

using namespace Qel;
using QelTest::AddChild;
using Testing::Near;

constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Green = 0xFF00FF00u;

// An emitter of still particles at the centre of its rectangle, under a scene.
ParticleEmitter* AddEmitter(Scene& scene, const std::string& texturePath, int particles)
{
    auto* emitter = AddChild<ParticleEmitter>(scene, "Fx");
    auto* look = AddChild<ParticleTemplate>(*emitter, "Look");
    look->SetTexturePath(texturePath);
    emitter->SetVelocity({0.0f, 0.0f});
    emitter->SetOrientation({0.0f, 0.0f});
    emitter->SetImmortalParticles(true);
    emitter->SetNumber(float(particles));
    return emitter;
}

class ParticlePixelGlTest : public QelTest::LeafTest {
protected:
    void SetUp() override
    {
        LeafTest::SetUp();
        WritePng("fx/white.png", 4, 4, std::vector<uint32_t>(16, White));
        WritePng("fx/dot01.png", 4, 4, std::vector<uint32_t>(16, Red));
        WritePng("fx/dot02.png", 4, 4, std::vector<uint32_t>(16, Green));
        scene.SetSize({float(Side), float(Side)});
        emitter = AddEmitter(scene, "fx/white.png", 1);
        emitter->SetSize({float(Side), float(Side)});
        emitter->SetZoom({2.0f, 0.0f}); // 8 x 8 pixels
        scene.Update(0);
        emitter->Step(0);
    }
    ParticleTemplate& Look() { return *DynamicCast<ParticleTemplate>(emitter->GetChildren().Get(0)); }
    // The extent of the pixels that are not black along the row and the column through (x, y).
    std::pair<int, int> Span(const std::vector<uint32_t>& frame, int y, bool vertical, int at)
    {
        int first = -1, last = -1;
        for (int i = 0; i < Side; ++i) {
            const uint32_t p = vertical ? At(frame, at, i) : At(frame, i, y);
            if (!Near(p, Black, 16)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return {first, last};
    }

    Scene scene;
    ParticleEmitter* emitter = nullptr;
};

TEST_F(ParticlePixelGlTest, AParticleIsItsTextureScaledAtItsPositionTintedTwiceByTheEmitter)
{
    const std::vector<uint32_t> plain = DrawFrame(scene);
    EXPECT_TRUE(Near(At(plain, 16, 16), White));
    EXPECT_EQ(Span(plain, 16, false, 0), std::make_pair(12, 19));
    EXPECT_EQ(Span(plain, 0, true, 16), std::make_pair(12, 19));
    EXPECT_TRUE(Near(At(plain, 8, 8), Black));

    // Its width is the zoom times the aspect, its height the zoom over it.
    emitter->ClearParticles();
    emitter->SetAspectRatio({2.0f, 0.0f});
    emitter->Step(0);
    const std::vector<uint32_t> wide = DrawFrame(scene);
    EXPECT_EQ(Span(wide, 16, false, 0), std::make_pair(8, 23));
    EXPECT_EQ(Span(wide, 0, true, 16), std::make_pair(14, 17));

    // The emitter's colour is the particle's and the drawing state's: it counts twice.
    emitter->ClearParticles();
    emitter->SetAspectRatio({1.0f, 0.0f});
    emitter->SetColor(Color(0xFF808080u));
    emitter->Step(0);
    Look().SetColor(Color(0xFFFF00FFu));
    emitter->Update(0);
    EXPECT_TRUE(Near(DrawFrame(scene)[size_t(16 * Side + 16)], 0xFF400040u));

    // An invisible colour is not drawn, nor a template without textures.
    Look().SetColor(Color(0x00FFFFFFu));
    emitter->Update(0);
    EXPECT_TRUE(Near(At(DrawFrame(scene), 16, 16), Black));
    Look().SetColor(Color(White));
    Look().SetTexturePath("");
    emitter->Update(0);
    EXPECT_TRUE(Near(At(DrawFrame(scene), 16, 16), Black));
}

TEST_F(ParticlePixelGlTest, ParentParticlesMoveWithTheEmitterRootParticlesStay)
{
    emitter->SetPosition({8.0f, 0.0f});
    scene.Update(0);
    EXPECT_EQ(Span(DrawFrame(scene), 16, false, 0), std::make_pair(20, 27));

    emitter->ClearParticles();
    emitter->SetPosition({0.0f, 0.0f});
    emitter->SetParticlesLinkage(ParticlesLinkage::Root);
    emitter->Step(0);
    emitter->SetPosition({8.0f, 0.0f});
    scene.Update(0);
    EXPECT_EQ(Span(DrawFrame(scene), 16, false, 0), std::make_pair(12, 19));
}

TEST_F(ParticlePixelGlTest, TheAnimationFramePicksTheTexture)
{
    Look().SetTexturePath("fx/dot01.png");
    Look().SetFirstFrame(1);
    Look().SetLastFrame(2);
    Look().SetAnimationFps(0.0f);
    emitter->ClearParticles();
    emitter->Step(0);
    EXPECT_TRUE(Near(At(DrawFrame(scene), 16, 16), Red));
    Look().SetFirstFrame(2);
    Look().SetLastFrame(1);
    emitter->ClearParticles();
    emitter->Step(0);
    EXPECT_TRUE(Near(At(DrawFrame(scene), 16, 16), Green));
    // Frames beyond the textures there are draw the last.
    Look().SetFirstFrame(7);
    Look().SetLastFrame(7);
    emitter->ClearParticles();
    emitter->Step(0);
    EXPECT_TRUE(Near(At(DrawFrame(scene), 16, 16), Green));
}

// What a frame costs ------------------------------------------------------------------------------

class ParticleSubmissionGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderer.Initialize();
        renderer.SetRenderContext(renderer.CreateRenderContext(&host, false));
        RendererSubsystem::Set(&renderer);
        BundleSystem::Instance().MountPlainBundle(folder.Path());
        for (const char* name : {"fx/a.png", "fx/b.png"}) {
            const Testing::Bytes png = Testing::MakePng(2, 2, PNG_COLOR_TYPE_RGBA, 8, Testing::Bytes(16, 255));
            folder.Write(name, std::string(png.begin(), png.end()));
        }
        SetRandomSeed(99);
    }
    void TearDown() override
    {
        renderer.SetCurrentTexture(nullptr, 0);
        TextureManager& manager = TextureManager::Instance();
        while (manager.UnloadUnreferenced(100)) {
        }
        RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    // Draws the scene in one frame; the device's batches are what the GPU received.
    void Draw(Actor& actor)
    {
        actor.AcquireResources();
        device->ClearLog();
        renderer.BeginRenderFrame();
        actor.RenderStandalone();
        drawCalls = renderer.GetDrawCallCount();
        renderer.EndRenderFrame();
        actor.ReleaseResources();
    }

    Testing::RenderWindowScope window{64, 64};
    Testing::FrameHost host{64, 64};
    Testing::RecordingDevice* device = nullptr;
    DX8Renderer renderer{[this] { return std::make_unique<Testing::RecordingDriver>(&device); }};
    QelTest::TempFolder folder;
    int drawCalls = 0;
};

TEST_F(ParticleSubmissionGlTest, AnEmitterOfOneTextureCostsOneDrawCall)
{
    for (BlendMode blend : {BlendMode::Default, BlendMode::Add, BlendMode::Silhouette}) {
        SCOPED_TRACE(int(blend));
        Scene scene;
        ParticleEmitter* emitter = AddEmitter(scene, "fx/a.png", 500);
        emitter->SetBlendMode(blend);
        emitter->SetSpin({30.0f, 20.0f});
        emitter->SetZoom({1.0f, 0.3f});
        scene.Update(0);
        emitter->Step(0);
        emitter->Update(16);
        Draw(scene);
        EXPECT_EQ(device->draws.size(), 500u);
        EXPECT_EQ(device->batches.size(), 1u);
        EXPECT_EQ(drawCalls, 1);
        // Blending is set once for the emitter, not per particle.
        EXPECT_LE(device->Count("SetBlendFactors"), 1u);
        EXPECT_LE(device->Count("SetBlend o"), 1u);
    }
}

TEST_F(ParticleSubmissionGlTest, TexturesTakingTurnsCostACallAtEachChange)
{
    Scene scene;
    ParticleEmitter* emitter = AddEmitter(scene, "fx/a.png", 200);
    AddChild<ParticleTemplate>(*emitter, "Other")->SetTexturePath("fx/b.png");
    scene.Update(0);
    emitter->Step(0);
    size_t changes = 1;
    const std::vector<Particle>& particles = emitter->GetParticles();
    for (size_t i = 1; i < particles.size(); ++i)
        changes += particles[i].particleTemplate != particles[i - 1].particleTemplate;
    ASSERT_GT(changes, 20u);
    Draw(scene);
    EXPECT_EQ(device->draws.size(), 200u);
    EXPECT_EQ(device->batches.size(), changes);
}

TEST_F(ParticleSubmissionGlTest, RenderListsBatchEmittersByTheirOneTexture)
{
    Scene scene;
    ParticleEmitter* first = AddEmitter(scene, "fx/a.png", 50);
    ParticleEmitter* second = AddEmitter(scene, "fx/b.png", 50);
    ParticleEmitter* third = AddEmitter(scene, "fx/a.png", 50);
    ParticleEmitter* mixed = AddEmitter(scene, "fx/a.png", 50);
    AddChild<ParticleTemplate>(*mixed, "Other")->SetTexturePath("fx/b.png");
    ParticleEmitter* empty = AddEmitter(scene, "fx/a.png", 0);
    scene.Update(0);
    for (ParticleEmitter* e : {first, second, third, mixed})
        e->Step(0);

    scene.AcquireResources();
    RenderList list;
    // Lists join an item only to a batch at or after the last one used: like textures come
    // together as they are submitted.
    for (ParticleEmitter* e : {first, third, second, mixed, empty})
        e->SubmitToRenderList(e->GetWorldRenderState(), &list);
    std::vector<std::pair<Texture*, int>> batches;
    for (const RenderList::Batch* b = list.GetFirstBatch(); b; b = b->next) {
        int items = 0;
        for (const RenderList::Item* item = b->first; item; item = item->next)
            ++items;
        batches.emplace_back(b->texture, items);
    }
    auto textureOf = [](const Particle& p) -> Texture* { return p.particleTemplate->GetFrameTextures()[0]; };
    Texture* a = textureOf(first->GetParticles()[0]);
    Texture* b = textureOf(second->GetParticles()[0]);
    // The empty emitter submits nothing, the one of two templates no texture.
    const std::vector<std::pair<Texture*, int>> expected = {{a, 2}, {b, 1}, {nullptr, 1}};
    EXPECT_EQ(batches, expected);

    // One draw call for each run of a texture in what is drawn: the two emitters of texture a
    // make one, the mixed one changes texture as it goes.
    std::vector<Texture*> drawn(100, a);
    drawn.insert(drawn.end(), 50, b);
    for (const Particle& p : mixed->GetParticles())
        drawn.push_back(textureOf(p));
    size_t runs = 1;
    for (size_t i = 1; i < drawn.size(); ++i)
        runs += drawn[i] != drawn[i - 1];
    ASSERT_GT(runs, 10u);
    device->ClearLog();
    renderer.BeginRenderFrame();
    list.Draw(renderer, [](Actor* actor, const RenderState& state, float) { actor->Render(state); });
    EXPECT_EQ(size_t(renderer.GetDrawCallCount()), runs);
    renderer.EndRenderFrame();
    list.Clear();
    scene.ReleaseResources();
}

} // namespace ParticleDrawTests
