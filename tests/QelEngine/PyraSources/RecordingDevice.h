/*
 * Lets tests run rendering code without a GPU and then read what it asked for. A draw is first
 * kept as asked in draws and log, then passed to the base class, which gathers draws and hands
 * them to Submit, where they become batches. A gathered draw is therefore missing from batches
 * until something flushes, and calls that change a target, a viewport or a texture's contents
 * flush first to keep the order true. Textures and surfaces report back to the device when
 * destroyed, and the driver at the end gives the test its pointer to the device.
 */
#pragma once
// A Host::Gpu device that draws nothing and records what it is asked to do: each draw call as it
// was asked, and the batches the device's gathering hands on, as the GPU would get them.

#include "Host/Gpu/BatchingDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel::Testing {

class RecordingDevice final : public Host::Gpu::BatchingDevice {
public:
    RecordingDevice() = default;
    // Textures share this cell, so one without a surface that is destroyed after the device finds
    // null here and skips its call to Forget.
    ~RecordingDevice() override { *self = nullptr; }

    struct DrawCall {
        Host::Gpu::Topology topology;
        Host::Gpu::Layout layout;
        std::vector<Host::Gpu::TwoTextureVertex> vertices; // every layout widened
        Host::Gpu::Combine combine;
        // Both stage pointers are copied at the time of the draw and own nothing, so they serve
        // for comparing once a texture may be gone.
        Host::Gpu::Texture* stage0;
        Host::Gpu::Texture* stage1;
    };

    // What reached the GPU: one draw call each.
    struct Batch {
        Host::Gpu::Topology topology;
        Host::Gpu::Layout layout;
        int vertices;
        Host::Gpu::DrawState state; // with the transforms of its first draw
        int transformSets;          // the different transforms its draws were made under
    };

    class FakeTexture final : public Host::Gpu::Texture {
    public:
        FakeTexture(std::shared_ptr<RecordingDevice*> d, int w, int h, bool target)
            : device(std::move(d)), width(w), height(h), renderTarget(target)
        {
        }
        ~FakeTexture() override
        {
            if (*device)
                (*device)->Forget(this);
        }
        int Width() const override { return width; }
        int Height() const override { return height; }
        int Levels() const override { return 1; }
        Host::Gpu::Format GetFormat() const override { return Host::Gpu::Format::BGRA8; }
        bool IsRenderTarget() const override { return renderTarget; }
        std::shared_ptr<RecordingDevice*> device; // null once the device is gone
        int width, height;
        bool renderTarget;
        std::unique_ptr<Host::Gpu::Surface> surface;
    };

    // Counts itself in liveSurfaces for as long as it exists, which Reset relies on. It holds a
    // plain reference to the device and uses it on destruction, so it must go before the device
    // does.
    class FakeSurface final : public Host::Gpu::Surface {
    public:
        FakeSurface(RecordingDevice& d, int w, int h, Host::Gpu::SurfaceHost* h_) : device(d), width(w), height(h), host(h_)
        {
            ++device.liveSurfaces;
        }
        ~FakeSurface() override
        {
            --device.liveSurfaces;
            // Keeps Target() from returning a surface that no longer exists.
            if (device.target == this)
                device.target = nullptr;
        }
        int Width() const override { return width; }
        int Height() const override { return height; }
        RecordingDevice& device;
        int width, height;
        Host::Gpu::SurfaceHost* host;
    };

