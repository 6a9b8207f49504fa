/*
 * Draws a textured rectangle and tests points against the alpha of the texel under them. The
 * texture source holds the path, key, region and acquired texture. Both Render and HitTestSelf
 * take their corners from GetDrawnMin and GetDrawnMax, so the pixels tested are laid out as the
 * pixels drawn. Acquiring, releasing and path updates go to the texture source first and then on
 * to Graphic.
 */
#include "QelEngine/Common/Image.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

namespace Qel {

int Image::sHitTestAlphaThreshold = 1;

void Image::Register()
{
    // The metadata below describes these properties by the same names, so a rename has to be made
    // in both places.
    AddAnimatableProperty<Image, std::string>("TexturePath", &Image::GetTexturePath, &Image::SetTexturePath);
    AddAnimatableProperty<Image, Vector2>("TexCoordForMins", &Image::GetTexCoordForMins, &Image::SetTexCoordForMins);
    AddAnimatableProperty<Image, Vector2>("TexCoordForMaxs", &Image::GetTexCoordForMaxs, &Image::SetTexCoordForMaxs);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Path", "TexturePath", "Wildcard 'Image files (*.png, *.dds)|*.*;*.png,*.dds'")
            .Property("Vector2", "TexCoordForMins", "Step [0.001 0.001]")
            .Property("Vector2", "TexCoordForMaxs", "Step [0.001 0.001]")
            .Text();
    });
}

Image::Image()
{
    SetHitTestMethod(HitTestMethod::Contents);
}

void Image::Assign(const Actor& source)
{
    // A source of another class gives only what Graphic::Assign takes from it; the texture here
    // then stays as it was.
    if (const auto* other = DynamicCast<Image>(&source))
        m_texture.TakeResolved(other->m_texture, source);
    Graphic::Assign(source);
}

void Image::SetTexturePath(const std::string& path)
{
    m_texture.SetPath(*this, path);
}

void Image::UpdatePaths()
{
    m_texture.Resolve(*this);
    Graphic::UpdatePaths();
}

void Image::AcquireResources()
{
    m_texture.Acquire();
    Graphic::AcquireResources();
}

void Image::ReleaseResources()
{
    m_texture.Release();
    Graphic::ReleaseResources();
}

Texture* Image::GetTexture()
{
    return m_texture.Get();
}

void Image::Render(const RenderState& state)
{
    // The early return comes before BeginRender, so every BeginRender is matched by an EndRender.
    ManagedTexture* texture = m_texture.Get();
    if (!texture || IsMasked())
        return;
    BeginRender(state);
    // The state's colour already holds Color, so the image's own tint counts twice.
    RendererSubsystem::Get().DrawTexturedRect2d(texture, Vector2(0.0f, 0.0f), GetSize(), GetDrawnMin(),
                                                GetDrawnMax(), 0.0f, Vector2(1.0f, 1.0f),
                                                Color::Modulate(GetColor(), state.color),
                                                BlendModeToDrawMode(state.blendMode));
    EndRender();
}

void Image::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    if (IsMasked() || !list)
        return;
    // Unlike Render, this does not stop at a null texture: the entry is added with whatever Get
    // returns.
    list->Add(this, state, m_texture.Get(), BlendModeToDrawMode(state.blendMode), int(state.blendMode));
}

bool Image::HitTestSelf(const RenderState& state, const Vector2& point) const
{
    if (IsMasked())
        return false;
    // In tool mode the texel test below is used whatever the hit-test method is.
    if (GetHitTestMethod() != HitTestMethod::Contents && !GetToolMode())
        return Graphic::HitTestSelf(state, point);
    Vector2 q, size;
    if (!HitTestRectangle(state.matrix, point, q, size))
        return false;
    const Vector2 min = GetDrawnMin();
    const Vector2 max = GetDrawnMax();
    // The pixels are looked up by key, not through the acquired texture that Render draws.
    const TextureSource::Lookup texture(m_texture.GetKey());
    // The point's share of the size is carried over to the drawn range: with min.x 0.25, max.x
    // 0.75, q.x 50 and size.x 200 the coordinate is 0.25 + 0.5 * 50 / 200 = 0.375, which
    // TexelIndex turns into a column.
    const int x = TexelIndex(min.x + (max.x - min.x) * q.x / size.x, texture->GetWidth());
    const int y = TexelIndex(min.y + (max.y - min.y) * q.y / size.y, texture->GetHeight());
    const Color texel = Color::Modulate(texture->GetPixel(x, y), state.color);
    // The alpha compared is the one left after the state's colour is applied. At a threshold of 1
    // only alpha 0 misses; at 128, 127 misses and 128 hits.
    return int(texel.GetAlpha()) >= sHitTestAlphaThreshold;
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Image);
