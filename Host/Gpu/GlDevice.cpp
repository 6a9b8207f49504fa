#include "Host/Gpu/GlDevice.h"

#include "Host/Gpu/GlShader.h"
#include "Host/Gpu/GlWindowPresenter.h"
#include "Host/Gpu/VertexRing.h"

#include "Host/Os/Geometry.h"
#include "Host/Os/SystemAllocation.h"
#include "Host/Os/SystemHeap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Host::Gpu {

// How a matrix places vertices, from the most general to the most particular: each form of the
// vertex shader (VertexMain) places exactly as the ones before it do the vertices of its matrices.
enum class Placing : size_t { Projective, Affine, ScaleMove };

namespace {

// Marks the calls into the driver: what it allocates through operator new is its own.
using DriverCalls = Os::SystemAllocationScope;

// Room for four of the largest batches before the writer comes round to what the GPU may still read.
constexpr size_t RingBytes = 4 * BatchingDevice::MaxBatchBytes;
// The ring's size at first. The driver zero-fills a buffer's store when it is made, which for the
// whole ring took a sixth of the start; most frames write far less, and the ring doubles, up to
// RingBytes, only when a write would otherwise wait for the GPU or does not fit.
constexpr size_t FirstRingBytes = RingBytes / 8;
// A fence after each eighth of the ring written, so that the writer waits for no more than it must.
constexpr size_t FencesPerRing = 8;
// A batch's set indices follow its vertices: one for every vertex it can hold, of the smallest layout.
constexpr size_t IndexBytesFor(size_t vertexBytes)
{
    return vertexBytes / sizeof(ColourVertex) * sizeof(uint16_t);
}
constexpr size_t MaxBatchIndexBytes = IndexBytesFor(BatchingDevice::MaxBatchBytes);
// The room a batch starts with in a ring below its full size: a part of the ring, so that a few
// batches fit before the writer comes round; a batch that outgrows it runs on where it is, or the
// ring grows and the batch moves into the new one.
constexpr size_t BatchRoomsPerRing = 8;
static_assert(BatchingDevice::MaxBatchBytes + MaxBatchIndexBytes <= RingBytes);
// Batches start at a whole number of vertices of every layout, so that a draw can name its first.
constexpr size_t BatchAlignment = 96;
static_assert(BatchAlignment % sizeof(ColourVertex) == 0 && BatchAlignment % sizeof(TexturedVertex) == 0 &&
              BatchAlignment % sizeof(TwoTextureVertex) == 0);

// Attribute locations. The layers of the textures sampled are the same for a whole draw: never an
// array, they are the attribute's current value, set per draw (GlLayerPool).
constexpr GLuint PositionAttribute = 0, ColourAttribute = 1, Uv0Attribute = 2, Uv1Attribute = 3, PlacementAttribute = 4,
                 LayersAttribute = 5;
// The texture unit of the placements' matrices.
constexpr int PlacementUnit = 2;
// A placed batch's matrices lie in the ring, read through a buffer texture over the whole ring
// whose texels are four floats: they start at a whole texel.
constexpr size_t PlacementTexel = 4 * sizeof(float);
static_assert(sizeof(Mat4) % PlacementTexel == 0 && BatchAlignment % PlacementTexel == 0);

// The vertex shader in two forms: placed by one matrix for the whole draw (a uniform), or by one
// of several, which each vertex names (a batch of draws made under different transforms). Both
// place a vertex with the same arithmetic, so a draw lands on the same pixels either way.
const char* const VertexHead = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUv0;
layout(location = 3) in vec2 aUv1;
layout(location = 5) in vec2 aLayers; // of the textures of units 0 and 1
uniform vec2 uPixel; // 1 / viewport width, 1 / viewport height
out vec4 vColour;
out vec2 vUv0;
out vec2 vUv1;
flat out vec2 vLayers;
)";

// World x view x projection for row vectors, stored row by row: read column by column, wvp * v is
// the row vector v times the matrix.
const char* const VertexWvp[] = {
    R"(uniform mat4 uWvp;
mat4 Wvp()
{
    return uWvp;
}
)",
    R"(layout(location = 4) in uint aPlacement;
uniform samplerBuffer uPlacements; // four texels, the matrix's rows, per placement
uniform int uPlacementBase;        // the texel of the batch's first matrix
mat4 Wvp()
{
    int row = uPlacementBase + int(aPlacement) * 4;
    return mat4(texelFetch(uPlacements, row), texelFetch(uPlacements, row + 1), texelFetch(uPlacements, row + 2),
                texelFetch(uPlacements, row + 3));
}
)",
};

// Where the vertex goes: pixel centres lie on whole coordinates, so x and y shift by half a pixel;
// row 0 of every surface is the top row, so y is flipped; depth 0..1 becomes -1..1. By the
// matrix's Placing: the first form places by any matrix. The second is for matrices whose last
// column is 0 0 0 1 (every 2D projection, with any world and view that only move, turn and
// scale): there w comes out as exactly 1, so the first form's arithmetic gives the same bits, and
// a w the driver knows to be 1 spares it the division and half of the clipping for every vertex.
// The third is for those that besides only scale and move, without a turn (the 2D projection
// itself, and every upright sprite and tile under it): each of x, y and z is then its own
// coordinate scaled and moved. The terms it leaves out are products with 0, which added to the
// scaled coordinate leave it as it is (a zero's sign is lost in the moves that follow), so it
// gives the bits of the second form with a third of its multiplications. It keeps the second
// form's order of operations: the scaled coordinate is rounded before the move is added.
const char* const VertexMain[] = {
    R"(void main()
{
    vec4 p = Wvp() * vec4(aPosition, 1.0);
    gl_Position = vec4(p.x + p.w * uPixel.x, -p.y + p.w * uPixel.y, 2.0 * p.z - p.w, p.w);
    vColour = aColour;
    vUv0 = aUv0;
    vUv1 = aUv1;
    vLayers = aLayers;
}
)",
    R"(void main()
{
    vec4 p = Wvp() * vec4(aPosition, 1.0);
    gl_Position = vec4(p.x + uPixel.x, -p.y + uPixel.y, 2.0 * p.z - 1.0, 1.0);
    vColour = aColour;
    vUv0 = aUv0;
    vUv1 = aUv1;
    vLayers = aLayers;
}
)",
    R"(void main()
{
    mat4 m = Wvp();
    vec3 p = aPosition * vec3(m[0][0], m[1][1], m[2][2]) + m[3].xyz;
    gl_Position = vec4(p.x + uPixel.x, -p.y + uPixel.y, 2.0 * p.z - 1.0, 1.0);
    vColour = aColour;
    vUv0 = aUv0;
    vUv1 = aUv1;
    vLayers = aLayers;
}
)",
};

