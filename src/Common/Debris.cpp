/*
 * Keeps a vector of specks drifting inside m_area. Update tops the vector up to m_count, moves
 * each speck and lets Wrap bring strays back, so no speck exists until an area has been set.
 * Render draws them all with one texture, which AcquireResources has to take first. The range
 * setters store their range and give existing specks new values from it, while NewProperties reads
 * the same ranges for new and returning ones.
 */
#include "src/Common/Debris.h"

#include "src/Common/GameUtils.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/ManagedTexture.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

void Debris::Register()
{
    using Qel::AddProperty;
    AddProperty<Debris, std::string>("TexturePath", &Debris::GetTexturePath, &Debris::SetTexturePath);
    AddProperty<Debris, int>("Count", &Debris::GetCount, &Debris::SetCount);
    AddProperty<Debris, Range>("Speed", &Debris::GetSpeed, &Debris::SetSpeed);
    AddProperty<Debris, Range>("Scale", &Debris::GetScale, &Debris::SetScale);
    AddProperty<Debris, Range>("Spin", &Debris::GetSpin, &Debris::SetSpin);
    AddProperty<Debris, Range>("Alpha", &Debris::GetAlpha, &Debris::SetAlpha);
    AddProperty<Debris, Qel::Color>("Color", &Debris::GetColor, &Debris::SetColor);
}

void Debris::SetTexturePath(const std::string& path)
{
    m_texture.SetPath(*this, path);
}

void Debris::UpdatePaths()
{
    m_texture.Resolve(*this);
    Actor::UpdatePaths();
}

// Only shrinking happens here. Growth waits for Update, because a new speck needs a position
// inside the area, which may not be set yet.
void Debris::SetCount(int32_t count)
{
    if (count > kMaxCount) {
        Qel::Warning(Qel::Sprintf("Debris %s: Count %d is more than %d; %d specks are made\n", Qel::ShownInMessage(GetName()).c_str(), count,
                                  kMaxCount, kMaxCount));
        count = kMaxCount;
    }
    m_count = count < 0 ? 0 : count;
    if (m_particles.size() > size_t(m_count))
        m_particles.resize(size_t(m_count));
}

void Debris::SetSpeed(const Range& speed)
{
    m_speed = speed;
    for (Particle& particle : m_particles) {
        // A speck at rest has no direction left to keep: it gets a new one.
        if (particle.velocity.GetSquaredLength() == 0.0f)
            particle.velocity = VectorFromAngle(RandomRange(0.0f, 360.0f));
        // Unit length first, so the new speed replaces the old one instead of multiplying it.
        particle.velocity.Normalize();
        particle.velocity *= RandomRange(m_speed);
    }
}

void Debris::SetScale(const Range& scale)
{
    m_scale = scale;
    // Specks hold the converted scale; m_scale keeps the range as it was given, which is what
    // GetScale returns.
    for (Particle& particle : m_particles)
        particle.scale = Pixels::ToGameUnits(RandomRange(m_scale));
}

void Debris::SetSpin(const Range& spin)
{
    m_spin = spin;
    for (Particle& particle : m_particles)
        particle.spin = RandomRange(m_spin);
}

void Debris::SetAlpha(const Range& alpha)
{
    m_alpha = alpha;
    for (Particle& particle : m_particles)
        particle.color = WhiteWithAlpha(RandomRange(m_alpha));
}

// Leaves the position alone: Wrap keeps the shifted one, and the other callers follow up with
// RandomPosition.
void Debris::NewProperties(Particle& particle) const
{
    particle.velocity = VectorFromAngle(RandomRange(0.0f, 360.0f));
    particle.velocity *= RandomRange(m_speed);
    particle.rotation = RandomRange(0.0f, 360.0f);
    particle.spin = RandomRange(m_spin);
    particle.scale = Pixels::ToGameUnits(RandomRange(m_scale));
    particle.color = WhiteWithAlpha(RandomRange(m_alpha));
}

