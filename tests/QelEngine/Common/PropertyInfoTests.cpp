/*
 * Checks the property metadata that class infos hold: which properties are listed and found, what
 * a copy between two classes takes, how values are read, compared and copied through the
 * accessors, and which properties are bound to an animator class. The tests start from the static
 * class infos of Node and its derived class Leaf, look properties up by name and apply them to
 * objects on the stack. Values enter as archive text through ReadProperty, and lists are compared
 * by name through NamesOf. Class infos outlive a single test, so the last test leaves the
 * descriptor it changes empty.
 */
#include "StandInClasses.h"

#include "QelEngine/Common/AnimatablePropertyMap.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using StandIn::Leaf;
using StandIn::Node;

// Goes through the property's own Read, so parsing the text and storing the value through the
// accessor are tested together.
void ReadProperty(const Qel::PropertyInfo& property, Qel::Object& object, const std::string& text)
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive in(stream, "value");
    property.Read(&object, in);
}

// Keeps order and duplicates, so comparing the names also checks that base properties come first
// and that a hidden one is still listed.
std::vector<std::string> NamesOf(const std::vector<Qel::PropertyInfo*>& properties)
{
    std::vector<std::string> names;
    for (const Qel::PropertyInfo* p : properties)
        names.push_back(p->GetName());
    return names;
}

TEST(PropertyInfoTest, ListsAndLookups)
{
    const Qel::ClassInfo& leaf = Leaf::StaticClassInfo();
    std::vector<Qel::PropertyInfo*> all;
    leaf.GetProperties(all, true);
    // Node's thirteen properties come before Leaf's three. "Count" stands there twice because
    // Leaf's own does not remove Node's, and the legacy names are absent.
    EXPECT_EQ(NamesOf(all), (std::vector<std::string>{"Name", "Count", "Flags", "Visible", "Alpha", "Letter", "Mode",
                                                      "Color", "Position", "Range", "Spread", "Ease", "Serial",
                                                      "Texture", "Count", "Children"}));
    // The vector still holds sixteen entries here, so the next check passes only if the call
    // replaces its content instead of appending.
    leaf.GetProperties(all, false);
    EXPECT_EQ(NamesOf(all), (std::vector<std::string>{"Texture", "Count", "Children"}));
    leaf.GetLegacyProperties(all, true);
    EXPECT_EQ(NamesOf(all), (std::vector<std::string>{"OldName", "OldScale"}));

    // FindProperty goes the other way: the class itself first.
    EXPECT_EQ(leaf.FindProperty("Count", true)->GetOwner(), &leaf);
    // "Name" belongs to Node, so a search limited to Leaf itself finds nothing.
    EXPECT_EQ(leaf.FindProperty("Name", false), nullptr);
    EXPECT_EQ(leaf.FindProperty("Name", true)->GetOwner(), &Node::StaticClassInfo());
    // Legacy properties stay out of the ordinary lookup even when the base classes are searched.
    EXPECT_EQ(leaf.FindProperty("OldName", true), nullptr);
    EXPECT_NE(leaf.FindLegacyProperty("OldName", false), nullptr);
    EXPECT_TRUE(leaf.FindLegacyProperty("OldName", false)->IsLegacy());

    std::vector<Qel::CollectionInfo*> collections;
    leaf.GetCollections(collections, true);
    ASSERT_EQ(collections.size(), 1u);
    EXPECT_EQ(collections[0]->GetName(), "Children");
    // Leaf has no collection of its own, so the "Children" found above comes from a base class.
    // The "Children" in the property list is a separate property of Leaf.
    leaf.GetCollections(collections, false);
    EXPECT_TRUE(collections.empty());
}

