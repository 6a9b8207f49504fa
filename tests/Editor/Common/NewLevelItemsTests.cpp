// What the object-placing tool makes from a class name: a new game object of a registered
// game-object class, or a refusal naming the reason.

#include "Editor/Common/GameObject.h"
#include "Editor/Common/NewLevelItems.h"
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NewLevelItemsTest, ObjectsComeOfRegisteredGameObjectClassesOnly)
{
    struct Row {
        const char* name;
        const char* error; // empty when made
    };
    const Row rows[] = {
        {"Coin", ""},
        {"PathVertex", ""},
        {"NoSuchClass", "Unregistered class: NoSuchClass"},
        {"Qel::Image", "Qel::Image is not a game object!"},
        {"", "Unregistered class: "},
    };
    for (const Row& row : rows) {
        std::string error = "stale";
        const std::unique_ptr<GameObject> object = CreateGameObject(row.name, error);
        EXPECT_EQ(error, row.error) << row.name;
        EXPECT_EQ(object != nullptr, *row.error == '\0') << row.name;
        if (object) {
            EXPECT_EQ(object->GetClassInfo()->GetName(), row.name);
            EXPECT_EQ(object->GetOwner(), nullptr);
        }
    }
}

} // namespace
