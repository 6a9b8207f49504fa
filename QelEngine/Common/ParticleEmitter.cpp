/*
 * Simulates and draws the particles of an emitter, each taking its look and its course over time
 * from one of the emitter's child templates. Update cuts elapsed time into steps; a step emits
 * what is owed, then moves and ages the particles and closes the gaps left by the dead. Spawning
 * draws a particle's own constants once, and later updates multiply them by the template's state
 * at its age, leaving effective values for Render. Particles hold plain pointers to templates, so
 * ForgetTemplate has to run before a template goes. A counter shared by the emitters must follow
 * every change of a particle list.
 */
#include "QelEngine/Common/ParticleEmitter.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/ParticleTemplate.h"
#include "QelEngine/Common/ParticlesMagnet.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/ManagedTexture.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Qel {

// While this is false, Emit still takes the whole particles off what is owed before it returns, so
// switching it back on releases no stored-up burst.
bool ParticleSpawningEnabled = true;

namespace {

constexpr float DegreesToRadians = 0.017453292519943295f;
constexpr float RadiansToDegrees = 57.29577951308232f;
// The emission rate drops to this share while the game runs at 44 frames a second or less.
constexpr float SlowFrameRateShare = 0.39999998f;
constexpr unsigned SlowFrameRate = 44;

// Bits of m_warned, one for each kind of message, so that a condition that holds on every step is
// logged once per emitter.
enum WarningBits : uint32_t {
    WarnedTimeShift = 1,
    WarnedParticles = 2,
    WarnedTotalParticles = 4,
};

// The frames of the application's last complete second; unknown without an application.
int ApplicationFrameRate()
{
    Application* application = Application::InstanceIfExists();
    return application ? application->GetFrameTimer().GetFPS() : -1;
}

// Never null: SetFrameRateSource puts ApplicationFrameRate in place of a null, and Emit calls
// through it without a check.
ParticleEmitter::FrameRateSource g_frameRateSource = &ApplicationFrameRate;
// The first two limits stay above zero and at most at their maximum, while a total of 0 means no
// common limit. They are plain variables, so set them while no emitter is stepping on another
// thread.
float g_timeShiftLimit = ParticleEmitter::MaxTimeShift;
int g_particleLimit = ParticleEmitter::MaxParticles;
int g_totalParticleLimit = 0;
// The live particles of every emitter, kept as each emitter's change.
std::atomic<int> g_totalParticles{0};

// Counts what an emitter's particles changed by.
void CountParticles(size_t before, size_t after)
{
    // Both sizes become int before the subtraction, so a shrinking list gives a negative change.
    // Relaxed order is enough because the counter guards no other data.
    g_totalParticles.fetch_add(int(after) - int(before), std::memory_order_relaxed);
}

// Takes room for up to wanted particles within the limit of all emitters (all of them without
// one) and counts them live before they are made, so that emitters stepping on several threads at
// once never pass the limit together; returns how many it took.
int ReserveParticles(int wanted)
{
    int live = g_totalParticles.load(std::memory_order_relaxed);
    int taken = 0;
    do {
        // When another thread changed the counter, the failed exchange reloads live and the share
        // is worked out again. With a limit of 100, 90 live and 25 wanted, 10 are taken; if live
        // has meanwhile become 97, 3 are. A count already over the limit gives 0.
        taken = g_totalParticleLimit > 0 ? std::min(wanted, std::max(g_totalParticleLimit - live, 0)) : wanted;
    } while (!g_totalParticles.compare_exchange_weak(live, live + taken, std::memory_order_relaxed));
    return taken;
}

float Sine(float degrees, float& cosine)
{
    return FastSinCos(degrees * DegreesToRadians, cosine, true);
}

// v limited to lo..hi (hi wins when the range is empty).
float Limit(float v, float lo, float hi)
{
    return v > hi ? hi : v < lo ? lo : v;
}

// Whether points map through the matrix and back without infinities.
bool IsRegular(const Matrix32& m)
{
    // Infinite or NaN scale and rotation terms make the determinant non-finite, but the
    // translation is not part of it and needs its own tests.
    const float determinant = m.m00 * m.m11 - m.m01 * m.m10;
    return determinant != 0.0f && std::isfinite(determinant) && std::isfinite(m.tx) && std::isfinite(m.ty);
}

// "while frame > limit: frame -= period", in closed form when that would take many turns, and
// stopping at the limit where floats are too coarse to step by the period.
float WrapDown(float frame, float limit, float period)
{
    // The closed form must land where the loop would, in the range above limit - period up to
    // limit itself. With limit 10 and period 9, 1003 leaves a rest of 3 and becomes 4. 1000 leaves
    // no rest and has to stay at 10, not drop to 1, because the loop stops as soon as the frame is
    // no longer above the limit.
    if (frame > limit && period > 0.0f && frame - limit > 64.0f * period) {
        const float rest = std::fmod(frame - limit, period);
        frame = rest == 0.0f ? limit : limit - period + rest;
    }
    // The turn count ends the loop when subtracting the period no longer changes a large float. A
    // NaN frame fails the comparison and passes through; AdvanceFrame catches it.
    for (int turns = 0; frame > limit; ++turns) {
        if (turns == 64 || !(period > 0.0f))
            return limit;
        frame -= period;
    }
    return frame;
}

// "while frame < limit: frame += period", likewise.
float WrapUp(float frame, float limit, float period)
{
    // Negating frame and limit mirrors the number line, so going up to a lower limit becomes going
    // down to an upper one.
    return -WrapDown(-frame, -limit, period);
}

// The frame of the template's frame animation after dt seconds (0: not started).
float AdvanceFrame(float frame, const ParticleTemplateState& s, float dt)
{
    const float first = float(s.firstFrame);
    const float last = float(s.lastFrame);
    // SpawnParticle sets 0 for a new particle, and its first update replaces that with the
    // template's first frame.
    if (frame == 0.0f)
        frame = first;
    if (s.firstFrame == s.lastFrame)
        return first;
    const float step = std::max(s.animationFps, 0.0f) * dt;
    // A forward loop shows the last frame for its full length, so it wraps beyond last + 1. For
    // frames 1 to 4 the period is 4 and 5.5 becomes 1.5. Without looping the frame stays at the
    // last one.
    if (s.firstFrame < s.lastFrame) {
        frame += step;
        frame = s.loopedAnimation ? WrapDown(frame, last + 1.0f, last + 1.0f - first) : std::min(frame, last);
        frame = std::max(frame, first);
    } else {
        // The backward loop is the mirror image. From frame 4 down to 1 the limit is 0 and the
        // period 4, so -0.5 becomes 3.5.
        frame -= step;
        frame = s.loopedAnimation ? WrapUp(frame, last - 1.0f, first - (last - 1.0f)) : std::max(frame, last);
        frame = std::min(frame, first);
    }
    // An infinite frame step can end as NaN in the wrap, and min and max as called above let NaN
    // through. Starting over keeps it out of the particle, where it would stay for good.
    return std::isnan(frame) ? first : frame;
}

// "Scene/Effects/Bubbles": the names from the root down.
std::string PathOf(const Actor& actor)
{
    std::string path = actor.GetName();
    for (const Actor* a = actor.GetParent(); a; a = a->GetParent())
        path = a->GetName() + "/" + path;
    return path;
}

} // namespace

