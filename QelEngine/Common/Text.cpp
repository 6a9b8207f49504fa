/*
 * Turns a text leaf's stored string into the UTF-16 text on screen and draws it.
 * SubmitToRenderList puts the leaf on the render list; Render asks GetDisplayText for the text of
 * the parent's current frame and passes it on with font, colour and alignment. The two Detail
 * functions hold the drawing shared with TextPresenter, so a change there reaches both classes.
 */
#include "QelEngine/Common/Text.h"

#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/Utils.h"

#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <algorithm>

namespace Qel {

WideString ToDisplayText(const std::string& text)
{
    // The key goes to the dictionary while still UTF-8 and without its "$"; only the result is
    // converted.
    if (!text.empty() && text[0] == '$')
        return Utf8ToUtf16(ExpandText(text.substr(1)));
    return Utf8ToUtf16(text);
}

void Text::Register()
{
    AddAnimatableProperty<Text, std::string>("FontName", &Text::GetFontName, &Text::SetFontName);
    AddAnimatableProperty<Text, float>("FontSize", &Text::GetFontSize, &Text::SetFontSize);
    AddAnimatableProperty<Text, float>("LineIndent", &Text::GetLineIndent, &Text::SetLineIndent);
    // GetDisplayText finds the animator by this name, so renaming the property here alone would
    // end the typing out.
    AddAnimatableProperty<Text, std::string>("Text", &Text::GetText, &Text::SetText);
    AddAnimatableProperty<Text, Color>("TextColor", &Text::GetTextColor, &Text::SetTextColor);
    AddAnimatableProperty<Text, Color>("ShadowColor", &Text::GetShadowColor, &Text::SetShadowColor);
    AddAnimatableProperty<Text, HorizontalAlignment>("HAlign", &Text::GetHAlign, &Text::SetHAlign);
    AddAnimatableProperty<Text, VerticalAlignment>("VAlign", &Text::GetVAlign, &Text::SetVAlign);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Font", "FontName")
            .Property("Float", "FontSize")
            .Property("String", "Text", "IsMultiline true Localizable true")
            .Property("Color", "TextColor")
            .Property("Color", "ShadowColor")
            .Property("Enum", "HAlign", "Values 'Left,Center,Right'")
            .Property("Enum", "VAlign", "Values 'Top,Center,Bottom'")
            .Property("Float", "LineIndent")
            .Text();
    });
}

Text::Text() = default;

void Text::SetFontName(const std::string& name)
{
    // Setting the current name again asks for no further load.
    if (name == m_fontName)
        return;
    m_fontName = name;
    FontSystem::LoadAhead(name);
}

WideString Text::GetDisplayText() const
{
    // Looked up at the first call and kept, so Register must have run before any text asks for its
    // display form.
    static const PropertyInfo* const textProperty = StaticClassInfo().FindProperty("Text", false);
    const auto* animator = DynamicCast<TypedAnimator<std::string>>(GetAnimators().FindByBinding(textProperty));
    uint32_t key = 0;
    // Without a parent there is no frame to go by. Before the first key, and from the last key on,
    // there is no pair to type between and the stored text is shown.
    if (animator && GetParent() && animator->FindKeyAtOrBefore(GetParent()->GetFrame(), key) &&
        key + 1 < animator->GetKeyCount()) {
        const TypedKeySequence<std::string>& keys = animator->GetKeys();
        // Both keys are expanded before they are compared, so it is the dictionary's texts that
        // must grow one from the other, not the "$" keys.
        const WideString from = ToDisplayText(keys.GetValue(key));
        const WideString to = ToDisplayText(keys.GetValue(key + 1));
        if (to.size() < from.size() || to.compare(0, from.size(), from) != 0)
            return from;
        const int64_t frame = GetParent()->GetFrame();
        const int64_t first = keys.GetKey(key);
        const int64_t next = keys.GetKey(key + 1);
        const double t = double(frame - first) / double(next - first);
        // The 0.5 rounds to the nearest character. From "Hel" at frame 10 to "Hello" at 20, frame
        // 15 gives 0.5 x 2 + 3 + 0.5 = 4.5, cut to 4: "Hell". Frame 19 gives 5.3, which the clamp
        // brings back to 5.
        const double length = t * double(to.size() - from.size()) + double(from.size()) + 0.5;
        return to.substr(0, size_t(std::clamp(length, 0.0, double(to.size()))));
    }
    return ToDisplayText(m_text);
}

void Text::Render(const RenderState& state)
{
    Detail::RenderTextGraphic(state, GetSize(), GetDisplayText(), m_fontName, m_textColor, m_fontSize, m_hAlign,
                              m_vAlign, m_lineIndent);
}

void Text::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    Detail::SubmitTextGraphic(this, state, list);
}

namespace Detail {

void RenderTextGraphic(const RenderState& state, const Vector2& size, const WideString& text,
                       const std::string& fontName, Color textColor, float fontSize, HorizontalAlignment hAlign,
                       VerticalAlignment vAlign, float lineIndent)
{
    const Font& font = FontSubsystem::Get().GetFont(fontName);
    // BeginRender and EndRender must stay paired around the draw.
    Actor::BeginRender(state);
    // The alignments travel as plain integers, so the enum values are part of the call.
    RendererSubsystem::Get().DrawText(Aabb2(0.0f, 0.0f, size.x, size.y), text,
                                      Color::Modulate(textColor, state.color), fontSize, font,
                                      static_cast<int>(hAlign), static_cast<int>(vAlign), lineIndent);
    Actor::EndRender();
}

void SubmitTextGraphic(Actor* actor, const RenderState& state, RenderList* list)
{
    list->Add(actor, state, nullptr, BlendModeToDrawMode(state.blendMode), static_cast<int>(state.blendMode));
}

} // namespace Detail

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Text);
// HAlign and VAlign are animated through enum types of their own, whose animator classes are
// registered here beside Text.
QEL_REGISTER_CLASS(Qel::TypedAnimator<HorizontalAlignment>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<VerticalAlignment>);
