#pragma once
// A graphic that creates, moves and draws many small textured sprites. The emitter holds the
// emission settings as random ranges; its ParticleTemplate children give each particle its look
// and how its behaviour changes over its life; ParticlesMagnet siblings pull the particles.
// Particles keep their ages and lives in seconds, angles in degrees.

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/RandomPair.h"

#include <cstdint>
#include <vector>

namespace Qel {

class ParticleTemplate;
class ParticlesMagnet;

// Where particles appear within the emitter's Size.
enum class EmitterShape : int32_t { Point = 0, Line = 1, Ellipse = 2, Area = 3 };
// Bit set: Outer keeps the emission direction, Inner reverses it, both choose per particle.
enum class EmissionType : int32_t { None = 0, Inner = 1, Outer = 2, InnerAndOuter = 3 };
// Root: particles live in world coordinates and stay where they were emitted; Parent: in the
// emitter's own coordinates, moving with it.
enum class ParticlesLinkage : int32_t { Root = 0, Parent = 1 };

QEL_ANIMATOR_TYPE_NAME(EmitterShape, "Qel::EmitterShape");
QEL_ANIMATOR_TYPE_NAME(EmissionType, "Qel::EmissionType");

// While false, emitters create no particles (what they owe is dropped, not kept). The game clears
// it while it fast-forwards a scene silently.
extern bool ParticleSpawningEnabled;

struct Particle {
    ParticleTemplate* particleTemplate = nullptr; // a child of the emitter
    Vector2 position;     // drawn: base position plus the wandering offset
    Vector2 basePosition;
    float trackDirection = 0.0f; // of the last movement
    float direction = 0.0f;
    float speed = 0.0f;
    float angularVelocity = 0.0f;
    float windDirection = 0.0f;
    float windAmount = 0.0f;
    float gravityDirection = 0.0f;
    float gravityAmount = 0.0f;
    float gravityRate = 0.0f;
    float gravitySpeed = 0.0f;
    float magnetAmount = 0.0f;
    float effectiveMagnetAmount = 0.0f;
    float zoom = 1.0f;
    float effectiveZoom = 1.0f;
    float aspect = 1.0f;
    float effectiveAspect = 1.0f;
    float orientation = 0.0f;
    float spin = 0.0f;
    float age = 0.0f;
    float life = 0.0f;
    Color color;
    Color effectiveColor;
    float wanderingSpeed = 0.0f;
    Vector2 wanderingPoints[4];
    float wanderingHeading = 0.0f;
    float wanderingParameter = 0.0f; // 0..1 between the second and third point
    float animationFrame = 0.0f;     // 0: not started
};

class ParticleEmitter : public AnimableClass<ParticleEmitter, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::ParticleEmitter";
    static void Register();

    // Limits on what data may ask for: the particles one emitter keeps alive, and the seconds its
    // first update simulates. More is cut to these with a warning naming the emitter.
    static constexpr int MaxParticles = 20000;
    static constexpr float MaxTimeShift = 60.0f;
    // Magnets one step takes into account.
    static constexpr int MaxMagnets = 100;
    // First updates simulate in steps of this many milliseconds.
    static constexpr int32_t TimeShiftStep = 40;

    ParticleEmitter();
    ~ParticleEmitter() override;

    EmitterShape GetShape() const { return m_shape; }
    void SetShape(EmitterShape shape) { m_shape = shape; }
    EmissionType GetEmissionType() const { return m_emissionType; }
    void SetEmissionType(EmissionType type) { m_emissionType = type; }
    ParticlesLinkage GetParticlesLinkage() const { return m_linkage; }
    void SetParticlesLinkage(ParticlesLinkage linkage) { m_linkage = linkage; }
    // Particles per second; with ImmortalParticles, the particles kept alive.
    float GetNumber() const { return m_number; }
    void SetNumber(float number) { m_number = number; }
    // Seconds simulated at once by the first update; with ImmortalParticles also the time over
    // which the population fills up.
    float GetTimeShift() const { return m_timeShift; }
    void SetTimeShift(float seconds) { m_timeShift = seconds; }
    bool GetImmortalParticles() const { return m_immortal; }
    void SetImmortalParticles(bool immortal) { m_immortal = immortal; }
    // Time scale of the whole simulation.
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    bool GetAlongTrackOrientation() const { return m_alongTrackOrientation; }
    void SetAlongTrackOrientation(bool along) { m_alongTrackOrientation = along; }
    float GetRandMotionAspectRatio() const { return m_randMotionAspectRatio; }
    void SetRandMotionAspectRatio(float ratio) { m_randMotionAspectRatio = ratio; }

