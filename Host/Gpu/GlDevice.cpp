#include "Host/Gpu/GlDevice.h"

#include "Host/Os/Geometry.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace Host::Gpu {

namespace {

constexpr size_t RingBytes = size_t(4) << 20;

// Attribute locations.
constexpr GLuint PositionAttribute = 0, ColourAttribute = 1, Uv0Attribute = 2, Uv1Attribute = 3;

// Fragment modes of the shader.
constexpr int ModeVertexColour = 0;

const char* const VertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUv0;
layout(location = 3) in vec2 aUv1;
uniform mat4 uWvp;   // world x view x projection for row vectors, stored row by row
uniform vec2 uPixel; // 1 / viewport width, 1 / viewport height
out vec4 vColour;
out vec2 vUv0;
out vec2 vUv1;
void main()
{
    // Stored row by row and read column by column, uWvp * v is the row vector v times the matrix.
    vec4 p = uWvp * vec4(aPosition, 1.0);
    // Pixel centres lie on whole coordinates: shift by half a pixel. Row 0 of every surface is
    // the top row, so y is flipped. Depth 0..1 becomes -1..1.
    gl_Position = vec4(p.x + p.w * uPixel.x, -p.y + p.w * uPixel.y, 2.0 * p.z - p.w, p.w);
    vColour = aColour;
    vUv0 = aUv0;
    vUv1 = aUv1;
}
)";

const char* const FragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUv0;
in vec2 vUv1;
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform int uMode; // 0 vertex colour, then Combine + 1
out vec4 oColour;
void main()
{
    if (uMode == 0) {
        oColour = vColour;
        return;
    }
    vec4 t = texture(uTexture0, vUv0);
    if (uMode == 1)
        oColour = t * vColour;
    else if (uMode == 2)
        oColour = vec4(vColour.rgb, t.a * vColour.a);
    else if (uMode == 3)
        oColour = t * vColour * texture(uTexture1, vUv1);
    else
        oColour = vec4(t.rgb * vColour.rgb, vColour.a);
}
)";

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
    }
    return GL_TRIANGLES;
}

size_t StrideOf(Layout layout)
{
    switch (layout) {
    case Layout::Colour: return sizeof(ColourVertex);
    case Layout::Textured: return sizeof(TexturedVertex);
    case Layout::TwoTextures: return sizeof(TwoTextureVertex);
    }
    return sizeof(ColourVertex);
}

int LevelSize(int size, int level)
{
    return std::max(1, size >> level);
}

int FullChain(int width, int height)
{
    return std::bit_width(unsigned(std::max(width, height)));
}

GLuint Compile(GLenum kind, const char* source, std::string& error)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// One process-wide GL context: a second device waits until the first is closed.
bool g_deviceOpen = false;

} // namespace

class GlTexture final : public Texture {
public:
    GlTexture(std::shared_ptr<GlShared> shared, int width, int height, int levels, Format format, bool target)
        : m_shared(std::move(shared)), m_width(width), m_height(height), m_levels(levels), m_format(format),
          m_renderTarget(target)
    {
        if (target)
            ++m_shared->volatileObjects;
    }
    ~GlTexture() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    int Levels() const override { return m_levels; }
    Format GetFormat() const override { return m_format; }
    bool IsRenderTarget() const override { return m_renderTarget; }

    std::shared_ptr<GlShared> m_shared;
    int m_width, m_height, m_levels;
    Format m_format;
    bool m_renderTarget;
    GLuint m_name = 0;
    std::unique_ptr<GlSurface> m_surface;
};

class GlSurface final : public Surface {
public:
    GlSurface(std::shared_ptr<GlShared> shared, int width, int height, SurfaceHost* host)
        : m_shared(std::move(shared)), m_width(width), m_height(height), m_host(host)
    {
        if (host)
            ++m_shared->volatileObjects;
    }
    ~GlSurface() override
    {
        if (m_host)
            --m_shared->volatileObjects;
        if (!m_shared->device)
            return;
        m_shared->device->Forget(this);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_renderbuffer);
    }

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }

    std::shared_ptr<GlShared> m_shared;
    int m_width, m_height;
    SurfaceHost* m_host; // null for a texture's image
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffer = 0;
};

