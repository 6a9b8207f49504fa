// 10,000 live particles: what the emitter costs per frame to update and to submit for drawing,
// against the same particle motion in a plain struct-of-arrays loop in the same process. The
// emitter emits 5,000 particles a second that live 2 s on average; they fly, turn, spin, fall,
// drift and wander. Its template is plain in one case and animated over the particle's life in
// the other (scale and colour), where every particle interpolates the template's snapshots. The
// plain loop keeps the same fields in arrays, takes the template's values as constants, draws the
// same random numbers when it spawns and removes the dead by moving the last particle into their
// place. Submitting: the emitter draws through the renderer (the device gathers same-state
// quads) and, for comparison, with gathering off; the plain loop writes the triangles of all
// quads itself and hands them over as one draw.

#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/ParticleTemplate.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/PyraSources/Common/ManagedTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/BatchingDevice.h"

#include "BenchSupport.h"
#include "BenchQuick.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace Qel;
using Bench::Median;

namespace {

constexpr int Width = 1024, Height = 768;
constexpr float Number = 5000.0f; // a second
// The emitters take this step as whole milliseconds, the plain loop as seconds: 16 becomes 0.016,
// so at 5,000 a second each step spawns about 80 particles.
constexpr int FrameMs = 16;
// One more round than this is run, because the first is left untimed.
const int Rounds = Bench::Scaled(12, 1);
// Keep this at 4 or more: submitting runs a quarter as many frames, so 3 would give 3 / 4 = 0
// frames and leave no samples for the median.
const int FramesPerRound = Bench::Scaled(40, 4);
constexpr float DegreesToRadians = 0.017453292519943295f;

// The emitter's settings, shared by both sides.
const RandomPair Life{2.0f, 0.15f};
const RandomPair Velocity{60.0f, 8.0f};
const RandomPair Direction{0.0f, 360.0f};
const RandomPair AngularVelocity{0.0f, 15.0f};
const RandomPair Spin{0.0f, 40.0f};
const RandomPair Orientation{0.0f, 360.0f};
const RandomPair GravityAmount{10.0f, 0.0f};
const RandomPair GravityDirection{90.0f, 0.0f};
const RandomPair WindAmount{5.0f, 1.0f};
const RandomPair WindDirection{0.0f, 20.0f};
const RandomPair Zoom{0.1f, 0.02f};
const RandomPair RandMotionSpeed{1.0f, 0.2f};
const RandomPair RandMotionRadius{10.0f, 2.0f};
const RandomPair RandMotionRotation{0.0f, 360.0f};

// The same motion in arrays: a plain loop with the template's values as constants.
class PlainParticles {
public:
    // Spawns first and then moves everything by the full step, so a particle born in this call is
    // already dt old when the call ends.
    void Update(float dt)
    {
        // The fraction of a particle left over is carried to the next call: a step of 0.0005 s
        // adds 2.5, spawns two and keeps 0.5.
        m_remainder += Number * dt;
        while (m_remainder >= 1.0f) {
            Spawn();
            m_remainder -= 1.0f;
        }
        // Counts the particles still alive during the pass. The arrays keep their full length
        // until Resize, so entries from n on are leftovers of moved or dead particles.
        size_t n = age.size();
        for (size_t i = 0; i < n;) {
            age[i] += dt;
            float wc, gc, dc;
            // FastSinCos returns the sine and writes the cosine to its second argument. The
            // direction's pair is taken before the turn below, so this step still travels along
            // the old direction.
            const float ws = FastSinCos(windDirection[i] * DegreesToRadians, wc, true);
            const float gs = FastSinCos(gravityDirection[i] * DegreesToRadians, gc, true);
            const float ds = FastSinCos(direction[i] * DegreesToRadians, dc, true);
            direction[i] += angularVelocity[i] * dt;
            // Gravity is summed twice before it moves anything: the amount raises the rate, and
            // the rate raises the speed. With an amount of 10 and a step of 0.016, the first
            // update gives a rate of 0.16 and a speed of 0.00256.
            gravityRate[i] += gravityAmount[i] * dt;
            gravitySpeed[i] += gravityRate[i] * dt;
            const float travel = speed[i] * dt, drift = windAmount[i] * dt, fall = gravitySpeed[i] * dt;
            // The base position leaves out the wandering offset, which is added afresh below.
            // Adding it here would pile the offsets up from frame to frame.
            baseX[i] += dc * travel + wc * drift + gc * fall;
            baseY[i] += ds * travel + ws * drift + gs * fall;
            orientation[i] += spin[i] * dt;
            Vector2 offset(0.0f, 0.0f);
            // The speed is a Gaussian draw and may come out at zero or below; such a particle
            // keeps a zero offset and flies without wandering.
            if (wanderingSpeed[i] > 0.0f) {
                wanderingParameter[i] += wanderingSpeed[i] * dt;
                // The curve runs from point 1 to point 2 as the parameter goes from 0 to 1.
                // Shifting the points makes the old end the new start, so the path stays unbroken;
                // at a speed of 1 this happens about once a second.
                if (wanderingParameter[i] >= 1.0f) {
                    wandering[i][0] = wandering[i][1];
                    wandering[i][1] = wandering[i][2];
                    wandering[i][2] = wandering[i][3];
                    wanderingParameter[i] = 0.0f;
                    wandering[i][3] = NextPoint(heading[i]);
                }
                offset = CatmullRomVector2(wanderingParameter[i], wandering[i][0], wandering[i][1], wandering[i][2],
                                           wandering[i][3]);
            }
            x[i] = baseX[i] + offset.x;
            y[i] = baseY[i] + offset.y;
            // The last live particle takes the dead one's place, and i stays put because that
            // particle has not been updated yet. With n = 5 and a death at i = 2, particle 4 is
            // copied to index 2, n becomes 4 and index 2 is handled again.
            if (age[i] > life[i]) {
                --n;
                MoveLast(i, n);
                continue;
            }
            ++i;
        }
        Resize(n);
    }