    // Failed attempts count as calls too. With failNewTextures at 2, the next two calls return
    // null and the third succeeds.
    std::unique_ptr<Host::Gpu::Texture> NewTexture(int w, int h, int, Host::Gpu::Format, bool renderTarget) override
    {
        ++newTextureCalls;
        if (failNewTextures > 0) {
            --failNewTextures;
            return nullptr; // as when the device has no room
        }
        auto texture = std::make_unique<FakeTexture>(self, w, h, renderTarget);
        // This surface counts as live as well, so a render target texture blocks Reset just as a
        // window surface does.
        if (renderTarget)
            texture->surface = std::make_unique<FakeSurface>(*this, w, h, nullptr);
        return texture;
    }
    // The pixels are ignored, but draws gathered so far are submitted first, since they were asked
    // for with the old contents.
    bool Upload(Host::Gpu::Texture&, int, const Host::Gpu::Rect&, const void*, int) override
    {
        Flush();
        return true;
    }
    // The next this many texture creations fail.
    int failNewTextures = 0;
    int newTextureCalls = 0;
    void BuildMipChain(Host::Gpu::Texture&) override { Flush(); }
    int MaxTextureSize() const override { return 4096; }
    std::unique_ptr<Host::Gpu::Surface> NewWindowSurface(Host::Gpu::SurfaceHost& host, int w, int h, bool) override
    {
        // Logged before the size check, so a refused attempt such as 0x0 shows up as well.
        log.push_back("NewWindowSurface " + std::to_string(w) + "x" + std::to_string(h));
        if (w < 1 || h < 1)
            return nullptr;
        return std::make_unique<FakeSurface>(*this, w, h, &host);
    }
    // Null for a texture that is not a render target. The cast is unchecked, so the texture must
    // come from this kind of device.
    Host::Gpu::Surface* TextureSurface(Host::Gpu::Texture& texture) override
    {
        return static_cast<FakeTexture&>(texture).surface.get();
    }
    // Gathered draws belong to the old target and go out before the switch. The viewport then
    // starts over as the whole new surface, or as an empty rectangle when there is none.
    void SetTarget(Host::Gpu::Surface* surface) override
    {
        Flush();
        log.push_back("SetTarget");
        target = surface;
        viewport = surface ? Host::Gpu::Rect{0, 0, surface->Width(), surface->Height()} : Host::Gpu::Rect{};
    }
    Host::Gpu::Surface* Target() const override { return target; }
    void SetViewport(const Host::Gpu::Rect& v) override
    {
        // Setting the same viewport again must not flush, or it would split a batch for nothing.
        if (v == viewport)
            return;
        Flush();
        viewport = v;
    }
    Host::Gpu::Rect Viewport() const override { return viewport; }
    void Clear(uint32_t argb) override
    {
        Flush();
        log.push_back("Clear " + Hex(argb));
    }
    bool Present(Host::Gpu::Surface&) override
    {
        Flush();
        log.push_back("Present");
        return health == Host::Gpu::Health::Ok;
    }
    std::vector<uint32_t> Read(Host::Gpu::Surface& s) override
    {
        Flush();
        return std::vector<uint32_t>(size_t(s.Width() * s.Height()), 0);
    }
    // The state setters record what they are asked and leave the gathering to the base.
    void SetTransform(Host::Gpu::Slot slot, const Host::Gpu::Mat4& m) override
    {
        transforms[size_t(slot)] = m;
        BatchingDevice::SetTransform(slot, m);
    }
    void SetBlend(bool enable) override
    {
        blend = enable;
        log.push_back(enable ? "SetBlend on" : "SetBlend off");
        BatchingDevice::SetBlend(enable);
    }
    void SetBlendFactors(Host::Gpu::Factor s, Host::Gpu::Factor d) override
    {
        log.push_back("SetBlendFactors " + std::to_string(int(s)) + " " + std::to_string(int(d)));
        BatchingDevice::SetBlendFactors(s, d);
    }
    // stage must be 0 or 1. Binds are not logged; a test sees them through the stages copied into
    // each DrawCall.
    void Bind(int stage, Host::Gpu::Texture* texture) override
    {
        stages[size_t(stage)] = texture;
        BatchingDevice::Bind(stage, texture);
    }
    void SetCombine(Host::Gpu::Combine c) override
    {
        combine = c;
        log.push_back("SetCombine " + std::to_string(int(c)));
        BatchingDevice::SetCombine(c);
    }
    // Vertices are copied at once, so the caller may reuse its buffer. layout must name the type
    // vertices really points to, since the casts trust it. Narrower layouts get zero for the
    // texture coordinates they lack.
    void Draw(Host::Gpu::Topology topology, Host::Gpu::Layout layout, const void* vertices, int count) override
    {
        DrawCall call{topology, layout, {}, combine, stages[0], stages[1]};
        for (int i = 0; i < count; ++i) {
            Host::Gpu::TwoTextureVertex v{};
            if (layout == Host::Gpu::Layout::Colour) {
                auto& c = static_cast<const Host::Gpu::ColourVertex*>(vertices)[i];
                v = {c.x, c.y, c.z, c.colour, 0, 0, 0, 0};
            } else if (layout == Host::Gpu::Layout::Textured) {
                auto& t = static_cast<const Host::Gpu::TexturedVertex*>(vertices)[i];
                v = {t.x, t.y, t.z, t.colour, t.u, t.v, 0, 0};
            } else {
                v = static_cast<const Host::Gpu::TwoTextureVertex*>(vertices)[i];
            }
            call.vertices.push_back(v);
        }
        draws.push_back(std::move(call));
        log.push_back("Draw");
        BatchingDevice::Draw(topology, layout, vertices, count);
    }
    // Goes through Draw so that the quad is recorded like other draws; a fan of four corners is
    // the two triangles 0, 1, 2 and 0, 2, 3.
    void DrawTexturedQuad(const Host::Gpu::TexturedVertex* vertices) override
    {
        Draw(Host::Gpu::Topology::TriangleFan, Host::Gpu::Layout::Textured, vertices, 4);
    }
    // Every quad is recorded as a draw of its own.
    Host::Gpu::TexturedVertex* TexturedQuadRoom() override { return nullptr; }
    // The texture is bound even though no room is given, so a draw that follows is recorded with
    // it.
    Host::Gpu::TexturedVertex* QuadRoomOn(Host::Gpu::Texture* texture) override
    {
        Bind(0, texture);
        return nullptr;
    }
    Host::Gpu::Health Check() override { return health; }
    // A live surface makes the call invalid and leaves health and the pending loss untouched.
    // Otherwise a pending loss is used up by one call: after InjectLoss with resetLoss true, the
    // first valid Reset returns Lost and the second Ok.
    Host::Gpu::ResetResult Reset() override
    {
        Flush();
        log.push_back("Reset with " + std::to_string(liveSurfaces) + " surfaces");
        if (liveSurfaces > 0)
            return Host::Gpu::ResetResult::InvalidCall;
        if (resetReportsLoss) {
            resetReportsLoss = false;
            health = Host::Gpu::Health::Lost;
            return Host::Gpu::ResetResult::Lost;
        }
        health = Host::Gpu::Health::Ok;
        RestoreDrawState();
        return Host::Gpu::ResetResult::Ok;
    }
    // Takes effect at once: Check reports h, and Present returns false unless h is Ok.
    void InjectLoss(Host::Gpu::Health h, bool resetLoss) override
    {
        health = h;
        resetReportsLoss = resetLoss;
    }

