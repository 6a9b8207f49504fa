#pragma once
// Drawing leaves on the headless device: the renderer held as the process's renderer, drawing
// into a 32 x 32 frame, a temporary folder mounted in the bundle system, and textures written
// into it as PNG files. Textures the tests loaded are unloaded again after each test.

#include "QelEngine/Common/SceneTestSupport.h"
#include "QelEngine/PyraSources/ImageFiles.h"
#include "QelEngine/PyraSources/RendererTestSupport.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"
#include "QelEngine/Common/ScopedVariable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QelTest {

class LeafTest : public ::testing::Test {
protected:
    static constexpr int Side = 32;

    // Back buffers with alpha for these tests; put back after each.
    QelTest::ScopedVariable backBufferAlpha{"BackBufferAlpha", 1};

    void SetUp() override
    {
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        Qel::RendererSubsystem::Set(&renderer);
        Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
        // Hit tests read texels: every texture keeps a copy of its pixels.
        folder.Write(".attributes", "'*' PixelAccess 'true'\n");
        Qel::DirectoryAttributes::Instance().LoadAll();
        host.frames.clear();
    }

    void TearDown() override
    {
        Qel::TextureManager& manager = Qel::TextureManager::Instance();
        while (manager.UnloadUnreferenced(100)) {
        }
        Qel::DirectoryAttributes::Instance().Clear();
        Qel::RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    // An RGBA PNG of 0xAARRGGBB pixels, row by row.
    void WritePng(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels)
    {
        Qel::Testing::Bytes samples;
        for (uint32_t p : pixels)
            samples.insert(samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
        const Qel::Testing::Bytes png = Qel::Testing::MakePng(width, height, PNG_COLOR_TYPE_RGBA, 8, samples);
        folder.Write(name, std::string(png.begin(), png.end()));
    }

    // One frame of the actor (cleared to black, one unit per pixel) with its resources held only
    // while it is drawn, as the application does.
    const std::vector<uint32_t>& DrawFrame(Qel::Actor& actor, uint32_t background = 0xFF000000u)
    {
        actor.AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(background);
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(float(Side), float(Side)));
        actor.RenderStandalone();
        renderer.EndRenderFrame();
        actor.ReleaseResources();
        renderer.SetCurrentTexture(nullptr, 0);
        return host.frames.back();
    }

    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[size_t(y * Side + x)]; }

    Qel::Testing::RenderWindowScope window{Side, Side};
    Qel::Testing::FrameHost host{Side, Side};
    Qel::DX8Renderer renderer;
    Qel::RenderContext* context = nullptr;
    TempFolder folder;
};

} // namespace QelTest
