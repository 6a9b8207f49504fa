// Game objects in a level: properties by name, trigger semantics, the removal protocol (an object
// is deleted only at list maintenance, after every other object forgot it), deactivation, the
// blocker and roam-attractor lists, positional sound and the objects' checkpoint state.

#include "src/Game/Blocker.h"
#include "src/Game/DefaultBoxBlocker.h"
#include "src/Game/GameObject.h"
#include "src/Game/GameObjectCollection.h"
#include "src/Game/Level.h"
#include "src/Game/RoamAttractor.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "src/Common/PositionalAudio.h"

#include "Support/LogRecorder.h"
#include "Support/SceneLibraries.h"
#include "Support/TestLevel.h"
#include "QelEngine/Common/SceneTestSupport.h"

#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace GameObjectTests {

using Qel::Vector2;

// Writes down what it is told, by name: "Become door<-switch", "Trigger door<-switch",
// "Forget door:prey".
class Recorder : public Qel::RTTIClass<Recorder, GameObject> {
public:
    static constexpr std::string_view ClassName = "GameObjectTests::Recorder";

    Recorder() = default;
    // The log is borrowed, not owned, so it has to outlive the recorder. A null log makes a silent
    // recorder.
    explicit Recorder(std::vector<std::string>* log, const std::string& name = {}) : m_log(log) { SetName(name); }
    // Raising a flag owned by the test lets it ask whether the object is gone without touching
    // freed memory.
    ~Recorder() override
    {
        if (m_deleted)
            *m_deleted = true;
    }

    // The three hooks replace the base's versions without calling them. A line holds the
    // receiver's name first, then the other object's, as both are at the time of the call.
    void BecomeTriggerTarget(GameObject* trigger) override { Note("Become " + GetName() + "<-" + trigger->GetName()); }
    void Trigger(GameObject* trigger) override { Note("Trigger " + GetName() + "<-" + trigger->GetName()); }
    void ForgetObject(GameObject* object) override { Note("Forget " + GetName() + ":" + object->GetName()); }

    // The flag is written from the destructor, so it must still exist when the level deletes the
    // object.
    void NoteDeletion(bool* deleted) { m_deleted = deleted; }

private:
    void Note(const std::string& line)
    {
        if (m_log)
            m_log->push_back(line);
    }

    std::vector<std::string>* m_log = nullptr;
    bool* m_deleted = nullptr;
};

// Holds another object and reads it every frame until told to forget it. When `kill` is set, its
// update removes the held object and goes on using it for the rest of the frame.
class Hunter : public Qel::RTTIClass<Hunter, GameObject> {
public:
    static constexpr std::string_view ClassName = "GameObjectTests::Hunter";

    // A plain pointer that owns nothing. It stays valid only because ForgetObject clears it before
    // the level deletes the object.
    GameObject* prey = nullptr;
    bool kill = false;
    float distanceSeen = -1.0f;
    int framesWithPrey = 0;

    // The frame is counted before the kill, so the frame that removes the prey counts as one with
    // prey.
    void Update(float) override
    {
        if (!prey)
            return;
        ++framesWithPrey;
        // The order is one-shot: the flag is dropped at once, so a later update does not remove
        // the prey again.
        if (kill) {
            prey->Remove();
            kill = false;
        }
        // The dead prey is still whole until the level's maintenance.
        distanceSeen = (prey->GetPosition() - GetPosition()).GetLength();
    }
    // Objects other than the held one are ignored, because the level announces every removal to
    // everyone. Without the reset the next Update would read deleted memory.
    void ForgetObject(GameObject* object) override
    {
        if (object == prey)
            prey = nullptr;
    }
};

// A Spawn override that forgets its base.
class Lazy : public Qel::RTTIClass<Lazy, GameObject> {
public:
    static constexpr std::string_view ClassName = "GameObjectTests::Lazy";
    // The empty body skips GameObject::Spawn, which the level notices when the object is added.
    void Spawn() override {}
};

// A blocker with a box whose checkpoint fields follow the base's.
class Gate : public SerializableClass<Gate, DefaultBoxBlocker> {
public:
    static constexpr std::string_view ClassName = "GameObjectTests::Gate";
    int32_t openings = 0;
    // One function serves both directions: the same io.Field call writes the value on saving and
    // fills it on loading. The order of the calls is therefore the order in the checkpoint text.
    void Fields(StateIo& io) { io.Field(openings); }
};