// Registration --------------------------------------------------------------------------------

void ParticleEmitter::Register()
{
    using E = ParticleEmitter;
    // These strings are the names the properties are stored under, so renaming one needs a legacy
    // entry like those for TimeShift and Number. Properties added with AddProperty are not
    // registered as animatable.
    AddAnimatableProperty<E, EmitterShape>("Shape", &E::GetShape, &E::SetShape);
    AddAnimatableProperty<E, EmissionType>("EmissionType", &E::GetEmissionType, &E::SetEmissionType);
    AddProperty<E, ParticlesLinkage>("ParticlesLinkage", &E::GetParticlesLinkage, &E::SetParticlesLinkage);
    AddAnimatableProperty<E, float>("Number", &E::GetNumber, &E::SetNumber);
    AddProperty<E, float>("TimeShift", &E::GetTimeShift, &E::SetTimeShift);
    // Older files' names of TimeShift and Number: read into them, never written.
    StaticClassInfo().AddProperty(
        new ClassPropertyInfo<E, float>("InitialPhase", &E::GetTimeShift, &E::SetTimeShift, PropertyInfo::Legacy));
    AddProperty<E, bool>("ImmortalParticles", &E::GetImmortalParticles, &E::SetImmortalParticles);
    StaticClassInfo().AddProperty(
        new ClassPropertyInfo<E, float>("ParticlesLimit", &E::GetNumber, &E::SetNumber, PropertyInfo::Legacy));
    AddAnimatableProperty<E, float>("Speed", &E::GetSpeed, &E::SetSpeed);
    AddAnimatableProperty<E, RandomPair>("Life", &E::GetLife, &E::SetLife);
    AddAnimatableProperty<E, RandomPair>("Velocity", &E::GetVelocity, &E::SetVelocity);
    AddAnimatableProperty<E, RandomPair>("Zoom", &E::GetZoom, &E::SetZoom);
    AddAnimatableProperty<E, RandomPair>("AspectRatio", &E::GetAspectRatio, &E::SetAspectRatio);
    AddAnimatableProperty<E, RandomPair>("Spin", &E::GetSpin, &E::SetSpin);
    AddAnimatableProperty<E, RandomPair>("AngularVelocity", &E::GetAngularVelocity, &E::SetAngularVelocity);
    AddAnimatableProperty<E, RandomPair>("Orientation", &E::GetOrientation, &E::SetOrientation);
    AddAnimatableProperty<E, bool>("AlongTrackOrientation", &E::GetAlongTrackOrientation,
                                   &E::SetAlongTrackOrientation);
    AddAnimatableProperty<E, RandomPair>("Direction", &E::GetDirection, &E::SetDirection);
    AddAnimatableProperty<E, RandomPair>("WindDirection", &E::GetWindDirection, &E::SetWindDirection);
    AddAnimatableProperty<E, RandomPair>("WindAmount", &E::GetWindAmount, &E::SetWindAmount);
    AddAnimatableProperty<E, RandomPair>("GravityDirection", &E::GetGravityDirection, &E::SetGravityDirection);
    AddAnimatableProperty<E, RandomPair>("GravityAmount", &E::GetGravityAmount, &E::SetGravityAmount);
    AddAnimatableProperty<E, RandomPair>("MagnetAmount", &E::GetMagnetAmount, &E::SetMagnetAmount);
    AddAnimatableProperty<E, RandomPair>("RandMotionRadius", &E::GetRandMotionRadius, &E::SetRandMotionRadius);
    AddAnimatableProperty<E, RandomPair>("RandMotionRotation", &E::GetRandMotionRotation,
                                         &E::SetRandMotionRotation);
    AddAnimatableProperty<E, RandomPair>("RandMotionSpeed", &E::GetRandMotionSpeed, &E::SetRandMotionSpeed);
    AddAnimatableProperty<E, float>("RandMotionAspectRatio", &E::GetRandMotionAspectRatio,
                                    &E::SetRandMotionAspectRatio);
    // The names repeat those registered above, without the two legacy ones. The order of the bit
    // names matters: Inner is bit 1 and Outer bit 2, which is how SpawnParticle tests the emission
    // type.
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Enum", "Shape", "Values 'Point,Line,Ellipse,Area'")
            .Property("Bool", "ImmortalParticles")
            .Property("Enum", "ParticlesLinkage", "Values 'Root,Parent'")
            .Property("Float", "Number")
            .Property("Float", "TimeShift")
            .Property("Float", "Speed", "Step 0.1")
            .Property("Bool", "AlongTrackOrientation")
            .Property("BitMask", "EmissionType", "BitNames 'Inner,Outer'")
            .Property("RandomPair", "Direction", "Step [1 1]")
            .Property("RandomPair", "Orientation", "Step [1 1]")
            .Property("RandomPair", "WindDirection", "Step [1 1]")
            .Property("RandomPair", "WindAmount", "Step [1 1]")
            .Property("RandomPair", "GravityDirection", "Step [1 1]")
            .Property("RandomPair", "GravityAmount", "Step [1 1]")
            .Property("RandomPair", "MagnetAmount", "Step [1 1]")
            .Property("RandomPair", "Life", "Step [0.1 0.1]")
            .Property("RandomPair", "Zoom", "Step [0.01 0.01]")
            .Property("RandomPair", "AspectRatio", "Step [0.01 0.01]")
            .Property("RandomPair", "Velocity", "Step [1 1]")
            .Property("RandomPair", "Spin", "Step [1 1]")
            .Property("RandomPair", "AngularVelocity", "Step [1 1]")
            .Property("RandomPair", "RandMotionRadius", "Step [0.1 0.1]")
            .Property("RandomPair", "RandMotionSpeed", "Step [0.1 0.1]")
            .Property("RandomPair", "RandMotionRotation", "Step [1 1]")
            .Property("Float", "RandMotionAspectRatio", "Step 0.1")
            .Text();
    });
}

