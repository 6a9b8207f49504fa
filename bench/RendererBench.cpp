// Frame time of the renderer against a minimal OpenGL loop drawing the same quads in the same
// process: 5,000 alpha-blended 64x64 textured quads and 20,000 8x8 quads per 1024x768 frame. The
// raw loop draws them three ways: one draw call per quad; one per texture, which reorders the
// blended quads (fewest calls, other pixels); and in their order, one draw call per run of quads
// on one texture, which draws the renderer's pixels. The renderer runs on its device as shipped
// (gathering same-state draws) and with gathering off, which makes one draw call per quad as the
// device once did; it also draws the quads as actors and tiles do, each under a world matrix of
// its own (push, multiply, draw at the origin, pop), through a render list, and with its quads
// held back and reordered by look where no pixel changes, as the game's layers draw. The raw loop
// streams its vertices as well as it can: into one buffer written round in fenced parts, never
// orphaned, mapped without the driver's synchronisation; when it draws more than a quad at a time
// it writes four vertices a quad and draws them through one index buffer made at the start, as
// the device does. Its vertices are the renderer's (position with depth, colour, texture
// coordinates: 24 bytes), so that both sides write and the driver reads the same bytes.
//
// The arguments name the variants to run by their number in the table (all by default): a side
// run alone in its own process meets no heap or driver state another left behind. --frames=N sets
// the frames measured (60). The raw loop in order draws one more frame, untimed, when it is not
// among them, for the pixels to compare with.
// Beside the times stand each variant's draw calls and vertex bytes written per frame.
// Under callgrind with --instr-atstart=no only the submissions of the measured frames are
// instrumented, so that the count of instructions of a variant's submission is quick to take (the
// driver's drawing is not counted) and holds none of the driver's making of code for the first
// frames: divided by the frames, it is a frame's.
//
// Each frame is split as the game's frame benchmark splits it: the submission (the main thread's
// processor time until every draw is handed to the driver, the renderer's gathered draws flushed)
// and the driver's drawing (the wall time of reading the frame back, which waits for the drawing
// to finish, less a second read-back of the finished frame, the copy alone). The processor time
// of the whole frame, the driver's threads included, is printed beside them. Every variant's last
// frame is compared pixel for pixel with the raw loop's in order. As in the game, the blend modes'
// looks are warmed before the first frame.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/PyraSources/Common/RenderList.h"
#include "QelEngine/PyraSources/Common/Texture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/BatchingDevice.h"
#include "Host/Os/SystemAllocation.h"

#define GL_GLEXT_PROTOTYPES 1
#include "BenchSupport.h"

#include <GL/glcorearb.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace Qel;
using Bench::Median;
using Bench::ThreadMilliseconds;

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int BigQuads = 5000, SmallQuads = 20000;
constexpr int TextureCount = 4;
constexpr int RunLength = 16; // consecutive quads that share a texture, as tiles of one layer do
constexpr int DefaultRounds = 60;
constexpr int WarmUpRounds = 5;

struct Quad {
    float x, y, size;
    uint32_t colour;
    int texture; // 0..3 big, 4 small
};

std::vector<Quad> MakeScene()
{
    std::vector<Quad> quads;
    uint32_t seed = 12345;
    auto next = [&] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    for (int i = 0; i < BigQuads + SmallQuads; ++i) {
        const bool big = i < BigQuads;
        const float size = big ? 64.0f : 8.0f;
        Quad q;
        q.x = float(next() % unsigned(Width - int(size)));
        q.y = float(next() % unsigned(Height - int(size)));
        q.size = size;
        q.colour = 0xC0000000u | (next() & 0xFFFFFFu);
        q.texture = big ? (i / RunLength) % TextureCount : TextureCount;
        quads.push_back(q);
    }
    return quads;
}

std::vector<uint32_t> TexturePixels(int size, int variant)
{
    std::vector<uint32_t> pixels(size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t a = uint32_t(255 * (x + y) / (2 * size - 2));
            pixels[size_t(y * size + x)] = a << 24 | uint32_t(60 * variant) << 16 | uint32_t(4 * x) << 8 | uint32_t(4 * y);
        }
    return pixels;
}

