// Particle emitters: seeded spawning, emission against the frame rate with the low-rate cut, the
// first update's TimeShift steps, immortal populations, the limits on what data asks for, shapes
// and emission types, motion and forces, frame animation, magnets, templates leaving, linkage,
// and the variant that scales with the world.

#include "SceneTestSupport.h"
#include "Support/LogRecorder.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/ParticleTemplate.h"
#include "QelEngine/Common/ParticlesMagnet.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Scene.h"
#include "Support/VectorNear.h"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ParticleEmitterTests {

using namespace Qel;
using QelTest::AddChild;

int g_fps = 60;
int MeasuredFps()
{
    return g_fps;
}

class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedSource = ParticleEmitter::GetFrameRateSource();
        ParticleEmitter::SetFrameRateSource(&MeasuredFps);
        g_fps = 60;
        SetRandomSeed(20240611);
        scene.SetName("Scene");
        emitter = AddChild<ParticleEmitter>(scene, "Fx");
        particleTemplate = AddChild<ParticleTemplate>(*emitter, "Look");
        // Still particles that live long, unless a test says otherwise.
        emitter->SetVelocity({0.0f, 0.0f});
        emitter->SetDirection({0.0f, 0.0f});
        emitter->SetOrientation({0.0f, 0.0f});
        emitter->SetRandMotionRotation({0.0f, 0.0f});
        emitter->SetLife({100.0f, 0.0f});
        emitter->SetSize({0.0f, 0.0f});
    }

    void TearDown() override
    {
        ParticleEmitter::SetFrameRateSource(m_savedSource);
        ParticleSpawningEnabled = true;
        Actor::SetToolMode(0);
    }

    // One particle, made by a step of no time.
    const Particle& SpawnOne()
    {
        emitter->SetImmortalParticles(true);
        emitter->SetNumber(1.0f);
        emitter->Step(0);
        EXPECT_EQ(emitter->GetParticleCount(), 1);
        return emitter->GetParticles().front();
    }

    // Updates of 10 ms for the seconds given.
    void Run(float seconds)
    {
        for (int i = 0; i < int(std::lround(seconds * 100.0f)); ++i)
            emitter->Update(10);
    }

    Scene scene;
    ParticleEmitter* emitter = nullptr;
    ParticleTemplate* particleTemplate = nullptr;

private:
    ParticleEmitter::FrameRateSource m_savedSource = nullptr;
};

// Spawning -------------------------------------------------------------------------------------

TEST_F(EmitterTest, SeededSpawningRepeatsItselfAndDrawsInItsOrder)
{
    // Every range different, so that draws taken out of order would show.
    emitter->SetVelocity({100.0f, 3.0f});
    emitter->SetZoom({1.0f, 0.1f});
    emitter->SetAspectRatio({2.0f, 0.2f});
    emitter->SetWindDirection({10.0f, 20.0f});
    emitter->SetWindAmount({5.0f, 1.0f});
    emitter->SetGravityAmount({7.0f, 2.0f});
    emitter->SetGravityDirection({90.0f, 4.0f});
    emitter->SetMagnetAmount({3.0f, 0.5f});
    emitter->SetLife({2.0f, 0.3f});
    emitter->SetAngularVelocity({11.0f, 5.0f});
    emitter->SetOrientation({0.0f, 360.0f});
    emitter->SetSpin({45.0f, 6.0f});
    emitter->SetDirection({0.0f, 90.0f});
    emitter->SetRandMotionSpeed({1.0f, 0.25f});
    emitter->SetRandMotionRotation({0.0f, 360.0f});

    SetRandomSeed(77);
    const Particle p = SpawnOne();

    SetRandomSeed(77);
    const float speed = emitter->GetVelocity().GetGaussian();
    const float zoom = emitter->GetZoom().GetGaussian();
    const RandomPair stretch(0.0f, 0.2f);
    const float g1 = stretch.GetGaussian();
    const float g2 = stretch.GetGaussian();
    const float windDirection = emitter->GetWindDirection().GetUniform();
    const float windAmount = emitter->GetWindAmount().GetGaussian();
    const float gravityAmount = emitter->GetGravityAmount().GetGaussian();
    const float gravityDirection = emitter->GetGravityDirection().GetGaussian();
    const float magnetAmount = emitter->GetMagnetAmount().GetGaussian();
    const float life = emitter->GetLife().GetGaussian();
    const float angularVelocity = emitter->GetAngularVelocity().GetGaussian();
    const float orientation = emitter->GetOrientation().GetUniform();
    const float spin = emitter->GetSpin().GetGaussian();
    EXPECT_EQ(p.speed, speed);
    EXPECT_EQ(p.zoom, zoom);
    EXPECT_EQ(p.aspect, (std::fabs(g1) + 1.0f) * 2.0f / (std::fabs(g2) + 1.0f));
    EXPECT_EQ(p.windDirection, windDirection);
    EXPECT_EQ(p.windAmount, windAmount);
    EXPECT_EQ(p.gravityAmount, gravityAmount);
    EXPECT_EQ(p.gravityDirection, gravityDirection);
    EXPECT_EQ(p.magnetAmount, magnetAmount);
    EXPECT_EQ(p.life, life);
    EXPECT_EQ(p.angularVelocity, angularVelocity);
    EXPECT_EQ(p.orientation, orientation);
    EXPECT_EQ(p.spin, spin);

    // The same seed, the same particles; another seed, others.
    auto spawnMany = [&](uint32_t seed) {
        ParticleEmitter other;
        AddChild<ParticleTemplate>(other);
        other.Assign(*emitter);
        other.SetImmortalParticles(true);
        other.SetNumber(20.0f);
        SetRandomSeed(seed);
        other.Update(0);
        other.Update(30);
        std::vector<float> values;
        for (const Particle& q : other.GetParticles())
            values.insert(values.end(), {q.position.x, q.position.y, q.direction, q.speed, q.life, q.orientation,
                                         q.wanderingPoints[3].x, q.wanderingPoints[3].y});
        return values;
    };
    EXPECT_EQ(spawnMany(5), spawnMany(5));
    EXPECT_NE(spawnMany(5), spawnMany(6));
    EXPECT_EQ(spawnMany(5).size(), 20u * 8u);
}

