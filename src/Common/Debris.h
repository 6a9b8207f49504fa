#pragma once
// An endless field of drifting specks that fills a layer's view. The layer moves the field's area
// with the camera every frame; specks that fall out on one side come back on the other with a
// fresh speed, size, spin and alpha, so the field never ends.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Range.h"
#include "QelEngine/Common/TextureSource.h"

#include <string>
#include <vector>

class Debris : public Qel::RTTIClass<Debris, Qel::Actor> {
public:
    static constexpr std::string_view ClassName = "Debris";
    static void Register();

    // More specks than this are not made (a count comes from data).
    static constexpr int32_t kMaxCount = 65536;

    struct Particle {
        Qel::Vector2 position;
        Qel::Vector2 velocity; // per second
        float rotation = 0.0f; // degrees
        float spin = 0.0f;     // degrees per second
        float scale = 0.0f;    // of the picture, drawn in pixels, among game units
        Qel::Color color;      // white with the speck's alpha
    };

    Debris() = default;

    // Properties. Each range setter gives every speck a new value from the range.
    const std::string& GetTexturePath() const { return m_texture.GetPath(); }
    void SetTexturePath(const std::string& path);
    int32_t GetCount() const { return m_count; }
    // Fewer specks go at once; more are made at the next update. Below 0 counts as 0.
    void SetCount(int32_t count);
    const Range& GetSpeed() const { return m_speed; }
    // Keeps each speck's direction.
    void SetSpeed(const Range& speed);
    const Range& GetScale() const { return m_scale; }
    void SetScale(const Range& scale);
    const Range& GetSpin() const { return m_spin; }
    void SetSpin(const Range& spin);
    const Range& GetAlpha() const { return m_alpha; }
    void SetAlpha(const Range& alpha);
    Qel::Color GetColor() const { return m_color; }
    void SetColor(Qel::Color color) { m_color = color; }

    // The window of the field, in the layer's coordinates; nothing moves while it is empty.
    const Qel::Aabb2& GetArea() const { return m_area; }
    void SetArea(const Qel::Aabb2& area) { m_area = area; }
    const std::vector<Particle>& GetParticles() const { return m_particles; }
    const std::string& GetTextureKey() const { return m_texture.GetKey(); }
    const Qel::Aabb2& GetTextureRegion() const { return m_texture.GetRegion(); }

    void Update(int32_t timeMs) override;
    // Takes the texture only when there are specks to draw.
    void AcquireResources() override;
    void ReleaseResources() override;
    void Render(const Qel::RenderState& state) override;
    void UpdatePaths() override;

private:
    void NewProperties(Particle& particle) const;
    Qel::Vector2 RandomPosition() const;
    // Brings a speck that left the area back in on the far side.
    void Wrap(Particle& particle) const;

    Qel::TextureSource m_texture;
    int32_t m_count = 0;
    Range m_speed{0.2f, 0.2f};
    Range m_scale{1.0f, 1.0f};
    Range m_spin{0.0f, 0.0f};
    Range m_alpha{1.0f, 1.0f};
    Qel::Color m_color{0xFFFFFFFFu};
    Qel::Aabb2 m_area{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Particle> m_particles;
};
