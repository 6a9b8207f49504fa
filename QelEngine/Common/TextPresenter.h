#pragma once
// The text leaf inside a control's skin: the control hands it the text to show (its Text is no
// property); font, colour and alignment are the skin's.

#include "QelEngine/Common/Text.h"

namespace Qel {

class TextPresenter : public AnimableClass<TextPresenter, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::TextPresenter";
    static void Register();

    TextPresenter();

    Color GetTextColor() const { return m_textColor; }
    void SetTextColor(Color color) { m_textColor = color; }
    // Stored only; drawing does not use it.
    Color GetShadowColor() const { return m_shadowColor; }
    void SetShadowColor(Color color) { m_shadowColor = color; }
    float GetFontSize() const { return m_fontSize; }
    void SetFontSize(float size) { m_fontSize = size; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetFontName() const { return m_fontName; }
    // Loads the font ahead of the first draw where it can (FontSystem::LoadAhead).
    void SetFontName(const std::string& name);
    HorizontalAlignment GetHAlign() const { return m_hAlign; }
    void SetHAlign(HorizontalAlignment align) { m_hAlign = align; }
    VerticalAlignment GetVAlign() const { return m_vAlign; }
    void SetVAlign(VerticalAlignment align) { m_vAlign = align; }
    float GetLineIndent() const { return m_lineIndent; }
    void SetLineIndent(float indent) { m_lineIndent = indent; }

    WideString GetDisplayText() const { return ToDisplayText(m_text); }

    void Render(const RenderState& state) override;
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;

private:
    Color m_textColor{0xFF0000FFu};
    Color m_shadowColor{0xFF000000u};
    float m_fontSize = 15.0f;
    std::string m_text;
    std::string m_fontName;
    HorizontalAlignment m_hAlign = HorizontalAlignment::Left;
    VerticalAlignment m_vAlign = VerticalAlignment::Top;
    float m_lineIndent = 0.0f;
};

} // namespace Qel
