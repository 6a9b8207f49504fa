#pragma once
// The graphics device: textures and render targets, window surfaces, transforms, blending, the
// texture combine modes and draws of small vertex arrays. Consecutive draws made with the same
// blending, textures and combine mode reach the GPU as one draw, whatever transforms each was made
// under; the picture is the same as when each is drawn on its own, in order.
// Device conventions: row-vector matrices, pixel centres on whole coordinates, depth 0..1, texture
// rows stored top first.

#include "Host/Gpu/Matrix.h"
#include "Host/Gpu/SurfaceHost.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Host::Gpu {

// Texel formats, named by their 0xAARRGGBB-style packing (highest bits first).
enum class Format { BGRA8, XRGB8, BGRA4, RGB565 };

// Quads are four vertices each, drawn as the triangles 0-1-2 and 0-2-3 (the fan of the four): gathered
// fans, strips and triangles are drawn as quads, line strips as line lists.
enum class Topology { TriangleFan, TriangleStrip, LineStrip, TriangleList, LineList, QuadList };

// Vertex layouts: position (3 floats) and colour (0xAARRGGBB), then 0, 1 or 2 texture coordinates.
enum class Layout { Colour, Textured, TwoTextures };

struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct TwoTextureVertex {
    float x, y, z;
    uint32_t colour;
    float u0, v0, u1, v1;
};

constexpr size_t VertexSize(Layout layout)
{
    return layout == Layout::Colour     ? sizeof(ColourVertex)
           : layout == Layout::Textured ? sizeof(TexturedVertex)
                                        : sizeof(TwoTextureVertex);
}

enum class Factor {
    Zero, One, SrcColour, InvSrcColour, SrcAlpha, InvSrcAlpha,
    DstColour, InvDstColour, DstAlpha, InvDstAlpha
};

// How textured draws combine texture and vertex colour (untextured draws use the vertex colour).
enum class Combine {
    Modulate,      // texture x vertex, colour and alpha
    Silhouette,    // colour = vertex; alpha = texture x vertex
    TwoTextures,   // texture 0 x vertex x texture 1
    OpaqueTexture, // colour = texture x vertex; alpha = vertex
};

enum class Slot { World, View, Projection };

// A way of drawing textured quads: blending and how texture and vertex colours combine.
struct Look {
    bool blend = true;
    Factor source = Factor::SrcAlpha;
    Factor destination = Factor::InvSrcAlpha;
    Combine combine = Combine::Modulate;
};

enum class Health { Ok, Lost, NeedsReset };
enum class ResetResult { Ok, Lost, InvalidCall };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Something the device can draw into.
class Surface {
public:
    virtual ~Surface() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

class Texture {
public:
    virtual ~Texture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int Levels() const = 0;
    virtual Format GetFormat() const = 0;
    virtual bool IsRenderTarget() const = 0;
};

// Told by a device of each of its textures that goes, before anything of it is let go: whoever
// keeps draws back that may sample it draws them now.
class TextureWatcher {
public:
    virtual void TextureGoing(Texture& texture) = 0;

protected:
    ~TextureWatcher() = default;
};

// Levels of a full mip chain of a texture of that size: halving down to 1 x 1.
constexpr int FullMipChain(int width, int height)
{
    return int(std::bit_width(unsigned(std::max({width, height, 1}))));
}

// The width or height of a texture's level of that size at level 0.
constexpr int LevelSize(int size, int level)
{
    return std::max(1, size >> level);
}

class Device {
public:
    virtual ~Device() = default;

    // Null for sizes below 1 or above MaxTextureSize, or levels outside 1..the full chain, and
    // when the GPU has no memory for it. A new texture's texels start transparent black; a render
    // target has one level and format BGRA8.
    virtual std::unique_ptr<Texture> NewTexture(int width, int height, int levels, Format format,
                                                bool renderTarget) = 0;
    // Copies a rectangle of texels in the texture's own format; pitch is the source row length in
    // bytes, rows top first. False when the rectangle is outside the level.
    virtual bool Upload(Texture& texture, int level, const Rect& rect, const void* texels, int pitch) = 0;
    // Fills levels 1.. from level 0.
    virtual void BuildMipChain(Texture& texture) = 0;
    virtual int MaxTextureSize() const = 0;

    // A back buffer presented into host; null when the size is not positive.
    virtual std::unique_ptr<Surface> NewWindowSurface(SurfaceHost& host, int width, int height, bool alpha) = 0;
    // The image of a render-target texture, owned by the texture; null for other textures.
    virtual Surface* TextureSurface(Texture& texture) = 0;

    // Draw into the surface from now on (null: none); the viewport becomes the whole surface.
    virtual void SetTarget(Surface* surface) = 0;
    virtual Surface* Target() const = 0;
    virtual void SetViewport(const Rect& viewport) = 0;
    virtual Rect Viewport() const = 0;
    // Fills the viewport of the target with the colour.
    virtual void Clear(uint32_t argb) = 0;
    // Shows the surface in its host; false while the device is lost.
    virtual bool Present(Surface& surface) = 0;
    // The surface's pixels, 0xAARRGGBB, top row first.
    virtual std::vector<uint32_t> Read(Surface& surface) = 0;

