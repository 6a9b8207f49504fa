#pragma once
// A renderer on the headless device, held as the process's renderer, and a temporary folder mounted
// in the bundle system with its folder attributes loaded.

#include "ImageFiles.h"
#include "RendererTestSupport.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/Common/ScopedVariable.h"

namespace Qel::Testing {

class TextureTest : public ::testing::Test {
protected:
    static constexpr int Side = 16;

    // Back buffers with alpha for these tests; put back after each.
    QelTest::ScopedVariable backBufferAlpha{"BackBufferAlpha", 1};

    void SetUp() override
    {
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        RendererSubsystem::Set(&renderer);
        BundleSystem::Instance().MountPlainBundle(folder.Path());
    }

    void TearDown() override
    {
        DirectoryAttributes::Instance().Clear();
        RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    void WriteFile(const std::string& name, const Bytes& bytes)
    {
        folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    void WriteAttributes(const std::string& name, const std::string& text)
    {
        folder.Write(name, text);
        DirectoryAttributes::Instance().LoadAll();
    }

    // Draws the texture's image texel for texel at the origin (coordinates 0..1) and returns the frame.
    std::vector<uint32_t> Draw(Texture& texture)
    {
        renderer.BeginRenderFrame();
        renderer.ClearScreen(0xFF000000u);
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
        renderer.DrawTexturedRect2d(&texture, Vector2(0, 0),
                                    Vector2(float(texture.GetWidth()), float(texture.GetHeight())), Vector2(0, 0),
                                    Vector2(1, 1), 0.0f, Vector2(1, 1), Color(0xFFFFFFFFu), 0);
        renderer.EndRenderFrame();
        renderer.SetCurrentTexture(nullptr, 0);
        return host.frames.back();
    }

    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[size_t(y * Side + x)]; }

    RenderWindowScope window{Side, Side};
    FrameHost host{Side, Side};
    DX8Renderer renderer;
    RenderContext* context = nullptr;
    QelTest::TempFolder folder;
};

} // namespace Qel::Testing
