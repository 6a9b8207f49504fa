/*
 * Exercises keyed tracks: frames paired with a value and a mode, evaluated at fractional frames.
 * Tests either build a track with AddKey or read it from text through ReadText, then inspect it
 * with At, the key lookups or WriteText. They cover blending per value type, behaviour outside the
 * keys and at the limits of the frame range, sharing of key data between copies, and the text
 * form. Fatal misuse is checked last, in death tests.
 */
#include "QelEngine/Common/KeySequence.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Qel::Color;
using Qel::RandomPair;
using Qel::TypedKeySequence;
using Qel::Vector2;

// Modes are stored as the attribute of a key and govern the segment that starts at that key. Types
// that cannot blend accept the same numbers but hold the value.
constexpr uint32_t Linear = 0;
constexpr uint32_t Step = 1;
constexpr uint32_t Spline = 2;
constexpr uint32_t Cyclic = 3;

// Reads a sequence from the three fields inside an object "S" { ... }.
template <class T>
void ReadText(TypedKeySequence<T>& keys, const std::string& fields)
{
    const std::string text = "\"S\" {\n" + fields + "\n}\n";
    // The stream is handed a pointer into text, which is declared first and therefore destroyed
    // last, so the bytes stay valid for the whole read.
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    // The name given here is what the warning about unequal lists must mention in a later test.
    Qel::ITextArchive in(stream, "keys.scene");
    in.BeginObject();
    keys.Read(in);
    in.EndObject();
}

// Counterpart of ReadText: writes the track into a growing memory stream. The string is built from
// pointer and size, so the buffer needs no terminating zero.
template <class T>
std::string WriteText(const TypedKeySequence<T>& keys)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    out.BeginObject("S");
    keys.Write(out);
    out.EndObject();
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// Evaluates and reports a failure if the track yields no value. The check is not fatal, so the
// caller then goes on with a value-initialised T; tests that expect false call Evaluate directly.
template <class T>
T At(const TypedKeySequence<T>& keys, float frame)
{
    T out{};
    EXPECT_TRUE(keys.Evaluate(frame, out)) << "frame " << frame;
    return out;
}

