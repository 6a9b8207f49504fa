// Particle templates: the snapshot table of their animators sampled over a particle's life, the
// rebuild after a change, texture frames from ';'-joined paths and numbered files, the textures
// held around drawing; magnets' properties; both classes in scene files.

#include "LeafTestSupport.h"

#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/ParticleTemplate.h"
#include "QelEngine/Common/ParticlesMagnet.h"
#include "QelEngine/PyraSources/Common/ManagedTexture.h"

#include <memory>
#include <string>
#include <vector>

namespace ParticleTemplateTests {

using namespace Qel;

// Builds an animator with linear keys for one property and hands it to the template. Keys are
// pairs of timeline frame and value, not milliseconds: the times expected below put frame 20 at
// 1000 ms, so one frame lasts 50 ms. T has to be the type of the property, for example Color for
// "Color".
template <class T>
TypedAnimator<T>* Animate(ParticleTemplate& t, const std::string& property,
                          std::initializer_list<std::pair<int, T>> keys)
{
    auto* animator = new TypedAnimator<T>;
    // The path is the property name, "@", then the full class name, the same form the scene file
    // text below uses in its Property entries.
    animator->SetPropertyPath(property + "@Qel::ParticleTemplate");
    for (auto [frame, value] : keys)
        animator->GetKeys().AddKey(frame, value, uint32_t(KeyInterpolation::Linear));
    // From here the template's list holds the animator. The tests never delete it, and the
    // returned pointer is just for further access.
    t.GetAnimators().Add(animator);
    return animator;
}

// Snapshots ------------------------------------------------------------------------------------

TEST(ParticleTemplateTest, WithoutAnimatorsEveryParticleGetsTheCurrentValues)
{
    ParticleTemplate t;
    // Values set directly on the template. With no animators there are no key times to take
    // snapshots at, so SampleState has to hand these back unchanged.
    t.SetScale(2.5f);
    t.SetColor(Color(0x80FF0000u));
    t.SetFirstFrame(3);
    // 7.0 lies far past the end of a life and must still give the plain values.
    for (float fraction : {0.0f, 0.5f, 1.0f, 7.0f}) {
        const ParticleTemplateState s = t.SampleState(fraction);
        EXPECT_EQ(s.scale, 2.5f);
        EXPECT_EQ(s.color, Color(0x80FF0000u));
        EXPECT_EQ(s.firstFrame, 3);
        // Velocity is not set above, so this is its default: a multiplier of 1 that leaves the
        // particle's own velocity as it is.
        EXPECT_EQ(s.velocity, 1.0f);
    }
    // Checked after the sampling, so it also shows that SampleState does not build a table when
    // nothing is animated.
    EXPECT_TRUE(t.GetStates().empty());
}

TEST(ParticleTemplateTest, SnapshotsAreInterpolatedAtTheFractionOfTheLastKeyTime)
{
    ParticleTemplate t;
    // The three animators have different key frames on purpose. The table takes the union of them,
    // 0, 20 and 40, so Scale needs a value at frame 20 where it has no key, and Color and
    // FirstFrame need one at frame 40, past their last key.
    Animate<float>(t, "Scale", {{0, 1.0f}, {40, 3.0f}});
    Animate<Color>(t, "Color", {{0, Color(0xFF000000u)}, {20, Color(0xFFFFFFFFu)}});
    Animate<int>(t, "FirstFrame", {{0, 1}, {20, 5}});
    // Key times 0, 1000 and 2000 ms: one snapshot each.
    ASSERT_EQ(t.SampleState(0.0f).scale, 1.0f);
    // Read after a SampleState call, so that the table is up to date. ASSERT rather than EXPECT,
    // because the next checks index into it.
    ASSERT_EQ(t.GetStates().size(), 3u);
    EXPECT_EQ(t.GetStates()[1].time, 1000);
    // Scale has no key at this time, so the snapshot stores what its animator gives halfway
    // between its keys: 1 + (3 - 1) * 20 / 40 = 2.
    EXPECT_EQ(t.GetStates()[1].scale, 2.0f);

    // A fraction is scaled by the last snapshot time, 2000 ms. 0.25 becomes 500 ms, halfway
    // between the first two snapshots, so scale is 1.5 and the colour is half blended. 0.75
    // becomes 1500 ms, halfway between 2.0 and 3.0, which gives 2.5. Fractions above 1 stay at the
    // last snapshot.
    struct Case {
        float fraction;
        float scale;
        uint32_t color;
        int firstFrame; // of the earlier snapshot: not interpolated
    } cases[] = {
        {0.0f, 1.0f, 0xFF000000u, 1},
        {0.25f, 1.5f, LerpColor(0xFF000000u, 0xFFFFFFFFu, 0.5f), 1},
        {0.5f, 2.0f, 0xFFFFFFFFu, 5},
        {0.75f, 2.5f, 0xFFFFFFFFu, 5},
        {1.0f, 3.0f, 0xFFFFFFFFu, 5}, // at the last time: the last snapshot
        {3.0f, 3.0f, 0xFFFFFFFFu, 5},
    };
    for (const Case& c : cases) {
        const ParticleTemplateState s = t.SampleState(c.fraction);
        // Scale comes out of float interpolation, so it is compared with a tolerance, while the
        // colour and the frame number must match exactly. The streamed fraction names the failing
        // row.
        EXPECT_FLOAT_EQ(s.scale, c.scale) << c.fraction;
        EXPECT_EQ(s.color, Color(c.color)) << c.fraction;
        EXPECT_EQ(s.firstFrame, c.firstFrame) << c.fraction;
    }
    // The same fraction gives the same state whatever the particle's life in seconds is: the
    // emitter passes age / life.
    EXPECT_FLOAT_EQ(t.SampleState(0.5f / 1.0f).scale, t.SampleState(5.0f / 10.0f).scale);
}

TEST(ParticleTemplateTest, BeforeTheFirstKeyTimeTheFirstSnapshotHolds)
{
    // Keys at frames 20 and 40 (1000 and 2000 ms): early in its life (below half) a particle
    // starts from the first key's values, not the last's.
    ParticleTemplate t;
    // There is no snapshot at time 0 here. The fraction is still taken of the last time, 2000 ms,
    // and not of the span between the keys: 0.49 gives 980 ms, just short of the first snapshot at
    // 1000 ms.
    Animate<float>(t, "Scale", {{20, 1.0f}, {40, 3.0f}});
    for (float fraction : {0.0f, 0.1f, 0.49f})
        EXPECT_EQ(t.SampleState(fraction).scale, 1.0f) << fraction;
    // 0.75 of 2000 ms is 1500 ms, midway between the two snapshots: (1 + 3) / 2 = 2.
    EXPECT_FLOAT_EQ(t.SampleState(0.75f).scale, 2.0f);
    EXPECT_EQ(t.SampleState(1.0f).scale, 3.0f);
}

TEST(ParticleTemplateTest, ChangesRebuildTheSnapshotsLoopedAnimationToo)
{
    ParticleTemplate t;
    Animate<float>(t, "Scale", {{0, 1.0f}, {10, 2.0f}});
    // This first sample matters for what follows: it builds the table with looping on, so the
    // setter below has to make an existing table out of date, not just be called before the first
    // build.
    EXPECT_TRUE(t.SampleState(0.0f).loopedAnimation);
    // A property no animator drives is copied into every snapshot at the rebuild.
    t.SetLoopedAnimation(false);
    EXPECT_FALSE(t.SampleState(0.0f).loopedAnimation);
    // A second change after a rebuild. The sample at 0.3 falls between two snapshots that both
    // hold the new 4.0, so blending them gives 4.0 again.
    t.SetVelocity(4.0f);
    EXPECT_EQ(t.SampleState(0.3f).velocity, 4.0f);
    // The rebuild leaves the animated values at the last key, as the snapshots were taken.
    EXPECT_EQ(t.GetScale(), 2.0f);
    // The last key is at frame 10, which is 500 ms. Code that reads the template's animated
    // properties after sampling sees the values of that time, not the ones from before the
    // rebuild.
    EXPECT_EQ(t.GetCurrentState().time, 500);

    // A frame timeline of out-of-range keys starts at its ends.
    ParticleTemplate far;
    // Frame -5 is pulled up to 0 and the largest int down to Actor::MaxFrame before frames are
    // turned into times, which keeps the snapshot times from being negative or overflowing.
    Animate<float>(far, "Scale", {{-5, 1.0f}, {2147483647, 3.0f}});
    far.SampleState(0.0f);
    // The two keys remain distinct after the clamping, so there are still two snapshots.
    ASSERT_EQ(far.GetStates().size(), 2u);
    EXPECT_EQ(far.GetStates()[0].time, 0);
    EXPECT_EQ(far.GetStates()[1].time, Actor::TimeOfFrame(Actor::MaxFrame));
}

TEST(ParticleTemplateTest, InterpolationBlendsTheMultipliersAndTakesTheFrameAnimationOfTheFirst)
{
    ParticleTemplateState a, b;
    a.scale = 1.0f, b.scale = 3.0f;
    // Equal values on both sides must come out unchanged, without rounding drift.
    a.magnetAmount = 2.0f, b.magnetAmount = 2.0f;
    a.windAmount = 0.0f, b.windAmount = 10.0f;
    // Whole-number and playback settings differ widely between a and b, so that a blended value
    // could not pass for the one of a: blending firstFrame at 0.25 would give 3.75 instead of 2.
    a.firstFrame = 2, b.firstFrame = 9;
    a.animationFps = 5.0f, b.animationFps = 50.0f;
    a.loopedAnimation = false;
    a.time = 100, b.time = 200;
    // At weight 0.25 the result is a + 0.25 * (b - a): scale is 1 + 0.25 * 2 = 1.5 and windAmount
    // is 0 + 0.25 * 10 = 2.5.
    const ParticleTemplateState s = LerpParticleTemplateState(a, b, 0.25f);
    EXPECT_EQ(s.scale, 1.5f);
    EXPECT_EQ(s.magnetAmount, 2.0f);
    EXPECT_EQ(s.windAmount, 2.5f);
    EXPECT_EQ(s.firstFrame, 2);
    EXPECT_EQ(s.animationFps, 5.0f);
    EXPECT_FALSE(s.loopedAnimation);
    // The time is not blended either: 125 would be the value between 100 and 200, but the result
    // carries 0, so callers can't read a time from it.
    EXPECT_EQ(s.time, 0);
}

// Frames and textures ---------------------------------------------------------------------------

class ParticleTemplateFrameGlTest : public QelTest::LeafTest {
protected:
    // A 4 by 4 opaque white image, hence the 16 pixels. The tests look at names, regions and
    // references, so the picture itself does not matter.
    void Write(const std::string& name) { WritePng(name, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)); }
    // Collects the frame keys in playing order, so that a comparison checks number, names and
    // order at once.
    static std::vector<std::string> Keys(const ParticleTemplate& t)
    {
        std::vector<std::string> keys;
        for (const ParticleTemplate::Frame& f : t.GetFrames())
            keys.push_back(f.key);
        return keys;
    }
};

