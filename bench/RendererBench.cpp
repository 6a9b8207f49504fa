// Frame time of the renderer against a minimal OpenGL loop drawing the same quads in the same
// process: 5,000 alpha-blended 64x64 textured quads and 20,000 8x8 quads per 1024x768 frame. The
// renderer runs on its device as shipped (gathering same-state draws) and with gathering off,
// which makes one draw call per quad as the device once did; both must give the same pixels. The
// renderer also draws the quads as actors and tiles do, each under a world matrix of its own
// (push, multiply, draw at the origin, pop).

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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace Qel;
using Bench::Median;

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int BigQuads = 5000, SmallQuads = 20000;
constexpr int TextureCount = 4;
constexpr int RunLength = 16; // consecutive quads that share a texture, as tiles of one layer do
constexpr int Rounds = 20;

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

// Takes the presented frame (the device reads it back, which waits for the drawing to finish).
class DiscardingHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {Width, Height}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t* pixels, int, int) override { checksum += pixels[0]; }
    uint32_t checksum = 0;
};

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

// The same quads straight through OpenGL: own framebuffer, shader, buffer and textures. Its calls
// into the driver are marked as the device's are, so what the driver allocates stays its own.
class RawGl {
public:
    RawGl()
    {
        const Host::Os::SystemAllocationScope driver;
        const char* vs = R"(#version 330 core
layout(location = 0) in vec2 aPos; layout(location = 1) in vec4 aColour; layout(location = 2) in vec2 aUv;
out vec4 vColour; out vec2 vUv;
void main() { gl_Position = vec4(aPos.x / 512.0 - 1.0, 1.0 - aPos.y / 384.0, 0.0, 1.0); vColour = aColour; vUv = aUv; })";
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
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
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
        glDeleteTextures(TextureCount + 1, m_textures);
        glDeleteBuffers(1, &m_buffer);
        glDeleteVertexArrays(1, &m_vao);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteProgram(m_program);
    }

    // One draw call per quad (a fan of four), as the renderer makes them; or all quads in one.
    void Frame(const std::vector<Quad>& quads, bool oneDraw, std::chrono::steady_clock::time_point& submitted)
    {
        const Host::Os::SystemAllocationScope driver;
        Bind();
        int texture = -1;
        if (oneDraw) {
            // Quads grouped by texture, each group in one draw of triangles.
            for (int t = 0; t <= TextureCount; ++t) {
                m_batch.clear();
                for (const Quad& q : quads)
                    if (q.texture == t)
                        AppendTriangles(q);
                glBindTexture(GL_TEXTURE_2D, m_textures[t]);
                Stream(m_batch.data(), m_batch.size(), GL_TRIANGLES);
            }
        } else {
            for (const Quad& q : quads) {
                if (q.texture != texture) {
                    texture = q.texture;
                    glBindTexture(GL_TEXTURE_2D, m_textures[texture]);
                }
                const Vertex v[4] = {{q.x, q.y, q.colour, 0, 0}, {q.x + q.size, q.y, q.colour, 1, 0},
                                     {q.x + q.size, q.y + q.size, q.colour, 1, 1}, {q.x, q.y + q.size, q.colour, 0, 1}};
                Stream(v, 4, GL_TRIANGLE_FAN);
            }
        }
        submitted = std::chrono::steady_clock::now();
        glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, m_pixels.data());
        glBindVertexArray(0);
    }

