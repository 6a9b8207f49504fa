#pragma once
// The on-screen log of "cheats\ShowDebugMessages": the newest log lines that fit the window,
// drawn from its bottom edge upwards over a dark glow, each for five seconds after it was last
// written to.
//
// The log hook may run on any thread, and before the fonts exist or the window has its size (it
// starts with none): text is queued under a lock and taken into the lines on the thread that made
// the window, at once when the fonts and the size are there, else at its next update.

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/StringUtils.h"

#include <deque>
#include <mutex>
#include <string>
#include <thread>

class DebugWindow : public Qel::RTTIClass<DebugWindow, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "DebugWindow";

    static constexpr int32_t kLifetimeMs = 5000;
    static constexpr float kFontSize = 23.0f;
    // A blank line counts this much towards what fits, though it takes no room on screen.
    static constexpr float kBlankLineHeight = 23.0f;
    static constexpr const char* kFontName = "VQnt";
    static constexpr const char* kGlowFontName = "VQnt_Glow";
    static constexpr uint32_t kGlowColor = 0xFF000000u;
    // Text queued and not yet shown is kept up to this many bytes; older text gives way.
    static constexpr size_t kMaxPendingBytes = 64 * 1024;

    struct Entry {
        Qel::WideString text;
        int32_t remaining = kLifetimeMs;
        float height = kBlankLineHeight;
    };

    DebugWindow();
    ~DebugWindow() override;

    // Appends log text, which may hold several lines: a line feed ends the current line, text
    // without one continues it. Any thread.
    void AddDebugText(const char* text);

    // Takes in the queued text, drops the lines that no longer fit or have lived their time, then
    // the graphic's update.
    void Update(int32_t timeMs) override;
    void Render(const Qel::RenderState& state) override;
    void SubmitToRenderList(const Qel::RenderState& state, Qel::RenderList* list) override;

    // Oldest first.
    const std::deque<Entry>& GetEntries() const { return m_entries; }

private:
    // The queued text joins the lines; nothing happens while the fonts do not exist.
    void TakePendingText();
    void AddText(const std::string& text);
    void AddPart(const std::string& part);
    void AppendBlankLine();

    std::deque<Entry> m_entries;
    std::mutex m_pendingLock;
    std::string m_pending;
    const std::thread::id m_ownerThread;
};
