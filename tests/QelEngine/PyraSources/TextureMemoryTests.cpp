// Device textures when the device runs out of memory: unreferenced managed textures are unloaded
// and the creation is tried again, four times in all; the GL device tells when the driver has no
// memory for a texture.

#include "RecordingDevice.h"
#include "RendererTestSupport.h"
#include "TextureTestSupport.h"

#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32RenderTargetTexture.h"
#include "Support/AddressSanitizer.h"
#include "Support/FatalMessage.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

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

// Holds the process's data memory to what it has now and a little more, for its lifetime.
class DataLimitScope {
public:
    explicit DataLimitScope(size_t headroom)
    {
        getrlimit(RLIMIT_DATA, &m_kept);
        std::ifstream status("/proc/self/status");
        std::string line;
        size_t kilobytes = 0;
        while (std::getline(status, line))
            if (line.starts_with("VmData:"))
                kilobytes = size_t(std::stoull(line.substr(7)));
        rlimit limited = m_kept;
        limited.rlim_cur = std::min<rlim_t>(m_kept.rlim_cur, rlim_t(kilobytes * 1024 + headroom));
        m_set = kilobytes > 0 && setrlimit(RLIMIT_DATA, &limited) == 0;
    }
    ~DataLimitScope() { setrlimit(RLIMIT_DATA, &m_kept); }
    DataLimitScope(const DataLimitScope&) = delete;
    DataLimitScope& operator=(const DataLimitScope&) = delete;
    bool IsSet() const { return m_set; }

private:
    rlimit m_kept{};
    bool m_set = false;
};

using TextureMemoryGlTest = TextureTest;

// The GPU's own answer: a texture the driver has no memory for is refused by the device, so the
// creation is tried four times, with unreferenced textures unloaded between, and then ends the
// program for want of memory. The software driver keeps textures in the process's memory, held
// here to less than the texture needs.
TEST_F(TextureMemoryGlTest, ATextureTheDriverHasNoMemoryForIsRefusedAndTriedAgain)
{
    if (QEL_TEST_UNDER_ASAN)
        GTEST_SKIP() << "the address checks' own memory counts as the process's data";
    Host::Gpu::Device& device = renderer.GetCurrentDevice();
    const int side = std::min(device.MaxTextureSize(), 8192); // 256 MiB
    std::optional<std::string> fatal;
    {
        const DataLimitScope limit(size_t(64) << 20);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(device.NewTexture(side, side, 1, Host::Gpu::Format::BGRA8, false));
        fatal = QelTest::FatalMessageOf(
            [&] { Win32::CreateDeviceTexture(side, side, 1, Host::Gpu::Format::BGRA8, false); });
    }
    ASSERT_TRUE(fatal);
    EXPECT_NE(fatal->find("Failed to create Direct3D texture: not enough memory"), std::string::npos) << *fatal;
    EXPECT_TRUE(device.NewTexture(side, side, 1, Host::Gpu::Format::BGRA8, false)) << "with the memory back";
}

} // namespace
} // namespace Qel::Testing
