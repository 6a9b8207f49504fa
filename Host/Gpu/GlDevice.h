#pragma once
// The device on OpenGL 3.3 core. Every surface is a framebuffer object whose row 0 is the top row;
// the vertex shader applies the device conventions (row vectors, pixel centres on whole
// coordinates, depth 0..1), so the transforms set are the ones read back.

#include "Host/Gpu/Device.h"
#include "Host/Gpu/GlContext.h"

#include <array>
#include <memory>

namespace Host::Gpu {

class GlTexture;
class GlSurface;

// Shared with textures and surfaces so they can outlive the device safely.
struct GlShared {
    class GlDevice* device = nullptr;
    int volatileObjects = 0; // render targets and window surfaces: they block a reset
};

class GlDevice final : public Device {
public:
    static std::unique_ptr<GlDevice> Open(SurfaceHost* focus, std::string& error);
    ~GlDevice() override;

    std::unique_ptr<Texture> NewTexture(int width, int height, int levels, Format format, bool renderTarget) override;
    bool Upload(Texture& texture, int level, const Rect& rect, const void* texels, int pitch) override;
    void BuildMipChain(Texture& texture) override;
    int MaxTextureSize() const override { return m_maxTextureSize; }

    std::unique_ptr<Surface> NewWindowSurface(SurfaceHost& host, int width, int height, bool alpha) override;
    Surface* TextureSurface(Texture& texture) override;

    void SetTarget(Surface* surface) override;
    Surface* Target() const override;
    void SetViewport(const Rect& viewport) override;
    Rect Viewport() const override { return m_viewport; }
    void Clear(uint32_t argb) override;
    bool Present(Surface& surface) override;
    std::vector<uint32_t> Read(Surface& surface) override;

    void SetTransform(Slot slot, const Mat4& matrix) override;
    Mat4 GetTransform(Slot slot) const override;
    void SetBlend(bool enable) override;
    void SetBlendFactors(Factor source, Factor destination) override;
    void Bind(int stage, Texture* texture) override;
    void SetCombine(Combine combine) override { m_combine = combine; }
    void Draw(Topology topology, Layout layout, const void* vertices, int count) override;

    Health Check() override { return m_health; }
    ResetResult Reset() override;
    void InjectLoss(Health health, bool resetReportsLoss) override;

    // Called by textures and surfaces as they go.
    void Forget(GlTexture* texture);
    void Forget(GlSurface* surface);

private:
    GlDevice() = default;
    bool Initialise(std::unique_ptr<GlContext> context, std::string& error);
    void RestoreDefaults();
    void BindTextureUnit(int stage, unsigned name);
    void ApplyDrawState(Layout layout);
    void BlitToWindow(GlSurface& surface, void* window);

    std::unique_ptr<GlContext> m_context;
    std::shared_ptr<GlShared> m_shared;
    int m_maxTextureSize = 0;

    unsigned m_program = 0;
    int m_uWvp = -1, m_uPixel = -1, m_uMode = -1;
    std::array<unsigned, 3> m_vaos{};
    unsigned m_ring = 0;
    size_t m_ringPosition = 0;
    unsigned m_white = 0;

    GlSurface* m_target = nullptr;
    Rect m_viewport;
    std::array<Mat4, 3> m_transforms{};
    bool m_wvpDirty = true;
    bool m_blend = false;
    std::array<GlTexture*, 2> m_bound{};
    std::array<unsigned, 2> m_unitNames{};
    Combine m_combine = Combine::Modulate;
    int m_mode = -1;
    int m_vao = -1;

    Health m_health = Health::Ok;
    bool m_resetReportsLoss = false;
};

} // namespace Host::Gpu