// What a copy between two classes takes: the writable properties of the destination's class that
// the source's class finds under their names as the same property. Leaf's own "Count" hides
// Node's from a Leaf source, and a Node source has no Leaf properties.
TEST(PropertyInfoTest, CopiedPropertiesDependOnBothClasses)
{
    const Qel::ClassInfo& node = Node::StaticClassInfo();
    const Qel::ClassInfo& leaf = Leaf::StaticClassInfo();
    // Node's list without "Serial", which is read-only and so is left out of a copy.
    const std::vector<std::string> nodeWritable{"Name",  "Count",    "Flags",  "Visible", "Alpha", "Letter",
                                                "Mode",  "Color",    "Position", "Range", "Spread", "Ease"};
    std::vector<std::string> nodeButCount = nodeWritable;
    std::erase(nodeButCount, "Count");
    std::vector<std::string> leafFromLeaf = nodeButCount;
    // The "Count" that comes back here is Leaf's, in its place among Leaf's own properties.
    leafFromLeaf.insert(leafFromLeaf.end(), {"Texture", "Count", "Children"});
    struct Case {
        const char* what;
        const Qel::ClassInfo& destination;
        const Qel::ClassInfo& source;
        std::vector<std::string> names;
        // Names alone cannot tell the two "Count" properties apart: "leaf from node" and "leaf
        // from leaf" both contain the name, with different owners.
        const Qel::ClassInfo* countOwner; // the owner of the "Count" copied, if one is
    };
    const Case cases[] = {
        {"node from node", node, node, nodeWritable, &node},
        {"leaf from node", leaf, node, nodeWritable, &node},
        {"node from leaf", node, leaf, nodeButCount, nullptr},
        {"leaf from leaf", leaf, leaf, leafFromLeaf, &leaf},
    };
    // Twice: the second time from the lists kept, asked for in another order.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            // The second round runs backwards: with four cases, i = 0 takes index 3, so a list
            // that depended on the pair asked for before would show.
            const Case& c = cases[round == 0 ? i : std::size(cases) - 1 - i];
            SCOPED_TRACE(c.what);
            const std::vector<Qel::PropertyInfo*>& copied = c.destination.GetCopiedProperties(c.source);
            EXPECT_EQ(NamesOf(copied), c.names);
            // Stays null when no "Count" is copied, as expected for "node from leaf".
            const Qel::ClassInfo* countOwner = nullptr;
            for (const Qel::PropertyInfo* property : copied)
                if (property->GetName() == "Count")
                    countOwner = property->GetOwner();
            EXPECT_EQ(countOwner, c.countOwner);
        }
    }
}

TEST(PropertyInfoTest, ValueTypesAndFlags)
{
    const Qel::ClassInfo& node = Node::StaticClassInfo();
    EXPECT_EQ(node.GetProperty("Alpha", false)->GetType(), typeid(float));
    EXPECT_EQ(node.GetProperty("Mode", false)->GetType(), typeid(StandIn::Mode));
    // Asks twice for the same property, so the type reported must be stable from call to call.
    EXPECT_EQ(node.GetProperty("Position", false)->GetType(), node.GetProperty("Position", false)->GetType());
    EXPECT_NE(node.GetProperty("Range", false)->GetType(), node.GetProperty("Spread", false)->GetType());

    // Registered with flags 0 and no setter: read-only anyway.
    const Qel::PropertyInfo* serial = node.GetProperty("Serial", false);
    EXPECT_TRUE(serial->IsReadOnly());
    // The missing setter turns the registered 0 into 1, so the read-only state shows in the flags
    // too.
    EXPECT_EQ(serial->GetFlags(), 1u);
    EXPECT_FALSE(node.GetProperty("Name", false)->IsReadOnly());
}

TEST(PropertyInfoTest, ReadsCompareAndCopyThroughTheAccessors)
{
    Node a;
    Node b;
    const Qel::ClassInfo& info = Node::StaticClassInfo();
    // 65537 is 0x10001. The low 16 bits, 1, are what arrives: a number too large is cut, not
    // refused.
    ReadProperty(*info.GetProperty("Letter", false), a, "65537");
    EXPECT_EQ(a.letter, wchar_t(1));
    ReadProperty(*info.GetProperty("Mode", false), a, "7"); // any number is a valid value
    EXPECT_EQ(static_cast<int32_t>(a.mode), 7);
    // The value has its top bit set, so it would not fit a signed 32-bit number and has to be read
    // as unsigned.
    ReadProperty(*info.GetProperty("Color", false), a, "0x80ff00ff");
    EXPECT_EQ(a.color.value, 0x80FF00FFu);
    ReadProperty(*info.GetProperty("Position", false), a, "[ 1.5 -2 ]");
    EXPECT_EQ(a.position, Qel::Vector2(1.5f, -2.0f));
    ReadProperty(*info.GetProperty("Ease", false), a, "[ 1 2 3 ]");
    EXPECT_EQ(a.ease, Qel::EaseParameters(1, 2, 3));

    const Qel::PropertyInfo* position = info.GetProperty("Position", false);
    // Positions compare with a tolerance: 0.0009 off in both components still counts as equal,
    // while 0.001 off in one does not.
    b.position = {1.5009f, -2.0009f};
    EXPECT_TRUE(position->IsEqual(&a, &b));
    b.position = {1.501f, -2.0f};
    EXPECT_FALSE(position->IsEqual(&a, &b));
    // The two differed by 0.001 just before, so the equality checked next is the work of this
    // copy.
    position->CopyValue(&a, &b);
    EXPECT_EQ(b.position, a.position);

    const Qel::PropertyInfo* range = info.GetProperty("Range", false);
    a.range = {0.0f, 1.0f};
    // Only 0.0001 apart, far less than positions forgive, and still a difference.
    b.range = {0.0f, 1.0001f};
    EXPECT_FALSE(range->IsEqual(&a, &b)); // exact for ranges

    const Qel::PropertyInfo* alpha = info.GetProperty("Alpha", false);
    // A NaN is unequal even to itself, so two objects that both hold one count as different.
    a.alpha = b.alpha = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(alpha->IsEqual(&a, &b));

    // The cast is unchecked, so the template argument must be the exact value type of the
    // property, here std::string.
    auto* typed = static_cast<const Qel::TypedPropertyInfo<std::string>*>(info.GetProperty("Name", false));
    typed->SetValue(&a, "via setter");
    EXPECT_EQ(typed->GetValue(&a), "via setter");
}