GlTexture::~GlTexture()
{
    m_surface.reset();
    if (m_renderTarget)
        --m_shared->volatileObjects;
    if (!m_shared->device)
        return;
    m_shared->device->Forget(this);
    glDeleteTextures(1, &m_name);
}

std::unique_ptr<GlDevice> GlDevice::Open(SurfaceHost* focus, std::string& error)
{
    if (g_deviceOpen) {
        error = "a device is already open";
        return nullptr;
    }
    void* window = focus ? focus->NativeWindow() : nullptr;
    auto context = window ? GlContext::OpenForWindow(window, error) : GlContext::OpenHeadless(error);
    if (!context)
        return nullptr;
    std::unique_ptr<GlDevice> device(new GlDevice());
    if (!device->Initialise(std::move(context), error))
        return nullptr;
    g_deviceOpen = true;
    return device;
}

bool GlDevice::Initialise(std::unique_ptr<GlContext> context, std::string& error)
{
    m_context = std::move(context);
    m_shared = std::make_shared<GlShared>();
    m_shared->device = this;

    GLuint vs = Compile(GL_VERTEX_SHADER, VertexShader, error);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, FragmentShader, error) : 0;
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    glLinkProgram(m_program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = "the shader program does not link";
        return false;
    }
    glUseProgram(m_program);
    m_uWvp = glGetUniformLocation(m_program, "uWvp");
    m_uPixel = glGetUniformLocation(m_program, "uPixel");
    m_uMode = glGetUniformLocation(m_program, "uMode");
    glUniform1i(glGetUniformLocation(m_program, "uTexture0"), 0);
    glUniform1i(glGetUniformLocation(m_program, "uTexture1"), 1);

    glGenBuffers(1, &m_ring);
    glBindBuffer(GL_ARRAY_BUFFER, m_ring);
    glBufferData(GL_ARRAY_BUFFER, RingBytes, nullptr, GL_STREAM_DRAW);
    glGenVertexArrays(3, m_vaos.data());
    for (int i = 0; i < 3; ++i) {
        auto layout = static_cast<Layout>(i);
        auto stride = GLsizei(StrideOf(layout));
        glBindVertexArray(m_vaos[i]);
        glEnableVertexAttribArray(PositionAttribute);
        glVertexAttribPointer(PositionAttribute, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(ColourAttribute);
        // 0xAARRGGBB in memory is B, G, R, A.
        glVertexAttribPointer(ColourAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(12));
        if (layout != Layout::Colour) {
            glEnableVertexAttribArray(Uv0Attribute);
            glVertexAttribPointer(Uv0Attribute, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
        }
        if (layout == Layout::TwoTextures) {
            glEnableVertexAttribArray(Uv1Attribute);
            glVertexAttribPointer(Uv1Attribute, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
        }
    }
    glBindVertexArray(0);
    m_vao = -1;

    // What a stage without a texture reads: opaque white.
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_unitNames = {0, 0};

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    RestoreDefaults();
    return glGetError() == GL_NO_ERROR || (error = "OpenGL reported an error while starting", false);
}

GlDevice::~GlDevice()
{
    if (!m_shared)
        return;
    glDeleteProgram(m_program);
    glDeleteBuffers(1, &m_ring);
    glDeleteVertexArrays(3, m_vaos.data());
    glDeleteTextures(1, &m_white);
    m_shared->device = nullptr;
    m_context.reset();
    g_deviceOpen = false;
}

void GlDevice::RestoreDefaults()
{
    SetTarget(nullptr);
    for (auto& m : m_transforms)
        m = Identity();
    m_wvpDirty = true;
    SetBlend(false);
    SetBlendFactors(Factor::One, Factor::Zero);
    Bind(0, nullptr);
    Bind(1, nullptr);
    m_combine = Combine::Modulate;
}

std::unique_ptr<Texture> GlDevice::NewTexture(int width, int height, int levels, Format format, bool renderTarget)
{
    if (width < 1 || height < 1 || width > m_maxTextureSize || height > m_maxTextureSize)
        return nullptr;
    if (levels < 1 || levels > FullChain(width, height))
        return nullptr;
    if (renderTarget && (levels != 1 || format != Format::BGRA8))
        return nullptr;
    auto texture = std::make_unique<GlTexture>(m_shared, width, height, levels, format, renderTarget);
    FormatInfo info = InfoOf(format);
    glGenTextures(1, &texture->m_name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->m_name);
    for (int level = 0; level < levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, GLint(info.internal), LevelSize(width, level), LevelSize(height, level),
                     0, info.format, info.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, m_unitNames[0]);

    if (renderTarget) {
        auto surface = std::make_unique<GlSurface>(m_shared, width, height, nullptr);
        glGenFramebuffers(1, &surface->m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, surface->m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->m_name, 0);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, m_target ? m_target->m_framebuffer : 0);
        texture->m_surface = std::move(surface);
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
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.m_name);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / info.bytes);
    glTexSubImage2D(GL_TEXTURE_2D, level, rect.x, rect.y, rect.width, rect.height, info.format, info.type, texels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, m_unitNames[0]);
    return true;
}