// The scale-move form for one matrix and viewport, with their values written in where the form
// reads uniforms: reading a uniform costs the driver's vertex code more than the arithmetic it
// feeds, and the 2D projection and viewport stay the same for most of a frame's draws. The
// arithmetic and its order are the form's, kept precise (all that gl_Position is made of), so it
// lands each vertex on the same bits.
std::string BakedScaleMoveMain(const Mat4& wvp, float pixelX, float pixelY)
{
    // Nine significant digits give back a float's exact bits.
    const auto literal = [](float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9e", double(value));
        return std::string(text);
    };
    const auto vec = [&](std::initializer_list<float> values) {
        std::string text = "vec" + std::to_string(values.size()) + "(";
        for (const float value : values)
            text += (text.back() == '(' ? "" : ", ") + literal(value);
        return text + ")";
    };
    return "precise gl_Position;\nconst vec3 cScale = " + vec({wvp.m[0][0], wvp.m[1][1], wvp.m[2][2]}) + ";\n" +
           "const vec3 cMove = " + vec({wvp.m[3][0], wvp.m[3][1], wvp.m[3][2]}) + ";\n" +
           "const vec2 cPixel = " + vec({pixelX, pixelY}) + ";\n" + R"(void main()
{
    vec3 p = aPosition * cScale + cMove;
    gl_Position = vec4(p.x + cPixel.x, -p.y + cPixel.y, 2.0 * p.z - 1.0, 1.0);
    vColour = aColour;
    vUv0 = aUv0;
    vUv1 = aUv1;
    vLayers = aLayers;
}
)";
}

const char* const FragmentHead = R"(#version 330 core
in vec4 vColour;
in vec2 vUv0;
in vec2 vUv1;
flat in vec2 vLayers;
uniform sampler2DArray uTexture0;
uniform sampler2DArray uTexture1;
out vec4 oColour;
void main()
{
)";

// One fragment shader per mode, so that none pays for the others' branches: the vertex colour
// (untextured draws), then one per Combine.
constexpr int ModeVertexColour = 0;
const char* const FragmentBodies[] = {
    "    oColour = vColour;\n}\n",
    "    oColour = texture(uTexture0, vec3(vUv0, vLayers.x)) * vColour;\n}\n",
    "    oColour = vec4(vColour.rgb, texture(uTexture0, vec3(vUv0, vLayers.x)).a * vColour.a);\n}\n",
    "    oColour = texture(uTexture0, vec3(vUv0, vLayers.x)) * vColour * texture(uTexture1, vec3(vUv1, vLayers.y));\n}\n",
    "    vec4 t = texture(uTexture0, vec3(vUv0, vLayers.x));\n    oColour = vec4(t.rgb * vColour.rgb, vColour.a);\n}\n",
};

// The vertex shader's forms: by placement (one matrix or one a vertex), then by Placing.
constexpr size_t VertexForms = std::size(VertexWvp) * std::size(VertexMain);
constexpr size_t VertexFormOf(bool placed, Placing placing)
{
    return size_t(placed) * std::size(VertexMain) + size_t(placing);
}

// How the programs are named when the driver refuses one: by vertex form, then by fragment mode.
const char* const ProgramPlacementNames[] = {
    "single-placement", "single-placement affine", "single-placement scale-move",
    "placed-batch",     "placed-batch affine",     "placed-batch scale-move",
};
const char* const ProgramModeNames[] = {"vertex-colour", "modulate", "silhouette", "two-texture", "opaque-texture"};
static_assert(std::size(ProgramPlacementNames) == VertexForms &&
              std::size(ProgramModeNames) == std::size(FragmentBodies));
// The texture units each fragment mode samples, from unit 0 on.
constexpr int ModeStages[] = {0, 1, 1, 2, 1};
static_assert(std::size(ModeStages) == std::size(FragmentBodies));

struct FormatInfo {
    GLenum internal;
    GLenum format;
    GLenum type;
    int bytes;
};

FormatInfo InfoOf(Format format)
{
    switch (format) {
    case Format::BGRA8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
    case Format::XRGB8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
    case Format::BGRA4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
    case Format::RGB565: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    }
    return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
}

GLenum FactorOf(Factor factor)
{
    switch (factor) {
    case Factor::Zero: return GL_ZERO;
    case Factor::One: return GL_ONE;
    case Factor::SrcColour: return GL_SRC_COLOR;
    case Factor::InvSrcColour: return GL_ONE_MINUS_SRC_COLOR;
    case Factor::SrcAlpha: return GL_SRC_ALPHA;
    case Factor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Factor::DstColour: return GL_DST_COLOR;
    case Factor::InvDstColour: return GL_ONE_MINUS_DST_COLOR;
    case Factor::DstAlpha: return GL_DST_ALPHA;
    case Factor::InvDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum TopologyOf(Topology topology)
{
    switch (topology) {
    case Topology::TriangleFan: return GL_TRIANGLE_FAN;
    case Topology::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Topology::LineStrip: return GL_LINE_STRIP;
    case Topology::TriangleList: return GL_TRIANGLES;
    case Topology::LineList: return GL_LINES;
    case Topology::QuadList: return GL_TRIANGLES; // drawn through the quads' indices
    }
    return GL_TRIANGLES;
}

// The most particular form that places the matrix's vertices exactly: affine when its last column
// is 0 0 0 1 (it places every vertex at a w of exactly 1), scale-move when besides every other
// entry of its upper 3 x 3 is 0 (each coordinate comes out of itself alone).
Placing PlacingOf(const Mat4& m)
{
    if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f || m.m[2][3] != 0.0f || m.m[3][3] != 1.0f)
        return Placing::Projective;
    if (m.m[0][1] != 0.0f || m.m[0][2] != 0.0f || m.m[1][0] != 0.0f || m.m[1][2] != 0.0f || m.m[2][0] != 0.0f ||
        m.m[2][1] != 0.0f)
        return Placing::Affine;
    return Placing::ScaleMove;
}

// Whether the driver lists the extension.
bool HasExtension(const char* extension)
{
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && std::strcmp(name, extension) == 0)
            return true;
    }
    return false;
}

// Whether the driver's OpenGL is of that version or later, or has the extension.
bool Supports(GLint wantedMajor, GLint wantedMinor, const char* extension)
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > wantedMajor || (major == wantedMajor && minor >= wantedMinor) || HasExtension(extension);
}

// Whether the driver can keep a buffer mapped while drawing from it (immutable storage, mapped
// persistently).
bool KeepsBuffersMapped()
{
    return Supports(4, 4, "GL_ARB_buffer_storage");
}

// Whether shaders of the device's GLSL version may mark arithmetic precise: kept in the order
// written, unfused and unfolded. They name the extension, so it must be listed whatever the version.
bool KeepsArithmeticPrecise()
{
    return HasExtension("GL_ARB_gpu_shader5");
}

// Points the bound vertex array's attributes at vertices of the layout that start at offset in the
// bound array buffer.
void PointAttributes(Layout layout, size_t offset)
{
    const auto stride = GLsizei(VertexSize(layout));
    const auto at = [offset](size_t field) { return reinterpret_cast<void*>(offset + field); };
    glEnableVertexAttribArray(PositionAttribute);
    glVertexAttribPointer(PositionAttribute, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    glEnableVertexAttribArray(ColourAttribute);
    // 0xAARRGGBB in memory is B, G, R, A.
    glVertexAttribPointer(ColourAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(12));
    if (layout != Layout::Colour) {
        glEnableVertexAttribArray(Uv0Attribute);
        glVertexAttribPointer(Uv0Attribute, 2, GL_FLOAT, GL_FALSE, stride, at(16));
    } else {
        glDisableVertexAttribArray(Uv0Attribute);
    }
    if (layout == Layout::TwoTextures) {
        glEnableVertexAttribArray(Uv1Attribute);
        glVertexAttribPointer(Uv1Attribute, 2, GL_FLOAT, GL_FALSE, stride, at(24));
    } else {
        glDisableVertexAttribArray(Uv1Attribute);
    }
}

// One process-wide GL context: a second device waits until the first is closed.
bool g_deviceOpen = false;

// The objects of the last headless device, kept for the next one until the process ends: its
// context and compiled programs cost far more to make again than a frame to draw.
GlCore* g_spareCore = nullptr;

} // namespace