TEST_F(EmitterTest, EmissionFollowsNumberAndDropsTo40PercentAtLowFrameRates)
{
    struct Case {
        int fps;
        int particles;
    } cases[] = {
        {60, 10}, {45, 10}, {-1, 10}, // unknown counts as fast
        {44, 4},  {40, 4},  {0, 4},
    };
    for (const Case& c : cases) {
        g_fps = c.fps;
        emitter->ClearParticles();
        emitter->SetNumber(10.0f);
        // 63 frames of 16 ms: a little over a second.
        for (int frame = 0; frame < 63; ++frame)
            emitter->Update(16);
        EXPECT_EQ(emitter->GetParticleCount(), c.particles) << c.fps << " frames a second";
    }
    // Speed scales the simulation time, emission with it.
    g_fps = 60;
    emitter->ClearParticles();
    emitter->SetSpeed(2.0f);
    for (int frame = 0; frame < 63; ++frame)
        emitter->Update(16);
    EXPECT_EQ(emitter->GetParticleCount(), 20);
}

TEST_F(EmitterTest, TheFirstUpdateSimulatesTimeShiftInStepsOf40Milliseconds)
{
    // 25 particles a second: one in each 40 ms step, each aged by its own step and the later ones.
    emitter->SetNumber(25.0f);
    emitter->SetTimeShift(2.5f);
    emitter->Update(0);
    const std::vector<Particle>& particles = emitter->GetParticles();
    ASSERT_EQ(particles.size(), 62u); // 62 steps of 40 ms and one of 20 ms
    EXPECT_NEAR(emitter->GetEmissionRemainder(), 0.5f, 1e-3f);
    for (size_t i = 0; i < particles.size(); ++i)
        EXPECT_NEAR(particles[i].age, 2.5f - 0.04f * float(i), 1e-4f) << i;
    EXPECT_NEAR(particles.back().age, 0.06f, 1e-5f);

    // Later updates step by the time given.
    emitter->Update(40);
    EXPECT_EQ(emitter->GetParticleCount(), 63);
    EXPECT_NEAR(emitter->GetParticles().front().age, 2.54f, 1e-4f);

    // Without TimeShift the first update is one step of its own time.
    ParticleEmitter plain;
    AddChild<ParticleTemplate>(plain);
    plain.SetLife({100.0f, 0.0f});
    plain.SetNumber(100.0f);
    plain.Update(30);
    ASSERT_EQ(plain.GetParticleCount(), 3);
    EXPECT_NEAR(plain.GetParticles().front().age, 0.03f, 1e-6f);
}

// A first update far ahead of short-lived particles costs what their lives need: the population
// at its end is what a minute of them leaves, but the steps whose particles are all dead by then
// are not simulated (told by the random draws the update made: a spawn takes a fixed number).
TEST_F(EmitterTest, AFirstUpdateFarAheadSimulatesOnlyWhatItsParticlesLive)
{
    // The draws an update made: where the stream it leaves starts in the seeded stream (four
    // values in a row, which one value alone may meet by chance).
    const auto drawsOf = [](const std::function<void()>& update) {
        SetRandomSeed(5);
        update();
        std::vector<float> next(4);
        for (float& value : next)
            value = RandomFloat(0);
        SetRandomSeed(5);
        std::vector<float> stream;
        for (int draws = 0; draws < 10'000'000; ++draws) {
            stream.push_back(RandomFloat(0));
            if (stream.size() >= 4 && std::equal(next.begin(), next.end(), stream.end() - 4))
                return draws - 3;
        }
        return -1;
    };
    emitter->SetNumber(1000.0f);
    emitter->SetLife({0.5f, 0.05f});
    emitter->SetTimeShift(60.0f);
    emitter->SetSpeed(2.0f); // particles age twice as fast: a life is over in half the time
    const int drawsFarAhead = drawsOf([&] { emitter->Update(0); });
    const int farAhead = emitter->GetParticleCount();

    ParticleEmitter& near = *AddChild<ParticleEmitter>(scene, "Near");
    AddChild<ParticleTemplate>(near);
    near.SetNumber(1000.0f);
    near.SetLife({0.5f, 0.05f});
    near.SetTimeShift(1.0f);
    near.SetSpeed(2.0f);
    const int drawsNear = drawsOf([&] { near.Update(0); });
    ASSERT_GE(drawsNear, 0);
    ASSERT_GE(drawsFarAhead, 0);
    EXPECT_LE(drawsFarAhead, drawsNear) << "a minute ahead cost more than a second";
    EXPECT_NEAR(farAhead, near.GetParticleCount(), near.GetParticleCount() / 10);
    for (const auto& particle : emitter->GetParticles())
        EXPECT_LE(particle.age, particle.life);

}

