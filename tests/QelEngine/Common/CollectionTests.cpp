/*
 * Checks the engine's collection of pointers: how its array grows, who deletes the items, when the
 * insert and remove hooks run, and when its version moves. Tracked items count their own
 * deletions, so each test can tell a removed item from a deleted one. Node collections record hook
 * calls and parent links, and one test works on such a collection through its class descriptor
 * instead of directly. Most tests build on the state left by the step before, so the order of
 * their lines matters.
 */
#include "StandInClasses.h"

#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using StandIn::Node;
using StandIn::NodeCollection;

// Counts deletions of its items.
struct Tracked {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    // The counter lives outside the item, so it can still be read after the item is gone.
    virtual ~Tracked() { ++*deaths; }
    int* deaths;
};

using TrackedCollection = Qel::DefaultCollection<Tracked>;

TEST(CollectionTest, GrowthRule)
{
    // Declared before the collection, because the collection's destructor deletes items that still
    // write to this counter.
    int deaths = 0;
    TrackedCollection c;
    EXPECT_EQ(c.GetCapacity(), 0u);
    c.Resize(8);
    EXPECT_EQ(c.GetCapacity(), 8u);
    EXPECT_EQ(c.Get(7), nullptr); // new entries are empty
    c.Add(new Tracked(&deaths));  // the ninth
    // Past 8 entries the new array holds the needed count plus half of it, rounded down: 9 + 4 =
    // 13. A smaller first array gets 8.
    EXPECT_EQ(c.GetCapacity(), 13u);
    c.Resize(2); // shrinking keeps the array
    EXPECT_EQ(c.GetCapacity(), 13u);
    // Only entry 8 held an item, so cutting nine entries to two deletes one object. The other
    // dropped entries were empty.
    EXPECT_EQ(deaths, 1);
    c.Resize(0);
    // Unlike other shrinking, a resize to zero gives the array up, which is why the next Add
    // starts again at 8.
    EXPECT_EQ(c.GetCapacity(), 0u);
    c.Add(new Tracked(&deaths), 42);
    EXPECT_EQ(c.GetCapacity(), 8u);
    EXPECT_EQ(c.GetTag(0), 42);
    c.Resize(20);
    // 20 + 10 = 30, as the count asked for exceeds the capacity of 8.
    EXPECT_EQ(c.GetCapacity(), 30u);
}

// Reserving makes room without entries: the items and tags stay where they were, and adding up to
// the reserved count takes no new array. Less than the capacity changes nothing.
TEST(CollectionTest, ReserveMakesRoomWithoutEntries)
{
    int deaths = 0;
    TrackedCollection c;
    auto* first = new Tracked(&deaths);
    c.Add(first, 7);
    c.Reserve(3);
    EXPECT_EQ(c.GetCapacity(), 8u) << "already room";
    c.Reserve(20);
    // Reserve takes the number as given, where growing to 20 entries by Resize would have made 30.
    EXPECT_EQ(c.GetCapacity(), 20u);
    EXPECT_EQ(c.GetCount(), 1u);
    EXPECT_EQ(c.Get(0), first);
    EXPECT_EQ(c.GetTag(0), 7);
    // Kept to notice a new array: the address changes if the entries are moved.
    const auto* entries = c.begin();
    for (int i = 1; i < 20; ++i)
        c.Add(new Tracked(&deaths));
    EXPECT_EQ(c.begin(), entries) << "no new array up to the reserved count";
    EXPECT_EQ(c.GetCapacity(), 20u);
    c.Add(new Tracked(&deaths));
    // The 21st item no longer fits, so the capacity becomes 21 + 10 = 31.
    EXPECT_EQ(c.GetCapacity(), 31u) << "then the growth rule";
    EXPECT_EQ(c.Get(0), first);
    c.Clear();
    // One item before the reserve, 19 in the loop and one after it.
    EXPECT_EQ(deaths, 21);
}

