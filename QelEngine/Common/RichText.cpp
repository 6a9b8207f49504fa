/*
 * Turns marked-up text into styled runs, breaks them into lines and draws them. The parser cuts
 * the text into runs that carry a tag index. Render then calls LayOut, which parses only when no
 * parser is held, resolves one style per tag from the child actors, and fills the pieces and
 * lines; Draw only reads these, so it must come after LayOut. Runs, styles, pieces and lines refer
 * to each other by index, so they have to be rebuilt together.
 */
#include "QelEngine/Common/RichText.h"

#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/TextStyle.h"

#include "QelEngine/PyraSources/Common/Font.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/ManagedTexture.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <algorithm>

namespace Qel {

namespace {

// The search resumes behind the inserted text, so a replacement is not scanned again. The pattern
// must not be empty, or it would match at every position.
void ReplaceAll(WideString& text, std::u16string_view what, std::u16string_view with)
{
    for (size_t at = text.find(what); at != WideString::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Messages carry angle brackets escaped, so that the error text parses as plain text.
WideString Escape(std::u16string_view name)
{
    WideString escaped(name);
    ReplaceAll(escaped, u"<", u"&lt;");
    ReplaceAll(escaped, u">", u"&gt;");
    return escaped;
}

WideString Unescape(std::u16string_view text)
{
    WideString plain(text);
    ReplaceAll(plain, u"&lt;", u"<");
    ReplaceAll(plain, u"&gt;", u">");
    return plain;
}

} // namespace

// ---- mark-up

bool RichTextParser::Parse(std::u16string_view text)
{
    // One parser may parse several times, as RichText::Parse does after an error, and run styles
    // index m_tagNames, so nothing may stay from the previous text.
    m_openTags.clear();
    m_tagNames.clear();
    m_runs.clear();
    m_error.clear();
    m_errorLine = 0;
    m_currentStyle = BaseStyle;
    size_t position = 0;
    // Each step either moves position forward or sets the error, which is what ends this loop.
    while (position < text.size() && m_error.empty()) {
        if (text[position] == u'<')
            TagStep(text, position);
        else
            TextStep(text, position);
    }
    // Names the innermost tag still open; the error line is that of the end of the text, not of
    // the tag.
    if (m_error.empty() && !m_openTags.empty())
        SetError(text, text.size(), u"Unclosed tag '&lt;" + Escape(m_openTags.back()) + u"&gt;'");
    return m_error.empty();
}

void RichTextParser::SetError(std::u16string_view text, size_t position, const WideString& message)
{
    m_error = message;
    m_errorLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + long(position), u'\n'));
}

// Adds the text up to the next '<' as one run. Unescaping comes after the split, so "&lt;" can
// never open a tag.
void RichTextParser::TextStep(std::u16string_view text, size_t& position)
{
    size_t end = position;
    for (; end < text.size() && text[end] != u'<'; ++end) {
        if (text[end] == u'>') {
            SetError(text, end, u"Unexpected '&gt;'");
            return;
        }
    }
    if (end > position)
        m_runs.push_back({m_currentStyle, Unescape(text.substr(position, end - position))});
    position = end;
}

// Reads one tag and moves position past its '>'. For "<b/>" at 0, nameStart is 1 and i ends on the
// '>' at 3, so the name is the i - 1 - 1 = 1 character "b" and position becomes 4. A slash is
// accepted only directly after '<' or, in a tag that is not a closing one, directly before '>'.
void RichTextParser::TagStep(std::u16string_view text, size_t& position)
{
    const size_t open = position;
    size_t i = open + 1;
    const bool closing = i < text.size() && text[i] == u'/';
    if (closing)
        ++i;
    const size_t nameStart = i;
    bool selfClosing = false;
    for (; i < text.size() && text[i] != u'>'; ++i) {
        if (text[i] != u'/')
            continue;
        if (!closing && i + 1 < text.size() && text[i + 1] == u'>') {
            selfClosing = true;
            ++i;
            break;
        }
        SetError(text, i, u"Unexpected '/'");
        return;
    }
    if (i >= text.size()) {
        SetError(text, open, u"Unclosed tag");
        return;
    }
    const std::u16string_view name = text.substr(nameStart, (selfClosing ? i - 1 : i) - nameStart);
    position = i + 1;
    if (closing) {
        // Tags must close in the reverse order of opening; only the innermost one is compared.
        if (m_openTags.empty() || m_openTags.back() != name) {
            SetError(text, open, u"Unexpected closing tag '&lt;/" + Escape(name) + u"&gt;'");
            return;
        }
        Close(name);
        return;
    }
    m_openTags.emplace_back(name);
    MakeCurrent(name);
    if (selfClosing) {
        // The run has no text but still has to exist, since LayOut makes an empty piece from it
        // that carries the bullet and the line height.
        m_runs.push_back({m_currentStyle, WideString()});
        Close(name);
    }
}

// Callers have already matched or just pushed the tag, so the stack is not empty here. The style
// falls back to that of the enclosing tag, whose name is in m_tagNames since it was opened.
void RichTextParser::Close(std::u16string_view)
{
    m_openTags.pop_back();
    if (m_openTags.empty())
        m_currentStyle = BaseStyle;
    else
        MakeCurrent(m_openTags.back());
}

void RichTextParser::MakeCurrent(std::u16string_view name)
{
    // The nameless tag "<>" returns to the base style, even inside another tag.
    if (name.empty()) {
        m_currentStyle = BaseStyle;
        return;
    }
    const std::string key = Utf16ToUtf8(name);
    const auto found = std::find(m_tagNames.begin(), m_tagNames.end(), key);
    // Taken before push_back, which may invalidate found. For a new name the result is the old
    // size, exactly the slot push_back fills.
    m_currentStyle = static_cast<int32_t>(found - m_tagNames.begin());
    if (found == m_tagNames.end())
        m_tagNames.push_back(key);
}

// ---- the graphic

void RichText::Register()
{
    AddAnimatableProperty<RichText, std::string>("Text", &RichText::GetText, &RichText::SetText);
    AddProperty<RichText, HorizontalAlignment>("HAlign", &RichText::GetHAlign, &RichText::SetHAlign);
    AddProperty<RichText, VerticalAlignment>("VAlign", &RichText::GetVAlign, &RichText::SetVAlign);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("String", "Text", "IsMultiline true Localizable true")
            .Property("Enum", "HAlign", "Values 'Left,Center,Right'")
            .Property("Enum", "VAlign", "Values 'Top,Center,Bottom'")
            .Text();
    });
}

