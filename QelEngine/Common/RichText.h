#pragma once
// Text with mark-up: "<name>" starts text in the style of the child TextStyle called name,
// "</name>" ends it, "<name/>" puts an empty run of that style (its bullet, its spacing);
// "&lt;" and "&gt;" stand for angle brackets. The text is broken into words and lines here, and
// drawn piece by piece in each piece's style. A mark-up error shows "ERROR: " and the message
// instead of the text.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qel {

class Font;
class TextStyle;

// Turns mark-up into runs of text, each in the style of its innermost open tag.
class RichTextParser {
public:
    // The style of text outside every tag.
    static constexpr int32_t BaseStyle = -1;

    struct Run {
        int32_t style; // BaseStyle, or the index of the tag name
        WideString text;
    };

    // Replaces the runs, the tags and the error; true when the mark-up is well formed. The error
    // message keeps its angle brackets escaped, so that it can be parsed as text itself.
    bool Parse(std::u16string_view text);

    const std::vector<Run>& GetRuns() const { return m_runs; }
    // Tag names (UTF-8) in the order of their first use.
    const std::vector<std::string>& GetTagNames() const { return m_tagNames; }
    const WideString& GetError() const { return m_error; }
    // 1-based line of the text where the error was found; 0 without error.
    int GetErrorLine() const { return m_errorLine; }

private:
    void TagStep(std::u16string_view text, size_t& position);
    void TextStep(std::u16string_view text, size_t& position);
    void MakeCurrent(std::u16string_view name);
    void Close(std::u16string_view name);
    void SetError(std::u16string_view text, size_t position, const WideString& message);

    int32_t m_currentStyle = BaseStyle;
    WideString m_error;
    int m_errorLine = 0;
    std::vector<std::string> m_tagNames;
    std::vector<WideString> m_openTags;
    std::vector<Run> m_runs;
};

class RichText : public AnimableClass<RichText, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::RichText";
    static void Register();

    RichText();
    ~RichText() override;

    const std::string& GetText() const { return m_text; }
    // A different text is parsed again at the next Render.
    void SetText(const std::string& text);
    HorizontalAlignment GetHAlign() const { return m_hAlign; }
    void SetHAlign(HorizontalAlignment align) { m_hAlign = align; }
    VerticalAlignment GetVAlign() const { return m_vAlign; }
    void SetVAlign(VerticalAlignment align) { m_vAlign = align; }

    // The parsed mark-up of the last Render; null before it or after a change of Text.
    const RichTextParser* GetParser() const { return m_parser.get(); }

    // Parses when needed, resolves the styles and lays the runs out in the Size rectangle; Render
    // does this on every call.
    void LayOut();
    size_t GetLineCount() const { return m_lines.size(); }

    // Lays out, then draws the runs in the Size rectangle.
    void Render(const RenderState& state) override;
    // One entry for the whole text; the styles are not visited.
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;

    // What one style draws with: the TextStyle's values, or the defaults.
    struct Style {
        const Font* font = nullptr;
        float size = 15.0f;
        float spaceAfter = 0.0f;
        Vector2 bulletSize{0.0f, 0.0f};
        Color textColor{0xFFFFFFFFu};
        Color shadowColor{0xFF000000u};
        bool bold = false;
        bool dropShadow = false;
        Vector2 shadowOffset{1.0f, 1.0f};
        Texture* bullet = nullptr;
        Aabb2 bulletRegion{0.0f, 0.0f, 1.0f, 1.0f};
    };

private:
    // A word, a single character of code 32 or below, or an empty run.
    struct Piece {
        uint32_t run;
        uint32_t start;
        uint32_t length;
        uint32_t style;
        float width;
        float x;
        bool firstOfRun;
        bool beginsLine;
    };
    struct Line {
        uint32_t firstPiece;
        uint32_t pieceCount;
        float width;
        float height;
    };

    void Parse();
    void ResolveStyles();
    void Draw(const RenderState& state, float width, float height);

    std::unique_ptr<RichTextParser> m_parser;
    std::string m_text;
    HorizontalAlignment m_hAlign = HorizontalAlignment::Left;
    VerticalAlignment m_vAlign = VerticalAlignment::Top;
    // Rebuilt on every Render; kept to reuse their memory.
    std::vector<Style> m_styles;
    std::vector<Piece> m_pieces;
    std::vector<Line> m_lines;
};

} // namespace Qel