class BenchTexture final : public Texture {
public:
    BenchTexture(DX8Renderer& renderer, int size, int variant) : m_renderer(renderer), m_pixels(TexturePixels(size, variant))
    {
        width = height = allocatedWidth = allocatedHeight = size;
    }
    Host::Gpu::Texture* GetDeviceTexture() override
    {
        if (!m_texture) {
            Host::Gpu::Device& device = m_renderer.GetCurrentDevice();
            m_texture = device.NewTexture(width, height, 1, Host::Gpu::Format::BGRA8, false);
            device.Upload(*m_texture, 0, {0, 0, width, height}, m_pixels.data(), width * 4);
        }
        return m_texture.get();
    }

private:
    DX8Renderer& m_renderer;
    std::vector<uint32_t> m_pixels;
    std::unique_ptr<Host::Gpu::Texture> m_texture;
};

// The same quads straight through OpenGL: own framebuffer, shader, buffer and textures. Row 0 of
// the framebuffer is the top row, as on the renderer's surfaces. Its calls into the driver are
// marked as the device's are, so what the driver allocates stays its own.
class RawGl {
public:
    enum class Mode { PerQuad, PerTexture, InOrder };

    RawGl()
    {
        const Host::Os::SystemAllocationScope driver;
        const char* vs = R"(#version 330 core
layout(location = 0) in vec3 aPos; layout(location = 1) in vec4 aColour; layout(location = 2) in vec2 aUv;
out vec4 vColour; out vec2 vUv;
void main()
{
    gl_Position = vec4(aPos.x / 512.0 - 1.0, aPos.y / 384.0 - 1.0, aPos.z, 1.0);
    vColour = aColour;
    vUv = aUv;
})";
        const char* fs = R"(#version 330 core
in vec4 vColour; in vec2 vUv; uniform sampler2D uTexture; out vec4 oColour;
void main() { oColour = texture(uTexture, vUv) * vColour; })";
        m_program = glCreateProgram();
        for (auto [kind, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, std::pair{GLenum(GL_FRAGMENT_SHADER), fs}}) {
            GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(m_program);
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, Width, Height);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        glGenVertexArrays(1, &m_vao);
        glGenBuffers(1, &m_buffer);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, RingBytes, nullptr, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
        // Quad q is the triangles 4q, 4q+1, 4q+2 and 4q, 4q+2, 4q+3.
        std::vector<GLuint> indices;
        for (GLuint q = 0; q < GLuint(BigQuads + SmallQuads); ++q)
            for (GLuint corner : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(4 * q + corner);
        glGenBuffers(1, &m_indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        glGenTextures(TextureCount + 1, m_textures);
        for (int i = 0; i <= TextureCount; ++i) {
            const int size = i < TextureCount ? 64 : 8;
            const std::vector<uint32_t> pixels = TexturePixels(size, i);
            glBindTexture(GL_TEXTURE_2D, m_textures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        m_pixels.resize(size_t(Width * Height));
    }

    ~RawGl()
    {
        const Host::Os::SystemAllocationScope driver;
        for (GLsync& fence : m_fences)
            if (fence)
                glDeleteSync(std::exchange(fence, nullptr));
        glDeleteTextures(TextureCount + 1, m_textures);
        glDeleteBuffers(1, &m_buffer);
        glDeleteBuffers(1, &m_indices);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteProgram(m_program);
    }

    // Issues the frame's calls; Read then waits for its pixels.
    void Submit(const std::vector<Quad>& quads, Mode mode)
    {
        const Host::Os::SystemAllocationScope driver;
        m_drawCalls = 0;
        m_bytes = 0;
        Bind();
        NextPart();
        switch (mode) {
        case Mode::PerQuad: {
            // A fan of four per quad, as the renderer once made them.
            int texture = -1;
            for (const Quad& q : quads) {
                if (q.texture != texture) {
                    texture = q.texture;
                    glBindTexture(GL_TEXTURE_2D, m_textures[texture]);
                }
                Vertex v[4];
                WriteQuad(v, q);
                Stream(v, 4, GL_TRIANGLE_FAN);
            }
            break;
        }
        case Mode::PerTexture:
            // Quads grouped by texture, each group in one draw.
            for (int t = 0; t <= TextureCount; ++t) {
                m_batch.clear();
                for (const Quad& q : quads)
                    if (q.texture == t) {
                        m_batch.resize(m_batch.size() + 4);
                        WriteQuad(&m_batch[m_batch.size() - 4], q);
                    }
                glBindTexture(GL_TEXTURE_2D, m_textures[t]);
                StreamQuads(m_batch.data(), m_batch.size() / 4);
            }
            break;
        case Mode::InOrder: {
            // The frame's quads written straight into the buffer, then one draw per run of quads
            // on one texture.
            const size_t bytes = quads.size() * 4 * sizeof(Vertex);
            Room(bytes);
            auto* out = static_cast<Vertex*>(glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(m_offset), GLsizeiptr(bytes),
                                                              GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                                                  GL_MAP_INVALIDATE_RANGE_BIT));
            m_runs.clear();
            for (size_t i = 0; i < quads.size(); ++i) {
                const Quad& q = quads[i];
                if (m_runs.empty() || m_runs.back().texture != q.texture)
                    m_runs.push_back({q.texture, int(i)});
                WriteQuad(out + 4 * i, q);
            }
            glUnmapBuffer(GL_ARRAY_BUFFER);
            m_bytes += bytes;
            m_drawCalls += int(m_runs.size());
            const GLint first = GLint(m_offset / sizeof(Vertex));
            for (size_t r = 0; r < m_runs.size(); ++r) {
                const int end = r + 1 < m_runs.size() ? m_runs[r + 1].first : int(quads.size());
                glBindTexture(GL_TEXTURE_2D, m_textures[m_runs[r].texture]);
                glDrawElementsBaseVertex(GL_TRIANGLES, 6 * (end - m_runs[r].first), GL_UNSIGNED_INT, nullptr,
                                         first + 4 * m_runs[r].first);
            }
            m_offset += bytes;
            break;
        }
        }
        glBindVertexArray(0);
        m_fences[m_part] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }

    // Of the last frame submitted.
    int DrawCalls() const { return m_drawCalls; }
    size_t VertexBytes() const { return m_bytes; }

    const std::vector<uint32_t>& Read()
    {
        const Host::Os::SystemAllocationScope driver;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, m_pixels.data());
        return m_pixels;
    }

private:
    // As the renderer's: a position with its depth, the colour and the texture coordinates.
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    struct Run {
        int texture;
        int first; // quad
    };
    // The buffer is written round in parts, a frame to a part, each fenced after its frame's draws:
    // a frame waits only for the drawing of the frame that used its part before, and nothing is
    // orphaned or zero-filled, as the device's ring.
    static constexpr size_t Parts = 3;
    static constexpr size_t PartBytes = size_t(6) << 20;
    static_assert(PartBytes % sizeof(Vertex) == 0, "a part starts on a whole vertex");
    static constexpr size_t RingBytes = Parts * PartBytes;

    void Bind()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, Width, Height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    static void WriteQuad(Vertex* out, const Quad& q)
    {
        out[0] = {q.x, q.y, 0, q.colour, 0, 0};
        out[1] = {q.x + q.size, q.y, 0, q.colour, 1, 0};
        out[2] = {q.x + q.size, q.y + q.size, 0, q.colour, 1, 1};
        out[3] = {q.x, q.y + q.size, 0, q.colour, 0, 1};
    }

    // The next part of the buffer for this frame, once the drawing that read it last is done.
    void NextPart()
    {
        m_part = (m_part + 1) % Parts;
        if (GLsync fence = std::exchange(m_fences[m_part], nullptr)) {
            while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
            }
            glDeleteSync(fence);
        }
        m_offset = m_part * PartBytes;
    }

    // A frame's vertices fit in its part.
    void Room(size_t bytes) const
    {
        if (m_offset + bytes > (m_part + 1) * PartBytes) {
            std::fprintf(stderr, "a frame of the raw loop needs more than %zu bytes of vertices\n", PartBytes);
            std::exit(1);
        }
    }

    void Stream(const Vertex* vertices, size_t count, GLenum mode)
    {
        const size_t bytes = count * sizeof(Vertex);
        Room(bytes);
        void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(m_offset), GLsizeiptr(bytes),
                                   GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        std::memcpy(p, vertices, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glDrawArrays(mode, GLint(m_offset / sizeof(Vertex)), GLsizei(count));
        m_offset += bytes;
        m_bytes += bytes;
        ++m_drawCalls;
    }

    void StreamQuads(const Vertex* vertices, size_t quads)
    {
        const size_t bytes = 4 * quads * sizeof(Vertex);
        Room(bytes);
        void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(m_offset), GLsizeiptr(bytes),
                                   GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        std::memcpy(p, vertices, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(6 * quads), GL_UNSIGNED_INT, nullptr,
                                 GLint(m_offset / sizeof(Vertex)));
        m_offset += bytes;
        m_bytes += bytes;
        ++m_drawCalls;
    }

    GLuint m_program = 0, m_framebuffer = 0, m_colour = 0, m_vao = 0, m_buffer = 0, m_indices = 0;
    GLuint m_textures[TextureCount + 1] = {};
    size_t m_offset = 0;
    size_t m_part = 0;
    int m_drawCalls = 0;
    size_t m_bytes = 0;
    GLsync m_fences[Parts] = {};
    std::vector<Vertex> m_batch;
    std::vector<Run> m_runs;
    std::vector<uint32_t> m_pixels;
};