RichText::RichText()
{
    SetContainer(true);
}

RichText::~RichText() = default;

void RichText::SetText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Without a parser the next LayOut parses again. Until then the pieces and lines still
    // describe the former text.
    m_parser.reset();
}

void RichText::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    Detail::SubmitTextGraphic(this, state, list);
}

void RichText::Render(const RenderState& state)
{
    // Laying out on each call picks up changes to Size and to the child styles, for which no
    // change flag is kept here.
    LayOut();
    BeginRender(state);
    Draw(state, std::max(0.0f, GetSize().x), GetSize().y);
    EndRender();
}

void RichText::Parse()
{
    m_parser = std::make_unique<RichTextParser>();
    if (m_parser->Parse(ToDisplayText(m_text)))
        return;
    // The warning must come before the second Parse, which clears the error and its line.
    Warning("Mark-up error in the rich text '" + GetName() + "': " + Utf16ToUtf8(Unescape(m_parser->GetError())) +
            Sprintf("\n Line %d of its text\n", m_parser->GetErrorLine()));
    // The message is still escaped, so it parses as one plain run in the base style. The
    // concatenation makes a new string, so clearing m_error does not touch the input.
    m_parser->Parse(u"ERROR: " + m_parser->GetError());
}

// Fills m_styles with the base style at 0 and the style of tag i at i + 1. The base style comes
// from the first child if that is a TextStyle, otherwise from the defaults in Style.
void RichText::ResolveStyles()
{
    FontSystem& fonts = FontSubsystem::Get();
    const auto make = [&fonts](const TextStyle* source) {
        Style style;
        if (source) {
            style.size = source->GetSize();
            style.spaceAfter = source->GetSpaceAfter();
            style.bulletSize = source->GetBulletSize();
            style.textColor = source->GetTextColor();
            style.shadowColor = source->GetShadowColor();
            style.bold = source->GetBold();
            style.dropShadow = source->GetDropShadow();
            style.shadowOffset = source->GetShadowOffset();
            style.bullet = source->GetBulletTexture();
            style.bulletRegion = source->GetBulletRegion();
        }
        // Set with or without a source, because LayOut and Draw dereference the font unchecked.
        style.font = &fonts.GetFont(source ? source->GetFont() : std::string());
        return style;
    };
    const ActorCollection& children = GetChildren();
    m_styles.clear();
    m_styles.push_back(make(children.IsEmpty() ? nullptr : DynamicCast<TextStyle>(children.Get(0))));
    for (const std::string& name : m_parser->GetTagNames()) {
        // The first child with the tag's name decides, whatever its type; later children of the
        // same name are not considered.
        const Actor* named = nullptr;
        for (const auto& entry : children)
            if (entry.item && entry.item->GetName() == name) {
                named = entry.item;
                break;
            }
        m_styles.push_back(make(DynamicCast<TextStyle>(named)));
    }
}

