/*
 * Checks a level object's position, visual, radius and goal. The object passes its position on to
 * its visual and carries the visual along when it changes scene, so the visual has to be out of
 * the scene before the object is deleted. A goal is a text and an icon packed into one string,
 * with the icon in leading brackets, and the last two tests cover unpacking and packing it.
 */
#include "Editor/Common/Creature.h"
#include "Editor/Common/GameObject.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Common/PlainObjects.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

namespace {

// Counts the position notifications.
class MovedCounter : public GameObject {
public:
    void OnMoved() override { ++moves; }
    int moves = 0;
};

TEST(EditorGameObjectTest, WorldPositionsAreTheGameUnitsTheLevelHolds)
{
    Landmark object;
    object.SetWorldPosition(2.0f, -1.0f);
    EXPECT_EQ(object.GetPosition(), Qel::Vector2(2.0f, -1.0f));
    object.SetPosition({0.5f, 3.0f});
    EXPECT_EQ(object.GetWorldPosition(), Qel::Vector2(0.5f, 3.0f));
    ASSERT_NE(object.GetVisual(), nullptr);
    // The visual is moved along with the object, whichever setter was used.
    EXPECT_EQ(object.GetVisual()->GetPosition(), Qel::Vector2(0.5f, 3.0f));
}

TEST(EditorGameObjectTest, EveryPositionChangeIsReported)
{
    MovedCounter object;
    object.SetPosition({1.0f, 1.0f});
    object.SetWorldPosition(0.0f, 0.0f);
    object.SetPosition({1.0f, 1.0f});
    // Either setter gives exactly one notification per call, so SetWorldPosition doesn't report
    // twice.
    EXPECT_EQ(object.moves, 3);
}

TEST(EditorGameObjectTest, HitTestNeedsAVisual)
{
    GameObject bare;
    EXPECT_EQ(bare.GetVisual(), nullptr);
    // Without a visual there is nothing to hit, even at the object's own position.
    EXPECT_FALSE(bare.HitTest({0.0f, 0.0f}));
}

TEST(EditorGameObjectTest, TheVisualFollowsTheParentScene)
{
    Qel::Scene first, second;
    Landmark object;
    Qel::Graphic* visual = object.GetVisual();
    object.SetParentScene(&first);
    EXPECT_EQ(visual->GetParent(), &first);
    object.SetParentScene(&second);
    // Entering the second scene takes the visual out of the first, so it is never a child of both.
    EXPECT_EQ(first.GetChildren().GetCount(), 0u);
    EXPECT_EQ(visual->GetParent(), &second);
    // A new visual takes the old one's place in the scene and the object's position.
    object.SetPosition({1.0f, 2.0f});
    // From SetVisual on, the earlier pointer in visual must not be used any more.
    Qel::Graphic* replacement = new Qel::Graphic();
    object.SetVisual(replacement);
    EXPECT_EQ(second.GetChildren().GetCount(), 1u);
    EXPECT_EQ(replacement->GetParent(), &second);
    EXPECT_EQ(replacement->GetPosition(), Qel::Vector2(1.0f, 2.0f));
    // The object has to leave the scene before it is destroyed at the end of the test, or the
    // assertion of the death test below would stop it.
    object.SetParentScene(nullptr);
    EXPECT_EQ(second.GetChildren().GetCount(), 0u);
    EXPECT_EQ(replacement->GetParent(), nullptr);
}

TEST(EditorGameObjectDeathTest, AnObjectWhoseVisualIsInASceneCannotGo)
{
    // A Landmark brings a visual from its constructor, so setting the parent scene is enough to
    // put one into the scene.
    EXPECT_DEATH(
        {
            Qel::Scene scene;
            auto* object = new Landmark();
            object->SetParentScene(&scene);
            delete object;
        },
        "Assertion failed");
}

TEST(EditorGameObjectTest, RadiusScalesTheVisualAgainstTheReferenceRadius)
{
    Stem stem;
    ASSERT_NE(stem.GetVisual(), nullptr);
    EXPECT_FLOAT_EQ(stem.GetRadius(), 0.15f);
    // The scene's pixels at their size, then twice that.
    EXPECT_EQ(stem.GetVisual()->GetScale(), Pixels::SceneScale(1.0f));
    stem.SetRadius(0.3f);
    // The scale is the radius over the default radius, 0.3 / 0.15 = 2, once it is turned back from
    // game units to pixels.
    EXPECT_FLOAT_EQ(Pixels::FromGameUnits(stem.GetVisual()->GetScale().x), 2.0f);
    EXPECT_FLOAT_EQ(Pixels::FromGameUnits(stem.GetVisual()->GetScale().y), 2.0f);
}

TEST(EditorGameObjectTest, GoalsReadBackAsTextAndIcon)
{
    // The icon is what stands between a leading bracket and the first closing one, spaces
    // included: "[ Key]]x" gives " Key" and leaves "]x". Without a closing bracket the whole
    // string is text, and "[clear]" on its own is kept whole as text too.
    const struct {
        const char* stored;
        const char* text;
        const char* icon;
    } cases[] = {
        {"[clear]", "[clear]", ""},
        {"Find the key", "Find the key", ""},
        {"[Key Find the key", "[Key Find the key", ""},
        {"[Key]Find the key", "Find the key", "Key"},
        {"[]Swim on", "Swim on", ""},
        {"[ Key]]x", "]x", " Key"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        GameObject object;
        object.SetGoal(std::string(c.stored));
        // Filled beforehand to show that both outputs are overwritten, also when the result is
        // empty.
        std::string text = "old", icon = "old";
        object.GetGoal(text, icon);
        EXPECT_EQ(text, c.text) << c.stored;
        EXPECT_EQ(icon, c.icon) << c.stored;
    }
}

TEST(EditorGameObjectTest, GoalsAreStoredWithTheIconFirst)
{
    // An icon of nothing but spaces counts as none, while other icons keep their spaces. A text
    // that starts with a bracket and has no icon gets an empty pair in front, or its own start
    // could be read back as an icon. Only the exact text "[clear]" goes without that pair.
    const struct {
        const char* text;
        const char* icon;
        const char* stored;
    } cases[] = {
        {"Find the key", "Key", "[Key]Find the key"},
        {"Find the key", "   ", "Find the key"},
        {"Find the key", "", "Find the key"},
        {"Find the key", " Key", "[ Key]Find the key"},
        {"", "Key", "[Key]"},
        {"[Key]Find the key", "", "[][Key]Find the key"},
        {"[Key Find", " ", "[][Key Find"},
        {"[clear]", "", "[clear]"},
        {"[clear]", "Key", "[Key][clear]"},
    };
    for (const auto& c : cases) {
        GameObject object;
        object.SetGoal(std::string(c.text), std::string(c.icon));
        EXPECT_EQ(object.GetGoal(), c.stored) << c.text << " / " << c.icon;
    }
    // An empty pair of brackets reads back as the bare text and is written back so.
    GameObject object;
    object.SetGoal(std::string("[]Swim on"));
    std::string text, icon;
    object.GetGoal(text, icon);
    object.SetGoal(text, icon);
    // The empty pair is needed only before a text that starts with a bracket, so here it is
    // dropped.
    EXPECT_EQ(object.GetGoal(), "Swim on");

    // Whatever the text holds, it reads back as written, and so does the icon.
    for (const char* written : {"[Key]Find", "[]x", "[", "]", "[clear] and more", "a[b]c"}) {
        // For example "[Key]Find" without an icon is stored as "[][Key]Find". Reading takes off
        // the empty pair and gives the same text and an empty icon.
        for (const char* writtenIcon : {"", "Key"}) {
            object.SetGoal(std::string(written), std::string(writtenIcon));
            object.GetGoal(text, icon);
            EXPECT_EQ(text, written) << written << " / " << writtenIcon;
            EXPECT_EQ(icon, writtenIcon) << written << " / " << writtenIcon;
        }
    }
}

} // namespace