void ParticleEmitter2::Register()
{
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor().Text();
    });
}

ParticleEmitter::ParticleEmitter()
{
    SetContainer(true);
}

ParticleEmitter::~ParticleEmitter()
{
    // The templates leave while this is still an emitter, so that they find it in one piece.
    CountParticles(m_particles.size(), 0);
    // The particles go before the children because they point to the templates among them. They
    // are already counted out, so a ForgetTemplate call during the clearing finds an empty list
    // and subtracts nothing twice.
    m_particles.clear();
    GetChildren().Clear();
}

void ParticleEmitter::SetFrameRateSource(FrameRateSource source)
{
    g_frameRateSource = source ? source : &ApplicationFrameRate;
}

ParticleEmitter::FrameRateSource ParticleEmitter::GetFrameRateSource()
{
    return g_frameRateSource;
}

void ParticleEmitter::SetTimeShiftLimit(float seconds)
{
    // Zero, a negative value or NaN fails the comparison and restores the maximum, so a caller can
    // lower the limit but never lift it above MaxTimeShift.
    g_timeShiftLimit = seconds > 0.0f ? std::min(seconds, MaxTimeShift) : MaxTimeShift;
}

float ParticleEmitter::GetTimeShiftLimit()
{
    return g_timeShiftLimit;
}

void ParticleEmitter::SetParticleLimit(int particles)
{
    // Zero or less restores the maximum. Lowering the limit below an emitter's live count removes
    // nothing by itself; Emit then finds no room and adds no more.
    g_particleLimit = particles > 0 ? std::min(particles, MaxParticles) : MaxParticles;
}

int ParticleEmitter::GetParticleLimit()
{
    return g_particleLimit;
}

void ParticleEmitter::SetTotalParticleLimit(int particles)
{
    // Negative values count as 0, which is no limit. Particles already live stay when the limit
    // falls below them; ReserveParticles grants nothing until enough have gone.
    g_totalParticleLimit = std::max(particles, 0);
}

int ParticleEmitter::GetTotalParticleLimit()
{
    return g_totalParticleLimit;
}

int ParticleEmitter::GetTotalParticleCount()
{
    return g_totalParticles.load(std::memory_order_relaxed);
}

void ParticleEmitter::ClearParticles()
{
    // The fraction of a particle still owed is dropped too. m_firstUpdate is left alone, so an
    // emitter that has already run does not go through its time shift again.
    CountParticles(m_particles.size(), 0);
    m_particles.clear();
    m_remainder = 0.0f;
}

// Removes the particles made from this template at once, whatever their age. UpdateParticle and
// Render follow the pointer without a check, so this must happen before the template is destroyed.
// The others keep their order, on which Emit relies to find the oldest.
void ParticleEmitter::ForgetTemplate(const ParticleTemplate* particleTemplate)
{
    const size_t before = m_particles.size();
    std::erase_if(m_particles, [particleTemplate](const Particle& p) { return p.particleTemplate == particleTemplate; });
    CountParticles(before, m_particles.size());
}

void ParticleEmitter::WarnOnce(uint32_t bit, const char* operation, const std::string& problem)
{
    if (m_warned & bit)
        return;
    m_warned |= bit;
    Warning(Sprintf("Qel::ParticleEmitter.%s(): emitter \"%s\" %s\n", operation, ShownInMessage(PathOf(*this)).c_str(),
                    problem.c_str()));
}