    // The quads' triangles, written here and handed over as one draw.
    void Submit(DX8Renderer& renderer, Texture* texture)
    {
        // Half the width serves both axes, so the quad is square: a 128 pixel texture at zoom 0.1
        // reaches 6.4 units from the centre to each side.
        const float half = float(texture->GetWidth()) * 0.5f;
        const float su = texture->GetUScale(), sv = texture->GetVScale();
        m_vertices.resize(age.size() * 6);
        Host::Gpu::TexturedVertex* v = m_vertices.data();
        for (size_t i = 0; i < age.size(); ++i) {
            float c;
            const float s = FastSinCos(orientation[i] * DegreesToRadians, c, true);
            const float h = half * zoom[i];
            const float ax = c * h, ay = s * h; // the rotated half extents
            // (ax, ay) is the rotated half width and (-ay, ax) the half height at right angles to
            // it. At orientation 0, ax = h and ay = 0, which puts the first corner at (x - h, y -
            // h) and the third at (x + h, y + h).
            const Host::Gpu::TexturedVertex corners[4] = {
                {x[i] - ax + ay, y[i] - ay - ax, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                {x[i] + ax + ay, y[i] + ay - ax, 0.0f, 0xFFFFFFFFu, su, 0.0f},
                {x[i] + ax - ay, y[i] + ay + ax, 0.0f, 0xFFFFFFFFu, su, sv},
                {x[i] - ax - ay, y[i] - ay + ax, 0.0f, 0xFFFFFFFFu, 0.0f, sv}};
            // Two triangles that share the diagonal from corner 0 to corner 2.
            for (int k : {0, 1, 2, 0, 2, 3})
                *v++ = corners[k];
        }
        // The draw below goes straight to the device, so the texture and blending have to be set
        // first.
        renderer.SetCurrentTexture(texture, 0);
        renderer.EnableAlphaBlending(true);
        renderer.SetBlendFactors(BlendSrcAlpha, BlendInvSrcAlpha);
        renderer.GetCurrentDevice().Draw(Host::Gpu::Topology::TriangleList, Host::Gpu::Layout::Textured,
                                         m_vertices.data(), int(m_vertices.size()));
    }

    size_t Count() const { return age.size(); }

private:
    // Turns the heading it is given and leaves it turned, so successive points of one particle
    // follow on from each other. The result is an offset around the base position, not a place on
    // the screen.
    Vector2 NextPoint(float& h) const
    {
        h += RandMotionRotation.GetUniform();
        // A negative draw would put the point on the opposite side of the heading; the absolute
        // value keeps it a distance.
        const float r = std::fabs(RandMotionRadius.GetGaussian());
        float c;
        const float s = FastSinCos(h * DegreesToRadians, c, true);
        return {c * r, s * r};
    }

    // Pushes exactly one value to each per-particle array, so that one index means the same
    // particle in all of them. MoveLast and Resize rely on this.
    void Spawn()
    {
        // The emitter's draws, in its order.
        speed.push_back(Velocity.GetGaussian());
        zoom.push_back(Zoom.GetGaussian());
        const RandomPair none(0.0f, 0.0f);
        none.GetGaussian(); // the aspect's two
        none.GetGaussian();
        windDirection.push_back(WindDirection.GetUniform());
        windAmount.push_back(WindAmount.GetGaussian());
        gravityRate.push_back(0.0f);
        gravitySpeed.push_back(0.0f);
        gravityAmount.push_back(GravityAmount.GetGaussian());
        gravityDirection.push_back(GravityDirection.GetGaussian());
        none.GetGaussian(); // the magnet amount
        // The floor keeps an extreme draw from giving a zero or negative life. At 0.016 s a step,
        // a life of 0.1 s ends in the seventh update, when the age reaches 0.112.
        life.push_back(std::max(Life.GetGaussian(), 0.1f));
        age.push_back(0.0f);
        angularVelocity.push_back(AngularVelocity.GetGaussian());
        orientation.push_back(Orientation.GetUniform());
        spin.push_back(Spin.GetGaussian());
        heading.push_back((RandomFloat(0) - 0.5f) * 360.0f);
        std::array<Vector2, 4> points;
        points[0] = NextPoint(heading.back());
        points[2] = NextPoint(heading.back());
        points[3] = NextPoint(heading.back());
        wandering.push_back(points);
        wanderingSpeed.push_back(RandMotionSpeed.GetGaussian());
        wanderingParameter.push_back(0.0f);
        // Shifts the drawn angle by a quarter turn: a draw of 90 becomes 0, which is travel along
        // positive x.
        direction.push_back(Direction.GetUniform() - 90.0f);
        // The result is dropped; the call is made for the draw alone.
        RandomInt(1);
        baseX.push_back(float(Width) / 2.0f);
        baseY.push_back(float(Height) / 2.0f);
        x.push_back(baseX.back());
        y.push_back(baseY.back());
    }

    // Must name every per-particle array. One left out would keep its length and its old entries
    // when a particle dies, and its indices would no longer match the others. The vertices stay
    // out, as they hold six entries per particle and Submit rebuilds them. The callback has to be
    // generic, since wandering has another element type.
    template <class F>
    void ForEachArray(F f)
    {
        f(age), f(life), f(speed), f(zoom), f(windDirection), f(windAmount), f(gravityRate), f(gravitySpeed);
        f(gravityAmount), f(gravityDirection), f(angularVelocity), f(orientation), f(spin), f(heading);
        f(wandering), f(wanderingSpeed), f(wanderingParameter), f(direction), f(baseX), f(baseY), f(x), f(y);
    }
    // Copies without shortening anything; Update lowers its own count and calls Resize once after
    // the pass.
    void MoveLast(size_t to, size_t last)
    {
        ForEachArray([&](auto& a) { a[to] = a[last]; });
    }
    void Resize(size_t n)
    {
        ForEachArray([&](auto& a) { a.resize(n); });
    }

    // Angles are in degrees and times in seconds.
    std::vector<float> age, life, speed, zoom, windDirection, windAmount, gravityRate, gravitySpeed;
    std::vector<float> gravityAmount, gravityDirection, angularVelocity, orientation, spin, heading;
    std::vector<std::array<Vector2, 4>> wandering;
    std::vector<float> wanderingSpeed, wanderingParameter, direction, baseX, baseY, x, y;
    // Kept between calls so that its memory is reused from frame to frame.
    std::vector<Host::Gpu::TexturedVertex> m_vertices;
    // Particles owed but not yet spawned; below 1 whenever Update returns.
    float m_remainder = 0.0f;
};

// Both variants differ only in the template's animators. The caller gets a plain pointer and must
// not use it after the scene's children are cleared.
ParticleEmitter* MakeEmitter(Scene& scene, bool animated)
{
    auto* emitter = new ParticleEmitter;
    scene.GetChildren().Add(emitter);
    emitter->SetPosition({float(Width) / 2.0f, float(Height) / 2.0f});
    // With no extent the emitter is a point at the centre of the view, the same spot where the
    // plain loop spawns.
    emitter->SetSize({0.0f, 0.0f});
    emitter->SetNumber(Number);
    // The plain loop gets the same 4 seconds in main, by 250 updates before the timing starts.
    emitter->SetTimeShift(4.0f);
    emitter->SetLife(Life);
    emitter->SetVelocity(Velocity);
    emitter->SetDirection(Direction);
    emitter->SetAngularVelocity(AngularVelocity);
    emitter->SetSpin(Spin);
    emitter->SetOrientation(Orientation);
    emitter->SetGravityAmount(GravityAmount);
    emitter->SetGravityDirection(GravityDirection);
    emitter->SetWindAmount(WindAmount);
    emitter->SetWindDirection(WindDirection);
    emitter->SetZoom(Zoom);
    emitter->SetRandMotionSpeed(RandMotionSpeed);
    emitter->SetRandMotionRadius(RandMotionRadius);
    emitter->SetRandMotionRotation(RandMotionRotation);
    auto* look = new ParticleTemplate;
    look->SetTexturePath("Bench/Spark.png"); // no such file: the texture manager's 128 x 128 stub
    emitter->GetChildren().Add(look);
    if (animated) {
        auto* scale = new TypedAnimator<float>;
        scale->SetPropertyPath("Scale@Qel::ParticleTemplate");
        // Both animators run from frame 0 to frame 40.
        for (auto [frame, value] : {std::pair{0, 0.2f}, {10, 1.0f}, {30, 1.2f}, {40, 0.0f}})
            scale->GetKeys().AddKey(frame, value, 0);
        look->GetAnimators().Add(scale);
        auto* colour = new TypedAnimator<Color>;
        colour->SetPropertyPath("Color@Qel::ParticleTemplate");
        for (auto [frame, value] : {std::pair{0, Color(0xFFFFFFFFu)}, {20, Color(0xFFFFC080u)}, {40, Color(0x00FF0000u)}})
            colour->GetKeys().AddKey(frame, value, 0);
        look->GetAnimators().Add(colour);
    }
    // No time passes here, but the call comes after the settings, template and animators are in
    // place.
    scene.Update(0);
    return emitter;
}

// The caller times the whole of run, unlike the submit variants, which time a part of their work
// and return it.
struct Timing {
    const char* name;
    std::function<void()> run;
    std::vector<double> ms;
};

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main()
{
    Bench::CreateDefaultHeap();
    Bench::Window window(Width, Height);
    Bench::DiscardingHost host(Width, Height);
    DX8Renderer renderer;
    Bench::StartRenderer(window, renderer, host);
    // The cast is needed to switch gathering off for the third submit variant; without such a
    // device the comparison would mean nothing, so the run stops.
    auto* gathering = dynamic_cast<Host::Gpu::BatchingDevice*>(&renderer.GetCurrentDevice());
    if (!gathering) {
        std::fprintf(stderr, "the renderer's device does not gather draws\n");
        return 1;
    }

    // Has to come before the emitters and the arrays are set up, since spawning draws random
    // numbers.
    SetRandomSeed(2024);
    Scene scene;
    ParticleEmitter* plain = MakeEmitter(scene, false);
    ParticleEmitter* animated = MakeEmitter(scene, true);
    PlainParticles arrays;
    // 4000 / 16 = 250 updates spawn about 20,000 particles, of which roughly the last 2 seconds'
    // worth, 10,000, are still alive.
    for (int i = 0; i < 4000 / FrameMs; ++i)
        arrays.Update(float(FrameMs) * 0.001f);
    scene.AcquireResources();
    // Child 0 is the template MakeEmitter added. The plain loop draws with its texture, so both
    // sides use the same one.
    auto* look = DynamicCast<ParticleTemplate>(plain->GetChildren().Get(0));
    Texture* texture = look->GetFrameTextures().at(0);

    // The inner lambda copies the pointer, because the parameter is gone by the time it is called.
    auto update = [](ParticleEmitter* e) { return [e] { e->Update(FrameMs); }; };
    std::vector<Timing> updates = {
        {"plain struct-of-arrays loop", [&] { arrays.Update(float(FrameMs) * 0.001f); }, {}},
        {"emitter, plain template", update(plain), {}},
        {"emitter, template animated over the life", update(animated), {}},
    };

    // Indexed by the variant number passed to submit, which must match the variant's position in
    // submits. Each run overwrites its count, so the last frame's is printed.
    int drawCalls[3] = {};
    auto submit = [&](int variant, const std::function<void()>& draw) {
        // The variant and the draw function are copied, as they end with the call to submit; the
        // renderer and the counts are main's own and outlive the lambda.
        return [&, variant, draw] {
            renderer.BeginRenderFrame();
            renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Width), float(Height)));
            Host::Gpu::Device& device = renderer.GetCurrentDevice();
            const int callsBefore = device.DrawCalls();
            const auto start = std::chrono::steady_clock::now();
            draw();
            // Has to come before the clock and the call counter are read, or draws still being
            // gathered would be missing from both. Beginning and ending the frame stay outside the
            // measured time.
            device.Flush(); // the gathered vertices handed to GL
            const auto end = std::chrono::steady_clock::now();
            drawCalls[variant] = device.DrawCalls() - callsBefore;
            renderer.EndRenderFrame();
            return Ms(end - start);
        };
    };
    struct SubmitTiming {
        const char* name;
        std::function<double()> run;
        std::vector<double> ms;
    };
    std::vector<SubmitTiming> submits = {
        {"plain loop, its own triangles in one draw", submit(0, [&] { arrays.Submit(renderer, texture); }), {}},
        {"emitter through the renderer", submit(1, [&] { plain->Render(plain->GetWorldRenderState()); }), {}},
        {"emitter, device not gathering",
         submit(2,
                [&] {
                    // Gathering is turned back on at once, so the other variants and the following
                    // frames are not affected.
                    gathering->SetBatching(false);
                    plain->Render(plain->GetWorldRenderState());
                    gathering->SetBatching(true);
                }),
         {}},
    };

    // The variants take turns, so that a machine busy with other work slows them alike.
    for (int round = 0; round < Rounds + 1; ++round) {
        // Each variant advances by the same number of frames per round, so the particle counts
        // stay comparable, and submitting then draws the state these updates left.
        for (Timing& t : updates)
            for (int f = 0; f < FramesPerRound; ++f) {
                const auto start = std::chrono::steady_clock::now();
                t.run();
                // Round 0 only warms up and its times are dropped.
                if (round > 0)
                    t.ms.push_back(Ms(std::chrono::steady_clock::now() - start));
            }
        for (SubmitTiming& s : submits)
            for (int f = 0; f < FramesPerRound / 4; ++f) {
                const double ms = s.run();
                if (round > 0)
                    s.ms.push_back(ms);
            }
    }

    std::printf("live particles: plain loop %zu, emitter %d, animated emitter %d; median of %d frames of %d ms\n",
                arrays.Count(), plain->GetParticleCount(), animated->GetParticleCount(), Rounds * FramesPerRound,
                FrameMs);
    // The first entry is the plain loop, so the factors printed below are relative to it and its
    // own line shows x1.00.
    const double updateBase = Median(updates[0].ms);
    std::printf("update per frame\n");
    for (const Timing& t : updates)
        std::printf("  %-46s %8.3f ms  x%.2f\n", t.name, Median(t.ms), Median(t.ms) / updateBase);
    const double submitBase = Median(submits[0].ms);
    std::printf("submit per frame (until the vertices are handed to GL)\n");
    for (size_t i = 0; i < submits.size(); ++i)
        std::printf("  %-46s %8.3f ms  x%.2f  %5d draw calls\n", submits[i].name, Median(submits[i].ms),
                    Median(submits[i].ms) / submitBase, drawCalls[i]);

    // Resources are released and the texture is unbound while the renderer is still set. Both
    // subsystems are reset before main returns, so that they don't keep referring to its local
    // objects.
    scene.ReleaseResources();
    renderer.SetCurrentTexture(nullptr, 0);
    RendererSubsystem::Set(nullptr);
    scene.GetChildren().Clear();
    renderer.DestroyAllRenderContexts();
    GameRenderWindowSubsystem::Set(nullptr);
    return 0;
}