// Two class layers with an after-load step on the base's: what the step saw, and how often it ran.
class Lamp : public SerializableClass<Lamp, GameObject> {
public:
    static constexpr std::string_view ClassName = "GameObjectTests::Lamp";
    bool lit = false;
    int32_t brightness = 0;
    // Gets one entry per run of StateLoaded, so its length shows how often the step ran and its
    // text what had been read by then.
    std::vector<std::string> loaded;
    void Fields(StateIo& io) { io.Field(lit); }
    // Reports a field of each layer: lit is read by this class, brightness by BrightLamp. Run
    // after this layer alone, a saved lit lamp of brightness 7 would give "lit 0" instead of "lit
    // 7".
    void StateLoaded() override
    {
        GameObject::StateLoaded();
        loaded.push_back(Qel::Sprintf("%s %d", lit ? "lit" : "dark", brightness));
    }
};

// Adds no data of its own; it saves brightness, which Lamp declares but leaves out of its own
// Fields.
class BrightLamp : public SerializableClass<BrightLamp, Lamp> {
public:
    static constexpr std::string_view ClassName = "GameObjectTests::BrightLamp";
    void Fields(StateIo& io) { io.Field(brightness); }
};

class LevelTest : public ::testing::Test {
protected:
    // The name is set before the object enters the level, because hooks that run on entry may
    // already use it. From AddObject on the level owns the object, and the returned pointer is
    // good until maintenance deletes it.
    template <class T>
    T* Add(const std::string& name)
    {
        auto* object = new T;
        object->SetName(name);
        level.AddObject(object);
        return object;
    }

    // The target has to be set before AddObject, since targets are told during the spawn. Set
    // afterwards, it would still be triggered but no "Become" line would appear.
    Recorder* AddRecorder(const std::string& name, const std::string& target = {})
    {
        auto* object = new Recorder(&log, name);
        object->SetTarget(target);
        level.AddObject(object);
        return object;
    }

    // One frame as the level runs it: every active object updates, then the lists are kept.
    void Frame()
    {
        const GameObjectCollection& objects = level.GetObjects();
        // Indexing stays valid during the loop because removed and deactivated objects keep their
        // place until the maintenance below. The state check skips those that an earlier object's
        // update took out in this same frame.
        for (uint32_t i = 0; i < objects.GetCount(); ++i)
            if (objects.Get(i)->GetState() == GameObject::Active)
                objects.Get(i)->Update(0.01f);
        level.MaintainObjectLists();
    }

    // Members are destroyed in reverse order, so the log outlives the level and the recorders in
    // it that point here. The library scope must likewise come before the level, whose
    // construction needs it.
    std::vector<std::string> log;
    // The level's steering cursor comes from the effects library.
    GameTest::SceneLibraryScope libraries;
    // Keeps the calls made to the game screen as text, which the tests fetch by call name.
    GameTest::RecordingGameScreen screen;
    Level level;
};

TEST_F(LevelTest, PropertiesAreReadAndWrittenByName)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass("GameObject");
    ASSERT_NE(info, nullptr);
    std::unique_ptr<Qel::Object> read = QelTest::ReadText(
        "\"GameObject\" {\n Position [1.5 -2]\n Name \"lever\"\n Goal \"Pull it\"\n GoalTarget \"door\"\n"
        " Target \"door, gate\"\n SaveOnTrigger true\n}\n");
    auto* object = Qel::DynamicCast<GameObject>(read.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetPosition(), Vector2(1.5f, -2.0f));
    EXPECT_EQ(object->GetName(), "lever");
    EXPECT_EQ(object->GetGoal(), "Pull it");
    EXPECT_EQ(object->GetGoalTarget(), "door");
    EXPECT_EQ(object->GetTarget(), "door, gate");
    EXPECT_TRUE(object->GetSaveOnTrigger());
    EXPECT_EQ(QelTest::ReadText(QelTest::WriteText(*object))->GetClassInfo(), info);
    // Compares text with text: writing, reading and writing again must add, lose or reorder
    // nothing.
    EXPECT_EQ(QelTest::WriteText(*QelTest::ReadText(QelTest::WriteText(*object))), QelTest::WriteText(*object));

    // Every class of the family reads the base's properties; an emptied name reads back empty.
    object->SetName("");
    EXPECT_EQ(object->GetName(), "");
    // An empty name is left out of the text altogether rather than written as an empty string.
    EXPECT_EQ(QelTest::WriteText(*object).find("Name"), std::string::npos);
    std::unique_ptr<Qel::Object> blocker = QelTest::ReadText("\"DefaultBoxBlocker\" { Name \"wall\" }");
    EXPECT_EQ(Qel::DynamicCast<GameObject>(blocker.get())->GetName(), "wall");
}

