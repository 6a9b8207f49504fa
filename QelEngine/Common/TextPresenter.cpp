/*
 * Draws the text a control hands to its skin, with the look the skin sets. It shares the drawing
 * and render list code of Text through the Detail functions, but its text comes only from SetText:
 * it is not registered as a property, so no keys type it out and each draw converts the string as
 * it stands.
 */
#include "QelEngine/Common/TextPresenter.h"

#include "QelEngine/Common/ClassDescriptor.h"

#include "QelEngine/PyraSources/Common/FontSystem.h"

namespace Qel {

void TextPresenter::Register()
{
    using T = TextPresenter;
    AddAnimatableProperty<T, Color>("TextColor", &T::GetTextColor, &T::SetTextColor);
    AddAnimatableProperty<T, Color>("ShadowColor", &T::GetShadowColor, &T::SetShadowColor);
    AddAnimatableProperty<T, float>("FontSize", &T::GetFontSize, &T::SetFontSize);
    AddAnimatableProperty<T, std::string>("FontName", &T::GetFontName, &T::SetFontName);
    AddAnimatableProperty<T, HorizontalAlignment>("HAlign", &T::GetHAlign, &T::SetHAlign);
    AddAnimatableProperty<T, VerticalAlignment>("VAlign", &T::GetVAlign, &T::SetVAlign);
    AddAnimatableProperty<T, float>("LineIndent", &T::GetLineIndent, &T::SetLineIndent);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Color", "TextColor")
            .Property("Color", "ShadowColor")
            .Property("Float", "FontSize")
            .Property("String", "FontName")
            .Property("Enum", "HAlign", "Values 'Left,Center,Right'")
            .Property("Enum", "VAlign", "Values 'Top,Center,Bottom'")
            .Property("Float", "LineIndent")
            .Text();
    });
}

TextPresenter::TextPresenter() = default;

void TextPresenter::SetFontName(const std::string& name)
{
    // An unchanged name returns before LoadAhead, so repeated sets cost only a comparison.
    if (name == m_fontName)
        return;
    m_fontName = name;
    FontSystem::LoadAhead(name);
}

void TextPresenter::Render(const RenderState& state)
{
    // The display text is made anew for each draw, so a SetText shows at the next one without
    // further notice.
    Detail::RenderTextGraphic(state, GetSize(), GetDisplayText(), m_fontName, m_textColor, m_fontSize, m_hAlign,
                              m_vAlign, m_lineIndent);
}

void TextPresenter::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    Detail::SubmitTextGraphic(this, state, list);
}

} // namespace Qel

// The animators of the two alignment enums are registered with Text and not repeated here.
QEL_REGISTER_CLASS(Qel::TextPresenter);
