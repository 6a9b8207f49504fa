/*
 * Checks how a collection of level objects hands its owner to its members and takes it back.
 * Joining sets the object's owner and leaving clears it, and either one notifies the object. An
 * object taken out by Remove or RemoveAt lives on, while Resize and Clear delete what they drop.
 * Joining a second collection without leaving the first ends the program.
 */
#include "Editor/Common/GameObjectCollection.h"
#include "Editor/Common/PlainObjects.h"

#include <gtest/gtest.h>

namespace {

// Counts its position notifications and its deletion.
class TrackedObject : public GameObject {
public:
    explicit TrackedObject(int* deaths = nullptr) : deaths(deaths) {}
    // The counter is optional, but when given it must outlive the object, since the destructor
    // writes to it.
    ~TrackedObject() override
    {
        if (deaths)
            ++*deaths;
    }
    void OnMoved() override { ++moves; }
    int* deaths;
    int moves = 0;
};

// Stand-ins for two level windows: the collection only stores and compares the pointer.
EditorWindow* Window(int& anchor)
{
    // The address of a local int serves as the window's identity, so two ints give two different
    // owners.
    return reinterpret_cast<EditorWindow*>(&anchor);
}

TEST(EditorGameObjectCollectionTest, MembersHaveTheCollectionsOwner)
{
    int window = 0;
    GameObjectCollection objects(Window(window));
    auto* object = new TrackedObject();
    objects.Add(object);
    EXPECT_EQ(object->GetOwner(), Window(window));
    EXPECT_EQ(object->moves, 1);

    // Removing by index hands the object back, without owner and alive.
    EXPECT_EQ(objects.RemoveAt(0), object);
    EXPECT_EQ(object->GetOwner(), nullptr);
    EXPECT_EQ(object->moves, 2);
    EXPECT_EQ(objects.GetCount(), 0u);

    // Once out it may join again, here or elsewhere.
    int other = 0;
    GameObjectCollection elsewhere(Window(other));
    elsewhere.InsertAt(0, object);
    EXPECT_EQ(object->GetOwner(), Window(other));
    // The object has to leave here before it may join the first collection again.
    EXPECT_EQ(elsewhere.Remove(object), object);
    objects.Add(object);
    EXPECT_EQ(object->GetOwner(), Window(window));
    // One notification for each change of owner: Add, RemoveAt, InsertAt, Remove and Add.
    EXPECT_EQ(object->moves, 5);
}

TEST(EditorGameObjectCollectionTest, ShrinkingAndClearingDeleteTheMembers)
{
    int window = 0;
    // Declared before the collection, so it is still there when the collection is destroyed.
    int deaths = 0;
    GameObjectCollection objects(Window(window));
    for (int i = 0; i < 3; ++i)
        objects.Add(new TrackedObject(&deaths));
    objects.Resize(2);
    EXPECT_EQ(deaths, 1);
    objects.Clear();
    // Going from three members to two deleted one, and Clear deletes the other two.
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(objects.GetCount(), 0u);
}

TEST(EditorGameObjectCollectionTest, EmptyEntriesAreLeftAlone)
{
    int window = 0;
    GameObjectCollection objects(Window(window));
    objects.Add(nullptr);
    // A null entry still takes up an index and carries a flag of its own.
    objects.SetItemFlag(0, 4);
    EXPECT_EQ(objects.GetItemFlag(0), 4);
    EXPECT_EQ(objects.RemoveAt(0), nullptr);
}

TEST(EditorGameObjectCollectionDeathTest, AnObjectBelongsToOneCollectionAtATime)
{
    EXPECT_DEATH(
        {
            int a = 0;
            int b = 0;
            GameObjectCollection first(Window(a));
            GameObjectCollection second(Window(b));
            auto* object = new Landmark();
            first.Add(object);
            second.Add(object);
        },
        "GameObject already has an owner");
    // With one member the only valid index is 0, so 1 is the first one past the end.
    EXPECT_DEATH(
        {
            int a = 0;
            GameObjectCollection objects(Window(a));
            objects.Add(new Landmark());
            objects.RemoveAt(1);
        },
        "Index out of bounds");
}

} // namespace
