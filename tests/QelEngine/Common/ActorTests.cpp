#include "SceneTestSupport.h"
#include "StandInActors.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Utils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Qel::Actor;
using Qel::Marker;
using Qel::MarkerCommand;
using QelTest::AddChild;
using QelTest::MakeMarker;
using QelTest::MountTestData;
using QelTest::WriteText;
using StandIn::Probe;
using StandIn::Sprite;

// Mounts the test data first, so a test can run on its own. The caller owns the loaded root, which
// has no parent to delete it.
std::unique_ptr<Actor> Load(const std::string& path)
{
    MountTestData();
    return std::unique_ptr<Actor>(Qel::LoadActor(path));
}

// Updates in equal steps until the time has advanced by total.
void UpdateFor(Actor& actor, int32_t total, int32_t step)
{
    // A total that isn't a multiple of step is overshot: 100 in steps of 30 would advance by 120.
    // The step must be above 0 for the loop to end and below 50 for Update to accept it.
    for (int32_t done = 0; done < total; done += step)
        actor.Update(step);
}

TEST(ActorTimelineTest, StopMarkerAndTheStartFrameMarker)
{
    Sprite stage;
    stage.GetMarkers().Add(MakeMarker("start", 0));
    stage.GetMarkers().Add(MakeMarker("halt", 10, MarkerCommand::Stop));
    stage.Play();
    EXPECT_TRUE(stage.IsPlaying());
    EXPECT_EQ(stage.GetLastFiredFrame(), 0); // Update(0) in Play fired frame 0
    // The 17th step would go from 480 to 510, past the marker at 10 * 50 = 500, so the time is
    // pulled back to 500.
    UpdateFor(stage, 510, 30);
    EXPECT_FALSE(stage.IsPlaying());
    EXPECT_EQ(stage.GetTime(), 500); // snapped to the start of frame 10
    // Stopping resets the last fired frame to -1, which is no frame of the timeline.
    EXPECT_EQ(stage.GetLastFiredFrame(), -1);

    // A stop marker on the start frame stops at once: Update(0) right after Play fires it.
    Sprite still;
    still.GetMarkers().Add(MakeMarker("hold", 0, MarkerCommand::Stop));
    still.Play();
    EXPECT_FALSE(still.IsPlaying());
    EXPECT_EQ(still.GetTime(), 0);

    Sprite marked;
    marked.GetMarkers().Add(MakeMarker("a", 3));
    marked.GetMarkers().Add(MakeMarker("b", 6, MarkerCommand::Stop));
    marked.PlayMarker("a");
    EXPECT_EQ(marked.GetTime(), 150);
    EXPECT_EQ(marked.GetLastFiredFrame(), 3);
    marked.PlayMarker("nowhere"); // nothing
    EXPECT_EQ(marked.GetTime(), 150);
    // The fourth step would take the time from 270 to 310, so the marker at 300 stops it there.
    // The fifth finds the actor stopped and leaves the time alone.
    UpdateFor(marked, 200, 40);
    EXPECT_EQ(marked.GetTime(), 300);
    EXPECT_EQ(marked.GetFrame(), 6);
}

TEST(ActorTimelineTest, GoToLoopsAndFiresTheTargetFrameKeysOnce)
{
    Sprite stage;
    stage.GetMarkers().Add(MakeMarker("loop", 5));
    stage.GetMarkers().Add(MakeMarker("again", 20, MarkerCommand::GoTo, "loop"));
    Sprite* cuer = AddChild<Sprite>(stage, "cuer");
    auto* cue = new Qel::TypedAnimator<int>;
    cue->SetPropertyPath("Cue@StandIn::Sprite");
    cue->GetKeys().AddKey(5, 50, 1);
    cue->GetKeys().AddKey(20, 200, 1);
    cuer->GetAnimators().Add(cue);
    Sprite::CueLog().clear();

    stage.Play();
    UpdateFor(stage, 1000, 10); // frame 20: the jump back to frame 5
    EXPECT_EQ(stage.GetTime(), 250);
    EXPECT_EQ(stage.GetLastFiredFrame(), 20);
    // The value 200, keyed on frame 20, isn't in the log: the jump on that frame comes before the
    // child's key there. The last fired frame is still 20, which is what makes frame 5 count as
    // new in the next step.
    const std::vector<Sprite::Cue> beforeJump{{"cuer", 0, 50}};
    EXPECT_EQ(Sprite::CueLog(), beforeJump);

    stage.Update(0); // the next step reaches frame 5 as a new frame
    EXPECT_EQ(stage.GetLastFiredFrame(), 5);
    const std::vector<Sprite::Cue> afterJump{{"cuer", 0, 50}, {"cuer", 0, 50}};
    EXPECT_EQ(Sprite::CueLog(), afterJump);

    UpdateFor(stage, 750, 10); // one more pass: frame 5's key fired once per pass
    EXPECT_EQ(stage.GetTime(), 250);
    // The pass from 250 to 1000 logged nothing, as frame 5 had already fired at its start. The
    // third entry comes from this step, the first one after the second jump.
    stage.Update(10);
    EXPECT_EQ(Sprite::CueLog().size(), 3u);
}

