#pragma once
// Helpers for renderer tests: a render window that is only a size, hosts that keep presented
// frames, textures made from pixels, and a device that records what it is asked to do.

#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Common/Texture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/VarManager.h"

#include "Host/Gpu/Device.h"

#include "SizedRenderWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Qel::Testing {

// Keeps the render window in its holder for the test's duration.
class RenderWindowScope {
public:
    RenderWindowScope(int width, int height) : window(width, height) { GameRenderWindowSubsystem::Set(&window); }
    ~RenderWindowScope() { GameRenderWindowSubsystem::Set(nullptr); }
    SizedRenderWindow window;
};

class FrameHost final : public Host::Gpu::SurfaceHost {
public:
    FrameHost(int w, int h) : width(w), height(h) {}
    Host::Gpu::Size ClientSize() const override { return {width, height}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t* pixels, int w, int h) override
    {
        frames.emplace_back(pixels, pixels + size_t(w) * size_t(h));
    }
    int width, height;
    std::vector<std::vector<uint32_t>> frames;
};

// A texture made from 0xAARRGGBB pixels, optionally inside a larger allocation, counting the
// references the renderer's binding rule gives it.
class PixelTexture : public Texture {
public:
    PixelTexture(DX8Renderer& renderer, int w, int h, std::vector<uint32_t> pixels, int allocatedW = 0,
                 int allocatedH = 0)
        : m_renderer(renderer), m_pixels(std::move(pixels))
    {
        width = w;
        height = h;
        allocatedWidth = allocatedW ? allocatedW : w;
        allocatedHeight = allocatedH ? allocatedH : h;
    }

    Host::Gpu::Texture* GetDeviceTexture() override
    {
        if (!m_texture) {
            Host::Gpu::Device& device = m_renderer.GetCurrentDevice();
            m_texture = device.NewTexture(allocatedWidth, allocatedHeight, 1, Host::Gpu::Format::BGRA8, false);
            std::vector<uint32_t> padded(size_t(allocatedWidth * allocatedHeight), 0);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    padded[size_t(y * allocatedWidth + x)] = m_pixels[size_t(y * width + x)];
            device.Upload(*m_texture, 0, {0, 0, allocatedWidth, allocatedHeight}, padded.data(), allocatedWidth * 4);
        }
        return m_texture.get();
    }
    void AddBindingReference() override { ++references; }
    void ReleaseBindingReference() override { --references; }

    int references = 0;

private:
    DX8Renderer& m_renderer;
    std::vector<uint32_t> m_pixels;
    std::unique_ptr<Host::Gpu::Texture> m_texture;
};

// A render-target texture that gives its device texture up before a reset and makes it again on
// its next use.
class TargetTexture final : public Texture, public DiscardableResource {
public:
    TargetTexture(DX8Renderer& renderer, int w, int h) : m_renderer(renderer)
    {
        width = allocatedWidth = w;
        height = allocatedHeight = h;
        m_renderer.AddDiscardableResource(this);
    }
    ~TargetTexture() override { m_renderer.RemoveDiscardableResource(this); }

    Host::Gpu::Texture* GetDeviceTexture() override
    {
        if (!m_texture) {
            m_texture = m_renderer.GetCurrentDevice().NewTexture(width, height, 1, Host::Gpu::Format::BGRA8, true);
            ++creations;
        }
        return m_texture.get();
    }
    void Discard() override { m_texture.reset(); }
    bool HasDeviceTexture() const { return m_texture != nullptr; }

    int creations = 0;

private:
    DX8Renderer& m_renderer;
    std::unique_ptr<Host::Gpu::Texture> m_texture;
};

inline int Channel(uint32_t argb, int shift)
{
    return int((argb >> shift) & 0xFF);
}

inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 3)
{
    for (int shift : {24, 16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure() << Sprintf("0x%08X is not near 0x%08X", actual, expected);
    return ::testing::AssertionSuccess();
}

} // namespace Qel::Testing