TEST(PropertyInfoTest, AnimatableBindings)
{
    const Qel::PropertyInfo* alpha = Node::StaticClassInfo().GetProperty("Alpha", false);
    // The map is searched by the address of the property info, not by name, and the binding found
    // points back to that same object.
    const Qel::AnimatablePropertyBinding* binding = Qel::AnimatablePropertyMap::Instance().Find(alpha);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->animatorClass, &StandIn::Animator::StaticClassInfo());
    EXPECT_EQ(binding->ownerClass, &Node::StaticClassInfo());
    EXPECT_EQ(binding->property, alpha);
    EXPECT_NE(binding->keyCallback, nullptr);

    // A legacy animatable property is bound through the legacy list, without key callback.
    const Qel::PropertyInfo* oldScale = Leaf::StaticClassInfo().GetLegacyProperty("OldScale", false);
    binding = Qel::AnimatablePropertyMap::Instance().Find(oldScale);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->keyCallback, nullptr);
    EXPECT_EQ(binding->ownerClass, &Leaf::StaticClassInfo());

    // A property without a binding gives null, so the result needs a check before use.
    EXPECT_EQ(Qel::AnimatablePropertyMap::Instance().Find(Node::StaticClassInfo().GetProperty("Name", false)),
              nullptr);
}

TEST(PropertyInfoDeathTest, Failures)
{
    Node node;
    const Qel::ClassInfo& info = Node::StaticClassInfo();
    auto* serial = static_cast<const Qel::TypedPropertyInfo<int>*>(info.GetProperty("Serial", false));
    // EXPECT_DEATH runs its statement in a child process, so the abort does not end the test run.
    EXPECT_DEATH(serial->SetValue(&node, 3), "Attempt to write read-only property");
    // The Get lookups end the process on an unknown name, where the Find lookups above return
    // null.
    EXPECT_DEATH(info.GetProperty("Nope", true), "Unknown property 'Nope' in StandIn::Node");
    // "Name" exists as an ordinary property, yet the legacy lookup does not know it. The message
    // names Leaf, where the search began.
    EXPECT_DEATH(Leaf::StaticClassInfo().GetLegacyProperty("Name", true), "Unknown property 'Name' in StandIn::Leaf");
    // A property used on an object of another class.
    StandIn::Other other;
    // Starts empty and grows as the archive writes.
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    // Write takes any Object, so a wrong class can be noticed only at run time.
    EXPECT_DEATH(info.GetProperty("Name", false)->Write(&other, out), "Assertion failed");
}

TEST(ClassDescriptorTest, SetMetadataReplacesEveryPlaceholder)
{
    EXPECT_EQ(Leaf::StaticClassInfo().GetDescriptor(), "'Metadata::Class' {\tName 'StandIn::Leaf'\t}");
    EXPECT_EQ(Node::StaticClassInfo().GetDescriptor(), "");

    Qel::ClassInfo& other = StandIn::Other::StaticClassInfo();
    // Three complete placeholders, two of them adjacent, are replaced. The last one lacks its
    // closing dollar sign and stays as it is.
    other.SetMetadata("$CLASS_NAME$ and $CLASS_NAME$$CLASS_NAME$ $CLASS_NAME");
    EXPECT_EQ(other.GetDescriptor(), "StandIn::Other and StandIn::OtherStandIn::Other $CLASS_NAME");
    other.SetMetadata("");
    EXPECT_EQ(other.GetDescriptor(), "");
}

} // namespace