// Works in three passes: cut the runs into measured pieces, give each piece a line and an x, then
// sum up the lines.
void RichText::LayOut()
{
    if (!m_parser)
        Parse();
    ResolveStyles();
    const float width = std::max(0.0f, GetSize().x);
    const std::vector<RichTextParser::Run>& runs = m_parser->GetRuns();
    m_pieces.clear();
    for (uint32_t r = 0; r < runs.size(); ++r) {
        const WideString& text = runs[r].text;
        // BaseStyle is -1, so it maps to entry 0 and tag 0 to entry 1.
        const auto styleIndex = static_cast<uint32_t>(runs[r].style + 1);
        const Style& style = m_styles[styleIndex];
        const auto add = [&](uint32_t start, uint32_t length) {
            // Only the first piece of a run starts at 0; it reserves the bullet's width in front
            // of its text.
            const bool first = start == 0;
            float w = first ? style.bulletSize.x : 0.0f;
            if (length == 1)
                w += style.font->GetCharAdvance(text[start], style.size);
            else
                w += style.font->MeasureText(std::u16string_view(text).substr(start, length), style.size).x;
            m_pieces.push_back({r, start, length, styleIndex, w, 0.0f, first, false});
        };
        if (text.empty())
            add(0, 0);
        // "ab cd" gives "ab", " " and "cd". Pieces never span runs, so a line may also break where
        // a tag splits a word.
        for (uint32_t i = 0; i < text.size();) {
            uint32_t end = i + 1;
            if (text[i] > u' ')
                while (end < text.size() && text[end] > u' ')
                    ++end;
            add(i, end - i);
            i = end;
        }
    }

    float x = 0.0f;
    for (size_t k = 0; k < m_pieces.size(); ++k) {
        Piece& piece = m_pieces[k];
        const WideString& text = runs[piece.run].text;
        // A line break belongs to the line it begins, so "a\nb" becomes the lines "a" and "\nb".
        const bool newline = piece.length == 1 && text[piece.start] == u'\n';
        // With a width of 100 and x at 80, a piece of 30 wraps because 110 exceeds 100. When x is
        // 0 it stays, so a word wider than the rectangle overflows instead of being split.
        if (k == 0 || newline) {
            piece.beginsLine = true;
        } else if (x > 0.0f && x + piece.width > width) {
            // A space that would start the wrapped line is dropped.
            if (piece.width > 1.0f && piece.length > 0 && text[piece.start] == u' ') {
                const Style& style = m_styles[piece.style];
                // The piece remains with no text and keeps any bullet width, so firstOfRun still
                // holds for Draw.
                ++piece.start;
                --piece.length;
                piece.width -= style.font->GetCharAdvance(u' ', style.size);
            }
            piece.beginsLine = true;
        }
        if (piece.beginsLine) {
            piece.x = 0.0f;
            x = piece.width;
        } else {
            piece.x = x;
            x += piece.width;
        }
    }

    m_lines.clear();
    for (uint32_t k = 0; k < m_pieces.size(); ++k) {
        const Piece& piece = m_pieces[k];
        // The first piece always begins a line, so m_lines is not empty when back() is called.
        if (piece.beginsLine)
            m_lines.push_back({k, 0, 0.0f, 0.0f});
        Line& line = m_lines.back();
        const Style& style = m_styles[piece.style];
        ++line.pieceCount;
        line.width += piece.width;
        // The tallest piece sets the height: size 15, spaceAfter 4 and a bullet 24 high give
        // max(19, 28) = 28.
        line.height = std::max(line.height, style.size + style.spaceAfter);
        if (piece.firstOfRun)
            line.height = std::max(line.height, style.spaceAfter + style.bulletSize.y);
    }
}