// A linked program and its uniforms as last set: the program is the device's own, so what was
// set stays.
struct GlProgram {
    GLuint name = 0;
    bool refused = false; // the driver would not compile or link it: draws with it are dropped
    int stages = 0;       // the texture units it samples, from unit 0 on
    GLint uWvp = -1, uPixel = -1, uPlacementBase = -1;
    GLint placementBase = -1; // what uPlacementBase was set to
    std::array<Mat4, 3> wvpTransforms{}; // the transforms uWvp was made of
    bool wvpSet = false;
    Rect pixelViewport;                  // the viewport uPixel was made of
};

// The driver's sync objects.
class GlFences final : public RingFences {
public:
    Fence Insert() override { return glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); }
    bool Passed(Fence fence, bool wait) override
    {
        // A GPU that has not read a few megabytes in seconds is lost: its draws no longer matter.
        constexpr GLuint64 Patience = 5'000'000'000;
        const GLenum state = glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, wait ? Patience : 0);
        return wait || state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
    }
    void Delete(Fence fence) override { glDeleteSync(static_cast<GLsync>(fence)); }
};

// The GL objects every draw uses: the context, a program per vertex placement and fragment mode,
// a vertex array per layout and one for placed batches, the vertex ring with the buffer texture
// over it that placed batches read their matrices through, and the texture of unbound stages.
struct GlCore {
    std::unique_ptr<GlContext> context;
    std::array<std::array<GlProgram, std::size(FragmentBodies)>, VertexForms> programs;
    std::array<GLuint, VertexForms> vertexShaders{}; // compiled with the first program of each
    std::array<GLuint, 3> vaos{};
    GLuint placedVao = 0; // its attributes point at each placed batch in turn
    GLuint ring = 0;
    size_t ringBytes = 0;
    // Where the ring stays mapped for writing while the GPU draws from it, when the driver can keep a
    // buffer mapped so; else null, and each write maps the part it writes and unmaps it before its draw.
    std::byte* ringMemory = nullptr;
    bool keepsRingMapped = false;
    GlFences fences;
    std::optional<VertexRing> ringPlaces; // where in the ring each write goes
    // A buffer texture over the whole ring, pointed at each new store: one size, so that the driver
    // makes the code that samples it once per size of the ring rather than per batch.
    GLuint placementTexture = 0;
    GLuint white = 0;
    GLuint quadIndices = 0; // 0 1 2 0 2 3, then the same for each next four vertices
    GlWindowPresenter presenter; // of frames shown in a window at their own size
    size_t quadIndexQuads = 0; // the quads it has indices for
    // Programs made for one matrix and viewport (Baked): a few projections' worth, each a program
    // per fragment mode.
    struct BakedProgram {
        size_t mode = 0;
        Mat4 wvp{};
        int width = 0, height = 0;
        GlProgram program;
    };
    bool bakes = false; // the driver's shaders can keep the form's arithmetic (KeepsArithmeticPrecise)
    std::array<BakedProgram, 4 * std::size(FragmentBodies)> baked{};
    size_t bakedCount = 0;

    bool Make(std::string& error);
    // The quads' index buffer, made or grown (never shrunk) to hold at least that many quads.
    void HoldQuads(size_t quads);
    // The program of a vertex form (VertexFormOf) and fragment mode, compiled and linked the first
    // time it is asked for; null when the driver refuses it, which is said once on the error stream
    // with the program's name and the driver's log.
    GlProgram* Program(size_t form, size_t mode);
    // Whether the program of the form and mode is made (and not refused).
    bool Made(size_t form, size_t mode) const { return programs[form][mode].name != 0; }
    // The single-placement scale-move program of the mode made for that matrix and viewport (see
    // BakedScaleMoveMain): made when `make` is set and there is room for it, else null when there
    // is none.
    GlProgram* Baked(size_t mode, const Mat4& wvp, const Rect& viewport, bool make);
    // Where `bytes` may be written in the ring now; below its full size the ring grows rather than
    // wait for the GPU.
    size_t ReserveInRing(size_t bytes, size_t alignment);
    // Below its full size, a fresh store for the ring with room for a write of `bytes`.
    void Grow(size_t bytes);
    // Whether batches are gathered straight into the ring: always where it stays mapped, where a
    // batch can grow; else once it has its full size, and until then they are gathered aside and
    // copied in, so that a small ring holds only what was drawn.
    bool GathersInRing() const { return ringMemory || ringBytes == RingBytes; }
    ~GlCore();

private:
    // Links the vertex shader with the mode's fragment shader into the program and finds its
    // uniforms; on failure the program is refused, which is said once on the error stream.
    GlProgram* Link(GlProgram& program, GLuint vs, size_t mode, const char* placementName, std::string error);
    // A fresh store of that size for the ring; the old one goes once the draws that read it are done.
    void MakeRing(size_t bytes);
    // The ring's next size for a write of `bytes`: doubled until such a write takes at most half.
    size_t GrownSize(size_t bytes) const;
};

bool GlCore::Make(std::string& error)
{
    // The programs are compiled as draws first need them (Program): most frames use a few of them,
    // and compiling all of them took a tenth of the start.
    const DriverCalls driver;
    glGenVertexArrays(3, vaos.data());
    glGenVertexArrays(1, &placedVao);
    keepsRingMapped = KeepsBuffersMapped();
    bakes = KeepsArithmeticPrecise();
    // The placements' matrices are read anywhere in the ring at its full size.
    GLint texels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
    if (size_t(texels) < RingBytes / PlacementTexel) {
        error = "the driver's buffer textures cannot span the vertex ring";
        return false;
    }
    glGenTextures(1, &placementTexture);
    MakeRing(FirstRingBytes);

    // What a stage without a texture reads: opaque white.
    glGenTextures(1, &white);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, white);
    const uint32_t texel = 0xFFFFFFFFu;
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &texel);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return glGetError() == GL_NO_ERROR || (error = "OpenGL reported an error while starting", false);
}

void GlCore::MakeRing(size_t bytes)
{
    const DriverCalls driver;
    ringPlaces.reset(); // its fences: the driver keeps the old store while draws still read it
    if (ringMemory) {
        glBindBuffer(GL_ARRAY_BUFFER, ring);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        ringMemory = nullptr;
    }
    glDeleteBuffers(1, &ring);
    glGenBuffers(1, &ring);
    glBindBuffer(GL_ARRAY_BUFFER, ring);
    if (keepsRingMapped) {
        // Mapped once: a batch is written where it is drawn from, with no call into the driver
        // per batch; the fences keep the writer off what the GPU still reads.
        constexpr GLbitfield Mapping = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, Mapping);
        ringMemory = static_cast<std::byte*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), Mapping));
    } else {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
    }
    ringBytes = bytes;
    ringPlaces.emplace(bytes, bytes / FencesPerRing, fences);
    glActiveTexture(GLenum(GL_TEXTURE0 + PlacementUnit));
    glBindTexture(GL_TEXTURE_BUFFER, placementTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, ring);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    // The vertex arrays of single draws point into the ring's store.
    for (size_t i = 0; i < vaos.size(); ++i) {
        glBindVertexArray(vaos[i]);
        PointAttributes(static_cast<Layout>(i), 0);
    }
    glBindVertexArray(0);
}

