/*
 * Carries the device-independent half of drawing and leaves the device work to virtual methods
 * that the platform's renderer overrides. A frame is opened by BeginRenderFrame and closed by
 * EndRenderFrame, with the draws in between going to the current context. The main context belongs
 * to the game window, whose size the view resets use. Contexts are owned here from creation to
 * destruction, while discardable resources are only listed. Text passes from DrawText, which wraps
 * and aligns, to DrawTextLine, which turns glyphs into textured rectangles.
 */
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/PyraSources/Common/Font.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/GameRenderWindow.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include <algorithm>

namespace Qel {

void PlatformRenderer::ResetView()
{
    ResetViewport();
    ResetClipRect();
}

void PlatformRenderer::BeginRenderFrame()
{
    // Frames do not nest: a second begin without an end between them fails here.
    if (m_inFrame)
        AssertionFailed("PyraSources\\Common\\PlatformRenderer", 80);
    m_inFrame = true;
    m_drawCalls = 0;
    m_targetPasses = 0;
    m_lateTargetPasses = 0;
    if (IsDeviceReady() && m_currentContext)
        m_currentContext->BeginRenderFrame();
    OnBeginFrame();
    // The view reset takes the game window's size, so a context of another window keeps the view
    // it has.
    if (m_currentContext == m_mainContext)
        ResetView();
}

void PlatformRenderer::EndRenderFrame()
{
    if (!m_inFrame)
        AssertionFailed("PyraSources\\Common\\PlatformRenderer", 102);
    SetCurrentTexture(nullptr, 0);
    OnEndFrame();
    // Stays true when no context was asked to present, so OnFramePresented gets false only from a
    // context's own EndRenderFrame.
    bool presented = true;
    if (IsDeviceReady() && m_currentContext)
        presented = m_currentContext->EndRenderFrame();
    OnFramePresented(presented);
    // Cleared last, so OnEndFrame and OnFramePresented still run with IsInFrame true.
    m_inFrame = false;
}

void PlatformRenderer::PushRenderTarget(Texture* texture)
{
    m_renderTargets.push_back(texture);
    SetRenderTargetTexture(texture);
}

void PlatformRenderer::PopRenderTarget()
{
    QEL_ASSERT_MSG(!m_renderTargets.empty(), "Render target stack is empty");
    m_renderTargets.pop_back();
    // The target underneath is resumed, not set again, because setting a texture clears it. With A
    // then B pushed, one pop goes back to A with its contents kept, and the next goes to the back
    // buffer.
    if (m_renderTargets.empty())
        SetRenderTargetTexture(nullptr);
    else
        ResumeRenderTargetTexture(m_renderTargets.back());
}

void PlatformRenderer::SetProjection2d(const Vector2& topLeft, const Vector2& bottomRight)
{
    SetProjection2d(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, 0.0f);
}

void PlatformRenderer::DrawTexturedRectCentered2d(Texture* texture, const Vector2& center, const Vector2& size,
                                                  const Vector2& texMin, const Vector2& texMax, float rotation,
                                                  const Vector2& scale, const Color& color, int drawMode)
{
    // A centre of (100, 50) and a size of (40, 20) give the corners (80, 40) and (120, 60).
    const Vector2 half = size / 2.0f;
    DrawTexturedRect2d(texture, center - half, center + half, texMin, texMax, rotation, scale, color, drawMode);
}

void PlatformRenderer::ResetViewport()
{
    GameRenderWindow& window = GameRenderWindowSubsystem::Get();
    SetViewport({0, 0}, {window.GetWidth(), window.GetHeight()});
}

void PlatformRenderer::ResetClipRect()
{
    GameRenderWindow& window = GameRenderWindowSubsystem::Get();
    SetClipRect({0, 0}, {window.GetWidth(), window.GetHeight()});
}

void PlatformRenderer::SetRenderContext(RenderContext* context)
{
    m_mainContext = context;
    // Null only forgets the main context; the current one stays as it was.
    if (!context)
        return;
    if (context != m_currentContext) {
        m_currentContext = context;
        context->MakeCurrent();
    }
    ResetView();
    // Both buffers of the window's presentation start black.
    for (int i = 0; i < 2; ++i) {
        // Must not be reached inside a frame, since BeginRenderFrame fails when one is open.
        BeginRenderFrame();
        ClearScreen(Color(0xFF000000u));
        EndRenderFrame();
    }
}

void PlatformRenderer::MakeContextCurrent(RenderContext* context)
{
    // Null is accepted: frames then skip the context's begin and end.
    m_currentContext = context;
    if (context)
        context->MakeCurrent();
}

RenderContext* PlatformRenderer::CreateRenderContext(WindowHandle window, bool fullscreen)
{
    RenderContext* context = CreatePlatformContext(window, fullscreen);
    m_contexts.push_back(context);
    return context;
}

void PlatformRenderer::DestroyRenderContext(RenderContext* context)
{
    auto found = std::find(m_contexts.begin(), m_contexts.end(), context);
    // Only contexts still in the list can be destroyed, so an unknown or already destroyed one
    // stops here.
    if (found == m_contexts.end())
        AssertionFailed("PyraSources\\Common\\PlatformRenderer", 309);
    m_contexts.erase(found);
    // Runs before the pointers are cleared and the context deleted, so the platform's renderer can
    // still use the object.
    ReleaseRenderContext(context);
    // A destroyed context is no longer drawn into.
    if (m_currentContext == context)
        m_currentContext = nullptr;
    if (m_mainContext == context)
        m_mainContext = nullptr;
    delete context;
}

void PlatformRenderer::DestroyAllRenderContexts()
{
    // A copy, because DestroyRenderContext erases from m_contexts and would invalidate a loop over
    // it.
    const std::vector<RenderContext*> contexts = m_contexts;
    for (RenderContext* context : contexts)
        DestroyRenderContext(context);
    m_currentContext = nullptr;
    m_mainContext = nullptr;
    // Comes last, after the contexts have released their device objects.
    Shutdown();
}

void PlatformRenderer::AddDiscardableResource(DiscardableResource* resource)
{
    // Not checked for duplicates: a resource added twice is discarded twice and needs two
    // removals. It must be removed before it is destroyed, as only its pointer is kept.
    m_discardableResources.push_back(resource);
}

void PlatformRenderer::RemoveDiscardableResource(DiscardableResource* resource)
{
    auto found = std::find(m_discardableResources.begin(), m_discardableResources.end(), resource);
    if (found != m_discardableResources.end())
        m_discardableResources.erase(found);
}

void PlatformRenderer::DiscardResources()
{
    // Discard must not add or remove resources, which would invalidate this loop.
    for (DiscardableResource* resource : m_discardableResources)
        resource->Discard();
}

void PlatformRenderer::DrawTextLine(const Vector2& position, std::u16string_view text, const Font& font,
                                    const Color& color, float size, float rotation)
{
    // Unit step along the base line; the angle is turned from degrees into radians, so 180 becomes
    // Pi.
    Vector2 direction(1.0f, 0.0f);
    if (rotation != 0.0f)
        direction.SetPolar(1.0f, rotation * Pi / 180.0f);
    Vector2 pen = position;
    // The first glyph is kerned against character 0. The pointer outlives each pass of the loop,
    // so it relies on GetChar returning glyphs that the font holds.
    const FontChar* previous = &font.GetChar(0);
    Texture* texture = font.GetTexture();
    for (char16_t code : text) {
        const FontChar& glyph = font.GetChar(code);
        const float kerning = font.GetKerningAfter(*previous, glyph.GetCharCode());
        // Glyph measures are in units of the text size. With an A width of 0.1, no kerning, an
        // extent of 0.5, a C width of 0.1 and size 20, the rectangle starts 2 along from the pen
        // and the pen ends 14 further on.
        pen += direction * ((glyph.GetAWidth() + kerning) * size);
        // A glyph without width (a space, a code without glyph) covers no pixel.
        if (texture && glyph.GetExtent().x != 0.0f)
            DrawTexturedRect2d(texture, pen, pen + glyph.GetExtent() * size, glyph.GetTexPosition(),
                               glyph.GetTexPosition() + glyph.GetTexSize(), rotation, Vector2(1.0f, 1.0f), color, 0);
        pen += direction * (glyph.GetExtent().x * size);
        pen += direction * (glyph.GetCWidth() * size);
        previous = &glyph;
    }
}

void PlatformRenderer::DrawText(const Aabb2& rect, std::u16string_view text, const Color& color, float size,
                                const Font& font, int horizontalAlignment, int verticalAlignment, float lineSpacing)
{
    if (text.empty())
        return;
    const float width = rect.max.x - rect.min.x;
    const float x0 = rect.min.x;
    float y = rect.min.y;
    // The wrapped height is measured only when needed. In a rectangle from y 100 to 200, a text 40
    // high starts at 160 for bottom and 130 for centre; other values keep the top.
    if (verticalAlignment != 0) {
        const float height = font.GetWrappedTextHeight(text, width, size, lineSpacing);
        if (verticalAlignment == 2)
            y = rect.max.y - height;
        else if (verticalAlignment == 1)
            y = (rect.min.y + rect.max.y) / 2.0f - height / 2.0f;
    }
    // Every line takes at least one character or a newline, so the loop ends.
    int start = 0;
    while (start != Font::EndOfText) {
        // The line is the half-open range from start to end; SkipLineBreak then gives the start of
        // the next line or EndOfText.
        const int end = font.FindLineBreak(start, width, text, size);
        const std::u16string_view line = text.substr(size_t(start), size_t(end - start));
        float offset = 0.0f;
        if (horizontalAlignment == 1 || horizontalAlignment == 2) {
            const float lineWidth = FontSubsystem::Get().MeasureText(line, &font, size).x;
            // With a width of 200 and a line of 120, centre shifts by 40 and right by 80.
            offset = horizontalAlignment == 1 ? (width - lineWidth) / 2.0f : width - lineWidth;
        }
        DrawTextLine(Vector2(x0 + offset, y), line, font, color, size, 0.0f);
        start = font.SkipLineBreak(end, text);
        // Lines are spaced by size plus lineSpacing: size 20 and spacing 4 put them 24 apart.
        // Nothing stops at the rectangle's bottom, so long text runs past it.
        y += size + lineSpacing;
    }
}

void PlatformRenderer::DrawTextDefaultFont(const Aabb2& rect, std::u16string_view text, const Color& color,
                                           float size, int horizontalAlignment, int verticalAlignment,
                                           float lineSpacing)
{
    DrawText(rect, text, color, size, FontSubsystem::Get().GetDefaultFont(), horizontalAlignment, verticalAlignment,
             lineSpacing);
}

PlatformRenderer* RendererSubsystem::CreateInstance()
{
    return new DX8Renderer;
}

} // namespace Qel
