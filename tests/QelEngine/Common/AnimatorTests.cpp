/*
 * Checks how animators tie keyframes to a property of an actor, first as single objects and then
 * inside the collection an actor keeps. A path of the form Property@DeclaringClass binds an
 * animator, its keys are filled by hand or from archive text, and applying it at a time in
 * milliseconds writes a value into the sprite. The helpers make a bound animator and move objects
 * from text to memory and back. A malformed or unknown path ends the process, while loading only
 * drops entries that cannot be used and logs a warning. Adding an unsuitable or duplicate animator
 * in code is fatal.
 */
#include "StandInActors.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Bone.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Qel::Animator;
using Qel::TypedAnimator;
using StandIn::Sprite;

// Binding happens in SetPropertyPath, so a path that cannot be resolved ends the process here. A
// property that exists but does not suit T gives back an animator with no property instead, which
// the binding test relies on.
template <class T>
std::unique_ptr<TypedAnimator<T>> MakeAnimator(const std::string& path)
{
    auto animator = std::make_unique<TypedAnimator<T>>();
    animator->SetPropertyPath(path);
    return animator;
}

// The text starts with the quoted class name of the object being read. The archive name given here
// is what warnings and fatal messages report as the file, so tests that look for anim.scene in a
// message depend on it.
void ReadInto(Qel::Object& object, const std::string& text)
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive in(stream, "anim.scene");
    object.Read(in);
}