void GlCore::HoldQuads(size_t quads)
{
    if (quads <= quadIndexQuads)
        return;
    // Most frames' batches hold a few thousand quads; the index buffer doubles from there as needed.
    constexpr size_t FirstQuads = 4096;
    const size_t held = std::max({quads, FirstQuads, quadIndexQuads * 2});
    std::vector<GLuint> indices(held * 6);
    for (size_t q = 0; q < held; ++q) {
        const auto first = GLuint(4 * q);
        GLuint* out = &indices[6 * q];
        out[0] = first;
        out[1] = first + 1;
        out[2] = first + 2;
        out[3] = first;
        out[4] = first + 2;
        out[5] = first + 3;
    }
    const DriverCalls driver;
    if (!quadIndices)
        glGenBuffers(1, &quadIndices);
    // Bound aside: the element binding is the bound vertex array's.
    glBindBuffer(GL_COPY_WRITE_BUFFER, quadIndices);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(sizeof(GLuint) * indices.size()), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    quadIndexQuads = held;
}

size_t GlCore::GrownSize(size_t bytes) const
{
    size_t size = std::min(RingBytes, ringBytes * 2);
    while (size < RingBytes && bytes > size / 2)
        size *= 2;
    return std::min(RingBytes, size);
}

size_t GlCore::ReserveInRing(size_t bytes, size_t alignment)
{
    if (ringBytes < RingBytes && (bytes > ringBytes / 2 || !ringPlaces->Ready(bytes, alignment)))
        MakeRing(GrownSize(bytes));
    return ringPlaces->Reserve(bytes, alignment);
}

void GlCore::Grow(size_t bytes)
{
    if (ringBytes < RingBytes)
        MakeRing(GrownSize(bytes));
}

GlProgram* GlCore::Program(size_t form, size_t mode)
{
    GlProgram& program = programs[form][mode];
    if (program.name)
        return &program;
    if (program.refused)
        return nullptr;
    const DriverCalls driver;
    std::string error;
    GLuint& vs = vertexShaders[form];
    if (!vs)
        vs = CompileShader(GL_VERTEX_SHADER,
                     {VertexHead, VertexWvp[form / std::size(VertexMain)], VertexMain[form % std::size(VertexMain)]},
                     error);
    return Link(program, vs, mode, ProgramPlacementNames[form], std::move(error));
}

GlProgram* GlCore::Baked(size_t mode, const Mat4& wvp, const Rect& viewport, bool make)
{
    for (BakedProgram& made : std::span(baked.data(), bakedCount))
        if (made.mode == mode && made.width == viewport.width && made.height == viewport.height &&
            std::memcmp(&made.wvp, &wvp, sizeof wvp) == 0)
            return made.program.name ? &made.program : nullptr;
    const bool finite = std::all_of(&wvp.m[0][0], &wvp.m[0][0] + 16, [](float v) { return std::isfinite(v); });
    if (!make || !bakes || !finite || bakedCount == baked.size() || viewport.width <= 0 || viewport.height <= 0)
        return nullptr;
    // Refused or not, it is kept, so that the driver is asked for it once.
    BakedProgram& made = baked[bakedCount++];
    made = {mode, wvp, viewport.width, viewport.height, {}};
    const DriverCalls driver;
    std::string error;
    const std::string main = BakedScaleMoveMain(wvp, 1.0f / float(viewport.width), 1.0f / float(viewport.height));
    // The form's arithmetic is kept precise: with the values known, the compiler would otherwise
    // fold and fuse it into other roundings than the form's.
    const GLuint vs = CompileShader(GL_VERTEX_SHADER,
                              {"#version 330 core\n#extension GL_ARB_gpu_shader5 : require\n",
                               std::strchr(VertexHead, '\n') + 1, main.c_str()},
                              error);
    GlProgram* program = Link(made.program, vs, mode, "projection's scale-move", std::move(error));
    if (vs)
        glDeleteShader(vs);
    return program;
}

GlProgram* GlCore::Link(GlProgram& program, GLuint vs, size_t mode, const char* placementName, std::string error)
{
    const GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, {FragmentHead, FragmentBodies[mode]}, error) : 0;
    if (fs) {
        program.name = LinkProgram(vs, fs, error);
        glDeleteShader(fs);
    }
    if (!program.name) {
        program.refused = true;
        std::fprintf(stderr, "The %s %s shader program failed: %s\n", placementName, ProgramModeNames[mode],
                     error.c_str());
        return nullptr;
    }
    glUseProgram(program.name);
    program.stages = ModeStages[mode];
    program.uWvp = glGetUniformLocation(program.name, "uWvp");
    program.uPixel = glGetUniformLocation(program.name, "uPixel");
    program.uPlacementBase = glGetUniformLocation(program.name, "uPlacementBase");
    glUniform1i(glGetUniformLocation(program.name, "uTexture0"), 0);
    glUniform1i(glGetUniformLocation(program.name, "uTexture1"), 1);
    glUniform1i(glGetUniformLocation(program.name, "uPlacements"), PlacementUnit);
    return &program;
}

GlCore::~GlCore()
{
    if (!context)
        return;
    const DriverCalls driver;
    ringPlaces.reset();
    if (ringMemory) {
        glBindBuffer(GL_ARRAY_BUFFER, ring);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    for (auto& forms : programs)
        for (GlProgram& program : forms)
            glDeleteProgram(program.name);
    for (const BakedProgram& made : std::span(baked.data(), bakedCount))
        glDeleteProgram(made.program.name);
    for (GLuint vs : vertexShaders)
        glDeleteShader(vs);
    glDeleteBuffers(1, &ring);
    glDeleteBuffers(1, &quadIndices);
    glDeleteVertexArrays(3, vaos.data());
    glDeleteVertexArrays(1, &placedVao);
    glDeleteTextures(1, &placementTexture);
    glDeleteTextures(1, &white);
    presenter.Delete();
}

namespace {

TexelShape ShapeOf(int width, int height, int levels, Format format)
{
    const FormatInfo info = InfoOf(format);
    return {width, height, levels, info.internal, info.format, info.type, info.bytes};
}

} // namespace

class GlTexture final : public Texture {
public:
    GlTexture(std::shared_ptr<GlShared> shared, int width, int height, int levels, Format format, bool target)
        : m_shared(std::move(shared)), m_width(width), m_height(height), m_levels(levels), m_format(format),
          m_renderTarget(target)
    {
        m_shared->textures.insert(this);
        if (target)
            ++m_shared->volatileObjects;
    }
    ~GlTexture() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    int Levels() const override { return m_levels; }
    Format GetFormat() const override { return m_format; }
    bool IsRenderTarget() const override { return m_renderTarget; }
    // What draws sample: a render target's copy once it has one, else the texture itself.
    GLuint SampledName() const { return m_drawnCopy ? m_drawnCopy : m_name; }
    int SampledLayer() const { return m_drawnCopy ? 0 : m_layer; }

    std::shared_ptr<GlShared> m_shared;
    int m_width, m_height, m_levels;
    Format m_format;
    bool m_renderTarget;
    GLuint m_name = 0; // the array texture the texture is a layer of
    int m_layer = 0;
    // A render target's texels as they were when drawing into it last ended (GlDevice::SetTarget).
    GLuint m_drawnCopy = 0;
    std::unique_ptr<GlSurface> m_surface;
};

class GlSurface final : public Surface {
public:
    GlSurface(std::shared_ptr<GlShared> shared, int width, int height, SurfaceHost* host)
        : m_shared(std::move(shared)), m_width(width), m_height(height), m_host(host)
    {
        m_shared->surfaces.insert(this);
        if (host)
            ++m_shared->volatileObjects;
    }
    ~GlSurface() override
    {
        m_shared->surfaces.erase(this);
        if (m_host)
            --m_shared->volatileObjects;
        if (!m_shared->device)
            return;
        m_shared->device->Forget(this);
        const DriverCalls driver;
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteTextures(1, &m_picture);
    }

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }

    std::shared_ptr<GlShared> m_shared;
    int m_width, m_height;
    SurfaceHost* m_host; // null for a texture's image
    GlTexture* m_texture = nullptr; // the texture whose image it is
    GLuint m_framebuffer = 0;
    GLuint m_picture = 0; // a window surface's: the texture drawn into, which presenting samples
};