TEST(ActorTimelineTest, StopAndDeleteQueuesUnlessInToolMode)
{
    const int liveBefore = Actor::GetLiveActorCount();
    Sprite stage;
    Sprite* doomed = AddChild<Sprite>(stage, "doomed");
    doomed->GetMarkers().Add(MakeMarker("end", 2, MarkerCommand::StopAndDelete));
    doomed->Play();
    // Only the stage is updated; it passes the steps on, so the child reaches its frame 2 at 100
    // ms. Its marker just queues it, and the stage still counts it as a child until the queue is
    // emptied.
    UpdateFor(stage, 100, 25);
    EXPECT_FALSE(doomed->IsPlaying());
    EXPECT_TRUE(doomed->IsQueuedForDeletion());
    EXPECT_EQ(stage.GetChildren().GetCount(), 1u);
    Actor::DeleteQueuedActors();
    EXPECT_EQ(stage.GetChildren().GetCount(), 0u);
    // The count was taken before the stage was made, so one more means that the stage is alive and
    // the deleted child is gone.
    EXPECT_EQ(Actor::GetLiveActorCount(), liveBefore + 1);

    // Tool mode is shared by all actors. It has to cover only Play, which fires the marker on
    // frame 0 at once, and is switched off again before the checks so that later tests don't run
    // under it.
    Actor::SetToolMode(1);
    Sprite kept;
    kept.GetMarkers().Add(MakeMarker("end", 0, MarkerCommand::StopAndDelete));
    kept.Play();
    Actor::SetToolMode(0);
    EXPECT_FALSE(kept.IsPlaying());
    EXPECT_FALSE(kept.IsQueuedForDeletion());
}

TEST(ActorTimelineTest, DisabledMarkersStillFireKeyEvents)
{
    Sprite stage;
    stage.SetAttributes(Actor::MarkersDisabled, true);
    stage.GetMarkers().Add(MakeMarker("halt", 1, MarkerCommand::Stop));
    Sprite* cuer = AddChild<Sprite>(stage, "cuer");
    auto* cue = new Qel::TypedAnimator<int>;
    cue->SetPropertyPath("Cue@StandIn::Sprite");
    cue->GetKeys().AddKey(1, 1, 1);
    cuer->GetAnimators().Add(cue);
    Sprite::CueLog().clear();
    stage.Play();
    // The third step goes from 40 to 60 and enters frame 1 at 50. The Stop marker there is
    // ignored, but the child's key on the same frame still fires, once.
    UpdateFor(stage, 60, 20);
    EXPECT_TRUE(stage.IsPlaying());
    EXPECT_EQ(Sprite::CueLog().size(), 1u);
}

TEST(ActorTimelineTest, EasedSegmentsGiveTheLinearTime)
{
    Sprite stage;
    Marker* eased = MakeMarker("in", 2);
    eased->easeInterpolation = true;
    eased->easeParameters = {0.3f, 0.9f, 0.1f};
    stage.GetMarkers().Add(eased);
    stage.GetMarkers().Add(MakeMarker("out", 12));
    // The eased segment runs from frame 2 to frame 12, that is from 100 to 600 ms. The times cover
    // both of its ends, the ms before each, its inside and the time after the last marker. A
    // result may fall short by 1 ms but never run ahead.
    for (int32_t t : {0, 99, 100, 137, 350, 599, 600, 5000}) {
        const int32_t e = stage.GetEasedTime(t);
        EXPECT_LE(e, t);
        EXPECT_GE(e, t - 1) << t;
    }
    EXPECT_EQ(stage.GetEasedTime(350), 350);

    Sprite* mover = AddChild<Sprite>(stage, "mover");
    auto* position = new Qel::TypedAnimator<Qel::Vector2>;
    position->SetPropertyPath("Position@StandIn::Sprite");
    position->GetKeys().AddKey(2, {0.0f, 0.0f}, 0);
    position->GetKeys().AddKey(12, {100.0f, 0.0f}, 0);
    mover->GetAnimators().Add(position);
    // SetTime applies the children's animators without Play. 350 lies halfway between the keys at
    // 100 and 600, so x is half of 100.
    stage.SetTime(350);
    EXPECT_FLOAT_EQ(mover->position.x, 50.0f);
}

