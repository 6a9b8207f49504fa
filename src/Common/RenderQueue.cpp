#include "src/Common/RenderQueue.h"

#include "QelEngine/Common/Audio.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <algorithm>

RenderQueue::RenderQueue()
{
    // Steady frames allocate nothing.
    m_entries.reserve(16);
    m_sorted.reserve(16);
}

void RenderQueue::Add(Qel::Graphic* graphic, int pass, float timeScale)
{
    QEL_ASSERT(graphic);
    if (pass < 0 || pass >= PassCount) {
        Qel::Warning(Qel::Sprintf("render pass %d of \"%s\" is not 0 to 8; it is not drawn\n", pass,
                                  Qel::ShownInMessage(graphic->GetName()).c_str()));
        return;
    }
    m_entries.push_back({graphic, timeScale, pass});
    ++m_passCounts[size_t(pass)];
}

void RenderQueue::Clear()
{
    m_entries.clear();
    m_sorted.clear();
    m_passCounts.fill(0);
}

void RenderQueue::Sort()
{
    // A counting sort: the start of each pass, then every entry to its pass's next place.
    int32_t start = 0;
    for (int pass = 0; pass < PassCount; ++pass) {
        m_passEnds[size_t(pass)] = start;
        start += m_passCounts[size_t(pass)];
    }
    m_sorted.resize(m_entries.size());
    for (const Entry& entry : m_entries)
        m_sorted[size_t(m_passEnds[size_t(entry.pass)]++)] = entry;
}

size_t RenderQueue::FirstDrawn() const
{
    return std::min(size_t(m_passEnds[0]), m_sorted.size());
}

void RenderQueue::Update(int32_t timeMs)
{
    // By index: an update may queue more graphics.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry entry = m_entries[i];
        Qel::Graphic& graphic = *entry.graphic;
        // Glows of pass 0 are drawn by the lighting alone and make no sound.
        const bool soundsEnabled = Qel::Audio::sSoundsEnabled;
        if (entry.pass == 0)
            Qel::Audio::sSoundsEnabled = false;
        const Qel::Color color = graphic.GetColor();
        if (m_color != Qel::Color(0xFFFFFFFFu))
            graphic.SetColor(Qel::Color::Modulate(color, m_color));
        if (entry.timeScale == 1.0f) {
            graphic.Update(timeMs);
        } else {
            // Advance steps below 50 ms, up to its bound; a negative or NaN scale stands still.
            const float scaled = float(timeMs) * entry.timeScale;
            graphic.Advance(scaled > 0.0f ? static_cast<int32_t>(std::min(scaled, float(Qel::Actor::MaxAdvance))) : 0);
        }
        graphic.SetColor(color);
        Qel::Audio::sSoundsEnabled = soundsEnabled;
    }
}

void RenderQueue::AcquireResources()
{
    for (size_t i = FirstDrawn(); i < m_sorted.size(); ++i)
        if (m_sorted[i].graphic->IsVisible())
            m_sorted[i].graphic->AcquireResources();
}

void RenderQueue::ReleaseResources()
{
    for (size_t i = FirstDrawn(); i < m_sorted.size(); ++i)
        if (m_sorted[i].graphic->IsVisible())
            m_sorted[i].graphic->ReleaseResources();
}

void RenderQueue::Render(const Qel::RenderState&)
{
    Qel::RenderState root;
    root.color = m_color;
    // The objects' sprites share draws across objects where they do not overlap.
    const Qel::QuadReorderScope reorder(Qel::RendererSubsystem::GetIfExists());
    for (size_t i = FirstDrawn(); i < m_sorted.size(); ++i) {
        Qel::Graphic& graphic = *m_sorted[i].graphic;
        if (graphic.IsVisible())
            graphic.Render(graphic.ComputeRenderState(root));
    }
}
