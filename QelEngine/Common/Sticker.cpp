/*
 * Draws a note as two boxes of the sticker's size with text over them, in that order so that the
 * text stays on top. The shown text is chosen again at each draw, so a renamed parent appears
 * without any update call.
 */
#include "QelEngine/Common/Sticker.h"

#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

namespace Qel {

namespace {

constexpr Color TextColor{0xFF000000u};
constexpr float TextSize = 15.0f;

} // namespace

void Sticker::Register()
{
    AddProperty<Sticker, std::string>("Text", &Sticker::GetText, &Sticker::SetText);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor().Property("String", "Text", "IsMultiline true Localizable true").Text();
    });
}

Sticker::Sticker()
{
    SetColor(Color(0xFFFFFFC0u));
    SetHitTestMethod(HitTestMethod::BoundingRect);
}

// Without text and without a parent the result is empty.
std::string Sticker::GetShownText() const
{
    if (m_text.empty() && GetParent())
        return GetParent()->GetName();
    return m_text;
}

void Sticker::Render(const RenderState& state)
{
    PlatformRenderer& renderer = RendererSubsystem::Get();
    // Box and text start at (0, 0) rather than at the sticker's position, because BeginRender
    // receives the state first.
    const Vector2 origin(0.0f, 0.0f);
    BeginRender(state);
    renderer.EnableAlphaBlending(true);
    renderer.DrawAabb2d(origin, GetSize(), GetColor(), true);
    renderer.DrawAabb2d(origin, GetSize(), TextColor, false);
    renderer.DrawTextDefaultFont(Aabb2(origin, GetSize()), Utf8ToUtf16(GetShownText()), TextColor, TextSize, 1, 1,
                                 0.0f);
    EndRender();
}

void Sticker::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    // A null list is ignored.
    if (list)
        list->Add(this, state, nullptr, BlendModeToDrawMode(state.blendMode), int(state.blendMode));
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Sticker);
