/*
 * Draws a texture as nine slices and hit-tests those same slices. ComputeCells turns the texture's
 * pixel size, the graphic's Size and the four offsets into rectangles with texture coordinates;
 * Render draws them and HitTestSelf walks them in the same order. The texture, its path and its
 * region live in m_texture, which the resource and path methods serve before handing over to
 * Graphic.
 */
#include "QelEngine/Common/NineGrid.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <cmath>
#include <utility>

namespace Qel {

namespace {

// Border sizes and texture boundaries along one axis.
struct Slicing {
    float before = 0.0f;
    float after = 0.0f;
    // With these defaults there are no borders: the outer slices have no extent and the middle one
    // carries the picture from 0 to 1.
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

// The offsets are fractions of the texture, the borders they give are pixels. A texture of 64 over
// an extent of 200 with offsets of 0.25 gets borders of 16 and boundaries 0, 0.25, 0.75, 1, so its
// middle half stretches over 168. An extent of exactly 64 is still sliced.
Slicing SliceAxis(int textureSize, float extent, float beforeOffset, float afterOffset)
{
    Slicing s;
    // A graphic smaller than its texture shows the picture whole.
    if (float(textureSize) > extent)
        return s;
    s.before = beforeOffset * float(textureSize);
    s.after = afterOffset * float(textureSize);
    s.uv[1] = beforeOffset;
    s.uv[2] = 1.0f - afterOffset;
    return s;
}

// Whether v lies in [a, b), or in the mirrored span when the slice runs backwards.
bool InSpan(float v, float a, float b)
{
    // The start is inside and the end is not: from 0 to -16, -15 is in and -16 is out. An empty
    // span holds nothing.
    return a <= b ? v >= a && v < b : -v >= -a && -v < -b;
}

} // namespace

void NineGrid::Register()
{
    AddAnimatableProperty<NineGrid, std::string>("TexturePath", &NineGrid::GetTexturePath, &NineGrid::SetTexturePath);
    AddAnimatableProperty<NineGrid, float>("LeftOffset", &NineGrid::GetLeftOffset, &NineGrid::SetLeftOffset);
    AddAnimatableProperty<NineGrid, float>("TopOffset", &NineGrid::GetTopOffset, &NineGrid::SetTopOffset);
    AddAnimatableProperty<NineGrid, float>("RightOffset", &NineGrid::GetRightOffset, &NineGrid::SetRightOffset);
    AddAnimatableProperty<NineGrid, float>("BottomOffset", &NineGrid::GetBottomOffset, &NineGrid::SetBottomOffset);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Path", "TexturePath", "Wildcard 'Image files (*.png, *.dds)|*.*;*.png;*.dds'")
            .Property("Float", "LeftOffset", "Step 0.001")
            .Property("Float", "TopOffset", "Step 0.001")
            .Property("Float", "RightOffset", "Step 0.001")
            .Property("Float", "BottomOffset", "Step 0.001")
            .Text();
    });
}

NineGrid::NineGrid()
{
    SetHitTestMethod(HitTestMethod::Contents);
}

void NineGrid::Assign(const Actor& source)
{
    if (const auto* other = DynamicCast<NineGrid>(&source))
        m_texture.TakeResolved(other->m_texture, source);
    Graphic::Assign(source);
}

void NineGrid::SetTexturePath(const std::string& path)
{
    m_texture.SetPath(*this, path);
}

void NineGrid::UpdatePaths()
{
    m_texture.Resolve(*this);
    Graphic::UpdatePaths();
}

void NineGrid::AcquireResources()
{
    m_texture.Acquire();
    Graphic::AcquireResources();
}

void NineGrid::ReleaseResources()
{
    m_texture.Release();
    Graphic::ReleaseResources();
}