// Simulation ----------------------------------------------------------------------------------

void ParticleEmitter::Update(int32_t timeMs)
{
    Graphic::Update(timeMs);
    // Only the first update is stretched by the time shift; later ones are a single step of the
    // time passed.
    if (!m_firstUpdate) {
        Step(timeMs);
        return;
    }
    m_firstUpdate = false;
    // The cut applies to this local copy. m_timeShift keeps its full value, which Emit still uses
    // to spread the filling of an immortal emitter.
    float shift = m_timeShift;
    if (shift > g_timeShiftLimit) {
        WarnOnce(WarnedTimeShift, "Update",
                 Sprintf("asks for a TimeShift of %g s; %g s are simulated", double(shift), double(g_timeShiftLimit)));
        shift = g_timeShiftLimit;
    }
    // The larger of the two times counts, not their sum: a TimeShift of 2 s and a first update of
    // 16 ms simulate 2000 ms.
    int32_t total = std::max(timeMs, shift > 0.0f ? TruncateToInt32(shift * 1000.0f) : 0);
    total -= FirstStepsOutlived(total);
    // Short steps let the early particles follow their curves and spread their births over time.
    // The time left out above is a multiple of TimeShiftStep, so the remainder for the last,
    // shorter step is unchanged.
    for (int32_t i = 0; i < total / TimeShiftStep; ++i)
        Step(TimeShiftStep);
    if (total % TimeShiftStep > 0)
        Step(total % TimeShiftStep);
}

int32_t ParticleEmitter::FirstStepsOutlived(int32_t totalMs) const
{
    // Steps can be left out only if nothing from them could remain. Immortal particles never
    // leave, existing ones would miss their ageing, and without a positive speed nothing grows old
    // and the division below has no meaning.
    if (m_immortal || !m_particles.empty() || !(m_speed > 0.0f))
        return 0;
    // The longest a particle can live, in milliseconds of updates: a life is drawn at most six
    // spreads above its base, and never below 0.1 s.
    const double longest = std::max(double(m_life.base) + 6.0 * std::fabs(double(m_life.spread)), 0.1);
    // Age grows by speed times time, so a faster emitter outlives its particles sooner. A life of
    // 2 with spread 0.5 gives at most 5 s, which at speed 2 is 2500 ms. Of 10000 ms, 7500 less one
    // step can then go, rounded down to whole steps.
    const double lived = longest * 1000.0 / double(m_speed);
    // An infinite or NaN life, or a speed so small that the quotient overflows, leaves every step
    // in.
    if (!std::isfinite(lived))
        return 0;
    // A step's particles have aged by every later step, so those of a step that ends more than a
    // life before the update's end are gone by then: such steps are left out, whole, one more kept.
    const double outlived = double(totalMs) - lived - double(TimeShiftStep);
    if (outlived < double(TimeShiftStep))
        return 0;
    return int32_t(outlived / TimeShiftStep) * TimeShiftStep;
}

void ParticleEmitter::Step(int32_t timeMs)
{
    // A hidden emitter is frozen in the tool: it neither emits nor ages its particles, and the
    // time is not made up later.
    if (GetToolMode() && (GetAttributes() & HiddenInTool))
        return;
    // Emission comes before the update, so particles made now also move by this step's whole dt.
    // Speed scales both ageing and motion, while Emit also needs the unscaled time for its time
    // shift.
    const float dt = m_speed * float(timeMs) * 0.001f;
    Emit(timeMs, dt);

    // Collected once per step because the transforms are the same for all the particles. The array
    // has room for MaxMagnets, where CollectMagnets stops.
    Magnet magnets[MaxMagnets];
    const int magnetCount = CollectMagnets(magnets);
    // Order is kept: the survivors move down over the dead.
    size_t kept = 0;
    for (size_t i = 0; i < m_particles.size(); ++i) {
        Particle& particle = m_particles[i];
        UpdateParticle(particle, dt, magnets, magnetCount);
        if (!m_immortal && particle.age > particle.life)
            continue;
        // Until the first death the two indices are equal and nothing is copied. With the second
        // of four dead, the third and fourth move to places 1 and 2.
        if (kept != i)
            m_particles[kept] = particle;
        ++kept;
    }
    // The change has to be counted before the resize, while size() still gives the old number.
    CountParticles(m_particles.size(), kept);
    m_particles.resize(kept);
}