void GlDevice::BuildMipChain(Texture& texture)
{
    auto& t = static_cast<GlTexture&>(texture);
    if (t.m_levels < 2)
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.m_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_unitNames[0]);
}

std::unique_ptr<Surface> GlDevice::NewWindowSurface(SurfaceHost& host, int width, int height, bool alpha)
{
    if (width < 1 || height < 1 || width > m_maxTextureSize || height > m_maxTextureSize)
        return nullptr;
    auto surface = std::make_unique<GlSurface>(m_shared, width, height, &host);
    glGenRenderbuffers(1, &surface->m_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->m_renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, alpha ? GL_RGBA8 : GL_RGB8, width, height);
    glGenFramebuffers(1, &surface->m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->m_renderbuffer);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, m_target ? m_target->m_framebuffer : 0);
    return surface;
}

Surface* GlDevice::TextureSurface(Texture& texture)
{
    return static_cast<GlTexture&>(texture).m_surface.get();
}

void GlDevice::SetTarget(Surface* surface)
{
    m_target = static_cast<GlSurface*>(surface);
    glBindFramebuffer(GL_FRAMEBUFFER, m_target ? m_target->m_framebuffer : 0);
    SetViewport(m_target ? Rect{0, 0, m_target->m_width, m_target->m_height} : Rect{});
}

Surface* GlDevice::Target() const
{
    return m_target;
}

void GlDevice::SetViewport(const Rect& viewport)
{
    m_viewport = viewport;
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    if (viewport.width > 0 && viewport.height > 0)
        glUniform2f(m_uPixel, 1.0f / float(viewport.width), 1.0f / float(viewport.height));
}

void GlDevice::Clear(uint32_t argb)
{
    if (!m_target)
        return;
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
    if (!m_context->BeginWindowFrame(window, width, height))
        return;
    // Letterboxed as the window maps its pointer positions: top-left origin, centred.
    Os::Rect box = Os::Letterbox(surface.m_width, surface.m_height, width, height);
    int w = box.width, h = box.height, x = box.x, y = height - box.y - box.height;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.m_framebuffer);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The window's row 0 is its bottom row.
    bool scaled = w != surface.m_width || h != surface.m_height;
    glBlitFramebuffer(0, 0, surface.m_width, surface.m_height, x, y + h, x + w, y, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    m_context->EndWindowFrame(window);
    glBindFramebuffer(GL_FRAMEBUFFER, m_target ? m_target->m_framebuffer : 0);
}

