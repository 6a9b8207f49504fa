// Every class a level places is made by name in the editor, under the game's name, with the base
// the editor gives it and a visual that the tools' hit test finds.

#include "Editor/Common/GameObject.h"
#include "src/Common/GameVariables.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/Pixels.h"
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

// The editor's bases; a class not listed derives from GameObject.
const std::map<std::string, std::string> kBases = {
    {"GameObject", "Qel::Object"},        {"Creature", "GameObject"},        {"ProgressChainElement", "GameObject"},
    {"Fruit", "GameObject"},              {"Stem", "Creature"},              {"Puffer", "Creature"},
    {"Chaser", "Creature"},               {"Chomper", "Creature"},           {"DragonFish", "Creature"},
    {"Catcher", "Creature"},              {"Thief", "Creature"},             {"Merger", "Creature"},
    {"MrGeneric", "Creature"},            {"CrystalShark", "Creature"},      {"CrystalShark2", "Creature"},
    {"CrystalShark3", "Creature"},        {"Bubble", "Creature"},            {"BubbleMaker", "Creature"},
    {"Crab", "Creature"},                 {"TankFish", "Creature"},          {"SeaSerpent", "Creature"},
    {"SeaHog", "Creature"},               {"Squid", "Creature"},             {"Beholder", "Creature"},
    {"Hive", "Creature"},                 {"Exit", "ProgressChainElement"},  {"FriendsHouse", "ProgressChainElement"},
    {"FruitSpeedBurst", "Fruit"},         {"FruitSuperGlow", "Fruit"},       {"FruitPyraBlast", "Fruit"},
    {"FruitFortune", "Fruit"},            {"FruitSticky", "Fruit"},
};

std::string BaseOf(const std::string& name)
{
    const auto found = kBases.find(name);
    return found == kBases.end() ? "GameObject" : found->second;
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
    std::set<std::string> names(PlaceableClasses().begin(), PlaceableClasses().end());
    for (const char* base : {"GameObject", "Creature", "ProgressChainElement", "Fruit"}) {
        EXPECT_FALSE(names.count(base)) << base << " is offered";
        names.insert(base);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->IsAbstract());
        ASSERT_NE(info->GetBase(), nullptr);
        EXPECT_EQ(info->GetBase()->GetName(), BaseOf(name));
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