TEST_F(LevelTest, TargetsAreToldAtSpawnAndTriggeredInCollectionOrder)
{
    Recorder* door = AddRecorder("door");
    AddRecorder("gate");
    AddRecorder("");
    Recorder* lamp = AddRecorder("lamp");
    // Together with the maintenance this moves lamp to the inactive objects before the lever
    // spawns, so it can show the difference between being told and being triggered.
    lamp->Deactivate();
    level.MaintainObjectLists();
    ASSERT_EQ(level.GetInactiveObjects().GetCount(), 1u);
    log.clear();

    // Blanks around the names are trimmed; an empty name picks no unnamed object; objects out
    // of the level are not told at spawn.
    Recorder* lever = AddRecorder("lever", " lamp , door,, gate ");
    EXPECT_EQ(log, (std::vector<std::string>{"Become door<-lever", "Become gate<-lever"}));
    log.clear();

    lever->ExecuteTriggerActions();
    // The order comes from the collections, not from the target string: lamp is named first but
    // triggered last, because the inactive objects follow the active ones. Being inactive does not
    // keep an object from being triggered.
    EXPECT_EQ(log, (std::vector<std::string>{"Trigger door<-lever", "Trigger gate<-lever", "Trigger lamp<-lever"}));
    log.clear();

    // A target that is only set after spawning is triggered but was never told.
    door->SetTarget("gate");
    door->ExecuteTriggerActions();
    EXPECT_EQ(log, (std::vector<std::string>{"Trigger gate<-door"}));
}

TEST_F(LevelTest, TriggerActionsShowTheGoalPointTheArrowAndAskForACheckpoint)
{
    Recorder* house = AddRecorder("house");
    Recorder* hidden = AddRecorder("hidden");
    hidden->Deactivate();
    level.MaintainObjectLists();
    Recorder* coin = AddRecorder("coin");

    coin->SetGoal("Bring the friends home");
    coin->SetGoalTarget("house");
    coin->ExecuteTriggerActions();
    EXPECT_EQ(level.GetMessage(), "Bring the friends home");
    EXPECT_EQ(level.GetGoalTarget(), house);
    // SaveOnTrigger is off unless set, so this first trigger asks for no checkpoint.
    EXPECT_EQ(screen.Calls("RequestCheckpoint").size(), 0u);

    // The goal "[clear]" is a command, not a text to show: it empties the message, and the screen
    // receives an empty goal message.
    coin->SetGoal("[clear]");
    coin->SetGoalTarget("hidden");
    coin->SetSaveOnTrigger(true);
    coin->ExecuteTriggerActions();
    EXPECT_EQ(level.GetMessage(), "");
    EXPECT_EQ(level.GetGoalTarget(), hidden) << "the inactive objects are searched second";
    EXPECT_EQ(screen.Calls("RequestCheckpoint").size(), 1u);
    EXPECT_EQ(screen.Calls("ShowGoalMessage"),
              (std::vector<std::string>{"ShowGoalMessage Bring the friends home", "ShowGoalMessage "}));

    coin->SetGoal("");
    // A name that matches no object takes the arrow away; the previous target, hidden, is not
    // kept.
    coin->SetGoalTarget("nobody");
    coin->ExecuteTriggerActions();
    EXPECT_EQ(level.GetMessage(), "") << "no Goal leaves the message";
    EXPECT_EQ(level.GetGoalTarget(), nullptr);
}