TEST(CollectionTest, InsertRemoveEraseAndOwnership)
{
    int deaths = 0;
    auto* a = new Tracked(&deaths);
    auto* b = new Tracked(&deaths);
    auto* c = new Tracked(&deaths);
    {
        TrackedCollection list;
        list.Add(b);
        list.InsertAt(0, a);
        list.InsertAt(2, c); // at the count: appends
        EXPECT_EQ(list.Get(0), a);
        EXPECT_EQ(list.Get(1), b);
        EXPECT_EQ(list.Get(2), c);
        EXPECT_EQ(list.IndexOf(c), 2);
        EXPECT_EQ(list.GetIndex(b), 1u);

        // The removed item belongs to the caller from here on, and b is put back into the list
        // further down.
        EXPECT_EQ(list.RemoveAt(1), b); // never deletes
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(list.IndexOf(b), -1);
        list.EraseAt(0); // deletes when owning
        EXPECT_EQ(deaths, 1);
        // With b removed and a erased, c has moved from index 2 to 0.
        EXPECT_EQ(list.Get(0), c);

        list.Set(0, c, 5); // the same pointer: kept alive, only the tag changes
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(list.Get(0), c);
        EXPECT_EQ(list.GetTag(0), 5);
        list.Set(0, b); // replaces (and deletes) c
        EXPECT_EQ(deaths, 2);
        // Remove hands the item back undeleted as well, otherwise the Add below would store a
        // dangling pointer.
        EXPECT_EQ(list.Remove(b), b);
        EXPECT_TRUE(list.IsEmpty());
        list.Add(b);
    } // destruction deletes the owned items
    EXPECT_EQ(deaths, 3);

    auto* d = new Tracked(&deaths);
    {
        TrackedCollection borrowed;
        // Has to come before the first Erase, which would otherwise delete d. Erase, Clear and the
        // destructor are then each tried on the same object.
        borrowed.SetOwnsItems(false);
        borrowed.Add(d);
        borrowed.Erase(d);
        borrowed.Add(d);
        borrowed.Clear();
        borrowed.Add(d);
    }
    EXPECT_EQ(deaths, 3); // a non-owning collection never deletes
    delete d;
}

TEST(CollectionTest, HooksRunForEveryInsertionAndRemoval)
{
    Node owner;
    NodeCollection& c = owner.children;
    auto* x = new Node;
    auto* y = new Node;
    c.Add(x);
    c.InsertAt(0, y);
    EXPECT_EQ(x->parent, &owner);
    EXPECT_EQ(y->parent, &owner);
    EXPECT_EQ(c.inserts, 2);
    // y was inserted in front of x, so this takes y out and its parent link is cleared.
    Node* taken = c.RemoveAt(0);
    EXPECT_EQ(taken->parent, nullptr);
    EXPECT_EQ(c.removes, 1);
    c.Set(0, x); // same pointer: no hooks
    EXPECT_EQ(c.inserts, 2);
    EXPECT_EQ(c.removes, 1);
    c.Resize(3); // empty entries: no hooks
    // Replaces an empty entry: the insert hook runs for the new item, but no remove hook runs for
    // the old null.
    c.Set(2, taken);
    EXPECT_EQ(c.inserts, 3);
    c.SetOwnsItems(false);
    c.Clear(); // non-owning: hooks run, items survive
    // One removal from before plus x and the taken node. The empty entry between them adds
    // nothing.
    EXPECT_EQ(c.removes, 3);
    EXPECT_EQ(x->parent, nullptr);
    // The collection gave up ownership, so the two nodes are deleted here, after it has let go of
    // them.
    delete x;
    delete taken;
}

TEST(CollectionTest, DescriptorReachesTheOwnersCollection)
{
    Node owner;
    // The descriptor belongs to the class, not to an object, so each call below is told which
    // owner's collection to work on.
    const Qel::CollectionInfo* info = Node::StaticClassInfo().GetFieldTable().collections.at(0);
    EXPECT_EQ(info->GetItemClass(), &Node::StaticClassInfo());
    EXPECT_TRUE(info->IsEmpty(&owner));
    auto* a = new Node;
    StandIn::Other other;
    EXPECT_EQ(info->Add(&owner, a), a);
    // An object that cannot be in the collection gives -1 and no error.
    EXPECT_EQ(info->IndexOf(&owner, &other), -1);
    EXPECT_EQ(info->GetItem(&owner, 0), a);
    EXPECT_EQ(info->GetCount(&owner), 1u);
    EXPECT_EQ(info->GetCollection(&owner), &owner.children);
    info->Insert(&owner, 0, new StandIn::Leaf);
    EXPECT_EQ(info->IndexOf(&owner, a), 1);
    // The item comes back undeleted, so the next line can put it in place of the Leaf, which the
    // owning collection then deletes.
    EXPECT_EQ(info->RemoveAt(&owner, 1), a);
    info->SetItem(&owner, 0, a);
    info->SetOwnsItems(&owner, false);
    EXPECT_FALSE(info->GetOwnsItems(&owner));
    // Ownership is switched on again before the clear, so that a is deleted with it.
    info->SetOwnsItems(&owner, true);
    info->Clear(&owner);
    EXPECT_TRUE(info->IsEmpty(&owner));
}

