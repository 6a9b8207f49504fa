#include "StandInClasses.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using StandIn::Leaf;
using StandIn::Node;

std::string Write(const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    object.Write(out);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

std::unique_ptr<Qel::Object> Read(const std::string& text)
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive in(stream, "test.scene");
    return std::unique_ptr<Qel::Object>(Qel::ReadObject(in));
}

void ReadInto(Qel::Object& object, const std::string& text)
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive in(stream, "test.scene");
    object.Read(in);
}

TEST(ClassRegistryTest, FindsClassesByExactName)
{
    auto& registry = Qel::ClassRegistry::Instance();
    EXPECT_EQ(registry.FindClass("StandIn::Node"), &Node::StaticClassInfo());
    EXPECT_EQ(registry.FindClass("Qel::Object"), &Qel::Object::StaticClassInfo());
    EXPECT_EQ(registry.FindClass("standin::node"), nullptr);
    EXPECT_EQ(registry.GetClass("StandIn::Leaf"), &Leaf::StaticClassInfo());
}

// Classes register before the program has a heap of its own: a registration allocates nothing, and
// look-ups see every change made since the last one.
TEST(ClassRegistryTest, RegistersWithoutAllocatingAndLooksUpTheLatestRegistration)
{
    auto& registry = Qel::ClassRegistry::Instance();
    ASSERT_EQ(registry.FindClass("Late"), nullptr);
    const size_t classes = registry.GetClasses().size();
    const uint64_t generation = registry.GetGeneration();
    auto make = [] { return static_cast<Qel::Object*>(nullptr); };

    std::optional<Qel::ClassInfo> first, second;
    const size_t allocated = Qel::MemoryManager::GetHeapAllocateSize();
    first.emplace("Late", nullptr, make, nullptr, false);
    second.emplace("Late", nullptr, make, nullptr, false);
    EXPECT_EQ(Qel::MemoryManager::GetHeapAllocateSize(), allocated);

    // The second registration of a name replaces the first, for look-ups by hash and by order.
    EXPECT_NE(registry.GetGeneration(), generation);
    EXPECT_EQ(registry.FindClass("Late"), &*second);
    EXPECT_EQ(registry.GetClasses().size(), classes + 1);
    EXPECT_EQ(registry.GetClasses().at("Late"), &*second);
    EXPECT_EQ(registry.FindClass("StandIn::Node"), &Node::StaticClassInfo());

    // Unregistering the replacement leaves no class of that name: the replaced one does not return.
    second.reset();
    EXPECT_EQ(registry.FindClass("Late"), nullptr);
    EXPECT_EQ(registry.GetClasses().size(), classes);
    first.reset();
    EXPECT_EQ(registry.FindClass("Late"), nullptr);
    EXPECT_EQ(registry.FindClass("StandIn::Leaf"), &Leaf::StaticClassInfo());
}

TEST(ClassInfoTest, DescribesTheClassChain)
{
    const Qel::ClassInfo& leaf = Leaf::StaticClassInfo();
    EXPECT_EQ(leaf.GetName(), "StandIn::Leaf");
    EXPECT_EQ(leaf.GetBase(), &Node::StaticClassInfo());
    EXPECT_EQ(Node::StaticClassInfo().GetBase(), &Qel::Object::StaticClassInfo());
    EXPECT_EQ(Qel::Object::StaticClassInfo().GetBase(), nullptr);
    // A class derived through an intermediate class names the registered ancestor as its base.
    EXPECT_EQ(StandIn::Tip::StaticClassInfo().GetBase(), &Leaf::StaticClassInfo());
    EXPECT_TRUE(leaf.IsKindOf(&Node::StaticClassInfo()));
    EXPECT_TRUE(leaf.IsKindOf(&leaf));
    EXPECT_FALSE(Node::StaticClassInfo().IsKindOf(&leaf));
    EXPECT_FALSE(leaf.IsKindOf(nullptr));
    EXPECT_TRUE(StandIn::Abstract::StaticClassInfo().IsAbstract());
    EXPECT_FALSE(leaf.IsAbstract());
}