void ParticleEmitter::Emit(int32_t timeMs, float dt)
{
    const int live = GetParticleCount();
    // For mortal particles m_number is a rate per second of emitter time: 10 a second at a dt of
    // 0.05 owes half a particle per step, and the remainder carries it until a whole one is due.
    if (!m_immortal) {
        float owed = m_number * dt;
        // An unknown rate of -1 becomes the largest unsigned value and so does not count as slow.
        // At a slow rate, 10 particles a second fall to about 4.
        if (static_cast<unsigned>(g_frameRateSource()) <= SlowFrameRate)
            owed *= SlowFrameRateShare;
        m_remainder += owed;
    } else {
        // For immortal particles m_number is the population to reach and hold, not a rate.
        float number = m_number;
        if (number > float(g_particleLimit)) {
            WarnOnce(WarnedParticles, "Step",
                     Sprintf("asks for %g particles; at most %d are kept", double(number), g_particleLimit));
            number = float(g_particleLimit);
        }
        // With a time shift the population fills evenly over it: 100 particles and 2 s owe 2.5 in
        // a 50 ms step and are complete after 40 steps. Without one, all are owed at once.
        if (m_timeShift > 0.0f)
            m_remainder += float(timeMs) * 0.001f / m_timeShift * number;
        else
            m_remainder = number;
        // No more is owed than is missing, so a full emitter owes nothing although the line above
        // adds to the remainder on every step.
        m_remainder = std::min(m_remainder, number - float(live));
        // When the number was lowered, the surplus leaves from the front, where the oldest are,
        // since new particles are appended. With 50 live and 30.7 asked for, 30 stay and the first
        // 20 go.
        if (number < float(live)) {
            const int keep = number > 0.0f ? int(number) : 0;
            m_particles.erase(m_particles.begin(), m_particles.begin() + (live - keep));
            CountParticles(size_t(live), size_t(keep));
        }
    }
    // Written as a negated comparison so that a NaN remainder also returns here, before it is
    // turned into a count.
    if (!(m_remainder >= 1.0f))
        return;

    // What is owed is paid at once: whole particles now, the fraction later.
    const float whole = std::floor(m_remainder);
    // Infinity minus infinity is NaN, which would stay in the remainder and stop emission for
    // good.
    m_remainder = std::isinf(whole) ? 0.0f : m_remainder - whole;
    if (!ParticleSpawningEnabled)
        return;
    // Room is negative when the limit was lowered below the live count. The minimum is taken in
    // float, so a huge debt is cut down before it becomes an int.
    const int room = g_particleLimit - GetParticleCount();
    int count = int(std::min(whole, float(std::max(room, 0))));
    if (whole > float(room))
        WarnOnce(WarnedParticles, "Step",
                 Sprintf("owes more than %d live particles; the rest are dropped", g_particleLimit));
    // The places are counted as live before the particles exist. Every path from here on must
    // reach the last line of this method, which gives back what was not used: with 5 taken and 3
    // made, the counter falls by 2.
    const int reserved = ReserveParticles(count);
    if (reserved < count)
        WarnOnce(WarnedTotalParticles, "Step",
                 Sprintf("owes more particles than the %d all emitters keep live; the rest are dropped",
                         g_totalParticleLimit));
    count = reserved;

    // The frame particles are emitted in, the same for all of this step.
    Matrix32 frame;
    // This colour serves parent linkage, where particles stay in the emitter's own coordinates and
    // the frame is left as constructed. Root linkage replaces it below with the world colour at
    // the moment of emission.
    Color color = m_secondMode ? Color(0xFFFFFFFFu) : GetColor();
    float scale = 1.0f;
    if (m_linkage == ParticlesLinkage::Root) {
        const RenderState world = GetWorldRenderState();
        frame = world.matrix;
        color = world.color;
        // The square root of the determinant's size is one scale for both axes: an emitter
        // stretched 2 by 8 gives 4. SpawnParticle applies it to speed, zoom, wind and gravity.
        if (m_secondMode)
            scale = std::sqrt(std::fabs(frame.m00 * frame.m11 - frame.m01 * frame.m10));
    }
    // Subtracting the mapped origin removes the translation and leaves the direction. In an
    // unturned frame it is (0, -1), an angle of -90 degrees, so a heading of 0 travels towards
    // negative y.
    const Vector2 up = frame.TransformPoint(Vector2(0.0f, -1.0f)) - frame.TransformPoint(Vector2(0.0f, 0.0f));
    const EmissionFrame emission{frame, color, scale, std::atan2(up.y, up.x) * RadiansToDegrees};

    const size_t before = m_particles.size();
    for (; count > 0; --count) {
        Particle particle;
        // A failed spawn uses up its turn and is not tried again.
        if (!SpawnParticle(particle, emission))
            continue;
        // With no time and no magnets this moves nothing on, but fills in the effective values,
        // the first frame and the position from the template's state at birth.
        UpdateParticle(particle, 0.0f, nullptr, 0);
        m_particles.push_back(particle);
    }
    // The room taken for particles that were not made goes back.
    CountParticles(size_t(reserved), m_particles.size() - before);
}

// Advances the caller's heading as well as returning a point, so successive points turn from one
// another and the heading must be kept with the particle.
Vector2 ParticleEmitter::NextRandomMotionPoint(float& heading) const
{
    heading += m_randMotionRotation.GetUniform();
    // A radius given without a spread uses its base as the spread, so the distances still vary.
    RandomPair radius = m_randMotionRadius;
    if (radius.spread == 0.0f)
        radius.spread = radius.base;
    const float length = std::fabs(radius.GetGaussian());
    float cosine;
    const float sine = Sine(heading, cosine);
    Vector2 point(cosine * length, sine * length);
    // One axis is multiplied and the other divided, which keeps the area covered: with a ratio of
    // 2, (3, 4) becomes (6, 2). A ratio of zero or less is ignored, which also avoids the division
    // by zero.
    if (m_randMotionAspectRatio > 0.0f && m_randMotionAspectRatio != 1.0f) {
        point.x *= m_randMotionAspectRatio;
        point.y /= m_randMotionAspectRatio;
    }
    return point;
}