TEST(CollectionTest, ItemFlagsStayWithTheirEntries)
{
    int deaths = 0;
    TrackedCollection c;
    c.Add(new Tracked(&deaths), 5);
    c.Add(new Tracked(&deaths));
    // The flag and the tag are one value under two names: a tag given to Add is read back as the
    // flag, and a flag set here is read as the tag below.
    c.SetItemFlag(1, -7);
    EXPECT_EQ(c.GetItemFlag(0), 5);
    EXPECT_EQ(c.GetItemFlag(1), -7);
    c.InsertAt(0, new Tracked(&deaths), 3);
    EXPECT_EQ(c.GetItemFlag(0), 3);
    // The insertion in front moved this entry from index 1 to 2, and its value went along.
    EXPECT_EQ(c.GetItemFlag(2), -7);
    EXPECT_EQ(c.GetTag(2), -7);
}

TEST(CollectionTest, TheVersionMovesWhenItemsComeGoOrAreReplacedOnly)
{
    int deaths = 0;
    TrackedCollection list;
    // The items are local variables, so an owning collection would delete objects that were never
    // allocated with new.
    list.SetOwnsItems(false);
    Tracked a(&deaths), b(&deaths), c(&deaths);
    list.Add(&a);
    list.Add(&b);
    struct Step {
        const char* what;
        void (*apply)(TrackedCollection&, Tracked&);
        bool moves;
    };
    // The steps run in order on one list, so moving one changes what the later ones meet. From a,
    // b the list becomes a, b, c, then c, a, b, c, and then has null in front. The three removals
    // leave only c, the larger resize adds two empty entries and Clear empties it.
    const Step steps[] = {
        {"Add", [](TrackedCollection& l, Tracked& t) { l.Add(&t); }, true},
        {"InsertAt", [](TrackedCollection& l, Tracked& t) { l.InsertAt(0, &t); }, true},
        {"Set to another item", [](TrackedCollection& l, Tracked&) { l.Set(0, nullptr); }, true},
        {"Set to the same item, another tag", [](TrackedCollection& l, Tracked&) { l.Set(1, l.Get(1), 5); }, false},
        {"SetItemFlag", [](TrackedCollection& l, Tracked&) { l.SetItemFlag(1, 7); }, false},
        {"RemoveAt", [](TrackedCollection& l, Tracked&) { l.RemoveAt(0); }, true},
        {"Remove", [](TrackedCollection& l, Tracked&) { l.Remove(l.Get(0)); }, true},
        {"EraseAt", [](TrackedCollection& l, Tracked&) { l.EraseAt(0); }, true},
        {"Resize to the same count", [](TrackedCollection& l, Tracked&) { l.Resize(l.GetCount()); }, false},
        {"Resize larger", [](TrackedCollection& l, Tracked&) { l.Resize(l.GetCount() + 2); }, true},
        {"Clear", [](TrackedCollection& l, Tracked&) { l.Clear(); }, true},
    };
    for (const Step& step : steps) {
        const uint64_t before = list.GetVersion();
        step.apply(list, c);
        // Only a difference is asked for, not by how much the version moves.
        EXPECT_EQ(list.GetVersion() != before, step.moves) << step.what;
    }
    EXPECT_EQ(deaths, 0);
}

TEST(CollectionDeathTest, CheckedAccess)
{
    int deaths = 0;
    TrackedCollection c;
    c.Add(new Tracked(&deaths));
    Tracked absent(&deaths);
    EXPECT_DEATH(c.Get(1), "Index out of bounds");
    // With one item, index 1 is still valid for an insertion because it appends, so 2 is the first
    // index refused. For the other calls it is 1.
    EXPECT_DEATH(c.InsertAt(2, nullptr), "Index out of bounds");
    EXPECT_DEATH(c.Set(1, nullptr), "Index out of bounds");
    EXPECT_DEATH(c.RemoveAt(1), "Index out of bounds");
    EXPECT_DEATH(c.EraseAt(1), "Index out of bounds");
    EXPECT_DEATH(c.SetItemFlag(1, 0), "Index out of bounds");
    EXPECT_DEATH(c.GetItemFlag(1), "Index out of bounds");
    // IndexOf answers -1 for an absent item, but these three treat it as a fatal error: GetIndex
    // as a failed assertion, Remove and Erase as a panic. Message and detail are on separate
    // lines.
    EXPECT_DEATH(c.GetIndex(&absent), "Assertion failed.*\n  Object not found");
    EXPECT_DEATH(c.Remove(&absent), "Panic error.*\n  Object not found");
    EXPECT_DEATH(c.Erase(&absent), "Panic error.*\n  Object not found");
}

} // namespace
