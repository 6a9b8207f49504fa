/*
 * Fades a light between off and on and queues it for the light pass. Trigger only flips m_enabled;
 * Update then moves m_intensity towards the matching end, and QueueRender uses the intensity as
 * the colour's strength.
 */
#include "src/Game/Objects/Props/Light.h"

#include "src/Common/LightQueue.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using Qel::Vector2;

void Light::Register()
{
    LightKeys::Declare<Light>();
}

void Light::Spawn()
{
    // A light starts at its final intensity, without a fade.
    m_intensity = m_enabled ? 1.0f : 0.0f;
    GameObject::Spawn();
}

void Light::Update(float dt)
{
    // A frame of no time (a paused screen) changes nothing; a fade no longer than the frame ends in it.
    if (!(dt > 0.0f))
        return;
    // This test also keeps the division away from a fade time of 0. With a fade of 2 s, a frame of
    // 0.5 s moves the intensity by 0.25.
    if (dt < m_enableTime) {
        const float step = dt / m_enableTime;
        m_intensity = std::clamp(m_intensity + (m_enabled ? step : -step), 0.0f, 1.0f);
    } else {
        m_intensity = m_enabled ? 1.0f : 0.0f;
    }
}

void Light::QueueRender(RenderQueue& /*renderQueue*/, LightQueue& lightQueue, const Qel::Aabb2& view)
{
    if (!(m_intensity > 0.0f))
        return;
    const Vector2 half(m_radius, m_radius);
    if (!Qel::Aabb2(GetPosition() - half, GetPosition() + half).Intersects(view))
        return;
    Qel::Color fade;
    fade.Set(1.0f, 1.0f, 1.0f, m_intensity);
    lightQueue.Add(GetPosition().x, GetPosition().y, Qel::Color::Modulate(m_color, fade), m_radius);
}

void Light::Trigger(GameObject* /*trigger*/)
{
    m_enabled = !m_enabled;
}

void Light::Fields(StateIo& io)
{
    // The colour as "0xAARRGGBB".
    std::string colour = Qel::Sprintf("0x%08X", static_cast<uint32_t>(m_color));
    io.Field(colour);
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(colour.c_str(), &end, 16);
    // The length and prefix tests reject the spaces, signs and short numbers that strtoul accepts,
    // and the end test rejects trailing characters. A bad string leaves the colour unchanged.
    const bool valid = colour.size() == 10 && colour.starts_with("0x") && end && *end == '\0' && errno == 0 &&
                       value <= 0xFFFFFFFFul;
    io.Require(valid, "light colour \"%s\"", colour.c_str());
    if (valid)
        m_color = Qel::Color(static_cast<uint32_t>(value));
    io.Field(m_radius);
    io.Field(m_enableTime);
    io.Field(m_intensity);
    io.Require(m_intensity >= 0.0f && m_intensity <= 1.0f, "light intensity %f", double(m_intensity));
    io.Field(m_enabled);
}

QEL_REGISTER_CLASS(Light);
PELAMIRA_PLACEABLE_CLASS(Light, 450);