// The string is built with the stream's size, since the written bytes need not end in a
// terminating zero.
std::string Write(const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    object.Write(out);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// These spellings stand in front of each entry of an Animators list in archive text, so they are
// part of the file format. A renamed type would leave existing text naming a class the registry
// cannot find, which is why the string type appears in its full expanded form.
TEST(AnimatorTest, EveryValueTypeHasItsRegisteredClass)
{
    const auto& registry = Qel::ClassRegistry::Instance();
    for (const char* name :
         {"Qel::TypedAnimator<float>", "Qel::TypedAnimator<Qel::Vector2>", "Qel::TypedAnimator<Qel::Color>",
          "Qel::TypedAnimator<Qel::RandomPair>", "Qel::TypedAnimator<int>", "Qel::TypedAnimator<unsigned int>",
          "Qel::TypedAnimator<bool>",
          "Qel::TypedAnimator<std::basic_string<char,std::char_traits<char>,std::allocator<char>>>",
          "Qel::TypedAnimator<Qel::BlendMode>", "Qel::TypedAnimator<Qel::SoundGroupType>"}) {
        const Qel::ClassInfo* info = registry.FindClass(name);
        // An assertion rather than an expectation, because the next lines dereference the pointer.
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(info->IsKindOf(&Animator::StaticClassInfo()));
        EXPECT_FALSE(info->IsAbstract());
    }
    EXPECT_TRUE(Animator::StaticClassInfo().IsAbstract());
}

// Binding takes both halves of the path: the class after the @ is looked up first and has to be
// the one that declares the property. For example, Trigger belongs to Qel::Actor even when a
// sprite is animated.
TEST(AnimatorTest, BindsByNameAndDeclaringClass)
{
    auto alpha = MakeAnimator<float>("Alpha@StandIn::Sprite");
    ASSERT_NE(alpha->GetProperty(), nullptr);
    EXPECT_EQ(alpha->GetProperty()->GetName(), "Alpha");
    EXPECT_EQ(alpha->GetPropertyPath(), "Alpha@StandIn::Sprite");

    // The declaring class, not the animated object's class.
    auto trigger = MakeAnimator<std::string>("Trigger@Qel::Actor");
    EXPECT_EQ(trigger->GetPropertyPath(), "Trigger@Qel::Actor");
    EXPECT_NE(trigger->GetBinding()->keyCallback, nullptr);

    // A legacy property still binds (the collection reader drops it).
    auto legacy = MakeAnimator<float>("OldAlpha@StandIn::Sprite");
    ASSERT_NE(legacy->GetProperty(), nullptr);
    EXPECT_TRUE(legacy->GetProperty()->IsLegacy());

    // Both streams are captured and joined, so the checks do not depend on which one the log
    // writes to.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // Not animatable, and animatable by another animator class: unbound.
    EXPECT_EQ(MakeAnimator<std::string>("Texture@StandIn::Sprite")->GetProperty(), nullptr);
    // Position holds a Vector2, so a float animator stays unbound. The warning names the class
    // that does animate the property, not the one that was asked for.
    EXPECT_EQ(MakeAnimator<float>("Position@StandIn::Sprite")->GetProperty(), nullptr);
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Property is not animatable: Texture@StandIn::Sprite"), std::string::npos) << log;
    EXPECT_NE(log.find("Property is animated by Qel::TypedAnimator<Qel::Vector2>"), std::string::npos) << log;
}

// Each death statement runs in a child process, so the one animator stays unbound in the parent
// and can serve every case. The cases are a path without @, one with two, an unknown class and an
// unknown property.
TEST(AnimatorDeathTest, BadPathsAreFatal)
{
    TypedAnimator<float> animator;
    EXPECT_DEATH(animator.SetPropertyPath("Alpha"), "Invalid animated property path: Alpha");
    EXPECT_DEATH(animator.SetPropertyPath("Alpha@StandIn::Sprite@X"), "Invalid animated property path");
    EXPECT_DEATH(animator.SetPropertyPath("Alpha@StandIn::Nothing"), "Unknown class: StandIn::Nothing");
    EXPECT_DEATH(animator.SetPropertyPath("Beta@StandIn::Sprite"), "Unknown property 'Beta' in StandIn::Sprite");
    // Inherited properties are named with the class that declares them.
    EXPECT_DEATH(animator.SetPropertyPath("Trigger@StandIn::Sprite"), "Unknown property 'Trigger'");
}

// There are 20 frames to a second, so one frame lasts 50 ms and the frame is the time divided by
// 50, with its fraction kept.
TEST(AnimatorTest, ApplyConvertsTimeToFrames)
{
    Sprite sprite;
    auto alpha = MakeAnimator<float>("Alpha@StandIn::Sprite");
    alpha->Apply(sprite, 500); // no keys: untouched
    EXPECT_EQ(sprite.alpha, 1.0f);

    // The last argument belongs to the stretch that starts at the key: 1 holds the value until the
    // next key, 0 blends towards it. The keys at frames 0 and 2 therefore hold, and only frames 1
    // to 2 are blended.
    alpha->GetKeys().AddKey(0, 0.0f, 1);
    alpha->GetKeys().AddKey(1, 10.0f, 0);
    alpha->GetKeys().AddKey(2, 20.0f, 1);
    alpha->GetKeys().AddKey(20, 99.0f, 1);
    // 75 / 50 = 1.5, halfway from 10 at frame 1 to 20 at frame 2, which gives 15.
    alpha->Apply(sprite, 75); // frame 1.5
    EXPECT_FLOAT_EQ(sprite.alpha, 15.0f);
    // Frame 19.98 is still short of the key at 20, so the key at frame 2 holds its 20. Blending
    // would give almost 99.
    alpha->Apply(sprite, 999);
    EXPECT_FLOAT_EQ(sprite.alpha, 20.0f);
    alpha->Apply(sprite, 1000); // exactly frame 20
    EXPECT_FLOAT_EQ(sprite.alpha, 99.0f);
    // Long play: ms x 20 no longer fits 32 bits; the frame stays after the last key.
    alpha->Apply(sprite, 0);
    // The apply at 0 just before puts alpha back to the first key's 0, so the 99 checked next
    // cannot be left over from the apply at 1000. As a signed 32-bit product, 4,000,000,000 would
    // wrap to a negative frame, in front of the first key.
    alpha->Apply(sprite, 200'000'000);
    EXPECT_FLOAT_EQ(sprite.alpha, 99.0f);
    EXPECT_EQ(Animator::FrameOfTime(1000), 20.0f);
    // The product 2,147,483,660 is just above the signed 32-bit limit of 2,147,483,647, so this is
    // the smallest whole number of milliseconds that overflows. The frame is about 2,147,483.66,
    // cut down by the cast.
    EXPECT_EQ(static_cast<int>(Animator::FrameOfTime(107'374'183)), 2'147'483);

    auto blend = MakeAnimator<Qel::BlendMode>("Blend@StandIn::Sprite");
    // Both keys ask for blending with 0, yet an enumeration has nothing between its values, so Add
    // stays until frame 20 is reached.
    blend->GetKeys().AddKey(0, Qel::BlendMode::Add, 0);
    blend->GetKeys().AddKey(20, Qel::BlendMode::Opaque, 0);
    blend->Apply(sprite, 999);
    EXPECT_EQ(sprite.blend, Qel::BlendMode::Add);
    blend->Apply(sprite, 1000);
    EXPECT_EQ(sprite.blend, Qel::BlendMode::Opaque);
}

TEST(AnimatorTest, KeyCallbacksFireOnlyOnKeys)
{
    Sprite sprite;
    sprite.SetName("s");
    Sprite::CueLog().clear();
    auto cue = MakeAnimator<int>("Cue@StandIn::Sprite");
    cue->GetKeys().AddKey(4, 7, 1);
    cue->GetKeys().AddKey(9, 8, 1);
    // The keys are at frames 4 and 9. Frame 5 lies between them and fires nothing, though a value
    // applies there.
    cue->FireKeyCallback(sprite, 5);
    EXPECT_TRUE(Sprite::CueLog().empty());
    cue->FireKeyCallback(sprite, 9);
    ASSERT_EQ(Sprite::CueLog().size(), 1u);
    // The callback gets the position of the key in the sequence: 1 for the second key, not its
    // frame 9 or its value 8.
    EXPECT_EQ(Sprite::CueLog()[0].keyIndex, 1);

    auto alpha = MakeAnimator<float>("Alpha@StandIn::Sprite");
    alpha->GetKeys().AddKey(9, 1.0f, 0);
    alpha->FireKeyCallback(sprite, 9); // no callback for this property
    EXPECT_EQ(Sprite::CueLog().size(), 1u);
}

TEST(AnimatorTest, ClonesShareKeysUntilEitherChanges)
{
    Sprite sprite;
    auto source = MakeAnimator<Qel::Vector2>("Position@StandIn::Sprite");
    source->GetKeys().AddKey(0, {1.0f, 2.0f}, 0);
    // Clone returns a bare pointer that the caller has to own, here through the unique_ptr.
    std::unique_ptr<Animator> clone(source->Clone());
    // The downcast holds because a clone has the class of its source, which the next line checks.
    auto& typed = static_cast<TypedAnimator<Qel::Vector2>&>(*clone);
    EXPECT_EQ(clone->GetClassInfo(), source->GetClassInfo());
    EXPECT_EQ(clone->GetProperty(), source->GetProperty());
    EXPECT_TRUE(typed.GetKeys().SharesKeyDataWith(source->GetKeys()));

    sprite.position = {5.0f, 6.0f};
    // Recording takes the value from the sprite's present position. It is also the first change
    // since cloning, so the clone has to part from the shared keys: it goes to two while the
    // source keeps one.
    clone->RecordKey(sprite, 10, 1);
    EXPECT_EQ(clone->GetKeyCount(), 2u);
    EXPECT_EQ(source->GetKeyCount(), 1u);
    EXPECT_EQ(typed.GetKeys().GetValue(1), Qel::Vector2(5.0f, 6.0f));

    // The same from the other side: emptying the source leaves both of the clone's keys in place.
    source->GetKeySequence().RemoveKey(0);
    EXPECT_EQ(source->GetKeyCount(), 0u);
    EXPECT_EQ(clone->GetKeyCount(), 2u);

    TypedAnimator<Qel::Vector2> assigned;
    // Assigning takes over the path as well as the keys, so an animator that was never bound ends
    // up bound, and the keys are shared as with a clone.
    assigned.Assign(typed);
    EXPECT_EQ(assigned.GetPropertyPath(), "Position@StandIn::Sprite");
    EXPECT_TRUE(assigned.GetKeys().SharesKeyDataWith(typed.GetKeys()));
    EXPECT_DEATH(MakeAnimator<float>("Alpha@StandIn::Sprite")->Assign(typed), "another animator class");
}

// Of the five entries only Scale and Position stay. OldAlpha is legacy, Texture cannot be animated
// and Qel::Marker is no animator. Position's frames are listed as 20 then 0 and are sorted on
// reading, each key moving with its frame, so 64 still belongs to frame 20 when the sprite is
// written back.
TEST(AnimatorCollectionTest, ReadingDropsLegacyUnboundAndForeignEntries)
{
    Sprite sprite;
    // Present before the read to show that a list in the text replaces the collection instead of
    // adding to it. The release hands the pointer over, so the test must not free it.
    sprite.GetAnimators().Add(MakeAnimator<float>("Alpha@StandIn::Sprite").release());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ReadInto(sprite, "\"StandIn::Sprite\" {\n"
                     "\tAnimators [\n"
                     "\t\t\"Qel::TypedAnimator<Qel::Vector2>\" {\n"
                     "\t\t\tProperty \"Scale@StandIn::Sprite\"\n"
                     "\t\t\tFrames [ 0 ] Attributes [ 0 ] Keys [ [ 2 2 ] ]\n"
                     "\t\t}\n"
                     "\t\t\"Qel::TypedAnimator<float>\" {\n"
                     "\t\t\tProperty \"OldAlpha@StandIn::Sprite\"\n"
                     "\t\t\tFrames [ 0 ] Attributes [ 0 ] Keys [ 1 ]\n"
                     "\t\t}\n"
                     "\t\t\"Qel::TypedAnimator<float>\" {\n"
                     "\t\t\tProperty \"Texture@StandIn::Sprite\"\n"
                     "\t\t\tFrames [ ] Attributes [ ] Keys [ ]\n"
                     "\t\t}\n"
                     "\t\t\"Qel::Marker\" { Name \"stray\" }\n"
                     "\t\t\"Qel::TypedAnimator<Qel::Vector2>\" {\n"
                     "\t\t\tProperty \"Position@StandIn::Sprite\"\n"
                     "\t\t\tFrames [ 20 0 ] Attributes [ 0 0 ] Keys [ [ 64 0 ] [ 0 0 ] ]\n"
                     "\t\t}\n"
                     "\t]\n"
                     "}\n");
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    const Qel::AnimatorCollection& animators = sprite.GetAnimators();
    ASSERT_EQ(animators.GetCount(), 2u); // the old Alpha animator is gone too
    EXPECT_EQ(animators.Get(0)->GetPropertyPath(), "Scale@StandIn::Sprite");
    EXPECT_EQ(animators.Get(1)->GetPropertyPath(), "Position@StandIn::Sprite");
    // The lookup takes the bare property name, without the class part of the path.
    EXPECT_EQ(animators.FindByProperty("Position"), animators.Get(1));
    EXPECT_EQ(animators.FindByProperty("Alpha"), nullptr);
    EXPECT_NE(log.find("Dropped an animator without a property from Animators"), std::string::npos) << log;
    EXPECT_NE(log.find("Dropped an object of class Qel::Marker from Animators"), std::string::npos) << log;
    EXPECT_NE(log.find("anim.scene"), std::string::npos) << log;
    // The length is counted in frames and comes from the latest key, here Position's at frame 20.
    EXPECT_EQ(sprite.GetAnimationLength(), 20);

    // Written back: keys sorted, the same property text.
    EXPECT_EQ(Write(sprite), "\"StandIn::Sprite\" {\n"
                             "\tAnimators [\n"
                             "\t\t\"Qel::TypedAnimator<Qel::Vector2>\" {\n"
                             "\t\t\tProperty \"Scale@StandIn::Sprite\"\n"
                             "\t\t\tFrames [ 0 ]\n"
                             "\t\t\tAttributes [ 0 ]\n"
                             "\t\t\tKeys [ [ 2.00000 2.00000 ] ]\n"
                             "\t\t}\n"
                             "\t\t\"Qel::TypedAnimator<Qel::Vector2>\" {\n"
                             "\t\t\tProperty \"Position@StandIn::Sprite\"\n"
                             "\t\t\tFrames [ 0 20 ]\n"
                             "\t\t\tAttributes [ 0 0 ]\n"
                             "\t\t\tKeys [ [ 0.00000 0.00000 ] [ 64.00000 0.00000 ] ]\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n");
}

// A property may have only one animator in a collection, as two would write over each other. The
// rule holds for adding in code and for reading, where the message also names the file.
TEST(AnimatorCollectionDeathTest, OneAnimatorPerProperty)
{
    Sprite sprite;
    sprite.GetAnimators().Add(MakeAnimator<Qel::Vector2>("Position@StandIn::Sprite").release());
    sprite.GetAnimators().Add(MakeAnimator<Qel::Vector2>("Scale@StandIn::Sprite").release());
    // The two adds before this one pass although both animators are of the same class, so it is
    // the property that must differ.
    EXPECT_DEATH(sprite.GetAnimators().Add(MakeAnimator<Qel::Vector2>("Position@StandIn::Sprite").release()),
                 "Two animators for property Position@StandIn::Sprite");
    EXPECT_DEATH(ReadInto(sprite, "\"StandIn::Sprite\" { Animators [\n"
                                  "\"Qel::TypedAnimator<float>\" { Property \"Alpha@StandIn::Sprite\" "
                                  "Frames [ ] Attributes [ ] Keys [ ] }\n"
                                  "\"Qel::TypedAnimator<float>\" { Property \"Alpha@StandIn::Sprite\" "
                                  "Frames [ ] Attributes [ ] Keys [ ] }\n"
                                  "] }\n"),
                 "Two animators for property Alpha@StandIn::Sprite.*anim.scene");
    EXPECT_DEATH(ReadInto(sprite, "\"StandIn::Sprite\" { Animators [\n"
                                  "\"Qel::TypedAnimator<float>\" { Property \"Alpha\" "
                                  "Frames [ ] Attributes [ ] Keys [ ] }\n] }\n"),
                 "Invalid animated property path: Alpha.*anim.scene, line 2");
}

TEST(AnimatorCollectionTest, AnimatorsOfAnotherClassesPropertyAreDroppedAtLoad)
{
    // A bone's rotation inside a graphic, next to the graphic's own rotation and, in a scene, a
    // property the scene inherits from the graphic.
    Qel::Scene scene;
    testing::internal::CaptureStderr();
    ReadInto(scene, "\"Qel::Scene\" {\n"
                    "\tAnimators [\n"
                    "\t\t\"Qel::TypedAnimator<float>\" { Property \"Rotation@Qel::Graphic\" "
                    "Frames [ 0 20 ] Attributes [ 0 0 ] Keys [ 0 90 ] }\n"
                    "\t]\n"
                    "\tActors [\n"
                    "\t\t\"Qel::Graphic\" {\n"
                    "\t\t\tName \"g\"\n"
                    "\t\t\tAnimators [\n"
                    "\t\t\t\t\"Qel::TypedAnimator<float>\" { Property \"Rotation@Qel::Bone\" "
                    "Frames [ 0 20 ] Attributes [ 0 0 ] Keys [ 0 90 ] }\n"
                    "\t\t\t\t\"Qel::TypedAnimator<float>\" { Property \"Rotation@Qel::Graphic\" "
                    "Frames [ 0 20 ] Attributes [ 0 0 ] Keys [ 0 45 ] }\n"
                    "\t\t\t]\n"
                    "\t\t}\n"
                    "\t]\n"
                    "}\n");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Warning: Dropped the animator of Rotation@Qel::Bone from Animators: Qel::Graphic has no "
                       "such property\n File: anim.scene, line 9"),
              std::string::npos)
        << log;
    ASSERT_EQ(scene.GetAnimators().GetCount(), 1u) << "a scene is a graphic";
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(scene.FindChild("g", false));
    ASSERT_NE(graphic, nullptr);
    ASSERT_EQ(graphic->GetAnimators().GetCount(), 1u);
    EXPECT_EQ(graphic->GetAnimators().Get(0)->GetPropertyPath(), "Rotation@Qel::Graphic");
    scene.PlayFromFrame(10); // plays without touching the graphic as a bone
    // Frame 10 is halfway between the keys at 0 and 20, so 0 to 45 gives 22.5. The dropped bone
    // animator runs to 90 and would have given 45.
    EXPECT_FLOAT_EQ(graphic->GetRotation(), 22.5f);

    // Copies into a base class keep the animators that class can drive.
    Qel::Actor plain;
    // Rotation is declared by Qel::Graphic, which a plain actor is not, so the copy leaves that
    // animator out quietly, where Add would end the process.
    plain.Assign(*graphic);
    EXPECT_EQ(plain.GetAnimators().GetCount(), 0u);
}