// Fills p and returns whether it can be used; on false its contents are incomplete and the caller
// drops it. The template and emission type are checked after the draws, so a particle refused
// there has used random numbers too.
bool ParticleEmitter::SpawnParticle(Particle& p, const EmissionFrame& emission)
{
    const ActorCollection& children = GetChildren();
    if (children.GetCount() == 0)
        return false;
    const float s = emission.scale;

    // The draws, in this order, so that a seeded random stream repeats an effect.
    p.speed = m_velocity.GetGaussian() * s;
    p.zoom = m_zoom.GetGaussian() * s;
    const RandomPair stretch(0.0f, m_aspectRatio.spread > 0.0f ? m_aspectRatio.spread : 0.0f);
    // Separate statements fix which draw comes first; inside one expression C++ would leave the
    // order open.
    const float g1 = stretch.GetGaussian();
    const float g2 = stretch.GetGaussian();
    // Stretching and squeezing are equally likely. With base 1 and draws of 0.5 and 0.25 the
    // aspect is 1.5 / 1.25 = 1.2.
    p.aspect = (std::fabs(g1) + 1.0f) * m_aspectRatio.base / (std::fabs(g2) + 1.0f);
    p.windDirection = m_windDirection.GetUniform();
    p.windAmount = m_windAmount.GetGaussian() * s;
    p.gravityRate = 0.0f;
    p.gravitySpeed = 0.0f;
    p.gravityAmount = m_gravityAmount.GetGaussian() * s;
    p.gravityDirection = m_gravityDirection.GetGaussian();
    p.magnetAmount = m_magnetAmount.GetGaussian();
    // UpdateParticle divides the age by the life, so the life must not be zero. FirstStepsOutlived
    // assumes the same least value; change both together.
    p.life = std::max(m_life.GetGaussian(), 0.1f);
    p.age = 0.0f;
    p.angularVelocity = m_angularVelocity.GetGaussian();
    p.orientation = m_orientation.GetUniform();
    p.spin = m_spin.GetGaussian();
    p.color = p.effectiveColor = emission.color;
    p.effectiveAspect = std::max(p.aspect, 0.001f);
    p.effectiveZoom = p.zoom;

    p.wanderingHeading = (RandomFloat(0) - 0.5f) * 360.0f;
    // Four control points of a curve around the base position. The second is the origin, so the
    // particle starts where it was emitted and wanders off from there.
    p.wanderingPoints[0] = NextRandomMotionPoint(p.wanderingHeading);
    p.wanderingPoints[1] = Vector2(0.0f, 0.0f);
    p.wanderingPoints[2] = NextRandomMotionPoint(p.wanderingHeading);
    p.wanderingPoints[3] = NextRandomMotionPoint(p.wanderingHeading);
    p.wanderingSpeed = m_randMotionSpeed.GetGaussian();
    p.wanderingParameter = 0.0f;
    p.animationFrame = 0.0f;

    const Vector2 size = GetSize();
    // The middle of the emitter, used as it is for a point. A line keeps the middle height and
    // replaces x.
    Vector2 local(size.x * 0.5f, size.y * 0.5f);
    float heading;
    switch (m_shape) {
    case EmitterShape::Line:
        local.x = RandomFloat(0) * size.x;
        heading = m_direction.GetUniform();
        break;
    case EmitterShape::Ellipse: {
        const float angle = RandomFloat(0) * 360.0f;
        float cosine;
        const float sine = Sine(angle, cosine);
        // Maps the circle's -1..1 to 0..1 of the size, so particles start on the outline, not
        // inside it. An angle of 0 gives the right edge at half height.
        local = Vector2((cosine + 1.0f) * 0.5f * size.x, (sine + 1.0f) * 0.5f * size.y);
        // Direction 0 points away from the centre.
        heading = m_direction.GetUniform() + angle;
        break;
    }
    case EmitterShape::Area: {
        // Drawn into variables first, because the order in which the arguments of a call are
        // evaluated is not fixed and x must always take the first number.
        const float rx = RandomFloat(0);
        const float ry = RandomFloat(0);
        local = Vector2(rx * size.x, ry * size.y);
        heading = m_direction.GetUniform();
        break;
    }
    default: // Point
        heading = m_direction.GetUniform();
        break;
    }
    p.direction = heading + emission.up;
    const Vector2 position = emission.matrix.TransformPoint(local);

    p.particleTemplate = nullptr;
    // Children that are not templates, or are hidden in the tool, are refused and another is
    // picked. Ten tries bound the search, so with one suitable child among two, about one particle
    // in a thousand is not made.
    for (int tries = 0; tries < 10 && !p.particleTemplate; ++tries) {
        auto* candidate = DynamicCast<ParticleTemplate>(children.Get(uint32_t(RandomInt(int(children.GetCount())))));
        if (candidate && !(candidate->GetAttributes() & HiddenInTool))
            p.particleTemplate = candidate;
    }
    if (!p.particleTemplate)
        return false;

    // Without either bit there is no way to send the particle. Type 2 keeps its direction, type 1
    // turns it round, and type 3 tosses a coin; types 1 and 2 draw no number here.
    const int32_t type = static_cast<int32_t>(m_emissionType);
    if (type == 0)
        return false;
    if (type == 1 || ((type & 1) && RandomInt(2) == 0))
        p.direction += 180.0f;

    // Until the particle has really moved, the direction of travel stands in for its track.
    p.trackDirection = p.direction;
    p.position = p.basePosition = position;
    return true;
}