    // The random ranges: a base and a spread.
    const RandomPair& GetLife() const { return m_life; }
    void SetLife(const RandomPair& value) { m_life = value; }
    const RandomPair& GetVelocity() const { return m_velocity; }
    void SetVelocity(const RandomPair& value) { m_velocity = value; }
    const RandomPair& GetZoom() const { return m_zoom; }
    void SetZoom(const RandomPair& value) { m_zoom = value; }
    const RandomPair& GetAspectRatio() const { return m_aspectRatio; }
    void SetAspectRatio(const RandomPair& value) { m_aspectRatio = value; }
    const RandomPair& GetSpin() const { return m_spin; }
    void SetSpin(const RandomPair& value) { m_spin = value; }
    const RandomPair& GetAngularVelocity() const { return m_angularVelocity; }
    void SetAngularVelocity(const RandomPair& value) { m_angularVelocity = value; }
    const RandomPair& GetOrientation() const { return m_orientation; }
    void SetOrientation(const RandomPair& value) { m_orientation = value; }
    const RandomPair& GetDirection() const { return m_direction; }
    void SetDirection(const RandomPair& value) { m_direction = value; }
    const RandomPair& GetWindDirection() const { return m_windDirection; }
    void SetWindDirection(const RandomPair& value) { m_windDirection = value; }
    const RandomPair& GetWindAmount() const { return m_windAmount; }
    void SetWindAmount(const RandomPair& value) { m_windAmount = value; }
    const RandomPair& GetGravityDirection() const { return m_gravityDirection; }
    void SetGravityDirection(const RandomPair& value) { m_gravityDirection = value; }
    const RandomPair& GetGravityAmount() const { return m_gravityAmount; }
    void SetGravityAmount(const RandomPair& value) { m_gravityAmount = value; }
    const RandomPair& GetMagnetAmount() const { return m_magnetAmount; }
    void SetMagnetAmount(const RandomPair& value) { m_magnetAmount = value; }
    const RandomPair& GetRandMotionRadius() const { return m_randMotionRadius; }
    void SetRandMotionRadius(const RandomPair& value) { m_randMotionRadius = value; }
    const RandomPair& GetRandMotionRotation() const { return m_randMotionRotation; }
    void SetRandMotionRotation(const RandomPair& value) { m_randMotionRotation = value; }
    const RandomPair& GetRandMotionSpeed() const { return m_randMotionSpeed; }
    void SetRandMotionSpeed(const RandomPair& value) { m_randMotionSpeed = value; }

    // Oldest first.
    const std::vector<Particle>& GetParticles() const { return m_particles; }
    int GetParticleCount() const { return static_cast<int>(m_particles.size()); }
    float GetEmissionRemainder() const { return m_remainder; }
    // Empties the list; nothing is owed any more.
    void ClearParticles();
    // Drops the particles of a template that leaves the emitter.
    void ForgetTemplate(const ParticleTemplate* particleTemplate);

    // The frame rate that emission follows: the frames of the application's last complete second,
    // -1 while unknown. At 44 or less, emitters emit 40 % of their Number. Null sets the
    // application's frame timer back.
    using FrameRateSource = int (*)();
    static void SetFrameRateSource(FrameRateSource source);
    static FrameRateSource GetFrameRateSource();

    // The seconds a first update simulates at most, MaxTimeShift unless lowered (programs that
    // run emitters from untrusted data by the thousand, such as the fuzz targets, lower it; 0
    // restores MaxTimeShift).
    static void SetTimeShiftLimit(float seconds);
    static float GetTimeShiftLimit();
    // The live particles one emitter keeps at most, MaxParticles unless lowered (as the fuzz
    // targets lower it, whose inputs each play many frames of them; 0 restores MaxParticles).
    static void SetParticleLimit(int particles);
    static int GetParticleLimit();
    // The live particles all emitters together keep at most: none unless set (the fuzz targets set
    // one, so that an input of many emitters costs what a few would; 0 sets none again). Emitters
    // emit no more while the others hold it, with a warning naming the one that could not; it is a
    // bound also for emitters that step on several threads at once.
    static void SetTotalParticleLimit(int particles);
    static int GetTotalParticleLimit();
    // The live particles of all emitters.
    static int GetTotalParticleCount();