GlTexture::~GlTexture()
{
    // The device hears of it first, while draws held back may still sample it.
    if (m_shared->device)
        m_shared->device->Forget(this);
    m_surface.reset();
    m_shared->textures.erase(this);
    if (m_renderTarget)
        --m_shared->volatileObjects;
}

bool GlDevice::SteadyDriverHeap()
{
    if (!Os::KeepSystemHeapSteady())
        return false;
    static std::once_flag warmed;
    std::call_once(warmed, [] { (void)Os::WarmSystemHeap(Os::SteadyHeapWarmed); });
    return true;
}

std::unique_ptr<GlDevice> GlDevice::Open(SurfaceHost* focus, std::string& error)
{
    if (g_deviceOpen) {
        error = "a device is already open";
        return nullptr;
    }
    // The driver's blocks of each frame stay in the C library's heap between frames; the first
    // ones find their pages already in memory, and so do those of what the heap grows by.
    const void* heapEnd = Os::SystemHeapEnd();
    const bool steadyHeap = SteadyDriverHeap();
    void* window = focus ? focus->NativeWindow() : nullptr;
    std::unique_ptr<GlCore> core;
    if (!window && g_spareCore) {
        core.reset(std::exchange(g_spareCore, nullptr));
        if (!core->context->MakeCurrent())
            (void)core.release(); // unusable, and without its context it cannot be deleted
    }
    if (!core) {
        // The core goes with the driver's own state: a headless one is kept for the process.
        const DriverCalls driver;
        core = std::make_unique<GlCore>();
        core->context = window ? GlContext::OpenForWindow(window, error) : GlContext::OpenHeadless(error);
        if (!core->context || !core->Make(error))
            return nullptr;
    }
    std::unique_ptr<GlDevice> device(new GlDevice());
    device->m_core = std::move(core);
    if (steadyHeap)
        device->m_heapGrowth.emplace(heapEnd);
    device->m_shared = std::make_shared<GlShared>();
    device->m_shared->device = device.get();
    {
        const DriverCalls driver;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &device->m_maxTextureSize);
        device->m_layers.ClearThroughDriver(HasExtension("GL_ARB_clear_texture"));
    }
    device->RestoreDefaults();
    g_deviceOpen = true;
    return device;
}

GlDevice::~GlDevice()
{
    if (!m_shared)
        return;
    // Textures and surfaces that outlive the device give their GL objects back now.
    const DriverCalls driver;
    if (m_batchMemory && !m_core->ringMemory) { // a batch gathered and never drawn
        glBindBuffer(GL_ARRAY_BUFFER, m_core->ring);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        m_batchMemory = nullptr;
    }
    for (GlSurface* surface : m_shared->surfaces) {
        glDeleteFramebuffers(1, &surface->m_framebuffer);
        glDeleteTextures(1, &surface->m_picture);
        surface->m_framebuffer = surface->m_picture = 0;
    }
    m_layers.DeleteAll(); // the textures' arrays and their drawn copies'
    for (GlTexture* texture : m_shared->textures)
        texture->m_name = texture->m_drawnCopy = 0;
    m_shared->device = nullptr;
    if (m_core->context->IsHeadless() && !g_spareCore) {
        m_core->context->Release();
        g_spareCore = m_core.release();
    }
    m_core.reset();
    g_deviceOpen = false;
}

void GlDevice::RestoreDefaults()
{
    SetTarget(nullptr);
    RestoreDrawState();
}

std::unique_ptr<Texture> GlDevice::NewTexture(int width, int height, int levels, Format format, bool renderTarget)
{
    if (width < 1 || height < 1 || width > m_maxTextureSize || height > m_maxTextureSize)
        return nullptr;
    if (levels < 1 || levels > FullMipChain(width, height))
        return nullptr;
    if (renderTarget && (levels != 1 || format != Format::BGRA8))
        return nullptr;
    GlLayerPool::Layer layer;
    {
        const DriverCalls driver;
        // A render target is drawn into: it shares its array with no other texture.
        layer = m_layers.Take(ShapeOf(width, height, levels, format), !renderTarget);
    }
    if (!layer.name)
        return nullptr; // the driver has no memory for it
    auto texture = std::make_unique<GlTexture>(m_shared, width, height, levels, format, renderTarget);
    texture->m_name = layer.name;
    texture->m_layer = layer.layer;
    if (renderTarget) {
        texture->m_surface = std::make_unique<GlSurface>(m_shared, width, height, nullptr);
        texture->m_surface->m_texture = texture.get();
    }

    const DriverCalls driver;
    if (GlSurface* surface = texture->m_surface.get()) {
        glGenFramebuffers(1, &surface->m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, surface->m_framebuffer);
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture->m_name, 0, texture->m_layer);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    return texture;
}

bool GlDevice::Upload(Texture& texture, int level, const Rect& rect, const void* texels, int pitch)
{
    auto& t = static_cast<GlTexture&>(texture);
    FormatInfo info = InfoOf(t.m_format);
    if (level < 0 || level >= t.m_levels || !texels)
        return false;
    if (rect.x < 0 || rect.y < 0 || rect.width < 1 || rect.height < 1 ||
        rect.x + rect.width > LevelSize(t.m_width, level) || rect.y + rect.height > LevelSize(t.m_height, level))
        return false;
    if (pitch < rect.width * info.bytes || pitch % info.bytes != 0)
        return false;
    Flush(); // draws gathered so far see the texture as it was
    const DriverCalls driver;
    // A render target's copy no longer holds its texels: draws sample the texture itself until
    // drawing into it next ends.
    m_layers.Give({std::exchange(t.m_drawnCopy, 0), 0});
    m_layers.Write({t.m_name, t.m_layer}, ShapeOf(t.m_width, t.m_height, t.m_levels, t.m_format), level, rect, texels,
                   pitch / info.bytes);
    return true;
}