Qel::Vector2 Debris::RandomPosition() const
{
    const float x = RandomRange(m_area.min.x, m_area.max.x);
    const float y = RandomRange(m_area.min.y, m_area.max.y);
    return {x, y};
}

void Debris::Wrap(Particle& particle) const
{
    const float width = m_area.max.x - m_area.min.x;
    const float height = m_area.max.y - m_area.min.y;
    Qel::Vector2& p = particle.position;
    // Each pass shifts by one area width or height and tests again, at most three times. With x
    // from 0 to 10, a speck at -25 goes to -15, -5 and 5 and stays there; one at -35 is still at
    // -5 after three shifts and is placed afresh. The other coordinate is redrawn within the area,
    // so a speck beyond a corner needs no separate shift for it.
    for (int wraps = 0;; ++wraps) {
        if (p.x >= m_area.min.x && p.x <= m_area.max.x && p.y >= m_area.min.y && p.y <= m_area.max.y) {
            // A speck that never left keeps its properties; only one that was shifted gets new
            // ones.
            if (wraps > 0)
                NewProperties(particle);
            return;
        }
        // Far outside (the camera jumped): a fresh speck anywhere in the area.
        if (wraps == 3) {
            NewProperties(particle);
            p = RandomPosition();
            return;
        }
        if (p.x < m_area.min.x) {
            p.x += width;
            p.y = RandomRange(m_area.min.y, m_area.max.y);
        } else if (p.x > m_area.max.x) {
            p.x -= width;
            p.y = RandomRange(m_area.min.y, m_area.max.y);
        } else if (p.y < m_area.min.y) {
            p.y += height;
            p.x = RandomRange(m_area.min.x, m_area.max.x);
        } else {
            p.y -= height;
            p.x = RandomRange(m_area.min.x, m_area.max.x);
        }
    }
}

void Debris::Update(int32_t timeMs)
{
    if (!m_area.IsEmpty()) {
        // Velocity and spin are per second: at speed 0.2, a 16 ms step moves a speck 0.0032 units.
        const float dt = float(timeMs) * 0.001f;
        while (m_particles.size() < size_t(m_count)) {
            Particle& particle = m_particles.emplace_back();
            NewProperties(particle);
            particle.position = RandomPosition();
        }
        for (Particle& particle : m_particles) {
            particle.position += particle.velocity * dt;
            particle.rotation += particle.spin * dt;
            Wrap(particle);
        }
    }
    Actor::Update(timeMs);
}

void Debris::AcquireResources()
{
    if (m_count != 0)
        m_texture.Acquire();
    Actor::AcquireResources();
}

void Debris::ReleaseResources()
{
    // Does not test the count as AcquireResources does, since it may have dropped to 0 after the
    // texture was taken.
    m_texture.Release();
    Actor::ReleaseResources();
}

void Debris::Render(const Qel::RenderState& state)
{
    Qel::ManagedTexture* texture = m_texture.Get();
    if (!texture)
        return;
    const Qel::Aabb2& region = m_texture.GetRegion();
    // The region is a fraction of the texture: 0.25 to 0.5 of a texture 256 wide gives 64, then
    // divided by the texture's own scale.
    const Qel::Vector2 size((region.max.x - region.min.x) * float(texture->GetWidth()) / texture->horizontalScale,
                            (region.max.y - region.min.y) * float(texture->GetHeight()) / texture->verticalScale);
    const int drawMode = Qel::BlendModeToDrawMode(state.blendMode);
    // The parent's and the field's colours are combined once; each speck then only adds its own
    // alpha. SetColor therefore has no specks to update.
    const Qel::Color fieldColor = Qel::Color::Modulate(state.color, m_color);
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    BeginRender(state);
    for (const Particle& particle : m_particles)
        renderer.DrawTexturedRectCentered2d(texture, particle.position, size, region.min, region.max, particle.rotation,
                                            Qel::Vector2(particle.scale, particle.scale),
                                            Qel::Color::Modulate(fieldColor, particle.color), drawMode);
    EndRender();
}

QEL_REGISTER_CLASS(Debris);