TEST_F(LevelTest, AnObjectRemovedDuringAnotherObjectsUpdateLivesUntilMaintenance)
{
    // Added first so that it updates first: the prey is removed while the level is still in the
    // middle of its round.
    Hunter* hunter = Add<Hunter>("hunter");
    Recorder* prey = AddRecorder("prey");
    Recorder* witness = AddRecorder("witness");
    bool preyDeleted = false;
    prey->NoteDeletion(&preyDeleted);
    prey->SetPosition(Vector2(3, 4));
    hunter->prey = prey;
    level.SetGoalTarget(prey);

    Frame();
    EXPECT_EQ(hunter->framesWithPrey, 1);
    EXPECT_FALSE(level.AreListsDirty()) << "nothing happened";
    log.clear();

    hunter->kill = true;
    // The hunter's update removes the prey and reads it afterwards; the witness updates after it.
    const GameObjectCollection& objects = level.GetObjects();
    // Updates without maintenance, so the state between the two can be examined. Unlike Frame it
    // does not check the state, so the prey is updated even after its death.
    for (uint32_t i = 0; i < objects.GetCount(); ++i)
        objects.Get(i)->Update(0.01f);
    EXPECT_EQ(prey->GetState(), GameObject::Dead);
    EXPECT_TRUE(level.AreListsDirty());
    // The hunter stands at the origin and the prey at (3, 4), so the distance read after the
    // removal is the square root of 9 + 16, which is 5.
    EXPECT_FLOAT_EQ(hunter->distanceSeen, 5.0f);
    EXPECT_FALSE(preyDeleted);
    EXPECT_EQ(level.FindObject("prey"), prey) << "dead, but still in the level";

    // Does the whole second half of the protocol: the others forget the prey, the level drops its
    // goal target, the prey is deleted and the dirty mark is cleared.
    level.MaintainObjectLists();
    EXPECT_TRUE(preyDeleted);
    EXPECT_EQ(hunter->prey, nullptr);
    EXPECT_EQ(level.GetGoalTarget(), nullptr) << "the arrow loses its target in the same update";
    // Every other object was told, the prey itself was not.
    EXPECT_EQ(log, (std::vector<std::string>{"Forget witness:prey"}));
    EXPECT_EQ(level.GetObjects().GetCount(), 2u);
    EXPECT_EQ(level.FindObject("prey"), nullptr);
    EXPECT_FALSE(level.AreListsDirty());

    Frame();
    // One frame came from the first Frame and one from the killing update. The last Frame adds
    // none, because the hunter's pointer is null by then.
    EXPECT_EQ(hunter->framesWithPrey, 2);
    (void)witness;
}

TEST_F(LevelTest, ObjectsRemovedTogetherForgetEachOther)
{
    Recorder* a = AddRecorder("a");
    Recorder* b = AddRecorder("b");
    AddRecorder("c");
    a->Remove();
    b->Remove();
    b->Remove(); // twice changes nothing
    log.clear();
    // Takes b first and tells a and c, then takes a and tells c alone, since b is already gone. An
    // object that is dead but not yet deleted is still told, which is why a hears about b.
    level.MaintainObjectLists();
    // From the last object to the first.
    EXPECT_EQ(log, (std::vector<std::string>{"Forget a:b", "Forget c:b", "Forget c:a"}));
    ASSERT_EQ(level.GetObjects().GetCount(), 1u);
    EXPECT_EQ(level.GetObjects().Get(0)->GetName(), "c");
}

TEST_F(LevelTest, DeactivatedObjectsWaitOutsideTheLevelAndLeaveTheirLists)
{
    Blocker* wall = Add<Blocker>("wall");
    Recorder* other = AddRecorder("other");
    ASSERT_EQ(level.GetBlockers().GetCount(), 1u);

    wall->Deactivate();
    // The state changes at once, while membership of the level and its lists changes at the next
    // maintenance.
    EXPECT_EQ(wall->GetState(), GameObject::Inactive);
    EXPECT_TRUE(wall->IsInLevel()) << "until the maintenance";
    level.MaintainObjectLists();
    EXPECT_FALSE(wall->IsInLevel());
    EXPECT_EQ(level.GetBlockers().GetCount(), 0u);
    EXPECT_EQ(level.GetInactiveObjects().IndexOf(wall), 0);
    // The search by name covers the inactive objects too.
    EXPECT_EQ(level.FindObject("wall"), wall);

    // Out of the level, activating needs the level; deactivating changes only the state.
    wall->Activate(&level);
    level.MaintainObjectLists();
    EXPECT_TRUE(wall->IsInLevel());
    EXPECT_EQ(level.GetBlockers().GetCount(), 1u);
    EXPECT_EQ(level.GetObjects().IndexOf(wall), 1) << "appended behind the others";

    // Deactivated and activated in the same frame: it never leaves.
    wall->Deactivate();
    wall->Activate(&level);
    // Maintenance acts on the state it finds, not on the changes in between, so the wall keeps its
    // index 1 instead of being appended again.
    level.MaintainObjectLists();
    EXPECT_EQ(level.GetObjects().IndexOf(wall), 1);
    EXPECT_EQ(level.GetInactiveObjects().GetCount(), 0u);

    // A dead object stays dead; a dead inactive one is deleted from the inactive collection.
    other->Deactivate();
    level.MaintainObjectLists();
    // An object outside the level has no level of its own to report to, so it has to be handed one
    // here. Without it the call would be fatal.
    other->Remove(&level);
    other->Activate(&level);
    other->Deactivate();
    EXPECT_EQ(other->GetState(), GameObject::Dead);
    log.clear();
    level.MaintainObjectLists();
    EXPECT_EQ(level.GetInactiveObjects().GetCount(), 0u);
    EXPECT_EQ(level.FindObject("other"), nullptr);
}