TEST(ObjectTest, ReportsItsMostDerivedClassAndSerialNumber)
{
    Leaf leaf;
    Node node;
    StandIn::Intermediate intermediate;
    EXPECT_EQ(leaf.GetClassInfo(), &Leaf::StaticClassInfo());
    EXPECT_EQ(node.GetClassInfo(), &Node::StaticClassInfo());
    EXPECT_EQ(intermediate.GetClassInfo(), &Leaf::StaticClassInfo());
    EXPECT_EQ(node.GetSerialNumber(), leaf.GetSerialNumber() + 1);
    EXPECT_NE(leaf.GetSerialNumber(), 0u);

    Qel::Object* asObject = &leaf;
    EXPECT_EQ(Qel::DynamicCast<Node>(asObject), &leaf);
    EXPECT_EQ(Qel::DynamicCast<StandIn::Other>(asObject), nullptr);
    EXPECT_EQ(Qel::DynamicCast<Node>(static_cast<Qel::Object*>(nullptr)), nullptr);
}

TEST(ClassNameTest, FollowsTheNamingRule)
{
    EXPECT_EQ(Qel::ClassNameFromTypeInfo(typeid(Qel::Object)), "Qel::Object");
    EXPECT_EQ(Qel::ClassNameFromTypeInfo(typeid(unsigned int)), "unsigned int");
    EXPECT_EQ(Qel::ClassNameFromTypeInfo(typeid(std::string)),
              "std::basic_string<char,std::char_traits<char>,std::allocator<char>>");
    EXPECT_EQ(Qel::ClassNameFromTypeInfo(typeid(Qel::DefaultCollection<Qel::DefaultCollection<Node>>)),
              "Qel::DefaultCollection<Qel::DefaultCollection<StandIn::Node>>");
}

TEST(ObjectTest, WritesOnlyValuesThatDifferFromTheDefaults)
{
    Node node;
    EXPECT_EQ(Write(node), "\"StandIn::Node\" {\n}\n");

    node.name = "Fish";
    node.alpha = 0.5f;
    node.color = Qel::Color(0x80FF0000u);
    node.position = {0.0009f, -0.0009f}; // within 0.001 of the default: equal
    node.mode = StandIn::Mode::Blink;
    node.letter = wchar_t(65535);
    node.serialCopy = 99; // read-only: never written
    node.ease = {0, 0, 1};
    EXPECT_EQ(Write(node), "\"StandIn::Node\" {\n"
                           "\tName \"Fish\"\n"
                           "\tAlpha 0.50000\n"
                           "\tLetter 65535\n"
                           "\tMode 2\n"
                           "\tColor 0x80FF0000\n"
                           "\tEase [ 0.00000 0.00000 1.00000 ]\n"
                           "}\n");

    Node nan;
    nan.alpha = std::numeric_limits<float>::quiet_NaN();
    nan.position = {0.001f, 0.0f};
    EXPECT_EQ(Write(nan), "\"StandIn::Node\" {\n\tAlpha 0\n\tPosition [ 0.00100 0.00000 ]\n}\n");
}

TEST(ObjectTest, RoundTripsByteForByte)
{
    Node root;
    root.name = "Root \"quoted\"\ttab";
    root.count = -42;
    root.flags = 4294967295u;
    root.visible = false;
    root.alpha = 0.33333f;
    root.range = {-1.5f, 2.25f};
    root.spread = {3.0f, 0.5f};
    root.position = {100.5f, -7.0f};
    auto* child = new Node;
    child->name = "middle";
    auto* grandChild = new Leaf;
    grandChild->texture = "fish.png";
    grandChild->count = 9;
    child->children.Add(grandChild);
    root.children.Add(child);
    root.children.Add(new Node);

    const std::string first = Write(root);
    const auto copy = Read(first);
    ASSERT_EQ(copy->GetClassInfo(), &Node::StaticClassInfo());
    const std::string second = Write(*copy);
    EXPECT_EQ(second, first);

    const auto& node = static_cast<const Node&>(*copy);
    ASSERT_EQ(node.children.GetCount(), 2u);
    const Node* middle = node.children.Get(0);
    EXPECT_EQ(middle->parent, &node);
    EXPECT_EQ(middle->name, "middle");
    const auto* leaf = Qel::DynamicCast<Leaf>(middle->children.Get(0));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->count, 9);
    EXPECT_EQ(leaf->texture, "fish.png");
    EXPECT_EQ(node.flags, 4294967295u);
    EXPECT_EQ(node.alpha, 0.33333f);
}