bool GlDevice::Present(Surface& surface)
{
    if (m_health != Health::Ok)
        return false;
    auto& s = static_cast<GlSurface&>(surface);
    if (!s.m_host)
        return true;
    void* window = s.m_host->NativeWindow();
    if (window && m_context->CanPresentToWindows()) {
        BlitToWindow(s, window);
        return true;
    }
    std::vector<uint32_t> pixels = Read(surface);
    s.m_host->ShowFrame(pixels.data(), s.m_width, s.m_height);
    return true;
}

std::vector<uint32_t> GlDevice::Read(Surface& surface)
{
    auto& s = static_cast<GlSurface&>(surface);
    std::vector<uint32_t> pixels(size_t(s.m_width) * size_t(s.m_height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.m_framebuffer);
    glReadPixels(0, 0, s.m_width, s.m_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_target ? m_target->m_framebuffer : 0);
    return pixels;
}

void GlDevice::SetTransform(Slot slot, const Mat4& matrix)
{
    m_transforms[size_t(slot)] = matrix;
    m_wvpDirty = true;
}

Mat4 GlDevice::GetTransform(Slot slot) const
{
    return m_transforms[size_t(slot)];
}

void GlDevice::SetBlend(bool enable)
{
    m_blend = enable;
    if (enable)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

void GlDevice::SetBlendFactors(Factor source, Factor destination)
{
    glBlendFunc(FactorOf(source), FactorOf(destination));
}

void GlDevice::BindTextureUnit(int stage, unsigned name)
{
    if (m_unitNames[size_t(stage)] == name)
        return;
    m_unitNames[size_t(stage)] = name;
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    glBindTexture(GL_TEXTURE_2D, name);
    if (stage != 0)
        glActiveTexture(GL_TEXTURE0);
}

void GlDevice::Bind(int stage, Texture* texture)
{
    if (stage < 0 || stage > 1)
        return;
    auto* t = static_cast<GlTexture*>(texture);
    m_bound[size_t(stage)] = t;
    BindTextureUnit(stage, t ? t->m_name : m_white);
}

void GlDevice::ApplyDrawState(Layout layout)
{
    if (m_wvpDirty) {
        Mat4 wvp = Multiply(Multiply(m_transforms[0], m_transforms[1]), m_transforms[2]);
        glUniformMatrix4fv(m_uWvp, 1, GL_FALSE, &wvp.m[0][0]);
        m_wvpDirty = false;
    }
    int mode = layout == Layout::Colour ? ModeVertexColour : int(m_combine) + 1;
    if (mode != m_mode) {
        glUniform1i(m_uMode, mode);
        m_mode = mode;
    }
    if (m_vao != int(layout)) {
        glBindVertexArray(m_vaos[size_t(layout)]);
        m_vao = int(layout);
    }
}

void GlDevice::Draw(Topology topology, Layout layout, const void* vertices, int count)
{
    if (count <= 0 || !vertices || !m_target)
        return;
    ApplyDrawState(layout);
    size_t stride = StrideOf(layout);
    size_t bytes = stride * size_t(count);
    if (bytes > RingBytes)
        return;
    size_t offset = (m_ringPosition + stride - 1) / stride * stride;
    if (offset + bytes > RingBytes) {
        glBufferData(GL_ARRAY_BUFFER, RingBytes, nullptr, GL_STREAM_DRAW); // a fresh store; the GPU keeps the old
        offset = 0;
    }
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (!p)
        return;
    std::memcpy(p, vertices, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glDrawArrays(TopologyOf(topology), GLint(offset / stride), count);
    m_ringPosition = offset + bytes;
}

ResetResult GlDevice::Reset()
{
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
    for (int stage = 0; stage < 2; ++stage)
        if (m_bound[size_t(stage)] == texture)
            Bind(stage, nullptr);
    if (m_target && m_target == texture->m_surface.get())
        SetTarget(nullptr);
}

void GlDevice::Forget(GlSurface* surface)
{
    if (m_target == surface)
        SetTarget(nullptr);
}

} // namespace Host::Gpu