TEST(AnimatorCollectionDeathTest, AnAnimatorOfAnotherClassesPropertyIsNotAdded)
{
    Qel::Graphic graphic;
    // Loading drops such an entry with a warning, but in code it counts as a mistake by the caller
    // and is fatal.
    EXPECT_DEATH(graphic.GetAnimators().Add(MakeAnimator<float>("Rotation@Qel::Bone").release()),
                 "Animator of Rotation@Qel::Bone added to Qel::Graphic");
}

TEST(AnimatorCollectionTest, CopyFromClonesInOrder)
{
    Sprite source;
    source.GetAnimators().Add(MakeAnimator<Qel::Color>("Tint@StandIn::Sprite").release());
    source.GetAnimators().Add(MakeAnimator<bool>("Shown@StandIn::Sprite").release());
    Sprite target;
    target.GetAnimators().Add(MakeAnimator<float>("Alpha@StandIn::Sprite").release());
    // Copying replaces what the target had, so Alpha is gone. The target gets clones of its own,
    // in the source's order, and neither collection holds the other's objects.
    target.GetAnimators().CopyFrom(source.GetAnimators());
    ASSERT_EQ(target.GetAnimators().GetCount(), 2u);
    EXPECT_EQ(target.GetAnimators().Get(0)->GetPropertyPath(), "Tint@StandIn::Sprite");
    EXPECT_EQ(target.GetAnimators().Get(1)->GetPropertyPath(), "Shown@StandIn::Sprite");
    EXPECT_NE(target.GetAnimators().Get(0), source.GetAnimators().Get(0));
}

} // namespace