// Whatever the writer writes reads back as an object that writes the same text again, for floats
// however tiny, huge or negative and for values whose text rounds onto the default or within a
// position's 0.001 of it: once a RefLength of 0.000001 wrote "0.00000" over the default 0, which
// read back as the default and was left out of the second text.
TEST(ObjectTest, WhatIsWrittenReadsBackAndWritesTheSameText)
{
    const char* inputs[] = {
        "\"Qel::Bone\" { RefLength 0.000001 }",
        "\"Qel::Bone\" { RefLength -0.000001 RefRotation 0.0000049 }",
        "\"Qel::Bone\" { RefLength -0 RefRotation -0.0000051 }",
        "\"Qel::Bone\" { RefLength 340282346638528859811704183484516925440 RefRotation -2147483648.000004 }",
        "\"Qel::Image\" { Scale [ 0.9989951 1 ] }",
        "\"Qel::Image\" { Scale [ 1.0009 0.99999 ] Position [ 0.0005 -0.0004 ] }",
        "\"StandIn::Node\" { Alpha 0.999999 Range [ 0.000001 -0.000001 ] }",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        const std::string first = Write(*Read(input));
        EXPECT_EQ(Write(*Read(first)), first);
    }
}

TEST(ObjectTest, ReadingLooksUpPropertiesThenCollectionsThenLegacy)
{
    Leaf leaf;
    leaf.name = "kept";
    leaf.children.Add(new Node);
    // "Count" sets the base class's property (first in the collected list); "Children" is the
    // derived property, not the base's collection; "OldName" is a legacy property.
    ReadInto(leaf, "'StandIn::Leaf' { Count 3 Children 'text' OldName 'x' OldScale 2.5 }");
    EXPECT_EQ(leaf.count, 3);
    EXPECT_EQ(leaf.shadowCount, 5);
    EXPECT_EQ(leaf.childrenText, "text");
    EXPECT_EQ(leaf.legacyReads, 1);
    EXPECT_EQ(leaf.name, "kept");            // not named: kept
    EXPECT_TRUE(leaf.children.IsEmpty());    // collections are replaced
    EXPECT_EQ(Write(leaf).find("OldName"), std::string::npos); // legacy values are never written
}

TEST(ObjectTest, FieldsReadTheSameInAnyOrder)
{
    // The reader expects the fields in the writer's order; any other order, gaps and repeats read
    // the same, and so do names that only start like the expected one.
    const char* const texts[] = {
        "'StandIn::Node' { Name 'a' Count 2 Visible false Ease [ 1 2 3 ] Children [ 'StandIn::Node' { } ] }",
        "'StandIn::Node' { Children [ 'StandIn::Node' { } ] Ease [ 1 2 3 ] Visible false Count 2 Name 'a' }",
        "'StandIn::Node' { Count 7 Name 'b' Name 'a' Ease [ 1 2 3 ] Count 2 Visible false Children [ 'StandIn::Node' { } ] }",
        "'StandIn::Node' {\n\tName 'a'\n\tCount\t2\n\tVisible false\n\tEase [ 1 2 3 ]\n\tChildren [\n\t\t'StandIn::Node' {\n\t\t}\n\t]\n}",
    };
    for (const char* text : texts) {
        const auto object = Read(text);
        const auto& node = static_cast<const Node&>(*object);
        EXPECT_EQ(node.name, "a") << text;
        EXPECT_EQ(node.count, 2) << text;
        EXPECT_FALSE(node.visible) << text;
        EXPECT_EQ(node.ease.z, 3.0f) << text;
        EXPECT_EQ(node.children.GetCount(), 1u) << text;
    }
    // A derived class's field named like an earlier one is never the expected one: the first of
    // the name is read, whatever came before.
    const auto object = Read("'StandIn::Leaf' { Texture 't' Count 3 Children 'c' Children 'd' Count 4 }");
    const auto& leaf = static_cast<const Leaf&>(*object);
    EXPECT_EQ(leaf.texture, "t");
    EXPECT_EQ(leaf.count, 4);
    EXPECT_EQ(leaf.shadowCount, 5);
    EXPECT_EQ(leaf.childrenText, "d");
    EXPECT_TRUE(leaf.children.IsEmpty());
}

