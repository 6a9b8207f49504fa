// Copies of the editor's objects through their classes' properties.

#include "Editor/Common/CloneObject.h"
#include "Editor/Common/Coin.h"
#include "Editor/Common/PlainCreatures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The class is asserted before the cast to Stem: a copy of another class ends the test there
// instead of being read through the wrong type.
TEST(CloneObjectTest, CopyIsOfTheSameClassWithTheSameValues)
{
    Stem stem;
    stem.SetName("first stem");
    stem.SetPosition({3.5f, -2.0f});
    // The goal is set from two arguments but read back as one string, the second in brackets
    // before the first: "[bulb]Take it home".
    stem.SetGoal("Take it home", "bulb");
    std::unique_ptr<Qel::Object> copy(CloneObject(stem));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetClassInfo(), stem.GetClassInfo());
    const auto* clone = static_cast<const Stem*>(copy.get());
    EXPECT_EQ(clone->GetName(), "first stem");
    EXPECT_EQ(clone->GetPosition(), Qel::Vector2(3.5f, -2.0f));
    EXPECT_EQ(clone->GetGoal(), "[bulb]Take it home");
    // Not shared: the copy changes alone.
    static_cast<Stem*>(copy.get())->SetName("second");
    EXPECT_EQ(stem.GetName(), "first stem");
}

} // namespace