    virtual void SetTransform(Slot slot, const Mat4& matrix) = 0;
    virtual Mat4 GetTransform(Slot slot) const = 0;
    virtual void SetBlend(bool enable) = 0;
    virtual void SetBlendFactors(Factor source, Factor destination) = 0;
    // Binds a texture to stage 0 or 1 (null unbinds).
    virtual void Bind(int stage, Texture* texture) = 0;
    virtual void SetCombine(Combine combine) = 0;
    // Draws count vertices of the layout (ColourVertex, TexturedVertex or TwoTextureVertex). The
    // vertices are copied: the array may change as soon as the call returns.
    virtual void Draw(Topology topology, Layout layout, const void* vertices, int count) = 0;
    // A fan of four textured vertices, as Draw makes it: the way sprites, tiles and glyphs come.
    virtual void DrawTexturedQuad(const TexturedVertex* vertices)
    {
        Draw(Topology::TriangleFan, Layout::Textured, vertices, 4);
    }
    // Where a textured quad drawn now may have its four vertices written in place, as
    // DrawTexturedQuad would copy them, when it joins the draws gathered so far without a new draw
    // call; null otherwise (then DrawTexturedQuad). The quad is drawn as the four vertices read
    // when the draws are handed on: write them all before the device's next call.
    virtual TexturedVertex* TexturedQuadRoom() { return nullptr; }
    // Bind(0, texture), then TexturedQuadRoom(): the way in of a quad on one texture. A quad on the
    // texture of the run of rooms the device keeps open (see QuadRun) takes the run's next room
    // without a call.
    TexturedVertex* TexturedQuadRoomOn(Texture* texture)
    {
        if (TexturedVertex* room = RoomInQuadRun(texture))
            return room;
        return QuadRoomOn(texture);
    }
    // The open run's next room when the run is on the texture, as TexturedQuadRoomOn would give
    // it; null, with nothing done, otherwise. A run stays open only while the device does nothing
    // but hand out its rooms: one open on the texture a caller last drew with says nothing the
    // caller depends on has changed since.
    TexturedVertex* RoomInQuadRun(const Texture* texture)
    {
        if (texture != m_quadRun.texture || m_quadRun.next == m_quadRun.end)
            return nullptr;
        TexturedVertex* room = m_quadRun.next;
        m_quadRun.next = room + 4;
        return room;
    }
    // Hands the draws gathered so far to the GPU. Every other operation that needs them drawn
    // (clearing, reading, presenting, uploading, changing the target) does this by itself; call
    // it before using the graphics context directly.
    virtual void Flush() = 0;
    // Draws each look once on the target, where nothing is seen, so that the driver makes what it
    // needs for them now rather than at a look's first use in the middle of play. Keeps the state
    // as set. Nothing by default.
    virtual void WarmLooks(const Look* /*looks*/, int /*count*/) {}
    // The draw calls made since the device was opened, counting the one being gathered.
    virtual int DrawCalls() const = 0;

    // Device loss: Check reports the state; Reset brings a device that needs it back, which
    // fails while render targets or window surfaces exist. Reset restores every state above to
    // its default (no blending, factors One/Zero, Modulate, identity transforms, no textures).
    virtual Health Check() = 0;
    virtual ResetResult Reset() = 0;
    // For tests: put the device into a state of loss; with resetReportsLoss the next Reset
    // answers Lost and leaves the device lost.
    virtual void InjectLoss(Health health, bool resetReportsLoss = false) = 0;

    // The watcher told of every texture of the device that goes from now on (null: none).
    void WatchTextures(TextureWatcher* watcher) { m_textureWatcher = watcher; }

protected:
    // Tells the watcher that the texture goes: called first as it goes.
    void TextureGoing(Texture& texture)
    {
        if (m_textureWatcher)
            m_textureWatcher->TextureGoing(texture);
    }

    // Rooms for textured quads side by side, from `next` up to `end`, that a quad on `texture`
    // takes in turn, as TexturedQuadRoomOn would have given them one by one. A device that opens
    // a run counts the rooms taken from it, and closes it (next == end), before anything else it
    // does that depends on them or changes what the next quad would get.
    struct QuadRun {
        Texture* texture = nullptr;
        TexturedVertex* next = nullptr;
        TexturedVertex* end = nullptr;
    };

    // TexturedQuadRoomOn for a quad the open run does not take.
    virtual TexturedVertex* QuadRoomOn(Texture* texture)
    {
        Bind(0, texture);
        return TexturedQuadRoom();
    }

    QuadRun m_quadRun; // none open unless a device opens one

private:
    TextureWatcher* m_textureWatcher = nullptr;
};

// The graphics interface: opens the process's one device.
class Driver {
public:
    virtual ~Driver() = default;
    // The format of the desktop that windows are shown on.
    virtual Format DisplayFormat() const = 0;
    // Opens the device on focus's native window when it has one, else headless. Null on failure
    // (with the reason in error) or while another device is open.
    virtual std::unique_ptr<Device> CreateDevice(SurfaceHost* focus, std::string& error) = 0;
};

// The OpenGL driver.
std::unique_ptr<Driver> CreateDriver();

// Sets the SDL attributes an SDL window needs to be presented into; call before creating it.
void PrepareWindowAttributes();

} // namespace Host::Gpu
