// Bones, the bone table and skinned graphics.

#include "SceneTestSupport.h"

#include "QelEngine/Common/Bone.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BoneTable.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/ScrapMemory.h"
#include "QelEngine/PyraSources/Common/RenderList.h"
#include "QelEngine/PyraSources/RecordingDevice.h"
#include "QelEngine/PyraSources/RendererTestSupport.h"
#include "QelEngine/Common/ScopedVariable.h"
#include "Support/VectorNear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Qel::Actor;
using Qel::Bone;
using Qel::BoneRecord;
using Qel::BoneTable;
using Qel::Graphic;
using Qel::Matrix32;
using Qel::SkinningWeights;
using Qel::Vector2;
using QelTest::AddChild;
using QelTest::WriteText;

// For values that come out exact but for rounding (angles of whole quarter turns).
constexpr float Tolerance = 0.01f;
// Sines and cosines of other angles come from the fast approximation, which is off by about 0.1 %
// of the length turned.
constexpr float SinCosError = 0.0015f;

// Parses the text and hands the root object back as an Actor. The cast only gives a second pointer
// to the same object, so release() must come before the new unique_ptr takes it; otherwise both
// would delete it. The name stands for the file name and shows up in parser errors, which the
// death tests below match.
std::unique_ptr<Actor> ReadScene(const std::string& text, const std::string& name = "bones.scene")
{
    std::unique_ptr<Qel::Object> object = QelTest::ReadText(text, name);
    Actor* actor = Qel::DynamicCast<Actor>(object.get());
    EXPECT_TRUE(actor);
    object.release();
    return std::unique_ptr<Actor>(actor);
}

// Entries that the list leaves out keep the values of a default SkinningWeights. std::copy checks
// no bounds, so the list must not be longer than the entries array, which has room for the four
// pairs used below.
SkinningWeights Weights(std::initializer_list<SkinningWeights::Entry> entries)
{
    SkinningWeights weights;
    std::copy(entries.begin(), entries.end(), weights.entries.begin());
    return weights;
}

// Leaves the reference pose at its defaults, so a bone made here has a reference length of 0 and
// writes no skinning matrix until a test calls SetRefLength(). Nothing reaches the bone table
// before the next Update() of the scene.
Bone* AddBone(Actor& parent, int32_t index, int32_t baseIndex, const Vector2& position, float rotation, float length)
{
    Bone* bone = AddChild<Bone>(parent, "bone" + std::to_string(index));
    bone->SetIndex(index);
    bone->SetBaseIndex(baseIndex);
    bone->SetPosition(position);
    bone->SetRotation(rotation);
    bone->SetLength(length);
    return bone;
}