TEST(KeySequenceTest, FloatTrackInEveryModeAndOutsideTheKeys)
{
    TypedKeySequence<float> keys;
    float out = 0;
    // A track without keys has no value to give, so Evaluate reports false and the duration is 0.
    EXPECT_FALSE(keys.Evaluate(3.0f, out));
    EXPECT_EQ(keys.GetDuration(), 0);
    uint32_t index = 0;
    EXPECT_FALSE(keys.FindKeyAtOrBefore(0, index));

    keys.AddKey(0, 0.0f, Linear);
    keys.AddKey(20, 10.0f, Linear);
    // Frame 5 of 20 is a weight of 0.25, and 0.25 of the way from 0 to 10 is 2.5.
    EXPECT_FLOAT_EQ(At(keys, 5.0f), 2.5f);
    EXPECT_NEAR(At(keys, 19.999f), 10.0f, 0.001f);
    EXPECT_FLOAT_EQ(At(keys, 25.0f), 10.0f);
    EXPECT_FLOAT_EQ(At(keys, -3.0f), 0.0f);
    EXPECT_EQ(keys.GetDuration(), 20);

    // Adding a key on an occupied frame replaces it. The segment from 0 to 20 now steps, so it
    // holds 0 until frame 20 itself is reached.
    keys.AddKey(0, 0.0f, Step);
    EXPECT_FLOAT_EQ(At(keys, 19.9f), 0.0f);
    EXPECT_FLOAT_EQ(At(keys, 20.0f), 10.0f);

    // Spline with four keys: the first segment uses key 0 twice, the last the last key twice.
    TypedKeySequence<float> spline;
    spline.AddKey(0, 0.0f, Spline);
    spline.AddKey(10, 10.0f, Spline);
    spline.AddKey(20, 30.0f, Spline);
    spline.AddKey(30, 0.0f, Spline);
    // Frame 5 lies halfway between 0 and 10, hence 0.5. After the weight come the key before the
    // segment, its two ends and the key after it.
    EXPECT_FLOAT_EQ(At(spline, 5.0f), Qel::CatmullRom(0.5f, 0.0f, 0.0f, 10.0f, 30.0f));
    EXPECT_FLOAT_EQ(At(spline, 15.0f), Qel::CatmullRom(0.5f, 0.0f, 10.0f, 30.0f, 0.0f));
    EXPECT_FLOAT_EQ(At(spline, 25.0f), Qel::CatmullRom(0.5f, 10.0f, 30.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(At(spline, 30.0f), 0.0f);

    // Cyclic: key count-2 before the first segment, key 1 after the last.
    TypedKeySequence<float> cyclic;
    cyclic.AddKey(0, 0.0f, Cyclic);
    cyclic.AddKey(10, 10.0f, Cyclic);
    cyclic.AddKey(20, 30.0f, Cyclic);
    cyclic.AddKey(30, 0.0f, Cyclic);
    // The first and last keys both hold 0 and stand for the same point of the loop. The neighbour
    // is therefore key 2 with 30; taking the last key would repeat the 0.
    EXPECT_FLOAT_EQ(At(cyclic, 5.0f), Qel::CatmullRom(0.5f, 30.0f, 0.0f, 10.0f, 30.0f));
    EXPECT_FLOAT_EQ(At(cyclic, 25.0f), Qel::CatmullRom(0.5f, 10.0f, 30.0f, 0.0f, 10.0f));
}

TEST(KeySequenceTest, UnknownModeAppliesNothingInsideItsSegmentOnly)
{
    TypedKeySequence<float> keys;
    keys.AddKey(0, 1.0f, Linear);
    keys.AddKey(10, 2.0f, 7);
    keys.AddKey(20, 3.0f, 7); // the last key's mode is never used
    float out = -1.0f;
    // Frame 15 falls in the segment of key 1, whose mode is 7. Evaluate returns false and leaves
    // out at -1, so a caller keeps its previous value.
    EXPECT_FALSE(keys.Evaluate(15.0f, out));
    EXPECT_EQ(out, -1.0f);
    EXPECT_FLOAT_EQ(At(keys, 5.0f), 1.5f);
    EXPECT_FLOAT_EQ(At(keys, 20.0f), 3.0f);
    EXPECT_FLOAT_EQ(At(keys, -1.0f), 1.0f);
    EXPECT_EQ(keys.GetKeyAttributes(2), 7u);
}

TEST(KeySequenceTest, KeysAtTheEndsOfTheFrameRange)
{
    // The distance of these keys does not fit 32 bits.
    TypedKeySequence<float> track;
    // The distance is 4294967295, which would overflow in int32_t arithmetic. Frame -1.0e9 is
    // 1147483648 past the first key, a weight of about 0.267, which gives 2.67.
    track.AddKey(INT32_MIN, 0.0f, 0);
    track.AddKey(INT32_MAX, 10.0f, 0);
    float value = -1.0f;
    ASSERT_TRUE(track.Evaluate(0.0f, value));
    EXPECT_NEAR(value, 5.0f, 0.01f);
    ASSERT_TRUE(track.Evaluate(-1.0e9f, value));
    EXPECT_NEAR(value, 2.67f, 0.01f);

    // Frames beyond the 32-bit range hold the end values; NaN counts as before the first key.
    TypedKeySequence<float> near;
    near.AddKey(0, 1.0f, 0);
    near.AddKey(10, 2.0f, 0);
    const struct {
        float frame;
        float expected;
    } cases[] = {{1.0e10f, 2.0f}, {2147483648.0f, 2.0f}, {-1.0e10f, 1.0f}, {std::nanf(""), 1.0f}};
    for (const auto& c : cases) {
        ASSERT_TRUE(near.Evaluate(c.frame, value)) << c.frame;
        EXPECT_EQ(value, c.expected) << c.frame;
    }
}

TEST(KeySequenceTest, OneKeyHoldsEverywhere)
{
    TypedKeySequence<Vector2> keys;
    // With a single key there is no segment, so the spline mode has no neighbours to look for and
    // the value holds on both sides.
    keys.AddKey(10, {3.0f, 4.0f}, Spline);
    for (float frame : {-5.0f, 0.0f, 10.0f, 10.5f, 1000.0f}) {
        const Vector2 v = At(keys, frame);
        EXPECT_EQ(v, Vector2(3.0f, 4.0f));
    }
}

TEST(KeySequenceTest, VectorColourAndRandomPairTracks)
{
    TypedKeySequence<Vector2> vectors;
    vectors.AddKey(0, {0.0f, 10.0f}, Linear);
    vectors.AddKey(10, {20.0f, 10.0f}, Spline);
    vectors.AddKey(20, {20.0f, 30.0f}, Step);
    EXPECT_EQ(At(vectors, 5.0f), Vector2(10.0f, 10.0f));
    const Vector2 s = At(vectors, 15.0f);
    // The curve is applied to x and y separately. Key 0 is the neighbour before the segment, and
    // the last key stands in for the missing one after it.
    EXPECT_FLOAT_EQ(s.x, Qel::CatmullRom(0.5f, 0.0f, 20.0f, 20.0f, 20.0f));
    EXPECT_FLOAT_EQ(s.y, Qel::CatmullRom(0.5f, 10.0f, 10.0f, 30.0f, 30.0f));
    EXPECT_EQ(At(vectors, -2.0f), Vector2(0.0f, 10.0f));
    EXPECT_EQ(At(vectors, 99.0f), Vector2(20.0f, 30.0f));

    TypedKeySequence<Color> colours;
    colours.AddKey(0, Color(0x00FF0000u), Linear);
    colours.AddKey(10, Color(0xFFFF0000u), Linear);
    colours.AddKey(20, Color(0xFF0000FFu), Spline);
    colours.AddKey(30, Color(0xFF00FF00u), Step);
    EXPECT_EQ(At(colours, 5.0f).value, 0x7FFF0000u); // only alpha blends: 255 x 128 >> 8
    // The mode comes from key 1, which is linear, although the segment ends at a spline key.
    EXPECT_EQ(At(colours, 15.0f).value, Qel::LerpColor(0xFFFF0000u, 0xFF0000FFu, 0.5f).value);
    EXPECT_EQ(At(colours, 25.0f).value,
              Qel::CatmullRomColor(0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0.5f).value);
    EXPECT_EQ(At(colours, -1.0f).value, 0x00FF0000u);
    EXPECT_EQ(At(colours, 31.0f).value, 0xFF00FF00u);

    TypedKeySequence<RandomPair> pairs;
    pairs.AddKey(0, {0.0f, 2.0f}, Linear);
    pairs.AddKey(10, {10.0f, 4.0f}, Spline);
    pairs.AddKey(20, {20.0f, 8.0f}, Linear);
    // Both members blend with the same weight: halfway from 0 to 10 is 5, and from 2 to 4 is 3.
    EXPECT_EQ(At(pairs, 5.0f), RandomPair(5.0f, 3.0f));
    EXPECT_EQ(At(pairs, 15.0f), RandomPair(10.0f, 4.0f)); // the spline modes step
    EXPECT_EQ(At(pairs, -1.0f), RandomPair(0.0f, 2.0f));
    EXPECT_EQ(At(pairs, 25.0f), RandomPair(20.0f, 8.0f));
}

// Types that never interpolate: every mode 0..3 gives key i's value; before and after the keys the
// end values.
template <class T>
void ExpectSteps(T first, T second)
{
    for (uint32_t mode : {Linear, Step, Spline, Cyclic}) {
        TypedKeySequence<T> keys;
        keys.AddKey(0, first, mode);
        keys.AddKey(20, second, mode);
        EXPECT_EQ(At(keys, -4.0f), first);
        // Just before the second key a blend would be close to second, so this frame shows most
        // clearly that the first value is held.
        EXPECT_EQ(At(keys, 19.9f), first);
        EXPECT_EQ(At(keys, 20.0f), second);
        EXPECT_EQ(At(keys, 500.0f), second);
    }
}

TEST(KeySequenceTest, SteppedTypesNeverInterpolate)
{
    // Blending 0 and 10 at frame 19.9 would give 9.95, which is not 0 even after truncation.
    ExpectSteps<int>(0, 10);
    ExpectSteps<unsigned int>(3u, 0xFFFFFFFFu);
    ExpectSteps<bool>(true, false);
    ExpectSteps<std::string>("idle", "swim");
    ExpectSteps<Qel::BlendMode>(Qel::BlendMode::Add, Qel::BlendMode::Opaque);
}

TEST(KeySequenceTest, FindingKeys)
{
    TypedKeySequence<int> keys;
    keys.AddKey(10, 1, Step);
    keys.AddKey(20, 2, Step);
    // Starts at a value that is no valid index, so the check below proves that FindKey wrote it.
    uint32_t index = 99;
    EXPECT_TRUE(keys.FindKey(20, index));
    EXPECT_EQ(index, 1u);
    // FindKey wants the exact frame; 15 lies between two keys and is not found. FindKeyAtOrBefore
    // fails only when the frame precedes the first key, as 9 does.
    EXPECT_FALSE(keys.FindKey(15, index));
    EXPECT_FALSE(keys.FindKeyAtOrBefore(9, index));
    EXPECT_TRUE(keys.FindKeyAtOrBefore(10, index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(keys.FindKeyAtOrBefore(19, index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(keys.FindKeyAtOrBefore(400, index));
    EXPECT_EQ(index, 1u);
}

TEST(KeySequenceTest, CopiesShareKeysUntilOneChanges)
{
    TypedKeySequence<bool> source;
    source.AddKey(0, true, Step);
    source.AddKey(5, false, Step);
    TypedKeySequence<bool> copy(source);
    EXPECT_TRUE(copy.SharesKeyDataWith(source));

    // Changing a track that shares its keys first gives it a record of its own, so the source
    // still has both keys.
    copy.RemoveKey(0);
    EXPECT_FALSE(copy.SharesKeyDataWith(source));
    EXPECT_EQ(source.GetKeyCount(), 2u);
    EXPECT_EQ(copy.GetKeyCount(), 1u);

    TypedKeySequence<bool> assigned;
    assigned = source;
    EXPECT_TRUE(assigned.SharesKeyDataWith(source));
    // Here the original is the one that changes, and it must detach just as a copy does. Otherwise
    // assigned would see the new value.
    source.AddKey(5, true, Linear); // replaces the value on frame 5 in the source only
    EXPECT_TRUE(source.GetValue(1));
    EXPECT_FALSE(assigned.GetValue(1));
    EXPECT_EQ(assigned.GetKeyAttributes(1), Step);

    const auto& self = assigned;
    // Both copy and source have moved to records of their own, so assigned is the last holder of
    // this one. Letting go of it before taking it again would lose the keys.
    assigned = self; // self-assignment keeps the record alive
    EXPECT_EQ(assigned.GetKeyCount(), 2u);
}

TEST(KeySequenceTest, ReadsUnsortedAndDuplicateFramesAndWritesThemSorted)
{
    TypedKeySequence<Vector2> keys;
    // The lists run in parallel: entry i of each makes up one key. Five entries give four keys
    // because frame 10 occurs twice.
    ReadText(keys, "Frames [ 40 0 20 10 10 ]\n"
                   "Attributes [ 1 0 2 0 1 ]\n"
                   "Keys [ [ 4 0 ] [ 0 0 ] [ 2 0 ] [ 1 0 ] [ 1.5 -3 ] ]");
    ASSERT_EQ(keys.GetKeyCount(), 4u);
    EXPECT_EQ(keys.GetKey(0), 0);
    EXPECT_EQ(keys.GetKey(1), 10);
    EXPECT_EQ(keys.GetValue(1), Vector2(1.5f, -3.0f)); // the later entry for frame 10 wins
    EXPECT_EQ(keys.GetKeyAttributes(1), Step);
    // Attributes and values move with their frames when sorted: frame 40 was first with mode 1 and
    // is now last, still with mode 1.
    EXPECT_EQ(WriteText(keys), "\"S\" {\n"
                               "\tFrames [ 0 10 20 40 ]\n"
                               "\tAttributes [ 0 1 2 1 ]\n"
                               "\tKeys [ [ 0.00000 0.00000 ] [ 1.50000 -3.00000 ] [ 2.00000 0.00000 ] "
                               "[ 4.00000 0.00000 ] ]\n"
                               "}\n");

    // Reading again merges: frame 20 is replaced, frame 30 is new.
    ReadText(keys, "Frames [ 30 20 ] Attributes [ 0 3 ] Keys [ [ 3 3 ] [ 9 9 ] ]");
    ASSERT_EQ(keys.GetKeyCount(), 5u);
    EXPECT_EQ(keys.GetValue(2), Vector2(9.0f, 9.0f));
    EXPECT_EQ(keys.GetKeyAttributes(2), Cyclic);
    // The new key goes in between 20 and 40, so frame 40 moves on to index 4.
    EXPECT_EQ(keys.GetKey(3), 30);
}

TEST(KeySequenceTest, TextRoundTripOfEveryItemForm)
{
    // The empty track is taken by value, so nothing carries over from one call to the next.
    const auto roundTrip = [](auto keys, const std::string& fields, const std::string& written) {
        ReadText(keys, fields);
        EXPECT_EQ(WriteText(keys), "\"S\" {\n" + written + "}\n");
    };
    // Mode 9 is not a known one, yet it is kept and written back unchanged.
    roundTrip(TypedKeySequence<float>(), "Frames [ 2 1 ] Attributes [ 0 9 ] Keys [ 0.5 -1 ]",
              "\tFrames [ 1 2 ]\n\tAttributes [ 9 0 ]\n\tKeys [ -1.00000 0.50000 ]\n");
    // Lower-case hex digits are accepted on reading and come out in upper case.
    roundTrip(TypedKeySequence<Color>(), "Frames [ 0 ] Attributes [ 0 ] Keys [ 0x80FF00aa ]",
              "\tFrames [ 0 ]\n\tAttributes [ 0 ]\n\tKeys [ 0x80FF00AA ]\n");
    roundTrip(TypedKeySequence<std::string>(), "Frames [ 3 1 ] Attributes [ 1 1 ] Keys [ \"b\" \"a\" ]",
              "\tFrames [ 1 3 ]\n\tAttributes [ 1 1 ]\n\tKeys [ \"a\" \"b\" ]\n");
    roundTrip(TypedKeySequence<bool>(), "Frames [ 0 4 ] Attributes [ 1 1 ] Keys [ true false ]",
              "\tFrames [ 0 4 ]\n\tAttributes [ 1 1 ]\n\tKeys [ true false ]\n");
    // 4000000000 is beyond INT32_MAX, so it survives only if both directions treat it as unsigned.
    roundTrip(TypedKeySequence<unsigned int>(), "Frames [ 0 ] Attributes [ 1 ] Keys [ 4000000000 ]",
              "\tFrames [ 0 ]\n\tAttributes [ 1 ]\n\tKeys [ 4000000000 ]\n");
    roundTrip(TypedKeySequence<Qel::BlendMode>(), "Frames [ 0 ] Attributes [ 1 ] Keys [ 8 ]",
              "\tFrames [ 0 ]\n\tAttributes [ 1 ]\n\tKeys [ 8 ]\n");
    roundTrip(TypedKeySequence<RandomPair>(), "Frames [ 0 ] Attributes [ 0 ] Keys [ [ 1 2 ] ]",
              "\tFrames [ 0 ]\n\tAttributes [ 0 ]\n\tKeys [ [ 1.00000 2.00000 ] ]\n");
    // Three empty lists are valid input of equal length and leave the track empty.
    roundTrip(TypedKeySequence<int>(), "Frames [ ] Attributes [ ] Keys [ ]",
              "\tFrames [ ]\n\tAttributes [ ]\n\tKeys [ ]\n");
}

TEST(KeySequenceTest, ListsOfUnequalLengthAreSkippedWithAWarning)
{
    TypedKeySequence<int> keys;
    keys.AddKey(1, 1, Step);
    // Capture has to start before the read that logs. Both outputs are joined, so the test does
    // not depend on which one the log uses.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ReadText(keys, "Frames [ 0 10 ] Attributes [ 0 ] Keys [ 5 6 ]");
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Only the key on frame 1 remains: not even the first entry, which is present in all three
    // lists, is taken over.
    EXPECT_EQ(keys.GetKeyCount(), 1u);
    EXPECT_NE(log.find("keys.scene"), std::string::npos) << log;
}

TEST(KeySequenceDeathTest, BadIndicesAndFieldOrderAreFatal)
{
    TypedKeySequence<int> keys;
    keys.AddKey(0, 1, Step);
    // With one key the only valid index is 0, so 1 is the first one out of range. The statements
    // run in a child process, so the track here stays unchanged.
    EXPECT_DEATH(keys.GetKey(1), "Key index out of bounds");
    EXPECT_DEATH(keys.RemoveKey(5), "Key index out of bounds");
    EXPECT_DEATH(keys.GetValue(1), "Key index out of bounds");
    // The fields must come as Frames, Attributes, Keys; the reader stops at the first name that is
    // out of turn.
    EXPECT_DEATH(ReadText(keys, "Attributes [ ] Frames [ ] Keys [ ]"), "Unexpected field name: Attributes");
}

} // namespace
