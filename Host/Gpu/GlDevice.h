#pragma once
// The device on OpenGL 3.3 core. Every surface is a framebuffer object whose row 0 is the top row;
// the vertex shader applies the device conventions (row vectors, pixel centres on whole
// coordinates, depth 0..1), so the transforms set are the ones read back. The device assumes
// nothing about the context's bindings and switches between its draws: each GL operation binds and
// sets what it uses first, so other GL use in the context cannot redirect its work.

#include "Host/Gpu/BatchingDevice.h"
#include "Host/Gpu/GlContext.h"
#include "Host/Gpu/GlLayerPool.h"
#include "Host/Os/SystemHeapGrowth.h"

#include <memory>
#include <optional>
#include <unordered_set>

namespace Host::Gpu {

class GlTexture;
class GlSurface;
struct GlCore;
struct GlProgram;
enum class Placing : size_t;

// Shared with textures and surfaces so they can outlive the device safely.
struct GlShared {
    class GlDevice* device = nullptr;
    int volatileObjects = 0; // render targets and window surfaces: they block a reset
    // Those alive, whose GL objects the device deletes when it goes first.
    std::unordered_set<GlTexture*> textures;
    std::unordered_set<GlSurface*> surfaces;
};

class GlDevice final : public BatchingDevice {
public:
    static std::unique_ptr<GlDevice> Open(SurfaceHost* focus, std::string& error);
    // Has the C library's heap keep the driver's blocks (KeepSystemHeapSteady) and, the first time,
    // its first pages warmed on a helper thread; false where the allocator takes no such settings.
    // Called as a device opens, and earlier where a window is about to load the driver, so that
    // the pages are warm by the time the driver's first blocks take them.
    static bool SteadyDriverHeap();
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

    // Makes besides the programs of the forms that only spare the driver work (see ProgramFor).
    void WarmLooks(const Look* looks, int count) override;

    Health Check() override { return m_health; }
    ResetResult Reset() override;
    void InjectLoss(Health health, bool resetReportsLoss) override;

    // Called by textures and surfaces as they go.
    void Forget(GlTexture* texture);
    void Forget(GlSurface* surface);

protected:
    void Submit(const DrawState& state, Topology topology, Layout layout, const void* vertices, int count,
                const Placement& placement) override;
    std::byte* BatchMemory(size_t bytes, size_t& room) override;
    std::byte* MoreBatchMemory(std::byte* batch, size_t used, size_t bytes, size_t& room) override;

private:
    GlDevice() = default;
    // Submits a draw of one placement larger than a batch in parts, each of whole primitives of
    // its topology, that draw the pixels the whole would: the ring holds a draw up to a batch's size.
    void SubmitInParts(const DrawState& state, Topology topology, Layout layout, const void* vertices, int count,
                       const Placement& placement);
    void RestoreDefaults();
    // The program the draw needs, compiled when first used (the scale-move form's when warmed);
    // null when the driver refused it. Placing: the most particular that the matrices placing the
    // draw's vertices all take.
    GlProgram* ProgramFor(const DrawState& state, Layout layout, bool placed, Placing placing);
    void ApplyDrawState(const DrawState& state, Layout layout, bool placed, GlProgram& program);
    // Copies what the texture of the target holds into the copy its draws sample.
    void KeepDrawnCopy(GlSurface& target);
    // World x view x projection of a single placement, kept for the next draw under the same transforms.
    const Mat4& WvpOf(const Transforms& transforms);
    // The placement's world x view x projection matrices, made aside; the most particular Placing
    // all of them take.
    Placing MakePlacementMatrices(const Placement& placement);
    // Copies the vertices of a batch gathered in the ring aside, where it is drawn from as a batch
    // gathered aside is; the ring's mapping for the batch, if it has one of its own, is let go.
    const void* SetAside(size_t bytes);
    void BlitToWindow(GlSurface& surface, void* window);
    // Reads the surface's pixels into the vector, sized to them.
    void ReadInto(GlSurface& surface, std::vector<uint32_t>& pixels);

    std::unique_ptr<GlCore> m_core;
    // With the C library's heap kept steady, the pages it grows by come in off this thread.
    std::optional<Os::SystemHeapGrowth> m_heapGrowth;
    std::vector<Mat4> m_placementMatrices; // reused
    Transforms m_wvpTransforms{};          // what m_wvp was made of, when known
    Mat4 m_wvp{};
    bool m_wvpKnown = false;
    std::vector<uint32_t> m_presentedPixels; // reused: frames handed to a host that takes pixels
    std::byte* m_batchMemory = nullptr; // the ring, mapped for the batch being gathered
    size_t m_batchOffset = 0;           // of that batch in the ring
    size_t m_batchRingBytes = 0;        // the bytes mapped for it, where the ring is mapped per batch
    std::vector<std::byte> m_setAside;  // reused: a batch that leaves the ring before its draw
    std::shared_ptr<GlShared> m_shared;
    GlLayerPool m_layers; // of every texture's and render target copy's array
    int m_maxTextureSize = 0;

    GlSurface* m_target = nullptr;
    Rect m_viewport;

    Health m_health = Health::Ok;
    bool m_resetReportsLoss = false;
    bool m_warming = false; // in WarmLooks: every form's programs are made
    Transforms m_warmTransforms{}; // as set when WarmLooks began
};

} // namespace Host::Gpu
