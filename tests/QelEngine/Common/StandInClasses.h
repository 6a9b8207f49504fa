#pragma once
// Small reflected classes that stand in for the engine's and the game's classes in tests.

#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/CollectionInfo.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <cmath>
#include <string>

namespace StandIn {

enum class Mode : int32_t { Off = 0, On = 1, Blink = 2 };

class Node;

// A collection that makes the owner the parent of each inserted node and counts its hooks.
class NodeCollection : public Qel::Collection<NodeCollection, Node> {
public:
    explicit NodeCollection(Node* owner = nullptr) : m_owner(owner) {}
    ~NodeCollection() override { Clear(); }

    void OnInsert(uint32_t index);
    void OnRemove(uint32_t index);

    int inserts = 0;
    int removes = 0;

private:
    Node* m_owner;
};

// A node with one property of every scalar and value type, and a child list.
class Node : public Qel::AnimableClass<Node, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "StandIn::Node";
    static void Register();

    Node() : children(this) {}

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }

    std::string name;
    int count = 0;
    unsigned int flags = 0;
    bool visible = true;
    float alpha = 1.0f;
    wchar_t letter = L'A';
    Mode mode = Mode::Off;
    Qel::Color color{0xFFFFFFFFu};
    Qel::Vector2 position{0.0f, 0.0f};
    Range range{0.0f, 1.0f};
    Qel::RandomPair spread{1.0f, 0.0f};
    Qel::EaseParameters ease{};
    int serialCopy = 7; // read-only: no setter
    Node* parent = nullptr;
    NodeCollection children;
};

// A derived class with a property of its own, one that hides a base property's name, a legacy
// property and a property named like a collection.
class Leaf : public Qel::RTTIClass<Leaf, Node> {
public:
    static constexpr std::string_view ClassName = "StandIn::Leaf";
    static void Register();

    std::string texture;
    int shadowCount = 5;
    std::string childrenText;
    int legacyReads = 0;
};

// An intermediate class without ClassInfo of its own, and a class derived from it.
class Intermediate : public Leaf {
};

class Tip : public Qel::RTTIClass<Tip, Intermediate> {
public:
    static constexpr std::string_view ClassName = "StandIn::Tip";
};

class Abstract : public Qel::AbstractRTTIClass<Abstract, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "StandIn::Abstract";
};

// Not a Node: refused by a node collection.
class Other : public Qel::RTTIClass<Other, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "StandIn::Other";
};

// Stands in for an animator class when binding animatable properties.
class Animator : public Qel::RTTIClass<Animator, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "StandIn::Animator";
};

} // namespace StandIn