// A way of drawing the frame: submit issues its calls and hands them to the driver, read waits for
// the pixels and returns them, end closes the frame.
struct Variant {
    const char* name;
    std::function<void()> submit;
    std::function<std::vector<uint32_t>()> read;
    std::function<void()> end;
    std::function<std::pair<int, size_t>()> counts; // draw calls and vertex bytes of the frame just drawn
    std::vector<double> submitMs{}; // main thread's processor time
    std::vector<double> drawMs{};   // the driver finishing the drawing (wall)
    std::vector<double> cpuMs{};    // processor time of the frame, all threads (the driver's too)
    std::vector<uint32_t> pixels{}; // of the last frame
    int drawCalls = 0;
    size_t vertexBytes = 0;
    bool runs = true;

    std::vector<double> Totals() const
    {
        std::vector<double> totals;
        for (size_t i = 0; i < submitMs.size(); ++i)
            totals.push_back(submitMs[i] + drawMs[i]);
        return totals;
    }
};

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of the process in milliseconds: unlike the wall clock it does not grow when
// other programs compete for the processors.
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    Bench::CreateDefaultHeap();
    Bench::Window window(Width, Height);
    GameRenderWindowSubsystem::Set(&window);
    Bench::DiscardingHost host(Width, Height);
    DX8Renderer renderer;
    renderer.Initialize();
    RenderContext* context = renderer.CreateRenderContext(&host, false);
    renderer.SetRenderContext(context);

    std::vector<std::unique_ptr<BenchTexture>> textures;
    for (int i = 0; i <= TextureCount; ++i)
        textures.push_back(std::make_unique<BenchTexture>(renderer, i < TextureCount ? 64 : 8, i));
    const std::vector<Quad> scene = MakeScene();
    std::unique_ptr<RawGl> rawGl;
    auto raw = [&]() -> RawGl& {
        if (!rawGl)
            rawGl = std::make_unique<RawGl>();
        return *rawGl;
    };
    auto* gathering = dynamic_cast<Host::Gpu::BatchingDevice*>(&renderer.GetCurrentDevice());
    if (!gathering) {
        std::fprintf(stderr, "the renderer's device does not gather draws\n");
        return 1;
    }

    auto drawQuad = [&](const Quad& q) {
        renderer.DrawTexturedRect2d(textures[size_t(q.texture)].get(), Vector2(q.x, q.y),
                                    Vector2(q.x + q.size, q.y + q.size), Vector2(0, 0), Vector2(1, 1), 0.0f,
                                    Vector2(1, 1), Color(q.colour), 0);
    };
    auto beginFrame = [&] {
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Color(0xFF000000u));
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Width), float(Height)));
    };
    auto perQuad = [&] {
        beginFrame();
        for (const Quad& q : scene) {
            renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
            drawQuad(q);
        }
    };
    auto perMatrix = [&] {
        beginFrame();
        for (const Quad& q : scene) {
            renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
            renderer.PushMatrix(false);
            renderer.MultiplyWorldMatrix(Matrix32(1, 0, 0, 1, q.x, q.y));
            renderer.DrawTexturedRect2d(textures[size_t(q.texture)].get(), Vector2(0, 0), Vector2(q.size, q.size),
                                        Vector2(0, 0), Vector2(1, 1), 0.0f, Vector2(1, 1), Color(q.colour), 0);
            renderer.PopMatrix(false);
        }
    };
    RenderList list;
    auto throughList = [&] {
        beginFrame();
        list.Clear();
        RenderState state;
        for (const Quad& q : scene)
            list.Add(reinterpret_cast<Actor*>(const_cast<Quad*>(&q)), state, textures[size_t(q.texture)].get(), 0,
                     int(BlendMode::Alpha));
        list.Draw(renderer, [&](Actor* actor, const RenderState&, float) {
            drawQuad(*reinterpret_cast<const Quad*>(actor));
        });
    };

    // The renderer's frame is handed on when its gathered draws are flushed.
    auto rendererRead = [&] {
        int w = 0, h = 0;
        return context->CaptureBackBuffer(w, h);
    };
    auto rendererEnd = [&] { renderer.EndRenderFrame(); };
    auto rawFrame = [&](RawGl::Mode mode) { return [&raw, &scene, mode] { raw().Submit(scene, mode); }; };
    auto rawRead = [&] { return raw().Read(); };

    auto rawCounts = [&] { return std::pair{raw().DrawCalls(), raw().VertexBytes()}; };
    // The renderer's counts are taken before its frame ends.
    int rendererDraws = 0;
    size_t rendererBytes = 0, bytesBefore = 0;
    auto rendered = [&](std::function<void()> draw) {
        return [&, draw] {
            bytesBefore = gathering->VertexBytes();
            draw();
            renderer.GetCurrentDevice().Flush();
            rendererDraws = renderer.GetDrawCallCount();
            rendererBytes = gathering->VertexBytes() - bytesBefore;
        };
    };
    auto rendererCounts = [&] { return std::pair{rendererDraws, rendererBytes}; };
    auto reordered = [&] {
        beginFrame();
        const QuadReorderScope reorder(&renderer);
        renderer.EnableAlphaBlending(true);
        for (const Quad& q : scene) {
            renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
            drawQuad(q);
        }
    };
    std::vector<Variant> variants = {
        {"raw GL, one draw call per quad", rawFrame(RawGl::Mode::PerQuad), rawRead, [] {}, rawCounts},
        {"raw GL, one draw call per texture (reordered)", rawFrame(RawGl::Mode::PerTexture), rawRead, [] {},
         rawCounts},
        {"raw GL in order, one draw call per texture run", rawFrame(RawGl::Mode::InOrder), rawRead, [] {}, rawCounts},
        {"renderer, per quad, device not gathering",
         rendered([&] {
             gathering->SetBatching(false);
             perQuad();
             gathering->SetBatching(true);
         }),
         rendererRead, rendererEnd, rendererCounts},
        {"renderer, per quad (blend factors + draw, as actors do)", rendered(perQuad), rendererRead, rendererEnd,
         rendererCounts},
        {"renderer per quad, each under a world matrix of its own", rendered(perMatrix), rendererRead, rendererEnd,
         rendererCounts},
        {"renderer through a render list (state once per batch)", rendered(throughList), rendererRead, rendererEnd,
         rendererCounts},
        {"renderer per quad, quads reordered by look", rendered(reordered), rendererRead, rendererEnd,
         rendererCounts},
    };
    constexpr size_t PerTexture = 1, InOrder = 2, FirstRenderer = 3;
    int Rounds = DefaultRounds;
    bool chosen = false;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const bool frames = std::strncmp(argv[i], "--frames=", 9) == 0;
        const long n = std::strtol(argv[i] + (frames ? 9 : 0), &end, 10);
        if (*end || n < 1 || (frames ? n > 100000 : n > long(variants.size()))) {
            std::fprintf(stderr, "usage: %s [--frames=N] [variant 1-%zu]...\n", argv[0], variants.size());
            return 2;
        }
        if (frames) {
            Rounds = int(n);
            continue;
        }
        if (!chosen)
            for (Variant& v : variants)
                v.runs = false;
        chosen = true;
        variants[size_t(n - 1)].runs = true;
    }
    std::vector<size_t> running;
    for (size_t i = 0; i < variants.size(); ++i)
        if (variants[i].runs)
            running.push_back(i);

    // Before play the game's menu has the driver make what it needs for every blend mode's look,
    // once a frame has been shown: so does the bench, before its first frame.
    beginFrame();
    renderer.EndRenderFrame();
    if (!renderer.WarmBlendModes(1 << 20)) {
        std::fprintf(stderr, "the blend modes' looks were not warmed\n");
        return 1;
    }

    // The variants take turns, so that a machine busy with other work slows them alike; each starts
    // rounds in turn. The device binds what it draws with each time, so the raw loop's GL state
    // does not disturb it.
    for (int round = 0; round < Rounds + WarmUpRounds; ++round)
        for (size_t k = 0; k < running.size(); ++k) {
            Variant& v = variants[running[(k + size_t(round)) % running.size()]];
            const double cpu = ProcessCpuMs();
            const double thread = ThreadMilliseconds();
            // Under callgrind started with --instr-atstart=no, only the measured submissions are.
            const bool measured = round >= WarmUpRounds;
            if (measured) {
                CALLGRIND_START_INSTRUMENTATION;
            }
            v.submit();
            if (measured) {
                CALLGRIND_STOP_INSTRUMENTATION;
            }
            const double submitted = ThreadMilliseconds();
            const double readStart = WallMs();
            std::vector<uint32_t> pixels = v.read();
            const double finished = WallMs();
            v.read();
            const double copied = WallMs();
            std::tie(v.drawCalls, v.vertexBytes) = v.counts();
            v.end();
            const double cpuEnd = ProcessCpuMs();
            if (measured) {
                v.submitMs.push_back(submitted - thread);
                v.drawMs.push_back(std::max(0.0, (finished - readStart) - (copied - finished)));
                v.cpuMs.push_back(cpuEnd - cpu);
                v.pixels = std::move(pixels);
            }
        }
    if (!variants[InOrder].runs) {
        variants[InOrder].submit();
        variants[InOrder].pixels = variants[InOrder].read();
    }

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("frame: %dx%d, %d alpha-blended 64x64 textured quads + %d 8x8 quads, median of %d frames after %d "
                "warm-up frames\n",
                Width, Height, BigQuads, SmallQuads, Rounds, WarmUpRounds);
    std::printf("llvmpipe threads (LP_NUM_THREADS): %s (%u hardware threads)\n", threads ? threads : "unset: driver default",
                std::thread::hardware_concurrency());
    std::printf("submission: main thread's processor time until the driver has every draw; drawing: the driver "
                "finishing them (wall); min / median / max\n");
    auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("  %-3s%-56s %23s %23s %23s %23s %6s %9s  %s\n", "", "", "submission ms", "drawing ms",
                "submission+drawing ms", "processor time ms", "draws", "KiB", "pixels");
    for (size_t i : running) {
        const Variant& v = variants[i];
        auto cell = [&](const std::vector<double>& t) {
            char text[64];
            std::snprintf(text, sizeof text, "%6.2f %6.2f %6.2f", best(t), Median(t), worst(t));
            return std::string(text);
        };
        const bool same = v.pixels == variants[InOrder].pixels;
        std::printf("  %zu. %-56s %23s %23s %23s %23s %6d %9.1f  %s\n", i + 1, v.name, cell(v.submitMs).c_str(),
                    cell(v.drawMs).c_str(), cell(v.Totals()).c_str(), cell(v.cpuMs).c_str(), v.drawCalls,
                    double(v.vertexBytes) / 1024.0, same ? "as raw GL in order" : "DIFFERENT from raw GL in order");
    }
    // Against both raw loops, when they ran: medians, the fastest frames (the least disturbed on a
    // busy machine) and processor time.
    const char* const shortNames[] = {"renderer, not gathering", "renderer per quad", "renderer under own matrices",
                                      "renderer through the render list", "renderer reordering quads"};
    const Variant& inOrder = variants[InOrder];
    for (const Variant* anchor : std::initializer_list<const Variant*>{&variants[PerTexture], &inOrder}) {
        if (!anchor->runs)
            continue;
        for (size_t i = FirstRenderer; i < variants.size(); ++i) {
            const Variant& v = variants[i];
            if (!v.runs)
                continue;
            std::printf("%s against %s: submission+drawing x%.2f, fastest x%.2f; submission x%.2f, fastest x%.2f; "
                        "processor time x%.2f\n",
                        shortNames[i - FirstRenderer], anchor->name, Median(v.Totals()) / Median(anchor->Totals()),
                        best(v.Totals()) / best(anchor->Totals()), Median(v.submitMs) / Median(anchor->submitMs),
                        best(v.submitMs) / best(anchor->submitMs), Median(v.cpuMs) / Median(anchor->cpuMs));
        }
    }

    list.Clear();
    rawGl.reset();
    textures.clear();
    renderer.DestroyAllRenderContexts();
    GameRenderWindowSubsystem::Set(nullptr);
    return 0;
}