void GlDevice::BuildMipChain(Texture& texture)
{
    auto& t = static_cast<GlTexture&>(texture);
    if (t.m_levels < 2)
        return;
    Flush();
    const DriverCalls driver;
    // A texture of several levels has an array of its own (GlLayerPool).
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, t.m_name);
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
}

std::unique_ptr<Surface> GlDevice::NewWindowSurface(SurfaceHost& host, int width, int height, bool alpha)
{
    if (width < 1 || height < 1 || width > m_maxTextureSize || height > m_maxTextureSize)
        return nullptr;
    auto surface = std::make_unique<GlSurface>(m_shared, width, height, &host);
    const DriverCalls driver;
    glGenTextures(1, &surface->m_picture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, surface->m_picture);
    glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &surface->m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->m_picture, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return surface;
}

Surface* GlDevice::TextureSurface(Texture& texture)
{
    return static_cast<GlTexture&>(texture).m_surface.get();
}

void GlDevice::SetTarget(Surface* surface)
{
    Flush();
    if (m_target && m_target != surface && m_target->m_texture)
        KeepDrawnCopy(*m_target);
    m_target = static_cast<GlSurface*>(surface);
    m_viewport = m_target ? Rect{0, 0, m_target->m_width, m_target->m_height} : Rect{};
}

// The software driver takes a texture it has drawn into as one it may be drawing into still: a
// draw that samples it has every draw made before it finished first, which in the middle of a
// frame splits the frame's drawing and keeps the program waiting for it. Draws sample a copy
// instead, taken when drawing into the texture ends, which waits for that drawing only.
void GlDevice::KeepDrawnCopy(GlSurface& target)
{
    GlTexture& texture = *target.m_texture;
    const DriverCalls driver;
    glActiveTexture(GL_TEXTURE0);
    if (!texture.m_drawnCopy) {
        texture.m_drawnCopy =
            m_layers.Take(ShapeOf(texture.m_width, texture.m_height, 1, texture.m_format), false).name;
        if (!texture.m_drawnCopy)
            return; // no memory for a copy: draws sample the texture itself
    } else {
        glBindTexture(GL_TEXTURE_2D_ARRAY, texture.m_drawnCopy);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.m_framebuffer);
    glCopyTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 0, 0, texture.m_width, texture.m_height);
}

Surface* GlDevice::Target() const
{
    return m_target;
}

void GlDevice::SetViewport(const Rect& viewport)
{
    if (viewport == m_viewport)
        return;
    Flush();
    m_viewport = viewport;
}

void GlDevice::Clear(uint32_t argb)
{
    Flush();
    if (!m_target)
        return;
    const DriverCalls driver;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_target->m_framebuffer);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
    glClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                 float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void GlDevice::BlitToWindow(GlSurface& surface, void* window)
{
    int width = 0, height = 0;
    if (!m_core->context->BeginWindowFrame(window, width, height))
        return;
    // Letterboxed as the window maps its pointer positions: top-left origin, centred.
    Os::Rect box = Os::Letterbox(surface.m_width, surface.m_height, width, height);
    int w = box.width, h = box.height, x = box.x, y = height - box.y - box.height;
    const DriverCalls driver;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.m_framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The window's row 0 is its bottom row.
    bool scaled = w != surface.m_width || h != surface.m_height;
    if (scaled || !m_core->presenter.Draw(surface.m_picture, w, h, x, y))
        glBlitFramebuffer(0, 0, surface.m_width, surface.m_height, x, y + h, x + w, y, GL_COLOR_BUFFER_BIT,
                          scaled ? GL_LINEAR : GL_NEAREST);
    m_core->context->EndWindowFrame(window);
}

bool GlDevice::Present(Surface& surface)
{
    Flush();
    if (m_heapGrowth)
        m_heapGrowth->Follow();
    if (m_health != Health::Ok)
        return false;
    auto& s = static_cast<GlSurface&>(surface);
    if (!s.m_host)
        return true;
    void* window = s.m_host->NativeWindow();
    if (window && m_core->context->CanPresentToWindows()) {
        BlitToWindow(s, window);
        return true;
    }
    if (!s.m_host->TakesFrames())
        return true; // nobody would look at the pixels
    ReadInto(s, m_presentedPixels);
    s.m_host->ShowFrame(m_presentedPixels.data(), s.m_width, s.m_height);
    return true;
}

std::vector<uint32_t> GlDevice::Read(Surface& surface)
{
    std::vector<uint32_t> pixels;
    ReadInto(static_cast<GlSurface&>(surface), pixels);
    return pixels;
}

void GlDevice::ReadInto(GlSurface& s, std::vector<uint32_t>& pixels)
{
    Flush();
    pixels.resize(size_t(s.m_width) * size_t(s.m_height));
    const DriverCalls driver;
    // The software driver's read does not wait for its rasteriser threads to finish a surface
    // once another framebuffer has been drawn into since (a window the surface was presented
    // into): blocks of the picture would come back as they were before the last drawing. The
    // read needs the drawing done in any case, so it waits for all of it first.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.m_framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, s.m_width, s.m_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
}

void GlDevice::WarmLooks(const Look* looks, int count)
{
    for (size_t slot = 0; slot < m_warmTransforms.size(); ++slot)
        m_warmTransforms[slot] = GetTransform(Slot(slot));
    m_warming = true;
    BatchingDevice::WarmLooks(looks, count);
    m_warming = false;
}

GlProgram* GlDevice::ProgramFor(const DrawState& state, Layout layout, bool placed, Placing placing)
{
    const int mode = layout == Layout::Colour ? ModeVertexColour : int(state.combine) + 1;
    // A program made for the matrix and viewport, when there is one (see BakedScaleMoveMain).
    if (placing == Placing::ScaleMove && !placed) {
        // Made only for the transforms set when warming began (a menu's: the plain 2D projection
        // that screens, the HUD and text draw under), never in the middle of play.
        const bool make = m_warming && std::memcmp(state.transforms.data(), m_warmTransforms.data(),
                                                   sizeof m_warmTransforms) == 0;
        if (GlProgram* baked = m_core->Baked(size_t(mode), WvpOf(state.transforms), m_viewport, make))
            return baked;
    }
    // The scale-move form only spares the driver work: the affine one lands the same vertices on
    // the same bits. Its programs are made when warming, where nobody waits for them; until then
    // the affine ones serve, so that a draw asks the driver for no more programs than it did
    // before there was such a form (the first frame draws both upright and turned sprites).
    if (placing == Placing::ScaleMove && !m_warming && !m_core->Made(VertexFormOf(placed, placing), size_t(mode)))
        placing = Placing::Affine;
    return m_core->Program(VertexFormOf(placed, placing), size_t(mode));
}

const Mat4& GlDevice::WvpOf(const Transforms& transforms)
{
    if (!m_wvpKnown || std::memcmp(m_wvpTransforms.data(), transforms.data(), sizeof m_wvpTransforms) != 0) {
        m_wvp = Multiply(Multiply(transforms[0], transforms[1]), transforms[2]);
        m_wvpTransforms = transforms;
        m_wvpKnown = true;
    }
    return m_wvp;
}