void RichText::Draw(const RenderState& state, float width, float height)
{
    PlatformRenderer& renderer = RendererSubsystem::Get();
    const std::vector<RichTextParser::Run>& runs = m_parser->GetRuns();
    float total = 0.0f;
    for (const Line& line : m_lines)
        total += line.height;
    // For a height of 100 and lines totalling 40, y starts at 0, 30 or 60. Text taller than the
    // rectangle gives a negative y for Center and Bottom.
    float y = 0.0f;
    if (m_vAlign == VerticalAlignment::Bottom)
        y = height - total;
    else if (m_vAlign == VerticalAlignment::Center)
        y = (height - total) / 2.0f;
    for (const Line& line : m_lines) {
        float offset = 0.0f;
        if (m_hAlign == HorizontalAlignment::Right)
            offset = width - line.width;
        else if (m_hAlign == HorizontalAlignment::Center)
            offset = (width - line.width) / 2.0f;
        for (uint32_t k = line.firstPiece; k < line.firstPiece + line.pieceCount; ++k) {
            const Piece& piece = m_pieces[k];
            const Style& style = m_styles[piece.style];
            float x = piece.x + offset;
            if (piece.firstOfRun) {
                if (style.bullet) {
                    // Bullet and text are each centred in the full line height, spaceAfter
                    // included: in a line of 28, a bullet of 24 starts 2 down and text of size 15
                    // starts 6.5 down.
                    const Vector2 corner(x, y + (line.height - style.bulletSize.y) / 2.0f);
                    renderer.DrawTexturedRect2d(style.bullet, corner, corner + style.bulletSize,
                                                style.bulletRegion.min, style.bulletRegion.max, 0.0f,
                                                Vector2(1.0f, 1.0f), state.color, 0);
                }
                // Applies without a bullet texture too, since LayOut counted this width in any
                // case.
                x += style.bulletSize.x;
            }
            const float top = y + (line.height - style.size) / 2.0f;
            const std::u16string_view text = std::u16string_view(runs[piece.run].text).substr(piece.start, piece.length);
            // Bold draws the same text twice at the same place, so it needs no width of its own in
            // LayOut.
            const int passes = style.bold ? 2 : 1;
            // The shadow goes first so that the text covers it.
            if (style.dropShadow) {
                const Color shadow = Color::Modulate(style.shadowColor, state.color);
                for (int pass = 0; pass < passes; ++pass)
                    renderer.DrawTextLine(Vector2(x + style.shadowOffset.x, top + style.shadowOffset.y), text,
                                          *style.font, shadow, style.size, 0.0f);
            }
            const Color color = Color::Modulate(style.textColor, state.color);
            for (int pass = 0; pass < passes; ++pass)
                renderer.DrawTextLine(Vector2(x, top), text, *style.font, color, style.size, 0.0f);
        }
        y += line.height;
    }
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::RichText);