void ParticleEmitter::UpdateParticle(Particle& p, float dt, const Magnet* magnets, int magnetCount) const
{
    // Sampled at the age before this step, so the first update sees the template's state at birth.
    const ParticleTemplateState s = p.particleTemplate->SampleState(p.age / p.life);

    p.age += dt;
    // An immortal particle starts its life over instead of ending it: an age of 2.3 in a life of 2
    // becomes 0.3.
    if (m_immortal && p.life > 0.0f)
        p.age = std::fmod(p.age, p.life);
    p.animationFrame = AdvanceFrame(p.animationFrame, s, dt);

    // The angles are read before the direction turns, so this step still travels along the old
    // heading and the turn shows in the next.
    float windCos, gravityCos, directionCos;
    const float windSin = Sine(p.windDirection, windCos);
    const float gravitySin = Sine(p.gravityDirection, gravityCos);
    const float directionSin = Sine(p.direction, directionCos);

    p.direction += p.angularVelocity * s.angularVelocity * dt;
    // The amount builds up the acceleration and that the speed, so the fall grows faster than
    // under steady gravity. With an amount of 10 and steps of 1 s, the speed is 10, then 30, then
    // 60.
    p.gravityRate += p.gravityAmount * s.gravityAmount * dt;
    p.gravitySpeed += p.gravityRate * dt;
    const float travel = p.speed * s.velocity * dt;
    const float drift = p.windAmount * s.windAmount * dt;
    const float fall = p.gravitySpeed * dt;
    p.basePosition.x += directionCos * travel + windCos * drift + gravityCos * fall;
    p.basePosition.y += directionSin * travel + windSin * drift + gravitySin * fall;

    p.orientation += p.spin * s.spin * dt;
    p.effectiveZoom = p.zoom * s.scale;
    p.effectiveAspect = std::max(p.aspect * s.aspectRatio, 0.001f);
    p.effectiveColor = Color::Modulate(p.color, s.color);
    p.effectiveMagnetAmount = p.magnetAmount * s.magnetAmount;

    // Magnets act after the particle's own motion and need the effective amount set just above.
    // They change the base position, so their pull lasts, unlike the wandering offset, which is
    // worked out afresh.
    for (int i = 0; i < magnetCount; ++i)
        ApplyMagnet(p, magnets[i], dt);

    Vector2 offset(0.0f, 0.0f);
    if (p.wanderingSpeed > 0.0f) {
        p.wanderingParameter += p.wanderingSpeed * dt;
        // The end of the finished piece becomes the start of the next, so the path does not jump.
        // The points have to move down in this order, before the fourth is drawn anew. One update
        // passes at most one piece, and what goes beyond 1 is dropped.
        if (p.wanderingParameter >= 1.0f) {
            p.wanderingPoints[0] = p.wanderingPoints[1];
            p.wanderingPoints[1] = p.wanderingPoints[2];
            p.wanderingPoints[2] = p.wanderingPoints[3];
            p.wanderingParameter = 0.0f;
            p.wanderingPoints[3] = NextRandomMotionPoint(p.wanderingHeading);
        }
        offset = CatmullRomVector2(p.wanderingParameter, p.wanderingPoints[0], p.wanderingPoints[1],
                                   p.wanderingPoints[2], p.wanderingPoints[3]);
    }
    // Must be taken before the position is overwritten. It includes the wandering and the magnets'
    // pull, so the track follows the visible path.
    const Vector2 moved = p.basePosition + offset - p.position;
    p.position = p.basePosition + offset;
    // Tiny moves keep the last track direction, since their angle would be mostly rounding noise
    // and a particle at rest would snap to 0.
    if (m_alongTrackOrientation && (std::fabs(moved.x) >= 0.001f || std::fabs(moved.y) >= 0.001f))
        p.trackDirection = std::atan2(moved.y, moved.x) * RadiansToDegrees;
}

// Magnets -------------------------------------------------------------------------------------

int ParticleEmitter::CollectMagnets(Magnet* magnets) const
{
    // Magnets are looked for among the emitter's siblings, in child order; those beyond MaxMagnets
    // have no effect.
    const Actor* parent = GetParent();
    if (!parent)
        return 0;
    const bool root = m_linkage == ParticlesLinkage::Root;
    const Matrix32 local = root ? Matrix32() : GetLocalTransform();
    int count = 0;
    for (const auto& entry : parent->GetChildren()) {
        if (count == MaxMagnets)
            break;
        const auto* magnet = DynamicCast<ParticlesMagnet>(entry.item);
        if (!magnet)
            continue;
        // The entry is filled in before it is known to be usable. Count grows only at the end, so
        // the next magnet overwrites a refused one.
        Magnet& m = magnets[count];
        if (root) {
            m.fromMagnet = magnet->GetWorldTransform();
            m.toMagnet = m.fromMagnet.GetInverse();
        } else {
            // Here particles are in the emitter's coordinates, so a point goes through the
            // emitter's transform to the shared parent and then back through the magnet's. Neither
            // needs its world transform.
            m.toMagnet = local.Multiply(magnet->GetLocalTransform().GetInverse());
            m.fromMagnet = m.toMagnet.GetInverse();
        }
        // A magnet squashed flat has no inside to map particles into: it pulls nothing.
        if (!IsRegular(m.toMagnet) || !IsRegular(m.fromMagnet))
            continue;
        m.size = magnet->GetSize();
        m.strength = magnet->GetStrength();
        m.attenuation = magnet->GetAttenuation();
        ++count;
    }
    return count;
}

