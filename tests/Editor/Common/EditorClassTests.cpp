// Every class a level places is made by name in the editor, under the game's name, with the base
// the editor gives it and a visual that the tools' hit test finds.

#include "Editor/Common/GameObject.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/Pixels.h"
#include "tests/Editor/Common/GamePlacements.h"
#include "tests/Support/PlaceableDeclarations.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The base each class of the editor should have: of the game's bases of the class of that name,
// the nearest that the editor has too. The game's placeable classes and their bases come from the
// game's build; their bases are classes of the editor too (GameObject, Creature, ...).
std::map<std::string, std::string> EditorBases()
{
    std::map<std::string, std::vector<std::string>> chains;
    for (const auto& [name, placement] : EditorTest::GamePlacements()) {
        chains[name] = placement.bases;
        for (size_t i = 0; i < placement.bases.size(); ++i)
            chains[placement.bases[i]] = std::vector<std::string>(placement.bases.begin() + i + 1, placement.bases.end());
    }
    std::map<std::string, std::string> bases;
    for (const auto& [name, chain] : chains) {
        if (!Qel::ClassRegistry::Instance().FindClass(name))
            continue;
        std::string& base = bases[name];
        base = "Qel::Object";
        for (const std::string& candidate : chain)
            if (Qel::ClassRegistry::Instance().FindClass(candidate)) {
                base = candidate;
                break;
            }
    }
    // The bosses that are creatures in the game are plain objects in the editor: they show none of
    // a creature's rows (Editor/Common/Bosses.h).
    for (const char* boss : {"BossFreezer", "BossSeahorse", "BossSonar", "BossStealth"})
        bases[boss] = "GameObject";
    return bases;
}

std::unique_ptr<GameObject> Create(const std::string& name)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
    if (!info)
        return nullptr;
    return std::unique_ptr<GameObject>(Qel::DynamicCast<GameObject>(info->CreateInstance()));
}

// The editor's display mode for the life of the scope.
class EditorToolMode {
public:
    EditorToolMode() : m_saved(Qel::Actor::GetToolMode()) { Qel::Actor::SetToolMode(2); }
    ~EditorToolMode() { Qel::Actor::SetToolMode(m_saved); }
    EditorToolMode(const EditorToolMode&) = delete;
    EditorToolMode& operator=(const EditorToolMode&) = delete;

private:
    int m_saved;
};

TEST(EditorClassTest, EveryPlaceableDeclarationNamesAClassOfLevelObjectsOnceAtARankOfItsOwn)
{
    EXPECT_EQ(::testing::PrintToString(QelTest::PlaceableDeclarationProblems(GameObject::StaticClassInfo())), "{}");
    EXPECT_GE(PlaceableClasses().size(), 59u);
    EXPECT_TRUE(IsPlaceableClass("Stem"));
    for (const char* notPlaced : {"GameObject", "Creature", "Fruit", "Qel::Image", "Fighter", ""})
        EXPECT_FALSE(IsPlaceableClass(notPlaced)) << notPlaced;
}

TEST(EditorClassTest, EveryClassIsMadeByNameWithItsBase)
{
    const std::map<std::string, std::string> bases = EditorBases();
    for (const std::string& name : PlaceableClasses())
        EXPECT_TRUE(bases.count(name)) << name << " is not placeable in the game";
    for (const char* base : {"GameObject", "Creature", "ProgressChainElement", "Fruit"}) {
        EXPECT_FALSE(IsPlaceableClass(base)) << base << " is offered";
        EXPECT_TRUE(bases.count(base)) << base << " is no base of the game's placeable classes";
    }
    for (const auto& [name, base] : bases) {
        SCOPED_TRACE(name);
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->IsAbstract());
        ASSERT_NE(info->GetBase(), nullptr);
        EXPECT_EQ(info->GetBase()->GetName(), base);
        const std::unique_ptr<GameObject> object = Create(name);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassInfo(), info);
    }
}

TEST(EditorClassTest, EveryPlaceableObjectIsFoundWhereItStands)
{
    EditorToolMode mode;
    // Coins take their size from the tuning, which the editor reads at start-up.
    const std::vector<float> coinScale = std::exchange(g_vars.CoinScale, {1.0f});
    Qel::Scene objects;
    for (const std::string& name : PlaceableClasses()) {
        SCOPED_TRACE(name);
        std::unique_ptr<GameObject> object = Create(name);
        ASSERT_NE(object, nullptr);
        object->SetParentScene(&objects);
        object->SetPosition({3.0f, -2.0f});
        // A graphic shows from the frame after it joined a scene, as in the level window.
        objects.Update(0);
        // Near its position (20 level pixels off) and not far off.
        EXPECT_TRUE(object->HitTest({3.0f, -2.0f}));
        EXPECT_TRUE(object->HitTest(Qel::Vector2(3.0f, -2.0f) + Pixels::ToGameUnits(Qel::Vector2(20.0f, -20.0f))));
        EXPECT_FALSE(object->HitTest({0.0f, 0.0f}));
        EXPECT_FALSE(object->HitTest({3.0f + Pixels::ToGameUnits(2000.0f), -2.0f}));
        object->SetParentScene(nullptr);
    }
    g_vars.CoinScale = coinScale;
}

} // namespace