void GlDevice::ApplyDrawState(const DrawState& state, Layout layout, bool placed, GlProgram& program)
{
    glUseProgram(program.name);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_target->m_framebuffer);
    glViewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
    // A program made for one matrix and viewport has neither uniform.
    if (program.uPixel >= 0 && m_viewport != program.pixelViewport && m_viewport.width > 0 &&
        m_viewport.height > 0) {
        glUniform2f(program.uPixel, 1.0f / float(m_viewport.width), 1.0f / float(m_viewport.height));
        program.pixelViewport = m_viewport;
    }
    if (!placed && program.uWvp >= 0 &&
        (!program.wvpSet ||
         std::memcmp(program.wvpTransforms.data(), state.transforms.data(), sizeof program.wvpTransforms) != 0)) {
        glUniformMatrix4fv(program.uWvp, 1, GL_FALSE, &WvpOf(state.transforms).m[0][0]);
        program.wvpTransforms = state.transforms;
        program.wvpSet = true;
    }
    glBindVertexArray(placed ? m_core->placedVao : m_core->vaos[size_t(layout)]);
    // A vertex array keeps the buffer each attribute reads: the ring is bound as the array buffer
    // only where it is written through a mapping made for the draw, or the placed array is pointed.
    if (placed || !m_core->ringMemory)
        glBindBuffer(GL_ARRAY_BUFFER, m_core->ring);

    // The device's surfaces have no depth or stencil buffer: with none, the depth and stencil
    // tests pass whether they are on or off.
    if (state.blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(FactorOf(state.source), FactorOf(state.destination));
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);

    if (placed) {
        glActiveTexture(GLenum(GL_TEXTURE0 + PlacementUnit));
        glBindTexture(GL_TEXTURE_BUFFER, m_core->placementTexture);
    }
    // Only the units the program samples: what another unit holds does not reach its draws.
    GLfloat layers[2] = {0, 0};
    for (int stage = program.stages - 1; stage >= 0; --stage) {
        auto* texture = static_cast<GlTexture*>(state.textures[size_t(stage)]);
        glActiveTexture(GLenum(GL_TEXTURE0 + stage));
        glBindTexture(GL_TEXTURE_2D_ARRAY, texture ? texture->SampledName() : m_core->white);
        layers[stage] = texture ? GLfloat(texture->SampledLayer()) : 0;
    }
    // Set only when it changes: a value set is taken as new vertex data, which the driver then
    // makes anew for the draw.
    if (program.stages > 0) {
        GLfloat current[4] = {};
        glGetVertexAttribfv(LayersAttribute, GL_CURRENT_VERTEX_ATTRIB, current);
        if (current[0] != layers[0] || current[1] != layers[1])
            glVertexAttrib2f(LayersAttribute, layers[0], layers[1]);
    }
}

Placing GlDevice::MakePlacementMatrices(const Placement& placement)
{
    // Made as a draw of its own makes its uniform, so that both place vertices alike.
    m_placementMatrices.resize(size_t(placement.count));
    Placing placing = Placing::ScaleMove;
    for (int i = 0; i < placement.count; ++i) {
        const Transforms& t = placement.sets[i];
        m_placementMatrices[size_t(i)] = Multiply(Multiply(t[0], t[1]), t[2]);
        placing = std::min(placing, PlacingOf(m_placementMatrices[size_t(i)]));
    }
    return placing;
}

const void* GlDevice::SetAside(size_t bytes)
{
    // Read back from the buffer, never through the mapping: both mappings are for writing only,
    // and a driver may give them memory that reads slowly, wrongly or not at all. The ring kept
    // mapped is coherent, so what was written through it is there for the read.
    m_setAside.resize(bytes);
    glBindBuffer(GL_ARRAY_BUFFER, m_core->ring);
    if (!m_core->ringMemory) {
        glFlushMappedBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes));
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(m_batchOffset), GLsizeiptr(bytes), m_setAside.data());
    return m_setAside.data();
}

std::byte* GlDevice::BatchMemory(size_t bytes, size_t& room)
{
    // The batch is gathered straight into the vertex ring, with room for its set indices after it.
    if (!m_core->GathersInRing())
        return BatchingDevice::BatchMemory(bytes, room);
    // Where the ring stays mapped, a batch starts with a part of a small ring and grows as it needs.
    room = m_core->ringMemory && m_core->ringBytes < RingBytes
               ? std::min(MaxBatchBytes, std::max(bytes, m_core->ringBytes / BatchRoomsPerRing))
               : MaxBatchBytes;
    const size_t ringRoom = room + IndexBytesFor(room);
    const DriverCalls driver;
    const size_t offset = m_core->ReserveInRing(ringRoom, BatchAlignment);
    m_batchOffset = offset;
    m_batchRingBytes = ringRoom;
    if (m_core->ringMemory)
        return m_batchMemory = m_core->ringMemory + offset;
    glBindBuffer(GL_ARRAY_BUFFER, m_core->ring);
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(ringRoom),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                   GL_MAP_FLUSH_EXPLICIT_BIT);
    if (!p)
        return BatchingDevice::BatchMemory(bytes, room);
    m_batchMemory = static_cast<std::byte*>(p);
    return m_batchMemory;
}

std::byte* GlDevice::MoreBatchMemory(std::byte* batch, size_t used, size_t bytes, size_t& room)
{
    // Only a batch in the mapped ring is given less than the most a batch holds.
    if (batch != m_batchMemory || !m_core->ringMemory)
        return BatchingDevice::MoreBatchMemory(batch, used, bytes, room);
    // Doubled at least, so that a batch that keeps growing asks seldom.
    const size_t wanted = std::min(MaxBatchBytes, std::max(bytes, 2 * room));
    const size_t ringRoom = wanted + IndexBytesFor(wanted);
    const DriverCalls driver;
    if (m_core->ringPlaces->Holds(m_batchOffset, ringRoom)) {
        room = wanted;
        return batch;
    }
    // Else the ring grows (only a ring below its full size gives a batch less than the most), and
    // the batch moves into its new store by way of the gathering's own buffer, as the old store goes.
    std::byte* aside = BatchingDevice::MoreBatchMemory(batch, used, bytes, room);
    m_batchMemory = nullptr;
    m_core->Grow(ringRoom);
    if (!m_core->ringMemory)
        return aside; // the new store is not mapped: the batch is copied in when it is drawn
    m_batchOffset = m_core->ReserveInRing(ringRoom, BatchAlignment);
    m_batchMemory = m_core->ringMemory + m_batchOffset;
    std::memcpy(m_batchMemory, aside, used);
    room = wanted;
    return m_batchMemory;
}

namespace {

// How a draw of a topology is cut into parts: each part's vertices a multiple of `multiple`, the
// next part starting `overlap` vertices before the last one's end, and with the draw's first
// vertex put before each part's for a fan.
struct PartRule {
    int multiple;
    int overlap;
    bool firstLeads;
};

PartRule PartRuleOf(Topology topology)
{
    switch (topology) {
    case Topology::TriangleList: return {3, 0, false};
    case Topology::LineList: return {2, 0, false};
    case Topology::QuadList: return {4, 0, false};
    case Topology::LineStrip: return {1, 1, false};
    // Parts start at an even vertex: their triangles take their vertices in the order the whole
    // strip's do.
    case Topology::TriangleStrip: return {2, 2, false};
    case Topology::TriangleFan: return {1, 1, true};
    }
    return {1, 0, false};
}

} // namespace