TEST_F(ParticleTemplateFrameGlTest, PathsJoinedBySemicolonsAreFramesEachWithItsRegion)
{
    ParticleTemplate t;
    // The digits after '?' choose a part of the texture. Taken in groups of three, 400 000 800 800
    // line up with the 0.5, 0, 1, 1 expected below, so 800 stands for the full size and 400 for
    // half of it.
    t.SetTexturePath("Fx/Spark01.png;Fx/Smoke.png?400000800800");
    // Keys are lower case and lose both the extension and the region suffix. This test writes no
    // files: listed paths become frames whether or not the images exist.
    EXPECT_EQ(Keys(t), (std::vector<std::string>{"fx/spark01", "fx/smoke"}));
    // A path without a suffix covers the whole texture.
    EXPECT_EQ(t.GetFrames()[0].region, Aabb2(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(t.GetFrames()[1].region, Aabb2(0.5f, 0.0f, 1.0f, 1.0f));

    t.SetTexturePath("");
    EXPECT_TRUE(t.GetFrames().empty());
}

TEST_F(ParticleTemplateFrameGlTest, ANumberedFileCountsOnUntilTheFirstMissingNumber)
{
    // bubble03 is left out so that counting from 01 stops at 02 and never gets to bubble04.
    for (const char* name : {"fx/bubble01.png", "fx/bubble02.png", "fx/bubble04.png", "fx/drop09.png",
                             "fx/drop10.png", "fx/drop11.png", "fx/last99.png"})
        Write(name);
    struct Case {
        const char* path;
        std::vector<std::string> keys;
    } cases[] = {
        {"fx/bubble01.png?000000400400", {"fx/bubble01", "fx/bubble02"}},
        {"fx/drop09.png", {"fx/drop09", "fx/drop10", "fx/drop11"}}, // carries into the tens
        {"fx/last99.png", {"fx/last99"}},                           // no number after 99
        {"fx/bubble02.png;fx/bubble01.png", {"fx/bubble02", "fx/bubble01"}}, // two paths: no counting
        {"fx/missing01.png", {"fx/missing01"}},
    };
    for (const Case& c : cases) {
        ParticleTemplate t;
        t.SetTexturePath(c.path);
        EXPECT_EQ(Keys(t), c.keys) << c.path;
        // Frames found by counting inherit the region of the path they were counted from, so
        // comparing with the first frame is enough. In the row with two paths neither has a
        // suffix, so their regions are equal as well.
        for (const ParticleTemplate::Frame& f : t.GetFrames())
            EXPECT_EQ(f.region, t.GetFrames()[0].region) << c.path;
    }

    // Files appear: the numbers are counted again when the path changes.
    ParticleTemplate t;
    // Number 03 is still missing here, so just 01 and 02 are found.
    t.SetTexturePath("fx/bubble01.png");
    EXPECT_EQ(t.GetFrames().size(), 2u);
    Write("fx/bubble03.png");
    // Only the region suffix differs, yet that is a new path and triggers a new count. With 03 on
    // disk the gap is closed and 04 is reached too: four frames.
    t.SetTexturePath("fx/bubble01.png?000000800800");
    EXPECT_EQ(t.GetFrames().size(), 4u);
}

TEST_F(ParticleTemplateFrameGlTest, PathsResolveAgainstTheBasePathAndFollowItsChanges)
{
    Write("levels/one/fx/star01.png");
    Write("levels/two/fx/star01.png");
    Write("levels/two/fx/star02.png");
    // The base path is set on the emitter while the texture path belongs to its child, so the
    // template has to take the base path from its parent.
    ParticleEmitter emitter;
    auto* t = QelTest::AddChild<ParticleTemplate>(emitter, "star");
    // Set before the emitter has a base path. The frames must not stay fixed to what was resolved
    // at this moment.
    t->SetTexturePath("fx/star01.png");
    emitter.SetBasePath("levels/one");
    EXPECT_EQ(Keys(*t), (std::vector<std::string>{"levels/one/fx/star01"}));
    emitter.SetBasePath("levels/two");
    // Not just the prefix is replaced: the second folder also holds star02, so the numbered files
    // are counted again there and the frame list grows to two.
    EXPECT_EQ(Keys(*t), (std::vector<std::string>{"levels/two/fx/star01", "levels/two/fx/star02"}));
}

TEST_F(ParticleTemplateFrameGlTest, TexturesAreHeldFromAcquisitionToReleaseAndMissingOnesReported)
{
    Write("fx/glow01.png");
    Write("fx/glow02.png");
    ParticleTemplate t;
    t.SetTexturePath("fx/glow01.png");
    // Setting the path works out the frames but holds no textures until AcquireResources is
    // called.
    EXPECT_TRUE(t.GetFrameTextures().empty());
    // Nothing has been acquired yet, so this shows that "missing" is about files that can't be
    // found and not about textures that aren't held.
    EXPECT_FALSE(t.IsResourceMissing());
    t.AcquireResources();
    ASSERT_EQ(t.GetFrameTextures().size(), 2u);
    // Textures and regions are parallel lists: index i in both describes the same frame, so they
    // must have equal lengths.
    ASSERT_EQ(t.GetFrameRegions().size(), 2u);
    EXPECT_EQ(t.GetFrameTextures()[1]->GetKey(), "fx/glow02");
    EXPECT_EQ(t.GetFrameTextures()[0]->GetReferenceCount(), 1);
    t.ReleaseResources();
    EXPECT_TRUE(t.GetFrameTextures().empty());
    // Releasing gives up the reference but the manager still finds the texture under its key, now
    // with a count of 0.
    EXPECT_EQ(TextureManager::Instance().FindTexture("fx/glow01")->GetReferenceCount(), 0);

    // fx/none.png was never written. One absent file among several frames is enough for the
    // template to report a missing resource, even before acquiring.
    t.SetTexturePath("fx/glow01.png;fx/none.png");
    EXPECT_TRUE(t.IsResourceMissing());
    // A template destroyed while holding its textures gives them back.
    {
        ParticleTemplate held;
        held.SetTexturePath("fx/glow02.png");
        held.AcquireResources();
        // The earlier release brought glow02 down to 0, so this single reference belongs to the
        // template in this block.
        EXPECT_EQ(held.GetFrameTextures()[0]->GetReferenceCount(), 1);
    }
    EXPECT_EQ(TextureManager::Instance().FindTexture("fx/glow02")->GetReferenceCount(), 0);
}

// Classes and scene files -------------------------------------------------------------------------

TEST(ParticleClassTest, RegistrationAnimatorsAndDescriptors)
{
    // Base classes are compared by address, which works because a class has one ClassInfo object.
    EXPECT_EQ(ParticleTemplate::StaticClassInfo().GetBase(), &Actor::StaticClassInfo());
    EXPECT_EQ(ParticlesMagnet::StaticClassInfo().GetBase(), &Graphic::StaticClassInfo());
    EXPECT_EQ(ParticleEmitter::StaticClassInfo().GetBase(), &Graphic::StaticClassInfo());
    EXPECT_EQ(ParticleEmitter2::StaticClassInfo().GetBase(), &ParticleEmitter::StaticClassInfo());
    // The emitter holds templates as children, as in the nested Actors list of the scene text
    // below, while a template can't have children of its own.
    EXPECT_TRUE(ParticleEmitter().IsContainer());
    EXPECT_FALSE(ParticleTemplate().IsContainer());
    // Scene files store an animator under this name, and the loop below looks animator classes up
    // by it. A changed spelling would leave saved files unreadable.
    EXPECT_EQ(TypedAnimator<EmitterShape>::StaticClassInfo().GetName(), "Qel::TypedAnimator<Qel::EmitterShape>");
    EXPECT_EQ(TypedAnimator<EmissionType>::StaticClassInfo().GetName(), "Qel::TypedAnimator<Qel::EmissionType>");

    // Which animator class drives each property (none for the properties that are not animatable).
    struct Binding {
        const ClassInfo* owner;
        const char* property;
        // nullptr means the property exists but no animator class may drive it.
        const char* animator;
    } bindings[] = {
        {&ParticleEmitter::StaticClassInfo(), "Shape", "Qel::TypedAnimator<Qel::EmitterShape>"},
        {&ParticleEmitter::StaticClassInfo(), "EmissionType", "Qel::TypedAnimator<Qel::EmissionType>"},
        {&ParticleEmitter::StaticClassInfo(), "ParticlesLinkage", nullptr},
        {&ParticleEmitter::StaticClassInfo(), "Number", "Qel::TypedAnimator<float>"},
        {&ParticleEmitter::StaticClassInfo(), "TimeShift", nullptr},
        {&ParticleEmitter::StaticClassInfo(), "ImmortalParticles", nullptr},
        {&ParticleEmitter::StaticClassInfo(), "Life", "Qel::TypedAnimator<Qel::RandomPair>"},
        {&ParticleEmitter::StaticClassInfo(), "AlongTrackOrientation", "Qel::TypedAnimator<bool>"},
        {&ParticleEmitter::StaticClassInfo(), "RandMotionAspectRatio", "Qel::TypedAnimator<float>"},
        {&ParticleTemplate::StaticClassInfo(), "TexturePath", nullptr},
        {&ParticleTemplate::StaticClassInfo(), "FirstFrame", "Qel::TypedAnimator<int>"},
        {&ParticleTemplate::StaticClassInfo(), "LoopedAnimation", "Qel::TypedAnimator<bool>"},
        {&ParticleTemplate::StaticClassInfo(), "Color", "Qel::TypedAnimator<Qel::Color>"},
        {&ParticlesMagnet::StaticClassInfo(), "Strength", "Qel::TypedAnimator<float>"},
    };
    for (const Binding& b : bindings) {
        Animator* animator = nullptr;
        if (b.animator) {
            // Created by name through the registry, so the case also fails if the animator class
            // was never registered.
            animator = static_cast<Animator*>(ClassRegistry::Instance().GetClass(b.animator)->CreateInstance());
            animator->SetPropertyPath(std::string(b.property) + "@" + b.owner->GetName());
            // The path has to lead to a real property of the owner for this to be non-null.
            EXPECT_NE(animator->GetProperty(), nullptr) << b.property;
            // The animator was never added to an actor, so the loop has to free it itself.
            delete animator;
        } else {
            // Must come with the check below: without it a misspelt property name would also have
            // no animator and the row would pass for the wrong reason.
            EXPECT_NE(b.owner->FindProperty(b.property, false), nullptr) << b.property;
            EXPECT_EQ(AnimatablePropertyMap::Instance().Find(b.owner->FindProperty(b.property, false)), nullptr)
                << b.property;
        }
    }

    // A descriptor lists just what the class itself declares. ParticleEmitter2 adds no properties,
    // and those of ParticleEmitter are not repeated.
    EXPECT_EQ(ParticleEmitter2::StaticClassInfo().GetDescriptor(), "'Metadata::Class' {\tName 'Qel::ParticleEmitter2'}");
    EXPECT_EQ(ParticlesMagnet::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::ParticlesMagnet'\tProperties ["
              "\t\t'Metadata::FloatProperty' { Name 'Strength' Step 0.01 }"
              "\t\t'Metadata::FloatProperty' { Name 'Attenuation' Step 0.01 }"
              "\t]}");
    // The emitter has too many properties to compare the whole text, so selected parts are
    // searched for. The last part includes the closing brackets, which pins RandMotionAspectRatio
    // as the final property.
    const std::string emitter = ParticleEmitter::StaticClassInfo().GetDescriptor();
    for (const char* part : {"{ Name 'Shape' Values 'Point,Line,Ellipse,Area' }",
                             "{ Name 'EmissionType' BitNames 'Inner,Outer' }",
                             "'Metadata::RandomPairProperty' { Name 'Life' Step [0.1 0.1] }",
                             "'Metadata::FloatProperty' { Name 'RandMotionAspectRatio' Step 0.1 }\t]}"})
        EXPECT_NE(emitter.find(part), std::string::npos) << part;
    // Checked in the same way: the closing brackets after Color show that it is the last property
    // of the template.
    const std::string templ = ParticleTemplate::StaticClassInfo().GetDescriptor();
    for (const char* part : {"{ Name 'TexturePath' Wildcard 'Image files (*.png, *.dds)|*.*;*.png;*.dds' }",
                             "'Metadata::IntProperty' { Name 'FirstFrame' Group 1 }",
                             "'Metadata::FloatProperty' { Name 'Scale' Step 0.01 Group 2 }",
                             "'Metadata::ColorProperty' { Name 'Color' Group 11 }\t]}"})
        EXPECT_NE(templ.find(part), std::string::npos) << part;
}

TEST(ParticleSceneFileTest, EveryPropertyIsWrittenAndReadBackAndLegacyNamesAreReadInto)
{
    // Compared character for character after a round trip, so the order, tabs and five decimals
    // must be those of the writer. Values equal to a default are left out on writing, as the
    // legacy output below shows, so a line added here needs a value other than the default.
    const std::string text = "\"Qel::Scene\" {\n"
                             "\tName \"Effects\"\n"
                             "\tActors [\n"
                             "\t\t\"Qel::ParticleEmitter2\" {\n"
                             "\t\t\tName \"Bubbles\"\n"
                             "\t\t\tShape 3\n"
                             "\t\t\tEmissionType 3\n"
                             "\t\t\tParticlesLinkage 0\n"
                             "\t\t\tNumber 25.00000\n"
                             "\t\t\tTimeShift 2.50000\n"
                             "\t\t\tImmortalParticles true\n"
                             "\t\t\tSpeed 0.50000\n"
                             "\t\t\tLife [ 2.00000 0.50000 ]\n"
                             "\t\t\tVelocity [ 40.00000 10.00000 ]\n"
                             "\t\t\tZoom [ 0.50000 0.10000 ]\n"
                             "\t\t\tAspectRatio [ 2.00000 0.20000 ]\n"
                             "\t\t\tSpin [ 90.00000 0.00000 ]\n"
                             "\t\t\tAngularVelocity [ 10.00000 1.00000 ]\n"
                             "\t\t\tOrientation [ 0.00000 0.00000 ]\n"
                             "\t\t\tAlongTrackOrientation true\n"
                             "\t\t\tDirection [ -90.00000 30.00000 ]\n"
                             "\t\t\tWindDirection [ 180.00000 0.00000 ]\n"
                             "\t\t\tWindAmount [ 5.00000 0.00000 ]\n"
                             "\t\t\tGravityDirection [ 270.00000 0.00000 ]\n"
                             "\t\t\tGravityAmount [ 30.00000 0.00000 ]\n"
                             "\t\t\tMagnetAmount [ 1.00000 0.00000 ]\n"
                             "\t\t\tRandMotionRadius [ 5.00000 1.00000 ]\n"
                             "\t\t\tRandMotionRotation [ 0.00000 90.00000 ]\n"
                             "\t\t\tRandMotionSpeed [ 2.00000 0.00000 ]\n"
                             "\t\t\tRandMotionAspectRatio 2.00000\n"
                             "\t\t\tActors [\n"
                             "\t\t\t\t\"Qel::ParticleTemplate\" {\n"
                             "\t\t\t\t\tName \"Bubble\"\n"
                             "\t\t\t\t\tTexturePath \"Fx/Bubble01.png\"\n"
                             "\t\t\t\t\tFirstFrame 2\n"
                             "\t\t\t\t\tLastFrame 5\n"
                             "\t\t\t\t\tLoopedAnimation false\n"
                             "\t\t\t\t\tAnimationFPS 12.00000\n"
                             "\t\t\t\t\tAspectRatio 1.50000\n"
                             "\t\t\t\t\tVelocity 0.50000\n"
                             "\t\t\t\t\tWindAmount 2.00000\n"
                             "\t\t\t\t\tGravityAmount 0.00000\n"
                             "\t\t\t\t\tMagnetAmount 3.00000\n"
                             "\t\t\t\t\tSpin -1.00000\n"
                             "\t\t\t\t\tAngularVelocity 0.25000\n"
                             "\t\t\t\t\tColor 0x80FFC000\n"
                             "\t\t\t\t\tAnimators [\n"
                             "\t\t\t\t\t\t\"Qel::TypedAnimator<float>\" {\n"
                             "\t\t\t\t\t\t\tProperty \"Scale@Qel::ParticleTemplate\"\n"
                             "\t\t\t\t\t\t\tFrames [ 0 20 ]\n"
                             "\t\t\t\t\t\t\tAttributes [ 0 0 ]\n"
                             "\t\t\t\t\t\t\tKeys [ 1.00000 2.00000 ]\n"
                             "\t\t\t\t\t\t}\n"
                             "\t\t\t\t\t]\n"
                             "\t\t\t\t}\n"
                             "\t\t\t]\n"
                             "\t\t}\n"
                             "\t\t\"Qel::ParticlesMagnet\" {\n"
                             "\t\t\tName \"Pull\"\n"
                             "\t\t\tAttenuation 2.00000\n"
                             "\t\t\tStrength 500.00000\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n";
    // Owns the whole tree. The emitter pointer taken from it below is borrowed and valid just as
    // long as the scene is.
    std::unique_ptr<Object> scene = QelTest::ReadText(text);
    ASSERT_NE(scene, nullptr);
    // Catches a property that is lost, reordered or reformatted on the way in or out. The typed
    // checks after it guard against a value that survives as text but means something else.
    EXPECT_EQ(QelTest::WriteText(*scene), text);
    auto* emitter = DynamicCast<ParticleEmitter2>(static_cast<Actor*>(scene.get())->GetChild("Bubbles", false));
    ASSERT_NE(emitter, nullptr);
    // The file stores the shape as a number counted from 0, so 3 is the fourth name of the
    // descriptor's list Point, Line, Ellipse, Area.
    EXPECT_EQ(emitter->GetShape(), EmitterShape::Area);
    EXPECT_EQ(emitter->GetLife(), RandomPair(2.0f, 0.5f));

    // Older names: read into the properties that replaced them, never written; the template's
    // wandering settings moved to the emitter and are dropped, animators of them too.
    const std::string legacy = "\"Qel::ParticleEmitter\" {\n"
                               "\tInitialPhase 3.00000\n"
                               "\tParticlesLimit 40.00000\n"
                               "\tActors [\n"
                               "\t\t\"Qel::ParticleTemplate\" {\n"
                               "\t\t\tAnimators [\n"
                               "\t\t\t\t\"Qel::TypedAnimator<float>\" {\n"
                               "\t\t\t\t\tProperty \"RandMotionSpeed@Qel::ParticleTemplate\"\n"
                               "\t\t\t\t\tFrames [ 0 ]\n"
                               "\t\t\t\t\tAttributes [ 0 ]\n"
                               "\t\t\t\t\tKeys [ 1.00000 ]\n"
                               "\t\t\t\t}\n"
                               "\t\t\t]\n"
                               "\t\t\tRandMotionRadius 4.00000\n"
                               "\t\t\tRandMotionSpeed 2.00000\n"
                               "\t\t}\n"
                               "\t]\n"
                               "}\n";
    std::unique_ptr<Object> old = QelTest::ReadText(legacy);
    auto* oldEmitter = DynamicCast<ParticleEmitter>(old.get());
    ASSERT_NE(oldEmitter, nullptr);
    // Was InitialPhase in the text.
    EXPECT_EQ(oldEmitter->GetTimeShift(), 3.0f);
    // Was ParticlesLimit in the text.
    EXPECT_EQ(oldEmitter->GetNumber(), 40.0f);
    auto* oldTemplate = DynamicCast<ParticleTemplate>(oldEmitter->GetChildren().Get(0));
    ASSERT_NE(oldTemplate, nullptr);
    // The animator pointed at RandMotionSpeed of the template, a property the template no longer
    // has, so it is removed on loading rather than kept without a target.
    EXPECT_EQ(oldTemplate->GetAnimators().GetCount(), 0u);
    // Written under the current names and in the writer's own order, Number first although its old
    // name came second. The template block is empty, as its dropped settings leave nothing that
    // differs from the defaults.
    EXPECT_EQ(QelTest::WriteText(*old), "\"Qel::ParticleEmitter\" {\n"
                                        "\tNumber 40.00000\n"
                                        "\tTimeShift 3.00000\n"
                                        "\tActors [\n"
                                        "\t\t\"Qel::ParticleTemplate\" {\n"
                                        "\t\t}\n"
                                        "\t]\n"
                                        "}\n");
}

} // namespace ParticleTemplateTests