void ParticleEmitter::ApplyMagnet(Particle& p, const Magnet& magnet, float dt)
{
    Vector2 q = magnet.toMagnet.TransformPoint(p.basePosition);
    const float w = magnet.size.x;
    const float h = magnet.size.y;
    if (q.x > 0.0f && q.x < w && q.y > 0.0f && q.y < h) {
        // Inside: out to the nearest edge.
        const float d = w - q.x;
        // Coordinates are the magnet's own, with its box from 0 to size. In a box of 100 by 50,
        // (90, 20) is 10 from the right edge and 20 from the top, so it goes to (100, 20). Ties,
        // such as the centre of a square, fall through to the bottom.
        if (q.x < q.y && q.x < d && q.x < h - q.y)
            q.x = 0.0f;
        else if (q.x > q.y && q.y < d && q.y < h - q.y)
            q.y = 0.0f;
        else if (q.x > d && q.y > d && d < h - q.y)
            q.x = w;
        else
            q.y = h;
    } else {
        // From outside, limiting each coordinate gives the nearest point of the box: (130, 20)
        // becomes (100, 20).
        q.x = Limit(q.x, 0.0f, w);
        q.y = Limit(q.y, 0.0f, h);
    }
    Vector2 delta = magnet.fromMagnet.TransformPoint(q) - p.basePosition;
    // Normalize returns the squared length, as its uses below show, and leaves delta with a length
    // of 1.
    const float d2 = delta.Normalize();
    // On the target already: there is no direction to pull in (and no distance to divide by).
    if (!(d2 > 0.0f))
        return;
    float strength = magnet.strength;
    // Half the exponent on the squared distance gives the distance to the full power: at distance
    // 4 with attenuation 2, 16 to the power 1 divides the strength by 16. A tiny attenuation skips
    // this, and the pull is the same at every distance.
    if (magnet.attenuation > 0.0001f)
        strength /= std::pow(d2, magnet.attenuation * 0.5f);
    float step = p.effectiveMagnetAmount * strength * dt;
    if (std::isnan(step)) // no amount or no time times an infinite pull
        step = 0.0f;
    // Compared as squares, so the root is needed only when the step is too long: at distance 4 a
    // step of 6 is cut to 4. Without this the particle would swing around the edge.
    if (d2 < step * step)
        step = std::sqrt(d2); // never past the target
    p.basePosition += delta * step;
}

// Drawing -------------------------------------------------------------------------------------

RenderState ParticleEmitter::ComputeRenderState(const RenderState& parent) const
{
    RenderState state = Graphic::ComputeRenderState(parent);
    // The emitter's own blend mode replaces the one from the base class, and both Render and
    // SubmitToRenderList read it from the state.
    state.blendMode = GetBlendMode();
    return state;
}

void ParticleEmitter::Render(const RenderState& state)
{
    if (m_particles.empty())
        return;
    const bool root = m_linkage == ParticlesLinkage::Root;
    // Root-linked particles are in world coordinates already.
    if (root)
        SetRendererBlendMode(state.blendMode);
    else
        BeginRender(state);
    PlatformRenderer& renderer = RendererSubsystem::Get();
    const int drawMode = BlendModeToDrawMode(state.blendMode);
    for (const Particle& p : m_particles) {
        const ParticleTemplate& t = *p.particleTemplate;
        const std::vector<ManagedTexture*>& textures = t.GetFrameTextures();
        if (textures.empty())
            continue;
        // Frames count from 1 and textures from 0, so 3.7 shows texture 2. The clamp covers frames
        // outside the list, and 64 bits keep the subtraction from overflowing at the smallest int.
        const int64_t frame = TruncateToInt32(p.animationFrame);
        const size_t index = size_t(std::clamp<int64_t>(frame - 1, 0, int64_t(textures.size()) - 1));
        ManagedTexture* texture = textures[index];
        if (!texture)
            continue;
        // Root-linked particles already took on the world colour when emitted, so applying the
        // state's colour would count it twice.
        const Color color = root ? p.effectiveColor : Color::Modulate(p.effectiveColor, state.color);
        if (color.GetAlpha() == 0)
            continue;
        // Regions share the textures' index and are given as fractions: 0.25 to 0.5 of a texture
        // 256 wide is 64.
        const Aabb2& region = t.GetFrameRegions()[index];
        const Vector2 size((region.max.x - region.min.x) * float(texture->GetWidth()),
                           (region.max.y - region.min.y) * float(texture->GetHeight()));
        // The aspect widens and flattens by the same factor, so the area depends on the zoom
        // alone: aspect 2 at zoom 1 gives 2 by 0.5. UpdateParticle keeps the aspect at 0.001 or
        // more, which makes the division possible.
        const Vector2 scale(p.effectiveAspect * p.effectiveZoom, p.effectiveZoom / p.effectiveAspect);
        const float rotation = m_alongTrackOrientation ? p.orientation + p.trackDirection : p.orientation;
        renderer.DrawTexturedRectCentered2d(texture, p.position, size, region.min, region.max, rotation, scale,
                                            color, drawMode);
    }
    if (!root)
        EndRender();
}

void ParticleEmitter::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    if (m_particles.empty() || !list)
        return;
    // A texture is named only when every particle must use the same one, with a single template of
    // a single frame. Otherwise it stays null, since the particles may differ.
    Texture* texture = nullptr;
    const ActorCollection& children = GetChildren();
    if (children.GetCount() == 1)
        if (const auto* t = DynamicCast<ParticleTemplate>(children.Get(0)); t && t->GetFrameTextures().size() == 1)
            texture = t->GetFrameTextures()[0];
    list->Add(this, state, texture, BlendModeToDrawMode(state.blendMode), int(state.blendMode));
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::ParticleEmitter);
QEL_REGISTER_CLASS(Qel::ParticleEmitter2);
// Shape and EmissionType are registered as animatable and have enum types of their own, so their
// animators are registered here. ParticlesLinkage is not animatable and has none.
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::EmitterShape>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::EmissionType>);
