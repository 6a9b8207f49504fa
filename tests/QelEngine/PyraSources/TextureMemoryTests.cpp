// Device textures when the device runs out of memory: unreferenced managed textures are unloaded
// and the creation is tried again, four times in all.

#include "RecordingDevice.h"
#include "RendererTestSupport.h"

#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32RenderTargetTexture.h"

namespace Qel::Testing {
namespace {

class TextureMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        ASSERT_TRUE(device);
        renderer.SetRenderContext(context);
        RendererSubsystem::Set(&renderer);
    }

    void TearDown() override
    {
        RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    RenderWindowScope window{64, 48};
    FrameHost host{64, 48};
    RecordingDevice* device = nullptr;
    DX8Renderer renderer{[this] { return std::make_unique<RecordingDriver>(&device); }};
    RenderContext* context = nullptr;
};

TEST_F(TextureMemoryTest, CreationIsRetriedAfterRunningOutOfMemory)
{
    MemoryTexture image(8, 8, FormatRGBA8, 1, 1, 1);
    Win32::PlainTexture texture;
    device->failNewTextures = 3;
    device->newTextureCalls = 0;
    texture.Create(image, 0);
    EXPECT_NE(texture.GetDeviceTexture(), nullptr);
    EXPECT_EQ(device->newTextureCalls, 4);

    Win32::RenderTargetTexture target(64, 64);
    device->failNewTextures = 4;
    EXPECT_DEATH(target.GetDeviceTexture(), "Failed to create Direct3D texture: not enough memory");
    device->failNewTextures = 4;
    EXPECT_DEATH(texture.Create(image, 0), "Failed to create Direct3D texture: not enough memory");
}

} // namespace
} // namespace Qel::Testing