private:
    struct Vertex {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    static constexpr size_t RingBytes = size_t(8) << 20;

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

    void AppendTriangles(const Quad& q)
    {
        const Vertex a{q.x, q.y, q.colour, 0, 0}, b{q.x + q.size, q.y, q.colour, 1, 0};
        const Vertex c{q.x + q.size, q.y + q.size, q.colour, 1, 1}, d{q.x, q.y + q.size, q.colour, 0, 1};
        for (const Vertex& v : {a, b, c, a, c, d})
            m_batch.push_back(v);
    }

    void Stream(const Vertex* vertices, size_t count, GLenum mode)
    {
        const size_t bytes = count * sizeof(Vertex);
        if (m_offset + bytes > RingBytes) {
            glBufferData(GL_ARRAY_BUFFER, RingBytes, nullptr, GL_STREAM_DRAW);
            m_offset = 0;
        }
        void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(m_offset), GLsizeiptr(bytes),
                                   GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        std::memcpy(p, vertices, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glDrawArrays(mode, GLint(m_offset / sizeof(Vertex)), GLsizei(count));
        m_offset += bytes;
    }

    GLuint m_program = 0, m_framebuffer = 0, m_colour = 0, m_vao = 0, m_buffer = 0;
    GLuint m_textures[TextureCount + 1] = {};
    size_t m_offset = 0;
    std::vector<Vertex> m_batch;
    std::vector<uint32_t> m_pixels;
};

struct Timing {
    const char* name;
    std::function<void()> frame;
    std::vector<double> ms;       // the whole frame, until its pixels are read back
    std::vector<double> submitMs; // issuing the frame's calls
    std::vector<double> cpuMs;    // processor time of the frame, all threads (the driver's too)
};

// Processor time of the process in milliseconds: unlike the wall clock it does not grow when
// other programs compete for the processors.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Bench::Window window(Width, Height);
    GameRenderWindowSubsystem::Set(&window);
    DiscardingHost host;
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
    int drawCalls[4] = {};
    std::chrono::steady_clock::time_point submitted;
    auto* gathering = dynamic_cast<Host::Gpu::BatchingDevice*>(&renderer.GetCurrentDevice());
    if (!gathering) {
        std::fprintf(stderr, "the renderer's device does not gather draws\n");
        return 1;
    }
    auto perQuad = [&](int calls) {
        beginFrame();
        for (const Quad& q : scene) {
            renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
            drawQuad(q);
        }
        drawCalls[calls] = renderer.GetDrawCallCount();
        submitted = std::chrono::steady_clock::now();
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
        drawCalls[3] = renderer.GetDrawCallCount();
        submitted = std::chrono::steady_clock::now();
    };
    RenderList list;

    std::vector<Timing> timings = {
        {"raw GL, one draw call per quad", [&] { raw().Frame(scene, false, submitted); }, {}, {}, {}},
        {"raw GL, one draw call per texture", [&] { raw().Frame(scene, true, submitted); }, {}, {}, {}},
        {"renderer, per quad, device not gathering (one draw each)",
         [&] {
             gathering->SetBatching(false);
             perQuad(0);
             renderer.EndRenderFrame();
             gathering->SetBatching(true);
         },
         {},
         {},
         {}},
        {"renderer, per quad (blend factors + draw, as actors do)",
         [&] {
             perQuad(1);
             renderer.EndRenderFrame();
         },
         {},
         {},
         {}},
        {"renderer per quad, each under a world matrix of its own",
         [&] {
             perMatrix();
             renderer.EndRenderFrame();
         },
         {},
         {},
         {}},
        {"renderer through a render list (state once per batch)",
         [&] {
             beginFrame();
             list.Clear();
             RenderState state;
             for (const Quad& q : scene)
                 list.Add(reinterpret_cast<Actor*>(const_cast<Quad*>(&q)), state, textures[size_t(q.texture)].get(),
                          0, int(BlendMode::Alpha));
             list.Draw(renderer, [&](Actor* actor, const RenderState&, float) {
                 drawQuad(*reinterpret_cast<const Quad*>(actor));
             });
             drawCalls[2] = renderer.GetDrawCallCount();
             submitted = std::chrono::steady_clock::now();
             renderer.EndRenderFrame();
         },
         {},
         {},
         {}},
    };

    // The variants take turns, so that a machine busy with other work slows them alike; the
    // device binds what it draws with each time, so the raw loop's GL state does not disturb it.
    for (int round = 0; round < Rounds + 2; ++round)
        for (size_t k = 0; k < timings.size(); ++k) {
            Timing& t = timings[(k + size_t(round)) % timings.size()]; // each starts rounds in turn
            const double cpu = CpuMs();
            const auto start = std::chrono::steady_clock::now();
            t.frame();
            const auto end = std::chrono::steady_clock::now();
            const double cpuEnd = CpuMs();
            if (round >= 2) { // two warm-up rounds
                t.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                t.submitMs.push_back(std::chrono::duration<double, std::milli>(submitted - start).count());
                t.cpuMs.push_back(cpuEnd - cpu);
            }
        }

    // The frame gathered and the frame drawn quad by quad, pixel for pixel.
    std::vector<uint32_t> frames[4];
    for (int gather = 0; gather < 2; ++gather) {
        gathering->SetBatching(gather != 0);
        perQuad(gather);
        int w = 0, h = 0;
        frames[gather] = context->CaptureBackBuffer(w, h);
        renderer.EndRenderFrame();
        perMatrix();
        frames[2 + gather] = context->CaptureBackBuffer(w, h);
        renderer.EndRenderFrame();
    }
    gathering->SetBatching(true);

    int batches = 0;
    for (const RenderList::Batch* b = list.GetFirstBatch(); b; b = b->next)
        ++batches;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("frame: %dx%d, %d alpha-blended 64x64 textured quads + %d 8x8 quads, median of %d frames\n", Width,
                Height, BigQuads, SmallQuads, Rounds);
    std::printf("llvmpipe threads (LP_NUM_THREADS): %s (%u hardware threads)\n", threads ? threads : "unset: driver default",
                std::thread::hardware_concurrency());
    const double base = Median(timings[0].ms), submitBase = Median(timings[0].submitMs);
    const double cpuBase = Median(timings[0].cpuMs);
    std::printf("  %-58s %21s %21s %21s\n", "", "frame", "submitting", "processor time");
    for (const Timing& t : timings)
        std::printf("  %-58s %9.2f ms  x%.2f  %9.2f ms  x%.2f  %9.2f ms  x%.2f\n", t.name, Median(t.ms),
                    Median(t.ms) / base, Median(t.submitMs), Median(t.submitMs) / submitBase, Median(t.cpuMs),
                    Median(t.cpuMs) / cpuBase);
    // Against raw GL drawing per texture: median frames, the fastest frames (the least disturbed
    // on a busy machine) and processor time.
    auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const Timing& perTexture = timings[1];
    const char* const against[] = {"renderer per quad", "renderer per quad under own matrices",
                                   "renderer through the render list"};
    for (size_t i : {size_t(3), size_t(4), size_t(5)})
        std::printf("%s against raw GL per texture: frame x%.2f, fastest frame x%.2f, processor time x%.2f\n",
                    against[i - 3],
                    Median(timings[i].ms) / Median(perTexture.ms), best(timings[i].ms) / best(perTexture.ms),
                    Median(timings[i].cpuMs) / Median(perTexture.cpuMs));
    std::printf("renderer draw calls per frame: %d without gathering, %d per quad, %d per quad under own matrices, "
                "%d through the render list (%d batches)\n",
                drawCalls[0], drawCalls[1], drawCalls[3], drawCalls[2], batches);
    std::printf("pixels gathered and drawn one by one: %s\n", frames[0] == frames[1] ? "identical" : "DIFFERENT");
    std::printf("pixels under own matrices, gathered and drawn one by one: %s\n",
                frames[2] == frames[3] ? "identical" : "DIFFERENT");

    list.Clear();
    rawGl.reset();
    textures.clear();
    renderer.DestroyAllRenderContexts();
    GameRenderWindowSubsystem::Set(nullptr);
    return int(host.checksum & 0);
}
