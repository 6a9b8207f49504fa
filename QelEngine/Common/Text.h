#pragma once
// The text leaf of a scene: one font, one colour, the text wrapped and aligned in the graphic's
// Size rectangle. A text whose Text property is animated through keys that grow one from the
// other is typed out between those keys. Texts beginning with "$" are dictionary keys.

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/StringUtils.h"

#include <cstdint>
#include <string>

enum class HorizontalAlignment : int32_t {
    Left = 0,
    Center = 1,
    Right = 2,
};

enum class VerticalAlignment : int32_t {
    Top = 0,
    Center = 1,
    Bottom = 2,
};

namespace Qel {

QEL_ANIMATOR_TYPE_NAME(HorizontalAlignment, "HorizontalAlignment");
QEL_ANIMATOR_TYPE_NAME(VerticalAlignment, "VerticalAlignment");

// What a text shows for a UTF-8 text: for "$key" the dictionary value of key (or key itself when
// the dictionary has none), otherwise the text; as UTF-16.
WideString ToDisplayText(const std::string& text);

class Text : public AnimableClass<Text, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::Text";
    static void Register();

    Text();

    Color GetTextColor() const { return m_textColor; }
    void SetTextColor(Color color) { m_textColor = color; }
    // Stored only; drawing does not use it.
    Color GetShadowColor() const { return m_shadowColor; }
    void SetShadowColor(Color color) { m_shadowColor = color; }
    float GetFontSize() const { return m_fontSize; }
    void SetFontSize(float size) { m_fontSize = size; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    // Empty for the default font.
    const std::string& GetFontName() const { return m_fontName; }
    // Loads the font ahead of the first draw where it can (FontSystem::LoadAhead).
    void SetFontName(const std::string& name);
    HorizontalAlignment GetHAlign() const { return m_hAlign; }
    void SetHAlign(HorizontalAlignment align) { m_hAlign = align; }
    VerticalAlignment GetVAlign() const { return m_vAlign; }
    void SetVAlign(VerticalAlignment align) { m_vAlign = align; }
    // Extra space between lines.
    float GetLineIndent() const { return m_lineIndent; }
    void SetLineIndent(float indent) { m_lineIndent = indent; }

    // The text as shown at the parent's current frame: typed out from one key of an animated
    // Text to the next when the next begins with it, else the display form of Text.
    WideString GetDisplayText() const;

    void Render(const RenderState& state) override;
    // One entry for the whole text; the children are not visited.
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

namespace Detail {
// Draws a text graphic's display text in its Size rectangle with the font of the name (the
// default font for an empty or missing name); shared by the text leaves.
void RenderTextGraphic(const RenderState& state, const Vector2& size, const WideString& text,
                       const std::string& fontName, Color textColor, float fontSize, HorizontalAlignment hAlign,
                       VerticalAlignment vAlign, float lineIndent);
// Adds the graphic to the render list as one entry without texture.
void SubmitTextGraphic(Actor* actor, const RenderState& state, RenderList* list);
} // namespace Detail

} // namespace Qel