void GlDevice::SubmitInParts(const DrawState& state, Topology topology, Layout layout, const void* vertices, int count,
                             const Placement& placement)
{
    const PartRule rule = PartRuleOf(topology);
    const size_t stride = VertexSize(layout);
    const auto* all = static_cast<const std::byte*>(vertices);
    int most = int(MaxBatchBytes / stride) - (rule.firstLeads ? 1 : 0);
    most -= most % rule.multiple;
    std::vector<std::byte> led; // a fan's part behind its first vertex
    for (int first = rule.firstLeads ? 1 : 0;;) {
        const int part = std::min(most, count - first);
        if (rule.firstLeads) {
            led.resize(stride * size_t(part + 1));
            std::memcpy(led.data(), all, stride);
            std::memcpy(led.data() + stride, all + stride * size_t(first), stride * size_t(part));
            Submit(state, topology, layout, led.data(), part + 1, placement);
        } else {
            Submit(state, topology, layout, all + stride * size_t(first), part, placement);
        }
        if (first + part >= count)
            return;
        first += part - rule.overlap;
    }
}

void GlDevice::Submit(const DrawState& state, Topology topology, Layout layout, const void* vertices, int count,
                      const Placement& placement)
{
    // A batch gathered in the ring is drawn from where it is.
    std::byte* inRing = vertices == m_batchMemory ? m_batchMemory : nullptr;
    m_batchMemory = nullptr;
    const bool placed = placement.count > 1;
    const size_t stride = VertexSize(layout);
    const size_t bytes = stride * size_t(count);
    if (!inRing && !placed && bytes > MaxBatchBytes) {
        SubmitInParts(state, topology, layout, vertices, count, placement);
        return;
    }
    // A placed batch's indices follow its vertices, and its matrices follow them at a whole texel.
    const size_t indexBytes = placed ? sizeof(uint16_t) * size_t(count) : 0;
    const size_t matrixStart = (bytes + indexBytes + PlacementTexel - 1) / PlacementTexel * PlacementTexel;
    const size_t total = placed ? matrixStart + sizeof(Mat4) * size_t(placement.count) : bytes;
    const bool drawable = m_target && (!placed || (placement.count <= BatchingDevice::MaxBatchTransforms &&
                                                   placement.indices)) &&
                          (inRing ? bytes + indexBytes <= MaxBatchBytes + MaxBatchIndexBytes : total <= RingBytes);
    GlProgram* const program =
        drawable ? ProgramFor(state, layout, placed,
                              placed ? MakePlacementMatrices(placement) : PlacingOf(WvpOf(state.transforms)))
                 : nullptr;
    if (!program) {
        if (inRing && !m_core->ringMemory) {
            const DriverCalls driver;
            glBindBuffer(GL_ARRAY_BUFFER, m_core->ring);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        }
        return;
    }
    const DriverCalls driver;
    // With no room after a batch gathered in the ring for its matrices, it is drawn as a copy is.
    if (inRing && placed && !m_core->ringPlaces->Holds(m_batchOffset, total)) {
        vertices = SetAside(bytes);
        inRing = nullptr;
    }
    // Room for a copy first: a ring that grows points the vertex arrays at its new buffer.
    const size_t offset = inRing ? m_batchOffset : m_core->ReserveInRing(total, placed ? PlacementTexel : stride);
    ApplyDrawState(state, layout, placed, *program);
    const size_t matrixBytes = total - matrixStart;
    const auto writePlacement = [&](std::byte* batch) {
        std::memcpy(batch + bytes, placement.indices, indexBytes);
        std::memcpy(batch + matrixStart, m_placementMatrices.data(), matrixBytes);
    };
    if (std::byte* mapped = m_core->ringMemory) {
        if (!inRing)
            std::memcpy(mapped + offset, vertices, bytes);
        if (placed)
            writePlacement(mapped + offset);
    } else if (inRing) {
        // The batch's mapping holds its vertices and indices; its matrices are mapped apart when
        // they run past it.
        const bool matricesMapped = total <= m_batchRingBytes;
        if (placed)
            std::memcpy(inRing + bytes, placement.indices, indexBytes);
        if (placed && matricesMapped)
            std::memcpy(inRing + matrixStart, m_placementMatrices.data(), matrixBytes);
        glFlushMappedBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(matricesMapped ? total : bytes + indexBytes));
        glUnmapBuffer(GL_ARRAY_BUFFER);
        if (placed && !matricesMapped) {
            void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset + matrixStart), GLsizeiptr(matrixBytes),
                                       GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
            if (!p)
                return;
            std::memcpy(p, m_placementMatrices.data(), matrixBytes);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        }
    } else {
        auto* p = static_cast<std::byte*>(glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(total),
                                                           GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                                               GL_MAP_INVALIDATE_RANGE_BIT));
        if (!p)
            return;
        std::memcpy(p, vertices, bytes);
        if (placed)
            writePlacement(p);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    // The first vertex the draw reads: the placed vertex array points at this batch, and its program
    // at the batch's matrices.
    GLint first = GLint(offset / stride);
    if (placed) {
        PointAttributes(layout, offset);
        glEnableVertexAttribArray(PlacementAttribute);
        glVertexAttribIPointer(PlacementAttribute, 1, GL_UNSIGNED_SHORT, sizeof(uint16_t),
                               reinterpret_cast<void*>(offset + bytes));
        const auto base = GLint((offset + matrixStart) / PlacementTexel);
        if (program->placementBase != base) {
            glUniform1i(program->uPlacementBase, base);
            program->placementBase = base;
        }
        first = 0;
    }
    if (topology == Topology::QuadList) {
        const size_t quads = size_t(count) / 4;
        m_core->HoldQuads(quads);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_core->quadIndices);
        glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(6 * quads), GL_UNSIGNED_INT, nullptr, first);
    } else {
        glDrawArrays(TopologyOf(topology), first, count);
    }
    m_core->ringPlaces->Issued(offset + total);
}

ResetResult GlDevice::Reset()
{
    Flush();
    if (m_shared->volatileObjects > 0)
        return ResetResult::InvalidCall;
    if (m_resetReportsLoss) {
        m_resetReportsLoss = false;
        m_health = Health::Lost;
        return ResetResult::Lost;
    }
    m_health = Health::Ok;
    RestoreDefaults();
    return ResetResult::Ok;
}

void GlDevice::InjectLoss(Health health, bool resetReportsLoss)
{
    m_health = health;
    m_resetReportsLoss = resetReportsLoss;
}

void GlDevice::Forget(GlTexture* texture)
{
    ForgetTexture(texture);
    if (GlSurface* surface = texture->m_surface.get()) {
        surface->m_texture = nullptr; // what it holds goes with it: no copy of it is kept
        if (m_target == surface)
            SetTarget(nullptr);
    }
    const DriverCalls driver;
    m_layers.Give({std::exchange(texture->m_name, 0), texture->m_layer});
    m_layers.Give({std::exchange(texture->m_drawnCopy, 0), 0});
}

void GlDevice::Forget(GlSurface* surface)
{
    Flush();
    if (m_target == surface)
        SetTarget(nullptr);
}

} // namespace Host::Gpu