TEST(ActorTimelineTest, AdvanceSplitsIntoStepsBelowFifty)
{
    // Update refuses 50 or more, so Advance hands out steps of 49 and then the rest: 150 is 3 * 49
    // + 3. An exact multiple such as 98 gets no closing step of 0, yet a delta of 0 still makes
    // one update.
    const std::vector<std::pair<int32_t, std::vector<std::string>>> cases{
        {0, {"p:0"}},
        {49, {"p:49"}},
        {50, {"p:49", "p:1"}},
        {98, {"p:49", "p:49"}},
        {99, {"p:49", "p:49", "p:1"}},
        {150, {"p:49", "p:49", "p:49", "p:3"}},
    };
    for (const auto& [delta, steps] : cases) {
        Probe probe;
        probe.SetName("p");
        // The log is shared by all probes, so the steps of the previous case have to go first.
        Probe::Log().clear();
        probe.Advance(delta);
        EXPECT_EQ(Probe::Log(), steps) << delta;
    }
    // A time beyond the bound is cut there: a graphic played at a billion times its pace takes
    // the updates of ten seconds, not twenty million.
    for (const int32_t delta : {Actor::MaxAdvance, Actor::MaxAdvance + 1, 1'000'000'000, INT32_MAX}) {
        Probe probe;
        probe.SetName("p");
        Probe::Log().clear();
        probe.Advance(delta);
        // Whole steps of 49 plus one for the rest: 10000 ms would give 204 steps and a last one of
        // 4, so 205. The + 1 holds only while MaxAdvance isn't a multiple of 49. This must be an
        // ASSERT, since back() below needs a log that isn't empty.
        ASSERT_EQ(Probe::Log().size(), size_t(Actor::MaxAdvance / 49 + 1)) << delta;
        EXPECT_EQ(Probe::Log().back(), "p:" + std::to_string(Actor::MaxAdvance % 49)) << delta;
    }
    // Long play: the frame of a time is computed in 64 bits.
    EXPECT_EQ(Actor::FrameOfTime(200'000'000), 4'000'000);
    EXPECT_EQ(Actor::TimeOfFrame(4'000'000), 200'000'000);
}

TEST(ActorTimelineTest, TimesStayInTheTimelinesRange)
{
    // Frames beyond the last one that starts within 32-bit milliseconds, and negative ones, play
    // from the nearer end instead of wrapping around.
    Sprite stage;
    // Frame 50000000 would start at 2500000000 ms, above the 32-bit limit of 2147483647. The last
    // frame that fits is 42949672, which starts at 2147483600.
    stage.PlayFromFrame(50'000'000);
    EXPECT_EQ(stage.GetTime(), Actor::TimeOfFrame(Actor::MaxFrame));
    EXPECT_EQ(stage.GetFrame(), Actor::MaxFrame);
    stage.PlayFromFrame(-3);
    EXPECT_EQ(stage.GetTime(), 0);
    // Multiplied by 50 in 32 bits, this frame would wrap around to -50, so a positive time is
    // enough to show that it was limited.
    stage.SetFrame(INT32_MAX);
    EXPECT_GT(stage.GetTime(), 0);

    // A marker near the end: the timeline reaches it, fires it, and then stops advancing at the
    // end of time instead of overflowing.
    Sprite late;
    Sprite* child = AddChild<Sprite>(late, "child");
    late.GetMarkers().Add(MakeMarker("near the end", Actor::MaxFrame - 1));
    late.GetMarkers().Add(MakeMarker("beyond", 60'000'000)); // made in code: reached at the end
    // Turns on easing for the segment that ends at the marker "beyond". That marker would start at
    // 3000000000 ms, which 32 bits can't hold, so easing has to cope with such an end too.
    late.GetMarkers().Get(0u)->easeInterpolation = true;
    late.PlayMarker("near the end");
    EXPECT_EQ(late.GetLastFiredFrame(), Actor::MaxFrame - 1);
    // Play starts at 2147483550, and five steps of 40 would lead to 2147483750, past the 32-bit
    // limit. The time stays at MaxTime instead. Reaching it isn't a stop: the actor still counts
    // as playing and takes further updates.
    UpdateFor(late, 200, 40);
    EXPECT_EQ(late.GetTime(), Actor::MaxTime);
    EXPECT_EQ(late.GetFrame(), Actor::MaxFrame);
    late.Update(49);
    EXPECT_EQ(late.GetTime(), Actor::MaxTime);
    EXPECT_TRUE(late.IsPlaying());
    child->Update(0);
}

TEST(ActorSceneTest, MarkersOutsideTheTimelineAreDroppedAtLoad)
{
    testing::internal::CaptureStderr();
    std::unique_ptr<Qel::Object> object = QelTest::ReadText("\"StandIn::Sprite\" {\n"
                                                            "\tMarkers [\n"
                                                            "\t\t\"Qel::Marker\" { Name \"start\" }\n"
                                                            "\t\t\"Qel::Marker\" { Name \"far\" Frame 42949673 }\n"
                                                            "\t\t\"Qel::Marker\" { Name \"last\" Frame 42949672 }\n"
                                                            "\t\t\"Qel::Marker\" { Name \"early\" Frame -2 }\n"
                                                            "\t]\n"
                                                            "}\n",
                                                            "markers.scene");
    // Ends the capture begun above. It comes before the checks because a failed ASSERT leaves the
    // test at once and would otherwise leave stderr captured.
    const std::string log = testing::internal::GetCapturedStderr();
    auto* actor = Qel::DynamicCast<Actor>(object.get());
    ASSERT_NE(actor, nullptr);
    // Frame 42949672 starts at 2147483600 ms and is kept; the next one would start at 2147483650,
    // 3 above the 32-bit limit, and is dropped. The marker without a Frame is kept as well. The
    // file order of the remaining markers is preserved.
    ASSERT_EQ(actor->GetMarkers().GetCount(), 2u);
    EXPECT_EQ(actor->GetMarkers().Get(0u)->name, "start");
    EXPECT_EQ(actor->GetMarkers().Get(1u)->name, "last");
    EXPECT_NE(log.find("Warning: Dropped marker \"far\" at frame 42949673: timeline frames run from 0 to 42949672\n"
                       " File: markers.scene, line 4"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Dropped marker \"early\" at frame -2"), std::string::npos) << log;
}

TEST(ActorTimelineDeathTest, BadDeltasAndMarkerOrder)
{
    Sprite stage;
    EXPECT_DEATH(stage.Update(-1), "Negative timeDelta");
    EXPECT_DEATH(stage.Update(50), "timeDelta too large");
    EXPECT_DEATH(stage.Advance(-5), "Negative timeDelta");
    stage.GetMarkers().Add(MakeMarker("a", 5));
    stage.GetMarkers().Add(MakeMarker("c", 9));
    // Frames must rise strictly, so a second marker on frame 9 is refused, just as one on frame 5
    // in front of "a" is. EXPECT_DEATH runs its statement in a child process, so the list here
    // still holds only "a" and "c" when "b" goes between them at frame 7.
    EXPECT_DEATH(stage.GetMarkers().Add(MakeMarker("b", 9)), "Markers must be inserted in frame order");
    EXPECT_DEATH(stage.GetMarkers().InsertAt(0, MakeMarker("z", 5)), "Markers must be inserted in frame order");
    stage.GetMarkers().InsertAt(1, MakeMarker("b", 7));
    EXPECT_EQ(stage.GetMarkers().Get("b")->owner, &stage.GetMarkers());
    // Get by name panics when there is no such marker, so it isn't the way to ask whether one
    // exists.
    EXPECT_DEATH(stage.GetMarkers().Get("none"), "Object not found: none");
}

TEST(ActorTreeTest, UpdateRenderAndCursorOrder)
{
    Sprite root;
    Probe* first = AddChild<Probe>(root, "first");
    Probe* second = AddChild<Probe>(root, "second");
    second->cursor = 7;
    first->cursor = 3;
    Probe::Log().clear();
    root.Update(5);
    root.Render(Qel::RenderState());
    EXPECT_EQ(root.GetCursorAt(Qel::RenderState(), 0, {0.0f, 0.0f}), 3);
    // Updating and rendering walk the children from last to first, while the cursor search goes
    // from first to last. So "first", rendered last and thus on top, is asked first, and its
    // cursor 3 ends the search before "second" is reached.
    const std::vector<std::string> expected{"second:5", "first:5", "render second", "render first", "cursor first"};
    EXPECT_EQ(Probe::Log(), expected);

    // Tagged children are skipped by the walks but found by lookups.
    root.GetChildren().Set(0, first, 1);
    Probe::Log().clear();
    root.Update(5);
    EXPECT_EQ(Probe::Log(), std::vector<std::string>{"second:5"});
    // The count includes the root itself, so 2 means the root and "second": the tagged child is
    // left out.
    EXPECT_EQ(root.CountActors(), 2);
    EXPECT_EQ(root.FindChild("first", false), first);
}

TEST(ActorTreeTest, LookupsByPathAndBreadthFirst)
{
    Sprite root;
    Sprite* a = AddChild<Sprite>(root, "a");
    Sprite* b = AddChild<Sprite>(root, "b");
    Sprite* deep = AddChild<Sprite>(*a, "x");
    Sprite* aa = AddChild<Sprite>(*deep, "target");
    Sprite* shallow = AddChild<Sprite>(*b, "target");
    // Added after "x", so a depth-first search would meet the target inside "x" first. The
    // breadth-first one takes this one at depth 2 before that one at depth 3.
    Sprite* ab = AddChild<Sprite>(*a, "target");
    (void)aa;
    // Without the recursive flag a bare name is looked up among the direct children only, and here
    // the targets are all deeper. A path is followed from the root step by step, and one missing
    // step gives null, whatever the flag.
    EXPECT_EQ(root.FindChild("target", false), nullptr);
    EXPECT_EQ(root.FindChild("target", true), ab); // depth 2, earlier sibling's subtree first
    EXPECT_EQ(root.FindChild("b/target", false), shallow);
    EXPECT_EQ(root.FindChild("a/x/target", true), aa);
    EXPECT_EQ(root.FindChild("a/missing/target", true), nullptr);
    EXPECT_EQ(root.GetChild("a/x", false), deep);
    EXPECT_EQ(root.CountActors(), 7);
    EXPECT_EQ(ab->GetParent(), a);
    // GetChild panics where FindChild gives null, so it is for children that must be there.
    EXPECT_DEATH(root.GetChild("nobody", true), "Object not found: nobody");
}

TEST(ActorTreeDeathTest, ChildrenNeedAContainerWithoutAParent)
{
    Actor plain;
    EXPECT_DEATH(plain.GetChildren().Add(new Sprite), "Owner actor isn't a container");
    Sprite root;
    Sprite other;
    Sprite* child = AddChild<Sprite>(root, "c");
    // A child belongs to one collection at a time. Adding it elsewhere doesn't move it: it has to
    // leave its old parent first.
    EXPECT_DEATH(other.GetChildren().Add(child), "Actor already in collection");
}

TEST(ActorTreeTest, DeferredDeletionDuringAnUpdate)
{
    const int liveBefore = Actor::GetLiveActorCount();
    {
        Sprite root;
        Probe* quitter = AddChild<Probe>(root, "quitter");
        AddChild<Probe>(root, "stayer");
        quitter->deleteSelfOnUpdate = true;
        // The probe queues itself in the middle of its parent's walk over the children. Since it
        // stays in the list until DeleteQueuedActors, the walk isn't disturbed and the other child
        // is updated as usual.
        root.Update(10);
        root.Update(10); // queuing twice is harmless
        EXPECT_EQ(root.GetChildren().GetCount(), 2u);
        Actor::DeleteQueuedActors();
        ASSERT_EQ(root.GetChildren().GetCount(), 1u);
        EXPECT_EQ(root.GetChildren().Get(0u)->GetName(), "stayer");

        // A queued child leaves the queue when its queued parent deletes it.
        auto* parent = new Sprite;
        root.GetChildren().Add(parent);
        Sprite* child = AddChild<Sprite>(*parent, "child");
        child->QueueForDeletion();
        // Both have an entry in the queue now. The parent deletes its child, so an entry left
        // behind would point to a dead actor and lead to a second deletion.
        parent->QueueForDeletion();
        Actor::DeleteQueuedActors();
        EXPECT_EQ(root.GetChildren().GetCount(), 1u);

        Sprite* removed = AddChild<Sprite>(root, "removed");
        removed->QueueForDeletion();
        // Takes back the request, so this actor survives the next emptying of the queue and is the
        // second child beside "stayer".
        removed->RemoveFromDeletionQueue();
        Actor::DeleteQueuedActors();
        EXPECT_EQ(root.GetChildren().GetCount(), 2u);
    }
    EXPECT_EQ(Actor::GetLiveActorCount(), liveBefore);
}

TEST(ActorTreeTest, TheDeletionQueueLeavesRootsToTheirOwners)
{
    const int liveBefore = Actor::GetLiveActorCount();
    {
        // A scene held by its owner, with a stop-and-delete marker on its own timeline, and a
        // loaded scene held by its caller that game code queues.
        auto owned = std::make_unique<Sprite>();
        owned->GetMarkers().Add(MakeMarker("end", 1, MarkerCommand::StopAndDelete));
        Sprite* child = AddChild<Sprite>(*owned, "child");
        owned->Play();
        UpdateFor(*owned, 100, 25);
        EXPECT_TRUE(owned->IsQueuedForDeletion());
        std::unique_ptr<Actor> loaded = Load("actors/timeline.scene");
        loaded->QueueForDeletion();
        child->QueueForDeletion();

        // An actor without a parent is only taken off the queue. Deleting it here would leave its
        // unique_ptr to delete it a second time at the end of the block. The child has a parent
        // and is deleted.
        Actor::DeleteQueuedActors();
        EXPECT_FALSE(owned->IsQueuedForDeletion());
        EXPECT_FALSE(loaded->IsQueuedForDeletion());
        EXPECT_EQ(owned->GetChildren().GetCount(), 0u) << "children are still deleted";
        owned->Update(10); // still alive and usable
        EXPECT_EQ(loaded->GetParent(), nullptr);
    }
    EXPECT_EQ(Actor::GetLiveActorCount(), liveBefore);
}

TEST(ActorCopyTest, CloneIsDeepAndSharesKeys)
{
    std::unique_ptr<Actor> stage = Load("actors/timeline.scene");
    stage->SetTime(300);
    std::unique_ptr<Actor> copy(stage->Clone());
    EXPECT_EQ(copy->GetClassInfo(), stage->GetClassInfo());
    EXPECT_EQ(WriteText(*copy), WriteText(*stage));
    EXPECT_EQ(copy->GetTime(), 300);
    EXPECT_EQ(copy->GetBasePath(), "actors/");
    Actor* mover = copy->GetChild("mover", false);
    Actor* original = stage->GetChild("mover", false);
    EXPECT_NE(mover, original);
    EXPECT_EQ(mover->GetParent(), copy.get());
    const auto& keys = static_cast<Qel::TypedAnimator<Qel::Vector2>*>(mover->GetAnimators().Get(0u))->GetKeys();
    // The two animators are separate objects, but their key data is shared. The markers, by
    // contrast, are copied one by one, as the last check of this group shows.
    EXPECT_TRUE(keys.SharesKeyDataWith(
        static_cast<Qel::TypedAnimator<Qel::Vector2>*>(original->GetAnimators().Get(0u))->GetKeys()));
    EXPECT_EQ(copy->GetMarkers().GetCount(), 3u);
    EXPECT_NE(copy->GetMarkers().Get(0u), stage->GetMarkers().Get(0u));

    // Copied from itself, a tree stays as it is: its markers, animators and children the same.
    const std::string before = WriteText(*copy);
    Actor* copiedMover = copy->GetChild("mover", false);
    // Source and target lists are the same here, so clearing the target before copying would lose
    // the children, animators and markers. The child found afterwards must be the very same
    // object, not an equal new one.
    copy->CopyFrom(*copy);
    copiedMover->Assign(*copiedMover);
    EXPECT_EQ(copy->GetChild("mover", false), copiedMover);
    EXPECT_EQ(copiedMover->GetAnimators().GetCount(), mover->GetAnimators().GetCount());
    EXPECT_EQ(copy->GetMarkers().GetCount(), 3u);
    EXPECT_EQ(WriteText(*copy), before);
}

TEST(ActorCopyTest, AssignCopiesWhatBothClassesHave)
{
    Sprite source;
    source.SetName("src");
    source.SetTag("t");
    source.alpha = 0.5f;
    source.SetAttributes(8);
    source.GetMarkers().Add(MakeMarker("m", 4));
    AddChild<Sprite>(source, "kid");
    // Frame 2 is 100 ms. The play state and the time go along with Assign, as the checks on base
    // show.
    source.PlayFromFrame(2);

    Actor base;
    base.Assign(source); // from a derived class: the base's properties only
    EXPECT_EQ(base.GetName(), "src");
    EXPECT_EQ(base.GetTag(), "t");
    EXPECT_EQ(base.GetAttributes(), 8u);
    EXPECT_TRUE(base.IsPlaying());
    EXPECT_EQ(base.GetTime(), 100);
    EXPECT_EQ(base.GetMarkers().GetCount(), 1u);
    EXPECT_EQ(base.GetChildren().GetCount(), 0u); // not the children
    // A plain Actor isn't a container, so it took this over from the source, even though the
    // source's child stayed behind.
    EXPECT_TRUE(base.IsContainer());

    Sprite target;
    target.alpha = 0.9f;
    // The base holds no Alpha, so the target keeps its own 0.9; the 0.5 of the first source got
    // lost on the way through the base.
    target.Assign(base); // from a base class: Alpha stays
    EXPECT_EQ(target.GetName(), "src");
    EXPECT_EQ(target.alpha, 0.9f);

    // Assigned from itself, an actor keeps its property values: none is lost on its way from the
    // getter to the setter.
    source.Assign(source);
    EXPECT_EQ(source.GetName(), "src");
    EXPECT_EQ(source.GetTag(), "t");
    EXPECT_EQ(source.alpha, 0.5f);
}

// Shares only the base Actor with Sprite and derives straight from it, so neither of the two is a
// base of the other. Assign panics on such a pair, with both class names in its message.
class Pebble : public Qel::RTTIClass<Pebble, Actor> {
public:
    static constexpr std::string_view ClassName = "ActorTests::Pebble";
};

TEST(ActorCopyDeathTest, AssignBetweenUnrelatedClassesIsFatal)
{
    Sprite sprite;
    Pebble pebble;
    EXPECT_DEATH(sprite.Assign(pebble), "Can't assign ActorTests::Pebble to StandIn::Sprite");
}

TEST(ActorSceneTest, TimelineSceneDrivesItsChildren)
{
    std::unique_ptr<Actor> stage = Load("actors/timeline.scene");
    auto* mover = static_cast<Sprite*>(stage->GetChild("mover", false));
    Actor* doomed = stage->GetChild("doomed", false);
    Sprite::CueLog().clear();
    // Play applies the keys of frame 0 at once. The child gets its trigger name this way but isn't
    // started by it; that takes the key on frame 2.
    stage->Play();
    EXPECT_EQ(mover->caption, "swim");
    EXPECT_EQ(mover->tint.value, 0xFF000000u);
    EXPECT_EQ(doomed->GetTrigger(), "burst");
    EXPECT_FALSE(doomed->IsPlaying());

    // Goes in as steps of 49, 49 and 2. The last one reaches frame 2, and the child, started in
    // that step, still receives its 2 ms.
    stage->Advance(100); // frame 2: the Trigger key starts "doomed" on its marker "burst"
    EXPECT_TRUE(doomed->IsPlaying());
    EXPECT_EQ(doomed->GetTime(), 52); // started at 50 in the step that reached 100, then advanced by 2
    EXPECT_FLOAT_EQ(mover->position.x, 6.4f);
    EXPECT_EQ(mover->blend, Qel::BlendMode::Add);

    // Moves the stage to 250 and the child from 52 to 202, just past its frame 4 at 200.
    stage->Advance(150); // frame 5: the cue; "doomed" reached its frame 4 and is queued
    EXPECT_TRUE(doomed->IsQueuedForDeletion());
    // From here on the pointer to this child is dangling, so the next check looks it up by name
    // instead of using it.
    Actor::DeleteQueuedActors();
    EXPECT_EQ(stage->FindChild("doomed", false), nullptr);
    EXPECT_EQ(Sprite::CueLog(), (std::vector<Sprite::Cue>{{"mover", 0, 5}}));
    EXPECT_EQ(mover->tint.value,
              Qel::CatmullRomColor(0xFF000000u, 0xFF000000u, 0xFFFF8000u, 0x00FFFFFFu, 0.5f).value);

    stage->Advance(500); // frames 12 and 15
    EXPECT_EQ(mover->cue, 12);
    EXPECT_EQ(mover->caption, "dive");
    EXPECT_EQ(mover->blend, Qel::BlendMode::Opaque);
    EXPECT_EQ(Sprite::CueLog().size(), 2u);

    // From 750 this comes to exactly 1000, where the marker on frame 20 sends the time back to
    // 250. Frame 5 fires again only in the next advance, which adds the third cue.
    stage->Advance(250); // frame 20 jumps to "loop"
    EXPECT_EQ(stage->GetTime(), 250);
    EXPECT_FLOAT_EQ(mover->position.x, 16.0f);
    stage->Advance(10);
    EXPECT_EQ(Sprite::CueLog().size(), 3u);
    EXPECT_EQ(Sprite::CueLog().back(), (Sprite::Cue{"mover", 0, 5}));
}

TEST(ActorSceneTest, SceneFilesRoundTripByteForByte)
{
    for (const char* name : {"actors/timeline.scene", "actors/parts/part.scene"}) {
        MountTestData();
        const std::string file = Qel::ReadFileToString(name);
        Qel::MemoryStream stream(file.data(), static_cast<int32_t>(file.size()), 0);
        Qel::ITextArchive in(stream, name);
        std::unique_ptr<Qel::Object> object(Qel::ReadObject(in));
        // The text must come back unchanged, so a scene in this list has to be laid out just as
        // the archive writes it, down to tabs and line ends.
        EXPECT_EQ(WriteText(*object), file) << name;
    }
}

TEST(ActorSceneTest, LegacyPropertiesAreReadAndDropped)
{
    std::unique_ptr<Actor> old = Load("actors/legacy.scene");
    ASSERT_EQ(old->GetAnimators().GetCount(), 1u);
    EXPECT_EQ(old->GetAnimators().Get(0u)->GetPropertyPath(), "Spread@StandIn::Sprite");
    // What is written back is the name and the one animator that was kept. Frames, attributes and
    // keys are parallel lists: the second key sits on frame 10 with attribute 0 and the pair 3 and
    // 4.
    EXPECT_EQ(WriteText(*old), "\"StandIn::Sprite\" {\n"
                           "\tName \"old\"\n"
                           "\tAnimators [\n"
                           "\t\t\"Qel::TypedAnimator<Qel::RandomPair>\" {\n"
                           "\t\t\tProperty \"Spread@StandIn::Sprite\"\n"
                           "\t\t\tFrames [ 0 10 ]\n"
                           "\t\t\tAttributes [ 0 0 ]\n"
                           "\t\t\tKeys [ [ 1.00000 2.00000 ] [ 3.00000 4.00000 ] ]\n"
                           "\t\t}\n"
                           "\t]\n"
                           "}\n");
}

TEST(ActorSourceTest, SubScenesResolveAgainstTheirOwnFolders)
{
    std::unique_ptr<Actor> outer = Load("actors/nested.scene");
    EXPECT_EQ(outer->GetBasePath(), "actors/");
    Actor* slot = outer->GetChild("slot", false);
    EXPECT_TRUE(slot->IsSourceLoaded());
    EXPECT_EQ(static_cast<Sprite*>(slot)->alpha, 1.0f); // the loaded root's own properties stay out
    // The markers of the loaded scene do arrive in the slot, unlike the other properties of its
    // root.
    ASSERT_EQ(slot->GetMarkers().GetCount(), 1u);
    EXPECT_EQ(slot->GetMarkers().Get(0u)->name, "wave");
    auto* fin = static_cast<Sprite*>(slot->GetChild("fin", false));
    // A relative path starts from the folder of the scene file it was written in, not from that of
    // the outermost scene. So the texture is found under "actors/parts/" although the outer scene
    // lies in "actors/".
    EXPECT_EQ(fin->resolvedTexture, "actors/parts/fin.png");
    auto* scale = static_cast<Sprite*>(slot->GetChild("inner/scale", false));
    EXPECT_EQ(scale->resolvedTexture, "actors/parts/scale.png");
    auto* rootedScale = static_cast<Sprite*>(outer->GetChild("rooted/scale", false));
    EXPECT_EQ(rootedScale->resolvedTexture, "actors/parts/scale.png");
    EXPECT_EQ(outer->GetChild("empty", false)->GetChildren().GetCount(), 0u);

    // An empty path and one that starts with "#" come back untouched. A leading slash or backslash
    // means the bundle's root and is removed; other paths are put behind the base path.
    EXPECT_EQ(fin->ResolvePath(""), "");
    EXPECT_EQ(fin->ResolvePath("#target"), "#target");
    EXPECT_EQ(fin->ResolvePath("/ui/a.png"), "ui/a.png");
    EXPECT_EQ(fin->ResolvePath("\\ui\\b.png"), Qel::FileSystem::NormalizePath("ui\\b.png"));
    EXPECT_EQ(fin->ResolvePath("c.png"), "actors/parts/c.png");

    // Setting the same source does nothing; a new one is loaded by LoadPendingSource.
    slot->SetSource("parts/part.scene");
    EXPECT_TRUE(slot->IsSourceLoaded());
    // SetSource only notes the new path, and the old children must not be used once
    // LoadPendingSource has run. The new scene's content replaces the old, so the marker "wave" is
    // gone and "scale" is found directly under the slot.
    slot->SetSource("parts/leaf.scene");
    EXPECT_FALSE(slot->IsSourceLoaded());
    slot->LoadPendingSource();
    EXPECT_TRUE(slot->IsSourceLoaded());
    EXPECT_NE(slot->FindChild("scale", false), nullptr);
    EXPECT_EQ(slot->GetMarkers().GetCount(), 0u);
}

// An empty base path takes the parent's; the root's base path starts at the bundle's root
// whatever the parents' are, also when the actor is put under a parent later.
TEST(ActorSourceTest, TheRootBasePathIgnoresTheParentsFolder)
{
    Sprite screen;
    // Given without a closing slash; resolving a path puts one in between, hence
    // "Shell/Data/a.png" for the child that has no base path of its own.
    screen.SetBasePath("Shell");
    Sprite* inherits = AddChild<Sprite>(screen, "inherits");
    EXPECT_EQ(inherits->ResolvePath("Data/a.png"), "Shell/Data/a.png");

    auto* level = new Sprite;
    level->SetBasePath(Actor::RootBasePath);
    EXPECT_EQ(level->ResolvePath("Data/a.png"), "Data/a.png");
    EXPECT_EQ(level->ResolvePath("Data\\..\\b.png"), Qel::FileSystem::NormalizePath("b.png"));
    // From here on the screen owns this actor. Had its base path been empty, it would now take
    // over "Shell" and the same file name would resolve differently.
    screen.GetChildren().Add(level);
    EXPECT_EQ(level->ResolvePath("Data/a.png"), "Data/a.png");
    EXPECT_EQ(level->ResolvePath("/c.png"), "c.png");
}

TEST(ActorSourceTest, LoadActorIntoFillsAnExistingActor)
{
    MountTestData();
    Sprite screen;
    AddChild<Sprite>(screen, "old child");
    // Unlike a sub-scene loaded through SetSource, the root's own properties are taken over here,
    // such as the name and the alpha. The previous children are replaced, and the base path
    // becomes the folder of the loaded file: "actors" and "parts/part.scene" give "actors/parts/".
    Qel::LoadActorInto(screen, "actors", "parts/part.scene");
    EXPECT_EQ(screen.GetName(), "part root");
    EXPECT_EQ(screen.alpha, 0.25f);
    EXPECT_EQ(screen.FindChild("old child", false), nullptr);
    EXPECT_EQ(screen.GetBasePath(), "actors/parts/");
    EXPECT_NE(screen.FindChild("inner/scale", false), nullptr);
    EXPECT_EQ(static_cast<Sprite*>(screen.GetChild("fin", false))->resolvedTexture, "actors/parts/fin.png");
}

TEST(ActorSourceDeathTest, CyclicScenesPanic)
{
    // The pattern accepts either of the two files, so the test doesn't depend on which one is
    // named when the cycle is noticed.
    EXPECT_DEATH(Load("actors/cycle-a.scene"), "Cyclic dependency of scenes has detected: actors/cycle-[ab]\\.scene");
}

TEST(ActorClassTest, DescriptorsForTheEditingTool)
{
    // Compared character by character, tabs and property order included, so adding, renaming or
    // moving a described property of Actor means changing this text too. The classes below have no
    // descriptor and give an empty one.
    EXPECT_EQ(Actor::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Actor'\tProperties ["
              "\t\t'Metadata::StringProperty' { Name 'Name' }"
              "\t\t'Metadata::PathProperty' { Name 'Source' Wildcard 'Scene files (*.scene)|*.scene' }"
              "\t\t'Metadata::StringProperty' { Name 'Trigger' Group 1 }"
              "\t\t'Metadata::StringProperty' { Name 'Tag' }"
              "\t\t'Metadata::BoolProperty' { Name 'Localizable' }"
              "\t]}");
    EXPECT_EQ(Marker::StaticClassInfo().GetDescriptor(), "");
    EXPECT_EQ(Qel::AnimableObject::StaticClassInfo().GetDescriptor(), "");
    EXPECT_EQ(Qel::TypedAnimator<float>::StaticClassInfo().GetDescriptor(), "");
}

} // namespace

// Stands outside the unnamed namespace that holds the class. The short name still works, because
// the members of an unnamed namespace are visible in the scope around it.
QEL_REGISTER_CLASS(Pebble);
