/*
 * Collects lights and draws each with the same shared graphic, so they all show the same animation
 * frame. Render leaves the queue filled; lights stay until Clear, which has to run before the next
 * frame's are added.
 */
#include "src/Common/LightQueue.h"

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/Graphic.h"

LightQueue::LightQueue() : m_defaultLight(GetEffect("DefaultLight"))
{
    // Steady frames allocate nothing.
    m_lights.reserve(16);
    m_defaultLight->SetPosition({0.0f, 0.0f});
}

LightQueue::~LightQueue() = default;

void LightQueue::Add(float x, float y, Qel::Color color, float scale)
{
    m_lights.push_back({x, y, color, scale});
}

void LightQueue::Clear()
{
    m_lights.clear();
}

void LightQueue::Update(int32_t timeMs)
{
    m_defaultLight->Update(timeMs);
}

void LightQueue::AcquireResources()
{
    if (m_defaultLight->IsVisible())
        m_defaultLight->AcquireResources();
}

void LightQueue::ReleaseResources()
{
    if (m_defaultLight->IsVisible())
        m_defaultLight->ReleaseResources();
}

void LightQueue::Render(const Qel::RenderState&)
{
    if (!m_defaultLight->IsVisible())
        return;
    for (const Light& light : m_lights) {
        // Each light starts from a fresh state, so the caller's matrix and colour have no effect
        // here.
        Qel::RenderState state;
        // A light at x = 10 with an offset of -4 is drawn at 6.
        state.matrix = Qel::Matrix32(light.scale, 0.0f, 0.0f, light.scale, light.x + m_offset.x, light.y + m_offset.y);
        state.color = light.color;
        state.blendMode = Qel::BlendMode::Add;
        m_defaultLight->Render(m_defaultLight->ComputeRenderState(state));
    }
}