// Collects the log lines while it lives.
class LogRecorder : public Qel::ApplicationListener {
public:
    // The application holds a bare pointer to this object, so the destructor has to take it back.
    // It sets null rather than an earlier listener, which means two recorders must not overlap in
    // time.
    LogRecorder() { Qel::Application::Instance().SetListener(this); }
    ~LogRecorder() override { Qel::Application::Instance().SetListener(nullptr); }
    void OnLogMessage(const char* text) override { text_ += text; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// An upper arm (bone 1) and a forearm (bone 2) sitting on its end, with two skinned graphics.
// The children update from last to first, so the base bone comes last.
const char* const ArmScene = "\"Qel::Scene\" {\n"
                             "\tPosition [ 100 0 ]\n"
                             "\tActors [\n"
                             "\t\t\"Qel::Graphic\" {\n"
                             "\t\t\tName \"hand\"\n"
                             "\t\t\tPosition [ 5 5 ]\n"
                             "\t\t\tSize [ 10 10 ]\n"
                             "\t\t\tSkinningWeights [ 2 1 0 0 0 0 0 0 ]\n"
                             "\t\t}\n"
                             "\t\t\"Qel::Graphic\" {\n"
                             "\t\t\tName \"elbow\"\n"
                             "\t\t\tPosition [ 5 5 ]\n"
                             "\t\t\tSkinningWeights [ 1 0.5 2 0.5 0 0 0 0 ]\n"
                             "\t\t}\n"
                             "\t\t\"Qel::Bone\" {\n"
                             "\t\t\tName \"forearm\"\n"
                             "\t\t\tIndex 2\n"
                             "\t\t\tBaseIndex 1\n"
                             "\t\t\tRotation -90\n"
                             "\t\t\tLength 50\n"
                             "\t\t\tRefLength 25\n"
                             "\t\t\tPosition [ 0.5 10 ]\n"
                             "\t\t}\n"
                             "\t\t\"Qel::Bone\" {\n"
                             "\t\t\tName \"arm\"\n"
                             "\t\t\tIndex 1\n"
                             "\t\t\tRotation 90\n"
                             "\t\t\tRefLength 100\n"
                             "\t\t\tRefPosition [ 10 20 ]\n"
                             "\t\t\tPosition [ 10 20 ]\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n";

// ---------------------------------------------------------------------------------------------
// The bone table

TEST(BoneTableTest, DeformWeighsTheBonesThatExist)
{
    // Deform() moves the point by each bone it finds and mixes the results by weight. Below a sum
    // of 1, the rest of the weight stays with the unmoved point; above 1, the sum is scaled back
    // to 1. With weights 0.25 and 0.75, (1, 1) goes to 0.25 * (11, 1) + 0.75 * (1, 21) = (3.5,
    // 16).
    BoneTable table;
    table.GetBone(1).skinning = Matrix32(1, 0, 0, 1, 10, 0); // moves by (10, 0)
    table.GetBone(2).skinning = Matrix32(1, 0, 0, 1, 0, 20); // moves by (0, 20)
    table.GetBone(3).skinning = Matrix32(0, 1, -1, 0, 0, 0); // turns a quarter
    // The size is the highest number used plus one, because slot 0 is counted although no bone can
    // have that number.
    ASSERT_EQ(table.GetSize(), 4);
    const Vector2 p(1, 1);
    struct Case {
        const char* what;
        SkinningWeights weights;
        Vector2 expected;
    } cases[] = {
        {"one whole bone", Weights({{1, 1.0f}}), {11, 1}},
        {"half a bone: halfway between the place and where the bone carries it", Weights({{3, 0.5f}}), {0, 1}},
        {"sum 2 is normalised", Weights({{1, 1.0f}, {2, 1.0f}}), {6, 11}},
        {"sum 1 from two bones", Weights({{1, 0.25f}, {2, 0.75f}}), {3.5f, 16}},
        {"negative sum leaves the point", Weights({{1, 2.0f}, {2, -3.0f}}), {1, 1}},
        {"a bone beyond the table is skipped", Weights({{1, 0.5f}, {7, 0.5f}}), {6, 1}},
        {"only missing bones: the point stays", Weights({{9, 1.0f}, {-2, 1.0f}}), {1, 1}},
        {"unused entries carry no weight", Weights({{0, 5.0f}, {1, 0.5f}}), {6, 1}},
        {"not skinned at all", SkinningWeights(), {1, 1}},
        {"later entries count too", Weights({{0, 0.0f}, {0, 0.0f}, {0, 0.0f}, {2, 1.0f}}), {1, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Skipped entries must not count towards the sum. With bone 0 at 5 and bone 1 at 0.5, the
        // sum is 0.5, so the point ends halfway between (1, 1) and (11, 1), at (6, 1). Counting
        // the 5 would scale bone 1 down to 1/11.
        EXPECT_VEC(table.Deform(p, c.weights), c.expected.x, c.expected.y, Tolerance);
    }
}

// GetBone() creates what it is asked for, while Find() only looks and answers null for number 0
// and for numbers beyond the table.
TEST(BoneTableTest, RecordsAppearOnFirstUse)
{
    BoneTable table;
    EXPECT_EQ(table.GetSize(), 0);
    EXPECT_EQ(table.Find(1), nullptr);
    // Asking for number 5 in an empty table creates the slots up to 5, so the size becomes 6. The
    // fresh record must be neutral: an identity matrix leaves skinned points where they are until
    // a bone writes its own.
    const BoneRecord& record = table.GetBone(5);
    EXPECT_EQ(record.angle, 0.0f);
    EXPECT_EQ(record.length, 0.0f);
    EXPECT_EQ(record.position, Vector2(0, 0));
    EXPECT_EQ(record.end, Vector2(0, 0));
    EXPECT_EQ(record.skinning, Matrix32::Identity());
    EXPECT_EQ(table.GetSize(), 6);
    // Nobody asked for bone 3, but growing to 5 created its record as well. A non-null result
    // therefore does not prove that a bone has written there.
    EXPECT_NE(table.Find(3), nullptr);
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Find(6), nullptr);
    // A number inside the table returns the existing record and leaves the size alone.
    table.GetBone(2);
    EXPECT_EQ(table.GetSize(), 6);
}

// Find(0) quietly returns null, but GetBone(0) ends the process: 0 stands for "no bone", and there
// is no record to hand out for it. EXPECT_DEATH runs the call in a child process and matches its
// error output.
TEST(BoneTableDeathTest, BoneZeroIsFatal)
{
    BoneTable table;
    EXPECT_DEATH(table.GetBone(0), "Attempt to obtain bone with zero index");
}

// ---------------------------------------------------------------------------------------------
// Bones writing the table

TEST(BoneTest, ChainOfTwoBonesDeformsSkinnedGraphics)
{
    // One Update() of the scene is enough for the whole chain, because the arm comes last in the
    // list and so writes its record before the forearm reads it.
    std::unique_ptr<Actor> scene = ReadScene(ArmScene);
    scene->Update(0);
    const BoneTable& table = scene->GetBoneTable();
    ASSERT_EQ(table.GetSize(), 3);

    // The arm turns a quarter from its reference pose about its start (10, 20).
    const BoneRecord& arm = *table.Find(1);
    EXPECT_VEC(arm.position, 10, 20, Tolerance);
    // The scene text gives the arm no Length, so the default of 100 applies: from (10, 20) a bone
    // turned by 90 degrees ends at (10, 120).
    EXPECT_VEC(arm.end, 10, 120, Tolerance);
    EXPECT_NEAR(arm.angle, 90, Tolerance);
    EXPECT_NEAR(arm.length, 100, Tolerance);
    // (110, 20) is the end of the arm in its reference pose, 100 along x from the reference
    // position (10, 20). The skinning matrix carries reference places to current ones, so this
    // point must land on the current end.
    EXPECT_VEC(arm.skinning.TransformPoint(Vector2(110, 20)), 10, 120, Tolerance);

    // The forearm starts half the arm's length beyond its end, 10 units to the side, and lies
    // along x; twice its reference length, it stretches what it carries along itself.
    const BoneRecord& forearm = *table.Find(2);
    // Position is measured in the base's frame from its end: x is a fraction of the base's length
    // and y a plain distance to the side. The arm ends at (10, 120) and points along +y, so 0.5
    // adds 50 upwards in y and 10 to the side is -10 in x, giving (0, 170).
    EXPECT_VEC(forearm.position, 0, 170, Tolerance);
    EXPECT_VEC(forearm.end, 50, 170, Tolerance);
    // Angles add up along the chain: 90 of the arm plus the forearm's own -90.
    EXPECT_NEAR(forearm.angle, 0, Tolerance);
    // The forearm's reference pose starts at the origin along x. (5, 5) is stretched by 50 / 25 =
    // 2 along the bone to (10, 5), is not turned, and moves with the start to (10, 175).
    EXPECT_VEC(forearm.skinning.TransformPoint(Vector2(5, 5)), 10, 175, Tolerance);

    auto* bone = Qel::DynamicCast<Bone>(scene->GetChild("forearm", false));
    ASSERT_TRUE(bone);
    EXPECT_VEC(bone->GetCurrentPosition(), 0, 170, Tolerance);
    EXPECT_VEC(bone->GetCurrentEnd(), 50, 170, Tolerance);
    EXPECT_NEAR(bone->GetCurrentAngle(), 0, Tolerance);
    // The bone's frame sits at its start, turned with it, inside the scene's frame.
    const Matrix32 frame = bone->GetWorldRenderState().matrix;
    // The render matrix holds only place and turn, without the stretch of the skinning matrix: 50
    // along the bone stays 50. The scene's own offset of 100 in x is included here, whereas the
    // table keeps values in the scene's frame.
    EXPECT_VEC(frame.TransformPoint(Vector2(50, 0)), 150, 170, Tolerance);
    EXPECT_VEC(frame.TransformPoint(Vector2(0, 1)), 100, 171, Tolerance);

    // The hand follows the forearm alone: its frame is moved and stretched along x.
    auto* hand = Qel::DynamicCast<Graphic>(scene->GetChild("hand", false));
    ASSERT_TRUE(hand);
    // The local transform of a skinned graphic is its plain transform passed through the weighted
    // bones. Its position (5, 5) goes to (10, 175), and its x axis takes over the stretch of 2.
    const Matrix32 local = hand->GetLocalTransform();
    EXPECT_NEAR(local.m00, 2, Tolerance);
    EXPECT_NEAR(local.m01, 0, Tolerance);
    EXPECT_NEAR(local.m10, 0, Tolerance);
    EXPECT_NEAR(local.m11, 1, Tolerance);
    EXPECT_VEC(Vector2(local.tx, local.ty), 10, 175, Tolerance);
    // The corner (10, 10) is stretched to (20, 10), moves by (10, 175) to (30, 185), and the scene
    // adds 100 in x.
    EXPECT_VEC(hand->GetWorldTransform().TransformPoint(Vector2(10, 10)), 130, 185, Tolerance);

    // The elbow is weighed half by each bone: the arm carries (5, 5) to (25, 15).
    auto* elbow = Qel::DynamicCast<Graphic>(scene->GetChild("elbow", false));
    ASSERT_TRUE(elbow);
    // The mean of the two bones' results: ((25, 15) + (10, 175)) / 2 = (17.5, 95).
    EXPECT_VEC(table.Deform(Vector2(5, 5), elbow->GetSkinningWeights()), 17.5f, 95, Tolerance);
    const Matrix32 elbowLocal = elbow->GetLocalTransform();
    EXPECT_VEC(Vector2(elbowLocal.tx, elbowLocal.ty), 17.5f, 95, Tolerance);

    // The skinned transform follows the bones at once, without a change of the graphic.
    bone->SetRotation(0);
    scene->Update(0);
    EXPECT_VEC(table.Find(2)->end, 0, 220, Tolerance);
    EXPECT_VEC(hand->GetWorldTransform().TransformPoint(Vector2(0, 0)), 100 - 5, 170 + 10, Tolerance);
}

TEST(BoneTest, RotationIsAnimatedByTheParentsTimeline)
{
    std::unique_ptr<Actor> scene = ReadScene("\"Qel::Scene\" {\n"
                                             "\tActors [\n"
                                             "\t\t\"Qel::Bone\" {\n"
                                             "\t\t\tIndex 1\n"
                                             "\t\t\tAnimators [\n"
                                             "\t\t\t\t\"Qel::TypedAnimator<float>\" {\n"
                                             "\t\t\t\t\tProperty \"Rotation@Qel::Bone\"\n"
                                             "\t\t\t\t\tFrames [ 0 10 ]\n"
                                             "\t\t\t\t\tAttributes [ 0 0 ]\n"
                                             "\t\t\t\t\tKeys [ 0.00000 90.00000 ]\n"
                                             "\t\t\t\t}\n"
                                             "\t\t\t]\n"
                                             "\t\t}\n"
                                             "\t]\n"
                                             "}\n");
    // Makes sure the animator was read and attached, so that a wrong angle further down points at
    // the animation and not at the parsing.
    ASSERT_EQ(scene->GetChildren().Get(0u)->GetAnimators().GetCount(), 1u);
    // The time is set on the scene, not on the bone; the child's animator follows its parent's
    // clock. The later Update() is what brings the animated angle into the table.
    scene->SetTime(250); // halfway between the keys
    scene->Update(0);
    EXPECT_NEAR(scene->GetBoneTable().Find(1)->angle, 45, Tolerance);
    // 100 * cos(45) is 70.71 for both coordinates. The error of the fast sine grows with the
    // length turned, so the tolerance is scaled by the bone's length of 100.
    EXPECT_VEC(scene->GetBoneTable().Find(1)->end, 70.71f, 70.71f, 100 * SinCosError);
}

// The stretch is length divided by reference length, so a reference length of 0 has no usable
// matrix. The bone then leaves the matrix in its record untouched but still writes position, end
// and angle.
TEST(BoneTest, ZeroReferenceLengthLeavesTheMatrix)
{
    Qel::Scene scene;
    Bone* bone = AddBone(scene, 1, 0, Vector2(3, 4), 30, 80);
    scene.Update(0);
    const BoneTable& table = scene.GetBoneTable();
    // A new record holds the identity, and the pose is still written.
    EXPECT_EQ(table.Find(1)->skinning, Matrix32::Identity());
    EXPECT_VEC(table.Find(1)->position, 3, 4, Tolerance);

    bone->SetRefLength(40);
    scene.Update(0);
    const Matrix32 skinned = table.Find(1)->skinning;
    EXPECT_NE(skinned, Matrix32::Identity());
    // A bone twice its reference length doubles along itself: (40, 0) from the start reaches
    // the end.
    EXPECT_VEC(skinned.TransformPoint(Vector2(40, 0)), bone->GetCurrentEnd().x, bone->GetCurrentEnd().y, Tolerance);

    // Back to 0: the pose moves on, the matrix keeps its last value.
    bone->SetRefLength(0);
    bone->SetRotation(60);
    scene.Update(0);
    EXPECT_NEAR(table.Find(1)->angle, 60, Tolerance);
    // An exact comparison on purpose: the matrix must not have been computed again, although the
    // angle has changed from 30 to 60.
    EXPECT_EQ(table.Find(1)->skinning, skinned);

    // A reference length too small to divide by is clamped, not infinite.
    bone->SetRefLength(1e-9f);
    scene.Update(0);
    EXPECT_TRUE(std::isfinite(table.Find(1)->skinning.m00));
}

// Shows where a bone starts relative to its base, and that the result does not depend on which of
// the two numbers is larger. In the last case the base ends at (60, 20); Position (1, -4) adds one
// whole base length of 50 in x and -4 in y, giving (110, 16).
TEST(BoneTest, BasePlacement)
{
    struct Case {
        const char* what;
        int32_t index, baseIndex;
        float baseLength;
        Vector2 position;
        Vector2 expectedStart;
        int32_t expectedSize;
    } cases[] = {
        // A base of length 0 has no direction: the bone sits on its end whatever its Position.
        {"base of length 0", 2, 1, 0, {3, 7}, {10, 20}, 3},
        // The base is read before the own record: its number grows the table first.
        {"base number above the own", 1, 5, 0, {3, 7}, {10, 20}, 6},
        // Taking the own record grows the table after the base was read; the base must survive
        // the move of the records.
        {"own number far above the base", 40, 1, 50, {1, -4}, {110, 16}, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qel::Scene scene;
        // The bone is added before its base because children update from last to first. Swapped,
        // the bone would read the base's record before the base had written it.
        Bone* bone = AddBone(scene, c.index, c.baseIndex, c.position, 15, 30);
        // The base lies along x from (10, 20).
        AddBone(scene, c.baseIndex, 0, Vector2(10, 20), 0, c.baseLength);
        scene.Update(0);
        const BoneTable& table = scene.GetBoneTable();
        // The larger of the two numbers plus one, for instance 40 + 1 = 41 in the last case.
        EXPECT_EQ(table.GetSize(), c.expectedSize);
        EXPECT_VEC(table.Find(c.index)->position, c.expectedStart.x, c.expectedStart.y, Tolerance);
        // The base has angle 0, so the bone's own 15 degrees come out unchanged.
        EXPECT_NEAR(table.Find(c.index)->angle, 15, Tolerance);
        EXPECT_VEC(bone->GetCurrentPosition(), c.expectedStart.x, c.expectedStart.y, Tolerance);
    }
}

TEST(BoneTest, BonesWithoutNumberOrParentWriteNothing)
{
    Qel::Scene scene;
    // Number 0 means the bone takes no part in the table. Update() leaves early enough that even
    // the bone's current position stays at (0, 0) instead of becoming (3, 4).
    Bone* bone = AddBone(scene, 0, 0, Vector2(3, 4), 0, 10);
    scene.Update(0);
    EXPECT_EQ(scene.GetBoneTable().GetSize(), 0);
    EXPECT_EQ(bone->GetCurrentPosition(), Vector2(0, 0));

    // This bone has a valid number but no parent whose table it could write to. Its own table must
    // stay empty, too.
    Bone orphan;
    orphan.SetIndex(3);
    orphan.Update(0);
    EXPECT_EQ(orphan.GetBoneTable().GetSize(), 0);
}

TEST(BoneTest, OutOfRangeNumbersAreKeptReportedAndSkipped)
{
    // Has to exist before the scene is read, since the setters report bad numbers while the text
    // is being parsed.
    LogRecorder log;
    std::unique_ptr<Actor> scene = ReadScene("\"Qel::Scene\" {\n"
                                             "\tActors [\n"
                                             "\t\t\"Qel::Bone\" {\n"
                                             "\t\t\tIndex -3\n"
                                             "\t\t}\n"
                                             "\t\t\"Qel::Bone\" {\n"
                                             "\t\t\tIndex 2\n"
                                             "\t\t\tBaseIndex 2000000000\n"
                                             "\t\t}\n"
                                             "\t\t\"Qel::Bone\" {\n"
                                             "\t\t\tIndex 1024\n"
                                             "\t\t}\n"
                                             "\t\t\"Qel::Bone\" {\n"
                                             "\t\t\tIndex 1023\n"
                                             "\t\t\tBaseIndex 1\n"
                                             "\t\t}\n"
                                             "\t]\n"
                                             "}\n");
    // The lines appear in the order of the text. 1024 is the first number refused at the top, so
    // 1023 passes without a line, and so does its base number 1.
    EXPECT_EQ(log.Text(), "Warning: Qel::Bone.SetIndex(): bone number -3 is out of range, ignored\n"
                          "Warning: Qel::Bone.SetBaseIndex(): bone number 2000000000 is out of range, ignored\n"
                          "Warning: Qel::Bone.SetIndex(): bone number 1024 is out of range, ignored\n");

    // Updating neither grows the table for them nor fails, and it reports nothing more.
    const std::string reported = log.Text();
    scene->Update(0);
    scene->Update(0);
    EXPECT_EQ(scene->GetBoneTable().GetSize(), 1024); // only for the last bone, the largest valid number
    // The record exists only because bone 1023 made the table grow past it. Bone 2 has a valid
    // number of its own, but its bad base number keeps it from writing: otherwise the length would
    // be the default 100 and not 0.
    EXPECT_EQ(scene->GetBoneTable().Find(2)->length, 0.0f);
    EXPECT_EQ(log.Text(), reported);

    // The values stay as read, so the file is written back unchanged.
    const std::string written = WriteText(*scene);
    // Checks that the setters store the number even when they report it. Clamping it or putting it
    // to 0 would change a file just by loading and saving it.
    EXPECT_NE(written.find("Index -3\n"), std::string::npos) << written;
    EXPECT_NE(written.find("BaseIndex 2000000000\n"), std::string::npos) << written;
    EXPECT_NE(written.find("Index 1024\n"), std::string::npos) << written;
}

// ---------------------------------------------------------------------------------------------
// Text form and class

TEST(BoneTest, SceneTextRoundTripsAndDropsLegacyValues)
{
    // Every bone value here differs from its default, because the writer leaves defaults out and
    // the text would not come back whole. Order and five decimals must match the writer as well,
    // since the comparison is exact.
    const std::string canonical = "\"Qel::Scene\" {\n"
                                  "\tActors [\n"
                                  "\t\t\"Qel::Graphic\" {\n"
                                  "\t\t\tSkinningWeights [ 2 0.75000 1 0.25000 0 0.00000 7 -1.50000 ]\n"
                                  "\t\t}\n"
                                  "\t\t\"Qel::Bone\" {\n"
                                  "\t\t\tIndex 2\n"
                                  "\t\t\tBaseIndex 1\n"
                                  "\t\t\tIKStopper false\n"
                                  "\t\t\tRotation 12.50000\n"
                                  "\t\t\tLength 40.00000\n"
                                  "\t\t\tEffectiveRadius 30.00000\n"
                                  "\t\t\tFadeoutZone 10.00000\n"
                                  "\t\t\tRefRotation 5.00000\n"
                                  "\t\t\tRefLength 20.00000\n"
                                  "\t\t\tRefPosition [ 1.00000 2.00000 ]\n"
                                  "\t\t\tPosition [ 0.50000 -3.00000 ]\n"
                                  "\t\t}\n"
                                  "\t]\n"
                                  "}\n";
    std::unique_ptr<Actor> scene = ReadScene(canonical);
    const auto* graphic = Qel::DynamicCast<Graphic>(scene->GetChildren().Get(0u));
    ASSERT_TRUE(graphic);
    // The pairs are kept as read: in their order, with the unused bone 0 in the middle and with a
    // negative weight. Scaling the sum to 1 happens in Deform() and never changes the stored
    // weights.
    const SkinningWeights& w = graphic->GetSkinningWeights();
    EXPECT_EQ(w.entries[0].bone, 2);
    EXPECT_EQ(w.entries[0].weight, 0.75f);
    EXPECT_EQ(w.entries[1].bone, 1);
    EXPECT_EQ(w.entries[2].bone, 0);
    EXPECT_EQ(w.entries[3].bone, 7);
    EXPECT_EQ(w.entries[3].weight, -1.5f);
    const auto* bone = Qel::DynamicCast<Bone>(scene->GetChildren().Get(1u));
    ASSERT_TRUE(bone);
    EXPECT_FALSE(bone->GetIKStopper());
    EXPECT_EQ(bone->GetRefPosition(), Vector2(1, 2));
    EXPECT_EQ(WriteText(*scene), canonical);

    // Old files carry two more values; they are read and dropped.
    std::unique_ptr<Actor> old = ReadScene("\"Qel::Scene\" { Actors [ \"Qel::Bone\" {\n"
                                           "\tIndex 4 SkinningScale 2.5 SkinningFalloff 0.5 Length 100\n"
                                           "} ] }\n");
    // Length 100 disappears along with the two legacy values, but for another reason: it equals
    // the default and is therefore not written.
    EXPECT_EQ(WriteText(*old), "\"Qel::Scene\" {\n"
                           "\tActors [\n"
                           "\t\t\"Qel::Bone\" {\n"
                           "\t\t\tIndex 4\n"
                           "\t\t}\n"
                           "\t]\n"
                           "}\n");
}

// The parser reads exactly four pairs of bone number and weight. The patterns are regular
// expressions, hence the escaped dots and bracket, and they also check that the error names the
// line and the file passed to ReadScene().
TEST(BoneDeathTest, SkinningWeightsNeedExactlyFourPairs)
{
    EXPECT_DEATH(ReadScene("\"Qel::Graphic\" {\n"
                           "\tName \"short\"\n"
                           "\tSkinningWeights [ 2 1 ]\n"
                           "}\n",
                           "Data/short.scene"),
                 "Syntax error on line 3\\.\n Error: Couldn't find expected integer expression\n"
                 " Line was: .*\n File: Data/short\\.scene");
    // Here the four pairs are complete, so the parser wants the closing bracket and finds the 3 of
    // a fifth pair.
    EXPECT_DEATH(ReadScene("\"Qel::Graphic\" {\n"
                           "\tSkinningWeights [ 1 1 0 0 0 0 0 0 3 1 ]\n"
                           "}\n",
                           "long.scene"),
                 "Syntax error on line 2\\.\n Error: Couldn't get expected '\\]'.*\n File: long\\.scene");
}

TEST(BoneTest, ClassRegistration)
{
    const Qel::ClassInfo& info = Bone::StaticClassInfo();
    // Compares the whole descriptor, so the order of the properties and their Group and Step
    // values are pinned as well. The two legacy properties do not appear in it.
    EXPECT_EQ(info.GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Bone'\tProperties ["
              "\t\t'Metadata::Vector2Property' { Name 'Position' }"
              "\t\t'Metadata::FloatProperty' { Name 'Rotation' Group 1 Step 1 }"
              "\t\t'Metadata::FloatProperty' { Name 'Length' Group 2 Step 1 }"
              "\t\t'Metadata::BoolProperty' { Name 'IKStopper' }"
              "\t\t'Metadata::IntProperty' { Name 'Index' }"
              "\t\t'Metadata::IntProperty' { Name 'BaseIndex' }"
              "\t\t'Metadata::FloatProperty' { Name 'EffectiveRadius' Step 1 }"
              "\t\t'Metadata::FloatProperty' { Name 'FadeoutZone' Step 1 }"
              "\t\t'Metadata::Vector2Property' { Name 'RefPosition' }"
              "\t\t'Metadata::FloatProperty' { Name 'RefRotation' }"
              "\t\t'Metadata::FloatProperty' { Name 'RefLength' }"
              "\t]}");
    EXPECT_EQ(info.GetBase(), &Actor::StaticClassInfo());

    const Qel::AnimatablePropertyMap& map = Qel::AnimatablePropertyMap::Instance();
    for (const char* name : {"Rotation", "Length", "Position"})
        EXPECT_NE(map.Find(info.GetProperty(name, false)), nullptr) << name;
    // Numbers and reference values describe how the skeleton is set up, and no animator is bound
    // to them.
    for (const char* name : {"Index", "BaseIndex", "IKStopper", "RefLength"})
        EXPECT_EQ(map.Find(info.GetProperty(name, false)), nullptr) << name;
    // Though their values are dropped on reading, the legacy properties stay registered and bound
    // to the float animator class. They need GetLegacyProperty(), and their binding has no key
    // callback.
    for (const char* name : {"SkinningScale", "SkinningFalloff"}) {
        const Qel::PropertyInfo* legacy = info.GetLegacyProperty(name, false);
        EXPECT_TRUE(legacy->IsLegacy());
        const Qel::AnimatablePropertyBinding* binding = map.Find(legacy);
        ASSERT_NE(binding, nullptr) << name;
        EXPECT_EQ(binding->animatorClass, &Qel::TypedAnimator<float>::StaticClassInfo());
        EXPECT_EQ(binding->keyCallback, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Tool mode

class BoneToolModeTest : public ::testing::Test {
protected:
    // The tool mode is a static of Actor and outlives the test, so TearDown() has to switch it off
    // again for the tests that follow.
    void SetUp() override { Actor::SetToolMode(1); }
    void TearDown() override { Actor::SetToolMode(0); }
};

TEST_F(BoneToolModeTest, HitTestAlongTheBone)
{
    Qel::Scene scene;
    scene.SetPosition(Vector2(1000, 0));
    // Turned a quarter: local (x, y) lies at (10 - y, 20 + x) in the scene.
    Bone* bone = AddBone(scene, 1, 0, Vector2(10, 20), 90, 100);
    scene.Update(0);
    // Converts from the bone's frame to world coordinates by hand, including the scene's offset of
    // 1000. Local (50, 9.9) becomes (1000.1, 70).
    auto world = [](float x, float y) { return Vector2(1000 + 10 - y, 20 + x); };
    struct Case {
        float length, x, y;
        bool hit;
    } cases[] = {
        {100, 50, 0, true},   {100, 50, 9.9f, true},  {100, 50, -9.9f, true}, {100, 50, 10.1f, false},
        {100, 0, 0, false},   {100, 0.1f, 0, true},   {100, 99.9f, 0, true},  {100, 100, 0, false},
        {100, -5, 0, false},  {-100, -50, 0, true},   {-100, 50, 0, false},   {-100, -99.9f, 9.9f, true},
        {20, 10, 4.9f, true}, {20, 10, 5.1f, false}, // half width at least 5
        {300, 150, 9.9f, true}, {300, 150, 10.1f, false}, // and at most 10
    };
    // The ends themselves do not count as hits, neither x = 0 nor x = length. A negative length
    // turns the bone to the other side of its start, so that -50 hits and 50 misses.
    for (const Case& c : cases) {
        // No Update() follows: the hit test must use the new length at once. The bone's frame can
        // stay as it is because length does not move its start.
        bone->SetLength(c.length);
        EXPECT_EQ(bone->HitTest(world(c.x, c.y)), c.hit) << c.length << ": " << c.x << ", " << c.y;
    }

    // The same spot was a hit in tool mode with the same length, so only the mode can make the
    // difference.
    Actor::SetToolMode(0);
    bone->SetLength(100);
    EXPECT_FALSE(bone->HitTest(world(50, 0)));
}

TEST_F(BoneToolModeTest, OnlyToolModeSubmitsTheBone)
{
    Qel::Scene scene;
    Bone* bone = AddBone(scene, 1, 0, Vector2(0, 0), 0, 100);
    scene.Update(0);
    Qel::ScrapMemory scrap;
    // Tool mode comes first, which shows that the bone does submit itself in this setup. The empty
    // list of the second pass would prove little without that.
    for (const int mode : {1, 0}) {
        Actor::SetToolMode(mode);
        Qel::RenderList list(scrap);
        bone->SubmitToRenderList(bone->GetWorldRenderState(), &list);
        if (mode) {
            ASSERT_NE(list.GetFirstBatch(), nullptr);
            EXPECT_EQ(list.GetFirstBatch()->first->actor, bone);
            EXPECT_EQ(list.GetFirstBatch()->texture, nullptr);
        } else {
            EXPECT_EQ(list.GetFirstBatch(), nullptr);
        }
        list.Clear();
    }
}

// The handles drawn through the renderer, read back from a recording device.
class BoneHandlesTest : public BoneToolModeTest {
protected:
    // Back buffers without alpha for these tests; put back after each.
    QelTest::ScopedVariable backBufferAlpha{"BackBufferAlpha", 0};

    // The centre line of a drawn line, worked out from its vertices.
    struct Line {
        Vector2 from, to;
        uint32_t colour;
    };

    void SetUp() override
    {
        // The order matters: device is still null until the driver, which was given its address,
        // has made one along with the render context. The log is cleared last so that draws made
        // during the setup do not show up in a test.
        BoneToolModeTest::SetUp();
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        ASSERT_TRUE(device);
        renderer.SetRenderContext(context);
        Qel::RendererSubsystem::Set(&renderer);
        device->ClearLog();
    }

    void TearDown() override
    {
        // The global pointer goes first, before the contexts are destroyed, because the renderer
        // is a member of the fixture and dies with it.
        Qel::RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
        BoneToolModeTest::TearDown();
    }

    // Each thick line is a strip of four vertices, two about either end.
    std::vector<Line> Lines() const
    {
        std::vector<Line> lines;
        for (const auto& draw : device->draws) {
            // Other draws are passed over, among them the triangle fans of the dots and rounded
            // line ends, which Dots() looks through.
            if (draw.topology != Host::Gpu::Topology::TriangleStrip || draw.vertices.size() != 4)
                continue;
            const auto& v = draw.vertices;
            lines.push_back({Vector2((v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2),
                             Vector2((v[2].x + v[3].x) / 2, (v[2].y + v[3].y) / 2), v[0].colour});
            // The first two vertices lie on either side of the starting point, so their distance
            // is the width of the line.
            EXPECT_NEAR(std::hypot(v[1].x - v[0].x, v[1].y - v[0].y), 2, Tolerance); // line width 2
        }
        return lines;
    }

    // Filled circles of radius 5 about the origin (the rounded line ends are smaller).
    std::vector<uint32_t> Dots() const
    {
        std::vector<uint32_t> colours;
        for (const auto& draw : device->draws) {
            if (draw.topology != Host::Gpu::Topology::TriangleFan || draw.vertices.size() < 3)
                continue;
            const auto& v = draw.vertices;
            // In a fan, vertex 0 is the centre and vertex 1 lies on the rim, so their distance is
            // the radius. The limit of 4 lets the dot of radius 5 through and keeps the smaller
            // line ends out; the second test keeps only circles at the bone's start.
            if (std::hypot(v[1].x - v[0].x, v[1].y - v[0].y) > 4 && std::hypot(v[0].x, v[0].y) < Tolerance)
                colours.push_back(v[1].colour);
        }
        return colours;
    }

    Qel::Testing::RenderWindowScope window{64, 48};
    Qel::Testing::FrameHost host{64, 48};
    // Filled in by the driver through the address captured below. It is declared before the
    // renderer so that it outlives it: members are destroyed in reverse order.
    Qel::Testing::RecordingDevice* device = nullptr;
    Qel::DX8Renderer renderer{[this] { return std::make_unique<Qel::Testing::RecordingDriver>(&device); }};
    Qel::RenderContext* context = nullptr;
};

// The distance of a point from the segment (0, 0)-(length, 0).
float DistanceFromBone(const Vector2& p, float length)
{
    // The nearest point of the segment is found by limiting x to its range. std::clamp needs the
    // lower bound first, so min and max sort 0 and a negative length. For length -100, the point
    // (-130, 0) is limited to x = -100 and lies 30 away.
    const float x = std::clamp(p.x, std::min(0.0f, length), std::max(0.0f, length));
    return std::hypot(p.x - x, p.y);
}

TEST_F(BoneHandlesTest, OutlineStopperAndRadii)
{
    Qel::Scene scene;
    // The flag belongs on the parent: a bone draws its handles only if its parent shows them.
    scene.SetAttributes(Actor::ShowHandles, true);
    // The bone is moved and turned on purpose. The expected lines still start at (0, 0), because
    // the recorded vertices are in the bone's own frame.
    Bone* bone = AddBone(scene, 1, 0, Vector2(10, 20), 30, 100);
    bone->SetEffectiveRadius(30);
    bone->SetFadeoutZone(20);
    scene.Update(0);

    for (const float length : {100.0f, -100.0f}) {
        SCOPED_TRACE(length);
        bone->SetLength(length);

        // Not selected: the outline in blue-violet and the stopper dot.
        device->ClearLog();
        bone->Render(bone->GetWorldRenderState());
        std::vector<Line> lines = Lines();
        // The line along the bone and the four sides of the diamond around it. Asserted, since the
        // loop below indexes five entries.
        ASSERT_EQ(lines.size(), 5u);
        // The widest place sits a tenth of the length from the start. For -100 it moves to x =
        // -10, while the half width stays 10.
        const float tip = length / 10;
        const Vector2 expected[5][2] = {
            {{0, 0}, {length, 0}}, {{0, 0}, {tip, 10}}, {{tip, 10}, {length, 0}},
            {{length, 0}, {tip, -10}}, {{tip, -10}, {0, 0}},
        };
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_VEC(lines[i].from, expected[i][0].x, expected[i][0].y, Tolerance);
            EXPECT_VEC(lines[i].to, expected[i][1].x, expected[i][1].y, Tolerance);
            EXPECT_EQ(lines[i].colour, 0xFF2020FFu);
        }
        // One dot only. The stopper was never switched on here, so it is on by default.
        EXPECT_EQ(Dots(), std::vector<uint32_t>{0xFF2020FFu});

        // Selected: the two radius capsules first, then the outline in green.
        bone->SetAttributes(Actor::ShowSelection, true);
        device->ClearLog();
        bone->Render(bone->GetWorldRenderState());
        lines = Lines();
        // 42 lines for the inner capsule, then 42 for the outer one, then the five of the outline.
        // The index ranges below rely on this order.
        ASSERT_EQ(lines.size(), 42u + 42u + 5u);
        for (size_t i = 0; i < 84; ++i) {
            const bool inner = i < 42;
            EXPECT_EQ(lines[i].colour, inner ? 0xFFFFFF00u : 0xFFFF0000u);
            // The inner capsule lies at the effective radius of 30, the outer one at 30 plus the
            // fadeout zone of 20. The distance is taken from the whole segment, so one check
            // covers both the round ends and the straight sides.
            const float radius = inner ? 30.0f : 50.0f;
            EXPECT_NEAR(DistanceFromBone(lines[i].from, length), radius, radius * SinCosError) << i;
            EXPECT_NEAR(DistanceFromBone(lines[i].to, length), radius, radius * SinCosError) << i;
        }
        for (size_t i = 84; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].colour, 0xFF00FF00u);
        EXPECT_EQ(Dots(), std::vector<uint32_t>{0xFF00FF00u});
        // Cleared again so that the next length starts with the unselected case.
        bone->SetAttributes(Actor::ShowSelection, false);
    }

    // No stopper: no dot.
    bone->SetIKStopper(false);
    device->ClearLog();
    bone->Render(bone->GetWorldRenderState());
    EXPECT_EQ(Lines().size(), 5u);
    EXPECT_TRUE(Dots().empty());

    // Nothing without the parent's handles flag or outside tool mode.
    scene.SetAttributes(Actor::ShowHandles, false);
    device->ClearLog();
    bone->Render(bone->GetWorldRenderState());
    EXPECT_TRUE(device->draws.empty());
    // The handles flag is set again so that tool mode alone is responsible for the empty result.
    // The log needs no clearing, as it has just been found empty.
    scene.SetAttributes(Actor::ShowHandles, true);
    Actor::SetToolMode(0);
    bone->Render(bone->GetWorldRenderState());
    EXPECT_TRUE(device->draws.empty());
}

} // namespace