    // The graphic's update, then the simulation: on the first call TimeShift seconds at least (in
    // steps of 40 ms; of mortal particles, only the steps whose particles can still live at its
    // end), later the time given.
    void Update(int32_t timeMs) override;
    // One simulation step: emission, magnets, every particle moved and aged.
    void Step(int32_t timeMs);
    // A graphic's state, but the blend mode is always the emitter's own, Default too.
    RenderState ComputeRenderState(const RenderState& parent) const override;
    void Render(const RenderState& state) override;
    // One item: with the texture of its one template's one frame when it has exactly that, so
    // that render lists batch it with others of that texture.
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;

protected:
    // Set by the variant that scales what it spawns with Root linkage by the world scale and
    // starts particles white with Parent linkage.
    bool m_secondMode = false;

private:
    // What one step's new particles start from: the matrix and colour of the space they live
    // in, the scale of what they are given, and the emitter's up direction in degrees.
    struct EmissionFrame {
        Matrix32 matrix;
        Color color;
        float scale;
        float up;
    };
    struct Magnet {
        Matrix32 toMagnet;   // particle space to the magnet's
        Matrix32 fromMagnet; // and back
        Vector2 size;
        float strength = 0.0f;
        float attenuation = 0.0f;
    };

    bool SpawnParticle(Particle& particle, const EmissionFrame& emission);
    void UpdateParticle(Particle& particle, float dt, const Magnet* magnets, int magnetCount) const;
    int CollectMagnets(Magnet* magnets) const;
    static void ApplyMagnet(Particle& particle, const Magnet& magnet, float dt);
    Vector2 NextRandomMotionPoint(float& heading) const;
    void Emit(int32_t timeMs, float dt);
    // Of a first update of totalMs simulated in steps, the milliseconds of the steps at its start
    // whose particles all die before its end (whole steps; 0 when any may live).
    int32_t FirstStepsOutlived(int32_t totalMs) const;
    // Warns once per emitter and kind.
    void WarnOnce(uint32_t bit, const char* operation, const std::string& problem);

    EmitterShape m_shape = EmitterShape::Point;
    EmissionType m_emissionType = EmissionType::Outer;
    ParticlesLinkage m_linkage = ParticlesLinkage::Parent;
    float m_number = 100.0f;
    float m_timeShift = 0.0f;
    bool m_immortal = false;
    float m_speed = 1.0f;
    bool m_alongTrackOrientation = false;
    float m_randMotionAspectRatio = 1.0f;
    RandomPair m_life{1.0f, 0.0f};
    RandomPair m_velocity{100.0f, 0.0f};
    RandomPair m_zoom{1.0f, 0.0f};
    RandomPair m_aspectRatio{1.0f, 0.0f};
    RandomPair m_spin{0.0f, 0.0f};
    RandomPair m_angularVelocity{0.0f, 0.0f};
    RandomPair m_orientation{0.0f, 360.0f};
    RandomPair m_direction{0.0f, 360.0f};
    RandomPair m_windDirection{0.0f, 0.0f};
    RandomPair m_windAmount{0.0f, 0.0f};
    RandomPair m_gravityDirection{90.0f, 0.0f};
    RandomPair m_gravityAmount{0.0f, 0.0f};
    RandomPair m_magnetAmount{0.0f, 0.0f};
    RandomPair m_randMotionRadius{20.0f, 0.0f};
    RandomPair m_randMotionRotation{0.0f, 360.0f};
    RandomPair m_randMotionSpeed{0.0f, 0.0f};

    std::vector<Particle> m_particles;
    float m_remainder = 0.0f;
    bool m_firstUpdate = true;
    uint32_t m_warned = 0;
};

// The same emitter, scaling with the world at Root linkage and starting particles white at
// Parent linkage.
class ParticleEmitter2 : public RTTIClass<ParticleEmitter2, ParticleEmitter> {
public:
    static constexpr std::string_view ClassName = "Qel::ParticleEmitter2";
    static void Register();

    ParticleEmitter2() { m_secondMode = true; }
};

} // namespace Qel
