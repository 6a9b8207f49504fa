/*
 * Collects log text from several threads and draws it as fading-out lines of wrapped text.
 * AddDebugText only appends to m_pending under the lock; TakePendingText moves that text to the
 * owner thread, where AddText splits it into entries. Update ages and trims the entries, and
 * Render stacks them from the bottom. The entries have no lock of their own, so they must be
 * touched on the owner thread alone.
 */
#include "src/Game/Screens/DebugWindow.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

DebugWindow::DebugWindow() : m_ownerThread(std::this_thread::get_id())
{
    // No place until its owner gives it one; text written before then waits.
    SetSize(Qel::Vector2(0.0f, 0.0f));
}

DebugWindow::~DebugWindow() = default;

void DebugWindow::AddDebugText(const char* text)
{
    if (!text || !*text)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_pending += text;
        if (m_pending.size() > kMaxPendingBytes) {
            // Whole lines go first, so the text kept starts at the beginning of a line.
            size_t cut = m_pending.size() - kMaxPendingBytes;
            // With 10 bytes too many and the next line feed at index 30, 31 bytes go. Without a
            // later line feed just the 10 go, and the text starts mid-line.
            const size_t lineEnd = m_pending.find('\n', cut);
            cut = lineEnd == std::string::npos ? cut : lineEnd + 1;
            m_pending.erase(0, cut);
        }
    }
    if (std::this_thread::get_id() == m_ownerThread)
        TakePendingText();
}

void DebugWindow::TakePendingText()
{
    // Lines are measured at the window's width and kept by its height: text written before the
    // window has its place (the start-up's warnings) waits for it as it waits for the fonts.
    if (!Qel::FontSubsystem::GetIfExists() || GetSize().x <= 0.0f || GetSize().y <= 0.0f)
        return;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        // Swapping empties the queue in one short step, so other threads can log while the lines
        // are being measured.
        text.swap(m_pending);
    }
    AddText(text);
}

void DebugWindow::AddText(const std::string& text)
{
    // "ab\n\ncd" added to an empty window gives three entries: "ab", a blank one and "cd". A line
    // feed at the end leaves a blank entry that the next text fills.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        if (i > start)
            AddPart(text.substr(start, i - start));
        AppendBlankLine();
        start = i + 1;
    }
    if (start < text.size())
        AddPart(text.substr(start));
}

void DebugWindow::AppendBlankLine()
{
    m_entries.push_back(Entry());
}

void DebugWindow::AddPart(const std::string& part)
{
    const Qel::WideString wide = Qel::ToWideString(part);
    if (wide.empty())
        return;
    if (m_entries.empty())
        AppendBlankLine();
    Entry& line = m_entries.back();
    line.remaining = kLifetimeMs;
    line.text += wide;
    Qel::FontSystem& fonts = Qel::FontSubsystem::Get();
    // The whole line is measured again, not just the new part, because the added text can change
    // where it wraps.
    line.height = fonts.GetWrappedTextHeight(line.text, GetSize().x, &fonts.GetFont(kFontName), kFontSize);
}

void DebugWindow::Update(int32_t timeMs)
{
    if (std::this_thread::get_id() == m_ownerThread)
        TakePendingText();

    // Lines beyond the window's height, counted from the newest, go at once.
    float sum = 0.0f;
    // Once set it stays set, so everything older goes too. In a window 60 high with lines of 23,
    // the sums are 23, 46 and 69: the third line and all before it get no time left and are erased
    // below.
    bool overflow = false;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        sum += it->height;
        if (sum > GetSize().y)
            overflow = true;
        if (overflow)
            it->remaining = 0;
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        it->remaining -= timeMs;
        it = it->remaining <= 0 ? m_entries.erase(it) : it + 1;
    }

    Qel::Graphic::Update(timeMs);
}

void DebugWindow::Render(const Qel::RenderState& state)
{
    Qel::FontSystem& fonts = Qel::FontSubsystem::Get();
    const Qel::Font& font = fonts.GetFont(kFontName);
    const Qel::Font& glow = fonts.GetFont(kGlowFontName);
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    const Qel::Vector2 size = GetSize();

    Qel::Actor::BeginRender(state);
    float sum = 0.0f;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->text.empty())
            continue;
        // The sum is the distance from the bottom edge to this line's top: in a window 100 high,
        // two lines of 23 take 77 to 100 and 54 to 77, the newest lowest.
        sum += it->height;
        const Qel::Aabb2 rect(0.0f, size.y - sum, size.x, size.y - sum + it->height);
        // The glow is drawn first so that the text lies over it.
        renderer.DrawText(rect, it->text, Qel::Color(kGlowColor), kFontSize, glow, 0, 0, 0.0f);
        renderer.DrawText(rect, it->text, state.color, kFontSize, font, 0, 0, 0.0f);
    }
    Qel::Actor::EndRender();
}

void DebugWindow::SubmitToRenderList(const Qel::RenderState& state, Qel::RenderList* list)
{
    list->Add(this, state, nullptr, Qel::BlendModeToDrawMode(state.blendMode), static_cast<int>(state.blendMode));
}

QEL_REGISTER_CLASS(DebugWindow);