TEST_F(LevelTest, BlockersAndRoamAttractorsKeepTheirLists)
{
    Blocker* blocking = Add<Blocker>("blocking");
    auto* passive = new Blocker;
    // Turned off before the object is added, so it enters the level without joining the blocker
    // list.
    passive->SetBlocking(false);
    level.AddObject(passive);
    RoamAttractor* shell = Add<RoamAttractor>("shell");
    EXPECT_EQ(level.GetBlockers().GetCount(), 1u);
    EXPECT_EQ(level.GetBlockers().Get(0), blocking);
    EXPECT_EQ(level.GetRoamAttractors().Get(0), shell);
    EXPECT_EQ(shell->GetAttractRadius(), 0.0f);

    Qel::Aabb2 box;
    // Motion starts at a value that is not the expected answer, which proves that GetMotion writes
    // its result even for a blocker that stands still.
    Qel::Vector2 center, motion(9, 9);
    float radius = 0.0f;
    // A plain Blocker has no shape of its own: it offers neither a box nor a circle, and derived
    // classes supply one.
    EXPECT_FALSE(blocking->GetBox(box));
    EXPECT_FALSE(blocking->GetCircle(center, radius));
    EXPECT_FALSE(blocking->IsPassThrough());
    blocking->GetMotion(motion);
    EXPECT_EQ(motion, Vector2(0, 0));

    DefaultBoxBlocker* crate = Add<DefaultBoxBlocker>("crate");
    crate->SetPosition(Vector2(10, 10));
    // Corners are relative to the position and may come in any order. Around (10, 10), x runs from
    // 10 - 1 to 10 + 1 and y from 10 + 0 to 10 + 2, giving the box 9, 10, 11, 12.
    crate->SetCorners(Vector2(1, 2), Vector2(-1, 0));
    ASSERT_TRUE(crate->GetBox(box));
    EXPECT_EQ(box, Qel::Aabb2(9, 10, 11, 12));

    blocking->Remove();
    shell->Remove();
    level.MaintainObjectLists();
    EXPECT_EQ(level.GetBlockers().GetCount(), 1u);
    EXPECT_EQ(level.GetBlockers().Get(0), crate);
    EXPECT_EQ(level.GetRoamAttractors().GetCount(), 0u);
}

TEST_F(LevelTest, ASpawnThatForgetsItsBaseIsWarnedAbout)
{
    GameTest::LogRecorder logged;
    // The warning comes out of AddObject itself and names the class by its registered name, as
    // this object has no name.
    level.AddObject(new Lazy);
    EXPECT_EQ(logged.Text(), "Warning! Object GameObjectTests::Lazy has not called parent's Spawn() function!\n");
    logged.Clear();
    AddRecorder("fine");
    EXPECT_EQ(logged.Text(), "");
}