TEST_F(EmitterTest, WhatDataAsksBeyondTheLimitsIsCutWithAWarningNamingTheEmitter)
{
    GameTest::LogRecorder log;
    struct Case {
        bool immortal;
        float number;
        float timeShift;
        int particles;
        const char* warning;
    } cases[] = {
        // A minute of one particle a second, not eleven days.
        {false, 1.0f, 1e6f, 60, "emitter \"Scene/Fx\" asks for a TimeShift of 1e+06 s; 60 s are simulated"},
        {true, 1e9f, 0.0f, ParticleEmitter::MaxParticles, "emitter \"Scene/Fx\" asks for 1e+09 particles"},
        {false, 1e30f, 0.0f, ParticleEmitter::MaxParticles, "emitter \"Scene/Fx\" owes more than 20000 live particles"},
        {false, INFINITY, 0.0f, ParticleEmitter::MaxParticles, "emitter \"Scene/Fx\" owes more than 20000 live particles"},
        {false, 10.0f, NAN, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        log.Clear();
        scene.GetChildren().Erase(emitter);
        emitter = AddChild<ParticleEmitter>(scene, "Fx");
        AddChild<ParticleTemplate>(*emitter);
        emitter->SetLife({1000.0f, 0.0f});
        emitter->SetImmortalParticles(c.immortal);
        emitter->SetNumber(c.number);
        emitter->SetTimeShift(c.timeShift);
        emitter->Update(0);
        emitter->Update(10);
        emitter->Update(10);
        EXPECT_EQ(emitter->GetParticleCount(), c.particles);
        EXPECT_TRUE(std::isfinite(emitter->GetEmissionRemainder()));
        if (!c.warning) {
            EXPECT_EQ(log.Text(), "");
            continue;
        }
        EXPECT_NE(log.Text().find(std::string("Warning: ")), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        // Once per emitter.
        EXPECT_EQ(log.Text().find("emitter", log.Text().find("emitter") + 1), std::string::npos) << log.Text();
    }
}

TEST_F(EmitterTest, ALoweredTimeShiftLimitCutsTheFirstUpdateAndIsRestored)
{
    ASSERT_EQ(ParticleEmitter::GetTimeShiftLimit(), ParticleEmitter::MaxTimeShift);
    struct Restore {
        ~Restore() { ParticleEmitter::SetTimeShiftLimit(0.0f); }
    } restore;
    GameTest::LogRecorder log;
    emitter->SetLife({1000.0f, 0.0f});
    emitter->SetNumber(25.0f);
    emitter->SetTimeShift(30.0f);
    ParticleEmitter::SetTimeShiftLimit(2.0f);
    emitter->Update(0);
    EXPECT_EQ(emitter->GetParticleCount(), 50); // 2 s of 25 a second, not 30 s
    EXPECT_NE(log.Text().find("asks for a TimeShift of 30 s; 2 s are simulated"), std::string::npos) << log.Text();
    // A limit above the data's own is the data's; 0 sets it back.
    ParticleEmitter::SetTimeShiftLimit(1000.0f);
    EXPECT_EQ(ParticleEmitter::GetTimeShiftLimit(), ParticleEmitter::MaxTimeShift);
    ParticleEmitter::SetTimeShiftLimit(0.0f);
    EXPECT_EQ(ParticleEmitter::GetTimeShiftLimit(), ParticleEmitter::MaxTimeShift);
}

TEST_F(EmitterTest, ALoweredParticleLimitCapsEveryEmitterAndIsRestored)
{
    ASSERT_EQ(ParticleEmitter::GetParticleLimit(), ParticleEmitter::MaxParticles);
    struct Restore {
        ~Restore() { ParticleEmitter::SetParticleLimit(0); }
    } restore;
    GameTest::LogRecorder log;
    ParticleEmitter::SetParticleLimit(300);
    emitter->SetLife({1000.0f, 0.0f});
    emitter->SetNumber(1000.0f); // owed 1000 a second, mortal
    Run(1.0f);
    EXPECT_EQ(emitter->GetParticleCount(), 300);
    EXPECT_NE(log.Text().find("owes more than 300 live particles"), std::string::npos) << log.Text();
    // Immortal ones are cut to it too.
    auto* immortal = AddChild<ParticleEmitter>(scene, "Kept");
    AddChild<ParticleTemplate>(*immortal, "Look");
    immortal->SetImmortalParticles(true);
    immortal->SetNumber(500.0f);
    immortal->Update(10);
    EXPECT_EQ(immortal->GetParticleCount(), 300);
    EXPECT_NE(log.Text().find("asks for 500 particles; at most 300 are kept"), std::string::npos) << log.Text();
    // A limit above the engine's own is the engine's; 0 sets it back.
    ParticleEmitter::SetParticleLimit(1000000);
    EXPECT_EQ(ParticleEmitter::GetParticleLimit(), ParticleEmitter::MaxParticles);
    ParticleEmitter::SetParticleLimit(0);
    EXPECT_EQ(ParticleEmitter::GetParticleLimit(), ParticleEmitter::MaxParticles);
}

// What many emitters keep live together: none limits it unless a program sets it (the fuzz
// targets do, so that an input of many emitters costs what a few would).
TEST_F(EmitterTest, ATotalParticleLimitBoundsAllEmittersTogetherAndIsRestored)
{
    ASSERT_EQ(ParticleEmitter::GetTotalParticleLimit(), 0);
    struct Restore {
        ~Restore() { ParticleEmitter::SetTotalParticleLimit(0); }
    } restore;
    const int before = ParticleEmitter::GetTotalParticleCount();
    GameTest::LogRecorder log;
    ParticleEmitter::SetTotalParticleLimit(1000);
    // 36 emitters owing 200 particles every 10 ms each: the first five fill what all may keep.
    std::vector<ParticleEmitter*> emitters;
    for (int i = 0; i < 36; ++i) {
        auto* e = AddChild<ParticleEmitter>(scene, "E" + std::to_string(i));
        AddChild<ParticleTemplate>(*e, "Look");
        e->SetLife({1000.0f, 0.0f});
        e->SetNumber(20000.0f);
        emitters.push_back(e);
    }
    for (int round = 0; round < 10; ++round)
        for (ParticleEmitter* e : emitters)
            e->Update(10);
    EXPECT_EQ(ParticleEmitter::GetTotalParticleCount() - before, 1000);
    int held = 0;
    for (ParticleEmitter* e : emitters)
        held += e->GetParticleCount();
    EXPECT_EQ(held, 1000);
    EXPECT_EQ(emitters[4]->GetParticleCount(), 200);
    EXPECT_EQ(emitters[5]->GetParticleCount(), 0);
    // Each emitter that could not emit says so once.
    for (const char* name : {"E0", "E5", "E35"}) {
        const std::string warning = std::string("emitter \"Scene/") + name +
                                    "\" owes more particles than the 1000 all emitters keep live; the rest are dropped";
        const size_t at = log.Text().find(warning);
        EXPECT_NE(at, std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find(warning, at + 1), std::string::npos) << log.Text();
    }
    // What emitters let go of, dying or leaving, others may have.
    emitters[0]->ClearParticles();
    emitters[35]->Update(10);
    EXPECT_EQ(emitters[35]->GetParticleCount(), 200);
    for (ParticleEmitter* e : emitters)
        scene.GetChildren().Erase(e);
    EXPECT_EQ(ParticleEmitter::GetTotalParticleCount(), before);
    ParticleEmitter::SetTotalParticleLimit(-5);
    EXPECT_EQ(ParticleEmitter::GetTotalParticleLimit(), 0);
}

// The limit holds while emitters step on several threads at once: four threads, each stepping an
// emitter of its own that owes 400 particles in the same moments as the others, never find more
// than the limit live, and together they fill it.
TEST_F(EmitterTest, ATotalParticleLimitHoldsWhileFourThreadsEmitAtOnce)
{
    ASSERT_EQ(ParticleEmitter::GetTotalParticleLimit(), 0);
    struct Restore {
        ~Restore() { ParticleEmitter::SetTotalParticleLimit(0); }
    } restore;
    constexpr int kThreads = 4;
    constexpr int kLimit = 1000;
    constexpr int kRounds = 50;
    const int before = ParticleEmitter::GetTotalParticleCount();
    ParticleEmitter::SetTotalParticleLimit(before + kLimit);
    struct Lane {
        Scene scene;
        ParticleEmitter* emitter = nullptr;
        // The most particles live that the lane saw, and what all held once every lane had emitted.
        int most = 0;
        std::vector<int> filled;
    };
    std::vector<std::unique_ptr<Lane>> lanes;
    for (int i = 0; i < kThreads; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->emitter = AddChild<ParticleEmitter>(lane->scene, "Fx");
        AddChild<ParticleTemplate>(*lane->emitter, "Look");
        lane->emitter->SetImmortalParticles(true);
        lane->emitter->SetNumber(400.0f);
        lanes.push_back(std::move(lane));
    }
    std::barrier together(kThreads);
    std::vector<std::thread> threads;
    for (const auto& lane : lanes) {
        threads.emplace_back([&together, &lane, before] {
            for (int round = 0; round < kRounds; ++round) {
                together.arrive_and_wait();
                lane->emitter->Step(10);
                lane->most = std::max(lane->most, ParticleEmitter::GetTotalParticleCount() - before);
                together.arrive_and_wait();
                lane->filled.push_back(ParticleEmitter::GetTotalParticleCount() - before);
                together.arrive_and_wait();
                lane->emitter->ClearParticles();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& lane : lanes) {
        EXPECT_LE(lane->most, kLimit);
        EXPECT_EQ(lane->filled, std::vector<int>(kRounds, kLimit));
    }
    EXPECT_EQ(ParticleEmitter::GetTotalParticleCount(), before);
}

TEST_F(EmitterTest, ImmortalParticlesKeepNumberAliveAndLosingSomeDropsTheOldest)
{
    emitter->SetImmortalParticles(true);
    emitter->SetNumber(5.0f);
    emitter->SetOrientation({0.0f, 360.0f});
    emitter->SetLife({1.0f, 0.0f});
    emitter->Update(10);
    ASSERT_EQ(emitter->GetParticleCount(), 5);
    std::vector<float> orientations;
    for (const Particle& p : emitter->GetParticles())
        orientations.push_back(p.orientation);

    // Their ages wrap around their lives.
    Run(2.55f);
    EXPECT_EQ(emitter->GetParticleCount(), 5);
    for (const Particle& p : emitter->GetParticles())
        EXPECT_NEAR(p.age, 0.56f, 1e-3f);

    emitter->SetNumber(3.0f);
    emitter->Update(10);
    ASSERT_EQ(emitter->GetParticleCount(), 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(emitter->GetParticles()[i].orientation, orientations[i + 2]);

    // With TimeShift the population fills over that time: the first update has it full.
    ParticleEmitter filling;
    AddChild<ParticleTemplate>(filling);
    filling.SetImmortalParticles(true);
    filling.SetNumber(8.0f);
    filling.SetTimeShift(2.0f);
    filling.Update(0);
    EXPECT_GE(filling.GetParticleCount(), 7);
    filling.Update(40);
    EXPECT_EQ(filling.GetParticleCount(), 8);
}

TEST_F(EmitterTest, EmissionTypesAndLivesAndWhatStopsSpawning)
{
    emitter->SetImmortalParticles(true);
    emitter->SetNumber(400.0f);
    struct Case {
        EmissionType type;
        int particles;
        int reversed; // of them
    } cases[] = {{EmissionType::None, 0, 0},
                 {EmissionType::Outer, 400, 0},
                 {EmissionType::Inner, 400, 400},
                 {EmissionType::InnerAndOuter, 400, 200}};
    for (const Case& c : cases) {
        emitter->ClearParticles();
        emitter->SetEmissionType(c.type);
        emitter->Step(0);
        ASSERT_EQ(emitter->GetParticleCount(), c.particles) << int(c.type);
        // Up is -90 degrees in an unrotated emitter.
        int reversed = 0;
        for (const Particle& p : emitter->GetParticles()) {
            EXPECT_NEAR(std::fabs(p.direction), 90.0f, 1e-4f);
            reversed += p.direction > 0.0f;
        }
        EXPECT_NEAR(reversed, c.reversed, 40) << int(c.type);
        // What is owed is used up whether or not it became particles.
        EXPECT_LT(emitter->GetEmissionRemainder(), 1.0f);
    }

    // Lives drawn below a tenth of a second last a tenth of a second.
    emitter->SetEmissionType(EmissionType::Outer);
    emitter->ClearParticles();
    emitter->SetLife({0.01f, 0.05f});
    emitter->Step(0);
    for (const Particle& p : emitter->GetParticles())
        EXPECT_GE(p.life, 0.1f);
    EXPECT_EQ(std::count_if(emitter->GetParticles().begin(), emitter->GetParticles().end(),
                            [](const Particle& p) { return p.life == 0.1f; }),
              std::count_if(emitter->GetParticles().begin(), emitter->GetParticles().end(),
                            [](const Particle& p) { return p.life <= 0.1f; }));

    // Nothing spawns while spawning is off, without templates fit for use, or from a hidden
    // emitter in a tool; what is owed meanwhile is dropped.
    emitter->SetNumber(10.0f);
    auto spawned = [&] {
        emitter->ClearParticles();
        emitter->Step(0);
        return emitter->GetParticleCount();
    };
    ParticleSpawningEnabled = false;
    EXPECT_EQ(spawned(), 0);
    EXPECT_LT(emitter->GetEmissionRemainder(), 1.0f);
    ParticleSpawningEnabled = true;
    EXPECT_EQ(spawned(), 10);
    particleTemplate->SetAttributes(Actor::HiddenInTool, true);
    EXPECT_EQ(spawned(), 0);
    particleTemplate->SetAttributes(Actor::HiddenInTool, false);
    emitter->SetAttributes(Actor::HiddenInTool, true);
    EXPECT_EQ(spawned(), 10);
    Actor::SetToolMode(1);
    EXPECT_EQ(spawned(), 0);
    EXPECT_EQ(emitter->GetEmissionRemainder(), 0.0f); // not even owed
    Actor::SetToolMode(0);
    emitter->GetChildren().Clear();
    EXPECT_EQ(spawned(), 0);
    EXPECT_LT(emitter->GetEmissionRemainder(), 1.0f);
}

TEST_F(EmitterTest, ShapesPlaceParticlesInTheEmittersRectangle)
{
    emitter->SetSize({100.0f, 50.0f});
    emitter->SetImmortalParticles(true);
    emitter->SetNumber(200.0f);
    for (EmitterShape shape : {EmitterShape::Point, EmitterShape::Line, EmitterShape::Ellipse, EmitterShape::Area}) {
        SCOPED_TRACE(int(shape));
        emitter->ClearParticles();
        emitter->SetShape(shape);
        emitter->Step(0);
        std::set<float> xs, ys;
        for (const Particle& p : emitter->GetParticles()) {
            const Vector2 q = p.position;
            xs.insert(q.x), ys.insert(q.y);
            EXPECT_EQ(p.basePosition, q);
            switch (shape) {
            case EmitterShape::Point:
                EXPECT_EQ(q, Vector2(50.0f, 25.0f));
                EXPECT_NEAR(p.direction, -90.0f, 1e-4f);
                break;
            case EmitterShape::Line:
                EXPECT_EQ(q.y, 25.0f);
                EXPECT_TRUE(q.x >= 0.0f && q.x <= 100.0f) << q.x;
                break;
            case EmitterShape::Ellipse: {
                const float u = (q.x - 50.0f) / 50.0f, v = (q.y - 25.0f) / 25.0f;
                EXPECT_NEAR(u * u + v * v, 1.0f, 0.01f);
                // Direction 0 is the angle from the centre, then turned by up (-90).
                const float outward = std::atan2(v, u) * 57.29578f;
                EXPECT_NEAR(std::remainder(p.direction + 90.0f - outward, 360.0f), 0.0f, 0.5f) << outward;
                break;
            }
            default:
                EXPECT_TRUE(q.x >= 0.0f && q.x <= 100.0f && q.y >= 0.0f && q.y <= 50.0f);
                break;
            }
        }
        if (shape != EmitterShape::Point) {
            EXPECT_GT(xs.size(), 100u);
        }
        if (shape == EmitterShape::Area || shape == EmitterShape::Ellipse) {
            EXPECT_GT(ys.size(), 100u);
        }
    }
}

// Motion ---------------------------------------------------------------------------------------

TEST_F(EmitterTest, ParticlesMoveByVelocityWindAndGravityTimesTheTemplatesMultipliers)
{
    emitter->SetVelocity({100.0f, 0.0f});
    emitter->SetWindAmount({30.0f, 0.0f}); // along +x
    SpawnOne();
    Run(0.5f);
    // Emitted upwards at 100 units a second, blown right at 30.
    EXPECT_VEC(emitter->GetParticles()[0].position, 15.0f, -50.0f, 0.1f);

    emitter->ClearParticles();
    particleTemplate->SetVelocity(0.5f);
    particleTemplate->SetWindAmount(0.0f);
    SpawnOne();
    Run(0.5f);
    EXPECT_VEC(emitter->GetParticles()[0].position, 0.0f, -25.0f, 0.1f);

    // Gravity drives a rate that drives a speed: the fall grows with the cube of the time.
    emitter->ClearParticles();
    emitter->SetVelocity({0.0f, 0.0f});
    emitter->SetGravityAmount({60.0f, 0.0f});
    SpawnOne();
    Run(1.0f);
    const float oneSecond = emitter->GetParticles()[0].position.y;
    Run(1.0f);
    const float twoSeconds = emitter->GetParticles()[0].position.y;
    EXPECT_NEAR(oneSecond, 10.0f, 0.5f); // 60 t^3 / 6
    EXPECT_NEAR(twoSeconds / oneSecond, 8.0f, 0.3f);
    EXPECT_NEAR(emitter->GetParticles()[0].position.x, 0.0f, 1e-3f); // 90 degrees: straight down
}

TEST_F(EmitterTest, TurningSpinningAndOrientationAlongTheTrack)
{
    emitter->SetVelocity({100.0f, 0.0f});
    emitter->SetAngularVelocity({90.0f, 0.0f});
    emitter->SetSpin({40.0f, 0.0f});
    particleTemplate->SetSpin(0.5f);
    emitter->SetAlongTrackOrientation(true);
    SpawnOne();
    Run(1.0f);
    const Particle& p = emitter->GetParticles()[0];
    EXPECT_NEAR(p.direction, 0.0f, 1e-3f); // -90 turned by 90
    EXPECT_NEAR(p.orientation, 20.0f, 1e-3f);
    // A quarter circle of radius 100 / (pi / 2) from the start, ending along +x.
    const float radius = 100.0f / (3.14159265f / 2.0f);
    EXPECT_VEC(p.position, radius, -radius, 1.0f);
    EXPECT_NEAR(p.trackDirection, 0.0f, 1.5f);

    // Wandering: control points on a circle of the radius, the offset running between them.
    emitter->ClearParticles();
    emitter->SetVelocity({0.0f, 0.0f});
    emitter->SetAngularVelocity({0.0f, 0.0f});
    emitter->SetRandMotionSpeed({2.0f, 0.0f});
    emitter->SetRandMotionRadius({10.0f, 1e-9f});
    emitter->SetRandMotionRotation({90.0f, 0.0f});
    const Particle start = SpawnOne();
    EXPECT_EQ(start.position, start.basePosition);
    EXPECT_EQ(start.wanderingPoints[1], Vector2(0.0f, 0.0f));
    Run(0.5f); // a whole segment: from point 2 to point 3
    const Particle& w = emitter->GetParticles()[0];
    EXPECT_EQ(w.basePosition, Vector2(0.0f, 0.0f));
    EXPECT_VEC(w.position - w.basePosition, start.wanderingPoints[2].x, start.wanderingPoints[2].y, 0.2f);
    EXPECT_NEAR(start.wanderingPoints[2].GetLength(), 10.0f, 0.02f);
}

TEST_F(EmitterTest, AWanderingRadiusWithoutSpreadVariesByItsBase)
{
    emitter->SetRandMotionRadius({10.0f, 0.0f});
    emitter->SetImmortalParticles(true);
    emitter->SetNumber(300.0f);
    emitter->Step(0);
    double sum = 0.0, squares = 0.0;
    for (const Particle& p : emitter->GetParticles()) {
        const double r = p.wanderingPoints[0].GetLength();
        sum += r, squares += r * r;
    }
    const double mean = sum / 300.0, deviation = std::sqrt(squares / 300.0 - mean * mean);
    // |N(10, 10)|: a mean near 11.7 and a spread near 8.
    EXPECT_NEAR(mean, 11.7, 1.5);
    EXPECT_NEAR(deviation, 8.0, 1.5);

    emitter->SetRandMotionAspectRatio(2.0f);
    emitter->SetRandMotionRadius({10.0f, 1e-9f});
    emitter->SetRandMotionRotation({90.0f, 0.0f});
    emitter->ClearParticles();
    emitter->Step(0);
    for (const Particle& p : emitter->GetParticles()) {
        const Vector2 q = p.wanderingPoints[2];
        EXPECT_NEAR((q.x / 2.0f) * (q.x / 2.0f) + (q.y * 2.0f) * (q.y * 2.0f), 100.0f, 0.5f);
    }
}

TEST_F(EmitterTest, FrameAnimationWrapsOrStopsForwardsAndBackwards)
{
    struct Case {
        int first, last;
        bool looped;
        float fps;
        std::vector<std::pair<float, float>> at; // seconds, frame
    } cases[] = {
        {1, 4, true, 10.0f, {{0.0f, 1.0f}, {0.25f, 3.5f}, {0.45f, 1.5f}, {0.85f, 1.5f}}},
        {1, 4, false, 10.0f, {{0.25f, 3.5f}, {0.45f, 4.0f}, {2.0f, 4.0f}}},
        {4, 1, true, 10.0f, {{0.0f, 4.0f}, {0.25f, 1.5f}, {0.45f, 3.5f}}},
        {4, 1, false, 10.0f, {{0.25f, 1.5f}, {0.45f, 1.0f}}},
        {3, 3, true, 10.0f, {{0.5f, 3.0f}}},
        {2, 6, true, -5.0f, {{0.5f, 2.0f}}}, // no negative speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first * 10 + c.last);
        particleTemplate->SetFirstFrame(c.first);
        particleTemplate->SetLastFrame(c.last);
        particleTemplate->SetLoopedAnimation(c.looped);
        particleTemplate->SetAnimationFps(c.fps);
        emitter->ClearParticles();
        SpawnOne();
        float elapsed = 0.0f;
        for (auto [seconds, frame] : c.at) {
            Run(seconds - elapsed);
            elapsed = seconds;
            EXPECT_NEAR(emitter->GetParticles()[0].animationFrame, frame, 1e-3f) << seconds;
        }
    }

    // Speeds and frame numbers from data that would keep the wrap going for ever end in range.
    struct Wild {
        int first, last;
        float fps;
    } wild[] = {{1, 4, 1e30f}, {1, 4, INFINITY}, {1 << 30, (1 << 30) + 1, 1e9f}, {-2147483647, 2147483647, 3e9f},
                {(1 << 30) + 1, 1 << 30, 1e12f}};
    for (const Wild& w : wild) {
        particleTemplate->SetFirstFrame(w.first);
        particleTemplate->SetLastFrame(w.last);
        particleTemplate->SetLoopedAnimation(true);
        particleTemplate->SetAnimationFps(w.fps);
        emitter->ClearParticles();
        SpawnOne();
        Run(0.1f);
        const float frame = emitter->GetParticles()[0].animationFrame;
        EXPECT_FALSE(std::isnan(frame));
        EXPECT_GE(frame, float(std::min(w.first, w.last)) - 1.0f);
        EXPECT_LE(frame, float(std::max(w.first, w.last)) + 1.0f);
    }
}

// Magnets --------------------------------------------------------------------------------------

class MagnetTest : public EmitterTest {
protected:
    void SetUp() override
    {
        EmitterTest::SetUp();
        emitter->SetMagnetAmount({1.0f, 0.0f});
        magnet = AddChild<ParticlesMagnet>(scene, "Pull");
        magnet->SetPosition({100.0f, 0.0f});
        magnet->SetSize({0.0f, 0.0f});
        scene.Update(0);
    }
    Vector2 After(int steps, int ms = 16)
    {
        for (int i = 0; i < steps; ++i)
            emitter->Step(ms);
        return emitter->GetParticles()[0].basePosition;
    }
    ParticlesMagnet* magnet = nullptr;
};

TEST_F(MagnetTest, AMagnetPullsByItsStrengthButNeverPastItsOutline)
{
    SpawnOne();
    // Strength 1000, no attenuation: 16 units in 16 ms, whatever the distance.
    EXPECT_VEC(After(1), 16.0f, 0.0f, 1e-3f);
    EXPECT_VEC(After(1), 32.0f, 0.0f, 1e-3f);
    // It stops on the magnet.
    EXPECT_VEC(After(10), 100.0f, 0.0f, 1e-3f);
    EXPECT_VEC(After(3), 100.0f, 0.0f, 1e-3f);

    // Attenuation 2 divides by the squared distance: 1000 / 100^2 per second.
    emitter->ClearParticles();
    magnet->SetAttenuation(2.0f);
    SpawnOne();
    EXPECT_VEC(After(1, 1000 / 20), 0.005f, 0.0f, 1e-5f);
    // On the magnet itself: no distance to divide by, nothing moves and nothing is lost.
    magnet->SetPosition({0.0f, 0.0f});
    const Vector2 on = After(2);
    EXPECT_EQ(on, Vector2(0.0f, 0.0f));
    magnet->SetAttenuation(300.0f);
    magnet->SetPosition({1e-3f, 0.0f});
    const Vector2 near = After(2);
    EXPECT_TRUE(std::isfinite(near.x) && std::isfinite(near.y));
    EXPECT_NEAR(near.x, 1e-3f, 1e-6f);

    // The template's multiplier and the particle's amount scale the pull; an amount of 0 pulls
    // nothing, even where the pull is infinite.
    emitter->ClearParticles();
    magnet->SetAttenuation(0.0f);
    magnet->SetPosition({100.0f, 0.0f});
    particleTemplate->SetMagnetAmount(0.5f);
    SpawnOne();
    EXPECT_VEC(After(1), 8.0f, 0.0f, 1e-3f);
    emitter->ClearParticles();
    particleTemplate->SetMagnetAmount(0.0f);
    magnet->SetAttenuation(300.0f);
    magnet->SetPosition({1e-3f, 0.0f});
    SpawnOne();
    EXPECT_EQ(After(2), Vector2(0.0f, 0.0f));
}

TEST_F(MagnetTest, ARectanglePullsToItsNearestEdgePointAndPushesInsidersOut)
{
    magnet->SetPosition({100.0f, -10.0f});
    magnet->SetSize({40.0f, 20.0f});
    magnet->SetStrength(1e6f);
    SpawnOne();
    EXPECT_VEC(After(1), 100.0f, 0.0f, 1e-3f);

    // A particle inside goes out through the nearest edge.
    struct Case {
        Vector2 position, size, out;
    } cases[] = {
        {{-5.0f, -30.0f}, {20.0f, 40.0f}, {-5.0f, 0.0f}},  // left edge
        {{-30.0f, -5.0f}, {40.0f, 20.0f}, {0.0f, -5.0f}},  // top edge
        {{-15.0f, -30.0f}, {20.0f, 40.0f}, {5.0f, 0.0f}},  // right edge
        {{-30.0f, -15.0f}, {40.0f, 20.0f}, {0.0f, 5.0f}},  // bottom edge
    };
    for (const Case& c : cases) {
        magnet->SetPosition(c.position);
        magnet->SetSize(c.size);
        emitter->ClearParticles();
        SpawnOne();
        SCOPED_TRACE(c.position.x * 1000 + c.position.y);
        EXPECT_VEC(After(1), c.out.x, c.out.y, 1e-3f);
    }

    // A magnet squashed flat pulls nothing rather than making positions of infinities.
    magnet->SetPosition({100.0f, 0.0f});
    magnet->SetScale({0.0f, 0.0f});
    emitter->ClearParticles();
    SpawnOne();
    EXPECT_EQ(After(1), Vector2(0.0f, 0.0f));
}

TEST_F(MagnetTest, MagnetsWorkInTheSpaceOfTheParticles)
{
    // Parent linkage: the emitter moved right by 50 sees the magnet 50 nearer.
    emitter->SetPosition({50.0f, 0.0f});
    magnet->SetStrength(1e6f);
    SpawnOne();
    EXPECT_VEC(After(1), 50.0f, 0.0f, 1e-3f);

    // Root linkage: particles are in the world; the scene moved by (0, 20) carries both.
    emitter->ClearParticles();
    emitter->SetParticlesLinkage(ParticlesLinkage::Root);
    scene.SetPosition({0.0f, 20.0f});
    SpawnOne();
    EXPECT_VEC(emitter->GetParticles()[0].basePosition, 50.0f, 20.0f, 1e-3f);
    EXPECT_VEC(After(1), 100.0f, 20.0f, 1e-3f);

    // Only siblings count; an emitter without a parent has none.
    ParticleEmitter alone;
    AddChild<ParticleTemplate>(alone);
    AddChild<ParticlesMagnet>(alone);
    alone.SetMagnetAmount({1.0f, 0.0f});
    alone.SetVelocity({0.0f, 0.0f});
    alone.SetImmortalParticles(true);
    alone.SetNumber(1.0f);
    alone.Step(16);
    alone.Step(16);
    EXPECT_EQ(alone.GetParticles()[0].basePosition, Vector2(50.0f, 50.0f));
}

// Linkage, templates and the variant ------------------------------------------------------------

TEST_F(EmitterTest, RootParticlesStayWhereEmittedParentParticlesGoWithTheEmitter)
{
    emitter->SetSize({20.0f, 10.0f});
    scene.SetPosition({100.0f, 0.0f});
    emitter->SetRotation(90.0f);
    emitter->SetParticlesLinkage(ParticlesLinkage::Root);
    const Particle first = SpawnOne();
    // The centre of the rectangle in the world, and up turned by the emitter's rotation.
    EXPECT_VEC(first.position, 95.0f, 10.0f, 1e-3f);
    EXPECT_NEAR(first.direction, 0.0f, 1e-3f);

    emitter->SetPosition({0.0f, 50.0f});
    emitter->SetNumber(2.0f);
    emitter->Step(0);
    ASSERT_EQ(emitter->GetParticleCount(), 2);
    EXPECT_EQ(emitter->GetParticles()[0].position, first.position);
    EXPECT_VEC(emitter->GetParticles()[1].position, 95.0f, 60.0f, 1e-3f);

    emitter->ClearParticles();
    emitter->SetParticlesLinkage(ParticlesLinkage::Parent);
    emitter->SetNumber(1.0f);
    emitter->Step(0);
    // In the emitter's own coordinates, whatever its place.
    EXPECT_EQ(emitter->GetParticles()[0].position, Vector2(10.0f, 5.0f));
    EXPECT_NEAR(emitter->GetParticles()[0].direction, -90.0f, 1e-4f);
}

TEST_F(EmitterTest, TheVariantScalesWithTheWorldAtRootLinkageAndStartsWhiteAtParent)
{
    for (bool second : {false, true}) {
        SCOPED_TRACE(second);
        scene.GetChildren().Erase(emitter);
        emitter = second ? AddChild<ParticleEmitter2>(scene, "Fx") : AddChild<ParticleEmitter>(scene, "Fx");
        AddChild<ParticleTemplate>(*emitter);
        emitter->SetVelocity({10.0f, 0.0f});
        emitter->SetWindAmount({3.0f, 0.0f});
        emitter->SetColor(Color(0xFF336699u));
        emitter->SetScale({2.0f, 8.0f});
        emitter->SetParticlesLinkage(ParticlesLinkage::Root);
        const Particle root = SpawnOne();
        const float s = second ? 4.0f : 1.0f; // the root of the area's scale
        EXPECT_FLOAT_EQ(root.speed, 10.0f * s);
        EXPECT_FLOAT_EQ(root.zoom, 1.0f * s);
        EXPECT_FLOAT_EQ(root.windAmount, 3.0f * s);
        EXPECT_EQ(root.color, Color(0xFF336699u));

        emitter->ClearParticles();
        emitter->SetParticlesLinkage(ParticlesLinkage::Parent);
        emitter->Step(0);
        const Particle& parent = emitter->GetParticles()[0];
        EXPECT_EQ(parent.speed, 10.0f);
        EXPECT_EQ(parent.color, second ? Color(0xFFFFFFFFu) : Color(0xFF336699u));
    }
}

TEST_F(EmitterTest, ATemplateThatLeavesTakesItsParticlesWithIt)
{
    auto* other = AddChild<ParticleTemplate>(*emitter, "Other");
    emitter->SetImmortalParticles(true);
    emitter->SetNumber(200.0f);
    emitter->Step(0);
    auto count = [&](const ParticleTemplate* t) {
        return std::count_if(emitter->GetParticles().begin(), emitter->GetParticles().end(),
                             [t](const Particle& p) { return p.particleTemplate == t; });
    };
    const auto others = count(other);
    ASSERT_GT(others, 50);
    ASSERT_GT(count(particleTemplate), 50);

    delete particleTemplate;
    EXPECT_EQ(emitter->GetParticleCount(), others);
    emitter->Update(10); // refills from the one left, touching only live templates

    // Taken out of the list, or moved to another emitter.
    ParticleEmitter second;
    ParticleTemplate* moved = DynamicCast<ParticleTemplate>(emitter->GetChildren().RemoveAt(0));
    ASSERT_EQ(moved, other);
    EXPECT_EQ(emitter->GetParticleCount(), 0);
    second.GetChildren().Add(moved);
    second.SetImmortalParticles(true);
    second.SetNumber(5.0f);
    second.Step(0);
    EXPECT_EQ(second.GetParticleCount(), 5);
    // Replaced when a scene is loaded into the emitter again.
    second.CopyChildrenFrom(*emitter);
    EXPECT_EQ(second.GetParticleCount(), 0);
}

TEST_F(EmitterTest, ClearingAndTheRenderStateBlendMode)
{
    emitter->SetNumber(100.0f);
    emitter->Update(45);
    ASSERT_GT(emitter->GetParticleCount(), 0);
    emitter->ClearParticles();
    EXPECT_EQ(emitter->GetParticleCount(), 0);
    EXPECT_EQ(emitter->GetEmissionRemainder(), 0.0f);

    RenderState parent;
    parent.blendMode = BlendMode::Add;
    EXPECT_EQ(emitter->ComputeRenderState(parent).blendMode, BlendMode::Default);
    emitter->SetBlendMode(BlendMode::Modulate);
    EXPECT_EQ(emitter->ComputeRenderState(parent).blendMode, BlendMode::Modulate);
    Graphic plain;
    EXPECT_EQ(plain.ComputeRenderState(parent).blendMode, BlendMode::Add);
}

TEST_F(EmitterTest, AnEmitterAnimatedFromItsParentsTimeline)
{
    auto* animator = new TypedAnimator<float>;
    animator->SetPropertyPath("Number@Qel::ParticleEmitter");
    animator->GetKeys().AddKey(0, 0.0f, uint32_t(KeyInterpolation::Step));
    animator->GetKeys().AddKey(20, 50.0f, uint32_t(KeyInterpolation::Step));
    emitter->GetAnimators().Add(animator);
    auto* shape = new TypedAnimator<EmitterShape>;
    shape->SetPropertyPath("Shape@Qel::ParticleEmitter");
    shape->GetKeys().AddKey(20, EmitterShape::Line, uint32_t(KeyInterpolation::Step));
    emitter->GetAnimators().Add(shape);
    scene.Play();
    scene.Advance(990);
    EXPECT_EQ(emitter->GetParticleCount(), 0);
    scene.Advance(1000);
    EXPECT_EQ(emitter->GetShape(), EmitterShape::Line);
    EXPECT_NEAR(emitter->GetParticleCount(), 50, 1);
}

} // namespace ParticleEmitterTests
