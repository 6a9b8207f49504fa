#include "StandInClasses.h"

namespace StandIn {

// Reads the slot by index, so the node must already be in place when the hook runs. A null entry
// is counted as well, but has no parent to set.
void NodeCollection::OnInsert(uint32_t index)
{
    ++inserts;
    if (Node* node = Get(index))
        node->parent = m_owner;
}

// The leaving node must still be in its slot here: it is found through Get(index), and after it
// had gone its parent would keep pointing at the old owner.
void NodeCollection::OnRemove(uint32_t index)
{
    ++removes;
    if (Node* node = Get(index))
        node->parent = nullptr;
}

namespace {
// Does nothing; it gives "Alpha" a callback that is not null, where "OldScale" passes nullptr.
void OnTrigger(Qel::Object*, Qel::Animator*, int)
{
}
} // namespace

void Node::Register()
{
    using Qel::AddProperty;
    AddProperty<Node, std::string>("Name", &Node::GetName, &Node::SetName);
    AddProperty<Node, int>("Count", [](const Node& n) { return n.count; }, [](Node& n, int v) { n.count = v; });
    AddProperty<Node, unsigned int>("Flags", [](const Node& n) { return n.flags; },
                                    [](Node& n, unsigned int v) { n.flags = v; });
    AddProperty<Node, bool>("Visible", [](const Node& n) { return n.visible; }, [](Node& n, bool v) { n.visible = v; });
    Qel::Detail::AddAnimatableProperty<Node, float>(
        Animator::StaticClassInfo(), "Alpha", [](const Node& n) { return n.alpha; },
        [](Node& n, float v) { n.alpha = v; }, &OnTrigger, 0);
    AddProperty<Node, wchar_t>("Letter", [](const Node& n) { return n.letter; },
                               [](Node& n, wchar_t v) { n.letter = v; });
    AddProperty<Node, Mode>("Mode", [](const Node& n) { return n.mode; }, [](Node& n, Mode v) { n.mode = v; });
    AddProperty<Node, Qel::Color>("Color", [](const Node& n) { return n.color; },
                                  [](Node& n, Qel::Color v) { n.color = v; });
    AddProperty<Node, Qel::Vector2>("Position", [](const Node& n) { return n.position; },
                                    [](Node& n, const Qel::Vector2& v) { n.position = v; });
    AddProperty<Node, Range>("Range", [](const Node& n) { return n.range; }, [](Node& n, const Range& v) { n.range = v; });
    AddProperty<Node, Qel::RandomPair>("Spread", [](const Node& n) { return n.spread; },
                                       [](Node& n, const Qel::RandomPair& v) { n.spread = v; });
    AddProperty<Node, Qel::EaseParameters>("Ease", [](const Node& n) { return n.ease; },
                                           [](Node& n, const Qel::EaseParameters& v) { n.ease = v; });
    // The null setter makes the property read-only, so serialCopy keeps its 7 unless a test
    // assigns the field directly.
    AddProperty<Node, int>("Serial", [](const Node& n) { return n.serialCopy; }, nullptr);
    Qel::AddCollection<Node>("Children", &Node::children);
}

void Leaf::Register()
{
    using Qel::AddProperty;
    AddProperty<Leaf, std::string>("Texture", [](const Leaf& l) { return l.texture; },
                                   [](Leaf& l, const std::string& v) { l.texture = v; });
    // Same name as the base's "Count": reading sets the base one (it comes first).
    AddProperty<Leaf, int>("Count", [](const Leaf& l) { return l.shadowCount; },
                           [](Leaf& l, int v) { l.shadowCount = v; });
    // Same name as the base's collection: the property wins.
    AddProperty<Leaf, std::string>("Children", [](const Leaf& l) { return l.childrenText; },
                                   [](Leaf& l, const std::string& v) { l.childrenText = v; });
    // The setter drops the text and only counts the call, so legacyReads tells how often a value
    // for the old name arrived.
    Leaf::StaticClassInfo().AddProperty(new Qel::ClassPropertyInfo<Leaf, std::string>(
        "OldName", [](const Leaf&) { return std::string(); }, [](Leaf& l, const std::string&) { ++l.legacyReads; },
        Qel::PropertyInfo::Legacy));
    // Both legacy and animatable: the getter gives a constant 0 and the setter ignores its value,
    // so no field of Leaf changes.
    Qel::Detail::AddAnimatableProperty<Leaf, float>(
        Animator::StaticClassInfo(), "OldScale", [](const Leaf&) { return 0.0f; }, [](Leaf&, float) {}, nullptr,
        Qel::PropertyInfo::Legacy);
    // The text is handed over with $CLASS_NAME$ still in it as a placeholder.
    Leaf::StaticClassInfo().SetMetadata("'Metadata::Class' {\tName '$CLASS_NAME$'\t}");
}

} // namespace StandIn

// Intermediate has no line here because it has no ClassInfo of its own, though Tip derives from
// it.
QEL_REGISTER_CLASS(StandIn::Node);
QEL_REGISTER_CLASS(StandIn::Leaf);
QEL_REGISTER_CLASS(StandIn::Tip);
QEL_REGISTER_CLASS(StandIn::Abstract);
QEL_REGISTER_CLASS(StandIn::Other);
QEL_REGISTER_CLASS(StandIn::Animator);