TEST_F(LevelTest, SoundsAreHeardFromTheCamera)
{
    Recorder* object = AddRecorder("singer");
    level.SetCameraCenter(Vector2(100, 50));
    // The volumes follow 1.8 / distance, held between 0.1 and 1: at 3.6 units 0.5, at 5 units
    // 0.36, at 1000 units 0.1 instead of 0.0018. The pans of the sideways cases fit x / sqrt(x * x
    // + 25): for x = 5 that is 5 / 7.071, about 0.707. Negative x pans to the negative side.
    const struct {
        Vector2 offset;
        float volume, pan;
    } cases[] = {
        {{0, 0}, 1.0f, 0.0f},            // at the centre: full, not 1.8 / 0
        {{1.8f, 0}, 1.0f, 0.3387f},      // the edge of full volume
        {{0, 3.6f}, 0.5f, 0.0f},         // straight below: centred
        {{5, 0}, 0.36f, 0.70711f},       // five units right: about 0.707
        {{-5, 0}, 0.36f, -0.70711f},
        {{18, 0}, 0.1f, 0.96352f},       // the quietest
        {{-1000, 0}, 0.1f, -0.99999f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        object->SetPosition(level.GetCameraCenter() + c.offset);
        // Both start outside the range of valid results, so a value that was not written would
        // fail the comparison.
        float volume = -1.0f, pan = -9.0f;
        ASSERT_TRUE(object->GetSoundVolumePan(volume, pan));
        EXPECT_NEAR(volume, c.volume, 1e-4f);
        EXPECT_NEAR(pan, c.pan, 1e-4f);
    }
    // A position that is not a number must not reach the sound output as such; it is heard at full
    // volume in the centre.
    object->SetPosition(Vector2(std::nanf(""), 0));
    float volume = 0.0f, pan = 0.0f;
    ASSERT_TRUE(object->GetSoundVolumePan(volume, pan));
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(pan, 0.0f);

    // Without a level there is no camera to measure from, so the call reports failure.
    GameObject outside;
    EXPECT_FALSE(outside.GetSoundVolumePan(volume, pan));
}

TEST_F(LevelTest, PositionalAudioOfALibrarySceneIsBoundToItsObject)
{
    Recorder* object = AddRecorder("singer");
    Qel::Scene scene;
    auto* top = QelTest::AddChild<PositionalAudio>(scene, "top");
    Qel::Scene* inner = QelTest::AddChild<Qel::Scene>(scene, "inner");
    auto* deep = QelTest::AddChild<PositionalAudio>(*inner, "deep");
    QelTest::AddChild<Qel::Audio>(*inner, "plain");
    // Descends into nested scenes, so the audio inside inner is bound as well. The plain
    // Qel::Audio in between has no owner to set and must not upset the walk.
    object->AttachPositionalAudio(scene);
    EXPECT_EQ(top->GetOwner(), object);
    EXPECT_EQ(deep->GetOwner(), object);
    top->SetOwner(nullptr);
    deep->SetOwner(nullptr);
}

TEST_F(LevelTest, LibraryScenesComeWithTheirAudioBoundToTheObject)
{
    GameTest::SceneLibraryScope libraries;
    Recorder* object = AddRecorder("chomper");
    // The Create functions return a new graphic that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<Qel::Graphic> body(object->CreateCharacter("Chomper"));
    auto* bite = Qel::DynamicCast<PositionalAudio>(body->FindChild("Jaw/Bite", false));
    ASSERT_NE(bite, nullptr);
    EXPECT_EQ(bite->GetOwner(), object);
    // The library scene arrives already scaled down by 256, so code that sets a scale of its own
    // has to take this factor into account.
    EXPECT_EQ(body->GetScale(), Vector2(1.0f / 256.0f, 1.0f / 256.0f));
    std::unique_ptr<Qel::Graphic> coin(object->CreateItem("Coin"));
    std::unique_ptr<Qel::Graphic> score(object->CreateEffect("Score"));
    EXPECT_EQ(coin->GetName(), "Coin");
    EXPECT_EQ(score->GetName(), "Score");
}

TEST_F(LevelTest, DistanceIsStrict)
{
    Recorder* a = AddRecorder("a");
    Recorder* b = AddRecorder("b");
    b->SetPosition(Vector2(3, 4));
    // The two are exactly 5 apart (3, 4, 5), so a limit of 5.01 includes the object and a limit of
    // 5 does not.
    EXPECT_TRUE(a->IsWithinDistance(*b, 5.01f));
    EXPECT_FALSE(a->IsWithinDistance(*b, 5.0f));
}

TEST_F(LevelTest, CollectionFindsByExactName)
{
    Recorder* one = AddRecorder("one");
    AddRecorder("One");
    AddRecorder("one");
    // With two objects called "one" the first in the collection wins. "One" differs by case and
    // "on" is merely a prefix, so neither matches.
    EXPECT_EQ(level.GetObjects().FindByName("one"), one);
    // Gives the same answer as FindByName on success; for a missing name it is fatal instead of
    // returning null.
    EXPECT_EQ(level.GetObjects().GetByName("one"), one);
    EXPECT_EQ(level.GetObjects().FindByName("on"), nullptr);

    // Taken out without the owner's hooks' consent is still taken out of the level.
    GameObject* taken = level.GetObjects().RemoveAt(0);
    EXPECT_FALSE(taken->IsInLevel());
    // RemoveAt hands the object over to the caller. Deleting it is allowed because it has left the
    // level; inside one the destructor would be fatal.
    delete taken;
}

TEST_F(LevelTest, ALevelGoingAwayDeletesEveryObject)
{
    bool deleted[2] = {false, false};
    // A level separate from the fixture's, so that the test can destroy it and look at the flags
    // afterwards.
    auto level2 = std::make_unique<Level>();
    auto* active = new Recorder(nullptr, "active");
    active->NoteDeletion(&deleted[0]);
    level2->AddObject(active);
    auto* waiting = new Recorder(nullptr, "waiting");
    waiting->NoteDeletion(&deleted[1]);
    level2->AddObject(waiting);
    level2->AddObject(new Blocker);
    waiting->Deactivate();
    // Moves waiting to the inactive collection, so that the level's destruction is tried on both
    // collections.
    level2->MaintainObjectLists();
    level2.reset();
    EXPECT_TRUE(deleted[0]);
    EXPECT_TRUE(deleted[1]);
}

// Checkpoint state -----------------------------------------------------------------------------

std::string SaveObjects(const std::vector<GameObject*>& objects, const std::vector<GameObject*>& references = {})
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive archive(stream, 0);
    StateWriter writer(archive);
    // All objects are registered before any section is written, because a reference is stored as a
    // position in this list and may point to an object whose section comes later.
    for (GameObject* object : objects)
        writer.AddObject(object);
    for (GameObject* object : objects) {
        writer.BeginSection(object->GetClassInfo()->GetName());
        object->SaveState(writer);
        writer.EndSection();
    }
    // Written even without references, so the text has the same shape for every caller.
    writer.BeginSection("refs");
    for (GameObject* object : references)
        writer.WriteObjectRef(object);
    writer.EndSection();
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

TEST(GameObjectStateTest, SaveLoadSaveGivesTheSameText)
{
    Gate gate;
    gate.SetPosition(Vector2(1.25f, -7.5f));
    gate.SetName("gate");
    gate.SetGoal("Open the \"gate\"");
    gate.SetTarget("a,b");
    gate.SetSaveOnTrigger(true);
    gate.SetBlocking(false);
    gate.SetCorners(Vector2(-1, -2), Vector2(3, 4));
    gate.openings = 3;
    RoamAttractor shell;
    shell.SetName("shell");
    // Outside a level this changes nothing but the state, which is what the checkpoint has to
    // carry over.
    shell.Deactivate();

    // The gate is number 0 and the shell number 1. The references run against that order, with a
    // null between them, so a reader that merely counted along would fail.
    const std::string text = SaveObjects({&gate, &shell}, {&shell, nullptr, &gate});
    // The base's fields first, then each class layer's.
    EXPECT_NE(text.find("GameObjectTests::Gate"), std::string::npos);
    EXPECT_NE(text.find("fld"), std::string::npos);

    Qel::MemoryStream stream(text.data(), int32_t(text.size()), 0);
    Qel::ITextArchive archive(stream, "state");
    StateReader reader(archive);
    Gate gate2;
    RoamAttractor shell2;
    // The objects must be registered in the order used for writing, since references are resolved
    // by position.
    reader.AddObject(&gate2);
    reader.AddObject(&shell2);
    // The casts give both entries the same pointer type, without which the braced list has no type
    // to deduce.
    for (GameObject* object : {static_cast<GameObject*>(&gate2), static_cast<GameObject*>(&shell2)}) {
        reader.BeginSection();
        object->LoadState(reader);
        reader.EndSection();
    }
    reader.BeginSection();
    RoamAttractor* shellRef = nullptr;
    // Starts as a valid pointer to show that a stored null really overwrites it.
    GameObject* none = &gate2;
    Blocker* gateRef = nullptr;
    reader.ReadObjectRef(shellRef);
    reader.ReadObjectRef(none);
    reader.ReadObjectRef(gateRef);
    reader.EndSection();
    EXPECT_EQ(shellRef, &shell2);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(gateRef, &gate2);
    EXPECT_EQ(reader.GetError(), "");

    EXPECT_EQ(gate2.GetGoal(), "Open the \"gate\"");
    EXPECT_FALSE(gate2.IsBlocking());
    EXPECT_EQ(gate2.GetCornerB(), Vector2(3, 4));
    EXPECT_EQ(gate2.openings, 3);
    EXPECT_EQ(shell2.GetState(), GameObject::Inactive);
    // Saving the loaded objects again also covers the fields that are not compared one by one
    // above.
    EXPECT_EQ(SaveObjects({&gate2, &shell2}, {&shell2, nullptr, &gate2}), text);
}

TEST(GameObjectStateTest, TheAfterLoadStepRunsOnceEveryLayerWasRead)
{
    BrightLamp lamp;
    lamp.lit = true;
    lamp.brightness = 7;
    const std::string text = SaveObjects({&lamp});
    EXPECT_TRUE(lamp.loaded.empty()) << "saving is no load";

    Qel::MemoryStream stream(text.data(), int32_t(text.size()), 0);
    Qel::ITextArchive archive(stream, "state");
    StateReader reader(archive);
    BrightLamp back;
    reader.AddObject(&back);
    reader.BeginSection();
    // Runs the layers from base to derived and only then StateLoaded, once for the whole object.
    back.LoadState(reader);
    reader.EndSection();
    EXPECT_EQ(back.loaded, std::vector<std::string>{"lit 7"});
    EXPECT_EQ(SaveObjects({&back}), text);
}

TEST(GameObjectStateTest, ReferencesToObjectsOutsideTheStateAreRefused)
{
    GameTest::LogRecorder logged;
    GameObject saved, unsaved;
    // Saving does not fail over an unregistered object: it logs a warning and writes -1 in its
    // place.
    const std::string text = SaveObjects({&saved}, {&unsaved});
    EXPECT_EQ(logged.Text(), "Warning: Object GameObject not found during serialization\n");

    // A reference past the class list refuses the state; one of the wrong class reads as none.
    const std::string refs = "\"refs\" {\n fld 1\n fld 0\n}\n";
    Qel::MemoryStream stream(refs.data(), int32_t(refs.size()), 0);
    Qel::ITextArchive archive(stream, "state");
    StateReader reader(archive);
    // With one registered object, 0 is the sole valid reference, so the first field above is one
    // past the end.
    reader.AddObject(&saved);
    reader.BeginSection();
    GameObject* past = &saved;
    EXPECT_THROW(reader.ReadObjectRef(past), StateError);
    EXPECT_EQ(reader.GetError(), "object reference 1 is outside the class list of 1 objects");
    // Just a start value other than null, to show that the read replaces it; it is not
    // dereferenced.
    Blocker* wrongClass = reinterpret_cast<Blocker*>(&saved);
    // Reading goes on with the next field, as the refused one was already consumed. Reference 0
    // exists but is a plain GameObject, so as a Blocker it becomes null.
    reader.ReadObjectRef(wrongClass);
    reader.EndSection();
    EXPECT_EQ(wrongClass, nullptr);
    EXPECT_NE(text.find("fld -1"), std::string::npos);
}

class GameObjectDeathTest : public ::testing::Test {
protected:
    // The levels are created inside the death statements, so the fixture provides just the
    // libraries they need.
    GameTest::SceneLibraryScope libraries;
};

TEST_F(GameObjectDeathTest, MisuseIsFatal)
{
    // AddObject has already announced the level to the object, so a second announcement by hand is
    // fatal. Each death statement runs in a child process, so the objects it leaves behind do not
    // affect this one.
    EXPECT_DEATH(
        {
            Level level;
            auto* object = new GameObject;
            level.AddObject(object);
            object->AddedToLevel(&level);
        },
        "Game object already in level");
    // An object accepts its removal solely from the level that holds it.
    EXPECT_DEATH(
        {
            Level level;
            Level other;
            auto* object = new GameObject;
            level.AddObject(object);
            object->RemovedFromLevel(&other);
        },
        "Game object is in another level");
    // The level still lists the object, so a direct delete would leave it a dangling pointer.
    // Remove followed by maintenance, or RemoveAt on the collection, are the ways out.
    EXPECT_DEATH(
        {
            Level level;
            auto* object = new GameObject;
            level.AddObject(object);
            delete object;
        },
        "Game object in level being destroyed");
    EXPECT_DEATH(
        {
            Level level;
            level.GetObjects().GetByName("ghost");
        },
        "Object not found: ghost");
    // Remove without an argument relies on the level the object is in, and this one is in none.
    EXPECT_DEATH(
        {
            GameObject loose;
            loose.Remove();
        },
        "Game object is not in a level");
    // The collection is empty, so even index 0 is out of range.
    EXPECT_DEATH(
        {
            Level level;
            level.GetObjects().EraseAt(0);
        },
        "Index out of bounds");
    // Remove marks the object dead but leaves it in the level until maintenance. A checkpoint
    // therefore has to be written after the lists were maintained, not between the two.
    EXPECT_DEATH(
        {
            Level level;
            auto* object = new GameObject;
            level.AddObject(object);
            object->Remove();
            Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
            Qel::OTextArchive archive(stream, 0);
            StateWriter writer(archive);
            object->SaveState(writer);
        },
        "Dead game object saved");
}

} // namespace GameObjectTests