    // Always eight digits, so 0x1F becomes 0x0000001F and log entries can be compared as text.
    static std::string Hex(uint32_t v)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string s = "0x";
        for (int shift = 28; shift >= 0; shift -= 4)
            s += digits[(v >> shift) & 0xF];
        return s;
    }

    // Entries of the log since the last ClearLog that start with prefix.
    size_t Count(const std::string& prefix) const
    {
        // rfind from position 0 can match only at the start of an entry. Prefixes overlap:
        // "SetBlend" also counts "SetBlendFactors" entries, while "SetBlend o" counts just the on
        // and off ones.
        size_t n = 0;
        for (const std::string& entry : log)
            n += entry.rfind(prefix, 0) == 0;
        return n;
    }
    // Flushes first, so that draws gathered earlier do not turn up as batches after the clearing.
    // Current state and newTextureCalls are kept.
    void ClearLog()
    {
        Flush();
        log.clear();
        draws.clear();
        batches.clear();
    }

    void Forget(FakeTexture* texture) { ForgetTexture(texture); }

    std::shared_ptr<RecordingDevice*> self = std::make_shared<RecordingDevice*>(this);
    std::vector<std::string> log;
    std::vector<DrawCall> draws;
    std::vector<Batch> batches;
    Host::Gpu::Surface* target = nullptr;
    Host::Gpu::Rect viewport;
    Host::Gpu::Mat4 transforms[3] = {Host::Gpu::Identity(), Host::Gpu::Identity(), Host::Gpu::Identity()};
    Host::Gpu::Texture* stages[2] = {};
    Host::Gpu::Combine combine = Host::Gpu::Combine::Modulate;
    bool blend = false;
    int liveSurfaces = 0;
    Host::Gpu::Health health = Host::Gpu::Health::Ok;
    bool resetReportsLoss = false;

protected:
    // Keeps the vertex count but not the vertices; those are found in draws.
    void Submit(const Host::Gpu::DrawState& state, Host::Gpu::Topology topology, Host::Gpu::Layout layout,
                const void*, int count, const Host::Gpu::Placement& placement) override
    {
        batches.push_back({topology, layout, count, state, placement.count});
    }
};

// Hands out one recording device and keeps a pointer to it for the test.
class RecordingDriver final : public Host::Gpu::Driver {
public:
    explicit RecordingDriver(RecordingDevice** out) : m_out(out) {}
    Host::Gpu::Format DisplayFormat() const override { return Host::Gpu::Format::XRGB8; }
    // A further call makes a new device and overwrites the test's pointer. The caller owns the
    // device, so that pointer is good only while the caller keeps it.
    std::unique_ptr<Host::Gpu::Device> CreateDevice(Host::Gpu::SurfaceHost*, std::string&) override
    {
        auto device = std::make_unique<RecordingDevice>();
        *m_out = device.get();
        return device;
    }

private:
    RecordingDevice** m_out;
};

} // namespace Qel::Testing