// Cuts with the absolute size, which SliceAxis can compare with pixels, and puts the sign back
// last. For a 64 by 64 texture, offsets of 0.25 and a Size of (200, -100), xs is 0, 16, 184, 200
// and ys is 0, 16, 84, 100; the first cell runs from (0, 0) to (16, -16).
NineGrid::Cells NineGrid::ComputeCells(int textureWidth, int textureHeight) const
{
    const float sx = std::fabs(GetSize().x);
    const float sy = std::fabs(GetSize().y);
    const Slicing h = SliceAxis(textureWidth, sx, m_leftOffset, m_rightOffset);
    const Slicing v = SliceAxis(textureHeight, sy, m_topOffset, m_bottomOffset);
    const float l = h.before, r = h.after, t = v.before, b = v.after;
    // Columns and rows as indices into the boundaries: 0 outer start, 1 inner start, 2 inner
    // end, 3 outer end.
    const float xs[4] = {0.0f, l, sx - r, sx};
    const float ys[4] = {0.0f, t, sy - b, sy};
    // Column and row of each slice, as the index of its starting boundary; 2 is the highest
    // because the end is read at index + 1.
    static constexpr int Order[9][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 1}, {1, 0}, {1, 2}, {0, 1}, {2, 1}};
    const float mirrorX = GetSize().x < 0.0f ? -1.0f : 1.0f;
    const float mirrorY = GetSize().y < 0.0f ? -1.0f : 1.0f;
    Cells cells;
    for (int i = 0; i < 9; ++i) {
        const int c = Order[i][0], r0 = Order[i][1];
        cells[size_t(i)] = {Vector2(xs[c] * mirrorX, ys[r0] * mirrorY),
                            Vector2(xs[c + 1] * mirrorX, ys[r0 + 1] * mirrorY), Vector2(h.uv[c], v.uv[r0]),
                            Vector2(h.uv[c + 1], v.uv[r0 + 1])};
    }
    return cells;
}

void NineGrid::Render(const RenderState& state)
{
    ManagedTexture* texture = m_texture.Get();
    if (!texture || IsMasked())
        return;
    const Cells cells = ComputeCells(texture->GetWidth(), texture->GetHeight());
    PlatformRenderer& renderer = RendererSubsystem::Get();
    const int drawMode = BlendModeToDrawMode(state.blendMode);
    BeginRender(state);
    for (const Cell& cell : cells)
        renderer.DrawTexturedRect2d(texture, cell.min, cell.max, m_texture.MapToRegion(cell.uvMin),
                                    m_texture.MapToRegion(cell.uvMax), 0.0f, Vector2(1.0f, 1.0f), state.color,
                                    drawMode);
    EndRender();
}

void NineGrid::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    if (IsMasked() || !list)
        return;
    list->Add(this, state, m_texture.Get(), BlendModeToDrawMode(state.blendMode), int(state.blendMode));
}

bool NineGrid::HitTestSelf(const RenderState& state, const Vector2& point) const
{
    // Tool mode forces the texel test whatever the hit test method is.
    if (GetHitTestMethod() != HitTestMethod::Contents && !GetToolMode())
        return Graphic::HitTestSelf(state, point);
    const TextureSource::Lookup texture(m_texture.GetKey());
    const int w = texture->GetWidth(), h = texture->GetHeight();
    const Vector2 q = state.matrix.GetInverse().TransformPoint(point);
    for (const Cell& cell : ComputeCells(w, h)) {
        if (!InSpan(q.x, cell.min.x, cell.max.x) || !InSpan(q.y, cell.min.y, cell.max.y))
            continue;
        // Inside the span the extent is not zero.
        const float fx = (q.x - cell.min.x) / (cell.max.x - cell.min.x);
        const float fy = (q.y - cell.min.y) / (cell.max.y - cell.min.y);
        // The point's share of the slice picks the same share of the texture span: at x = 100 in a
        // slice from 16 to 184 with coordinates 0.25 to 0.75, fx is 84 / 168 = 0.5 and u is 0.5.
        const float u = cell.uvMin.x + (cell.uvMax.x - cell.uvMin.x) * fx;
        const float v = cell.uvMin.y + (cell.uvMax.y - cell.uvMin.y) * fy;
        const Color texel = Color::Modulate(texture->GetPixel(TexelIndex(u, w), TexelIndex(v, h)), state.color);
        // A transparent texel does not end the search: slices overlap when the borders take more
        // than the extent, and a later one may still be hit.
        if (texel.GetAlpha() != 0)
            return true;
    }
    return false;
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::NineGrid);