TEST(ObjectTest, AClassGoneFromTheRegistryIsNoLongerFound)
{
    // The archive remembers the class it found last; that must not outlive the class.
    const std::string text = "'StandIn::Passing' { } 'StandIn::Passing' { }";
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive in(stream, "test.scene");
    {
        const Qel::ClassInfo passing("StandIn::Passing", &Qel::Object::StaticClassInfo(),
                                     [] { return new Qel::Object; }, nullptr, false);
        EXPECT_EQ(in.PeekClass(), &passing);
        EXPECT_EQ(in.PeekClass(), &passing);
    }
    EXPECT_EQ(in.PeekClass(), nullptr);
    EXPECT_EQ(in.PeekClass(), nullptr);
}

// Content a reader cannot take, with the message it gives.
struct ReadingFailure {
    std::string text;
    std::string message;
};

std::vector<ReadingFailure> ReadingFailures()
{
    return {
        {"'StandIn::Nodes' { }", "Unregistered class: StandIn::Nodes\n File: test\\.scene, line 1"},
        {"'StandIn::Node' { Children [ 'StandIn::Node' { } 'StandIn::Nodes' { } ] }",
         "Unregistered class: StandIn::Nodes"},
        {"'standin::node' { }", "Unregistered class: standin::node"},
        {"'StandIn::Node' {\n Bogus 1 }", "Unknown field or collection: Bogus in StandIn::Node\n File: test\\.scene, line 2"},
        {"'StandIn::Node' { Name 'x' Counter 1 }", "Unknown field or collection: Counter in StandIn::Node"},
        {"'StandIn::Node' { Serial 3 }", "Attempt to write read-only property"},
        {"'StandIn::Abstract' { }", "Attempt to instantiate abstract class"},
        {"'StandIn::Node' { Children [ 'StandIn::Other' { } ] }",
         "ReadCollectionFromArchive failed: invalid collection item class"},
        {"'StandIn::Node' { Count 1.5 }", "Invalid number\n Line was: 'StandIn::Node' \\{ Count 1\\.5 \\}"},
        {"'StandIn::Node' { Name 'x' ", "Unknown field or collection:  in StandIn::Node\n File: test\\.scene, at the end"},
        {"'StandIn::Node' { Mode x }", "Couldn't find expected integer expression"},
    };
}

TEST(ObjectDeathTest, ReadingFailures)
{
    for (const ReadingFailure& c : ReadingFailures())
        EXPECT_DEATH(Read(c.text), c.message) << c.text;

    Node node;
    EXPECT_DEATH(ReadInto(node, "'StandIn::Leaf' { }"), "Class name mismatch");
}

TEST(ObjectTest, ReadingFailuresAreThrownInsideARecoverableScope)
{
    // The same failures come back as archive errors with the same message where the reader's
    // owner can go on (ArchiveError.h).
    for (const ReadingFailure& c : ReadingFailures()) {
        SCOPED_TRACE(c.text);
        Qel::RecoverableArchiveErrors recoverable;
        try {
            Read(c.text);
            ADD_FAILURE() << "read without an error";
        } catch (const Qel::ArchiveError& error) {
            EXPECT_TRUE(std::regex_search(error.what(), std::regex(c.message))) << error.what();
        }
    }
}

} // namespace
