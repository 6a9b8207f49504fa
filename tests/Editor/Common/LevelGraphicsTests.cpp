// What the editor does with level graphics: their bounds for picking and placing, and the copy
// the level file gets of graphics loaded from source files.

#include "Editor/Common/LevelGraphics.h"

#include "QelEngine/Common/DistortionMesh.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

namespace {

Qel::Image* Picture(float x, float y, float width, float height)
{
    auto* image = new Qel::Image;
    image->SetPosition({x, y});
    image->SetSize({width, height});
    return image;
}

TEST(LevelGraphicsTest, BoundsTakeThePicturesOfTheTreeInTheRootsCoordinates)
{
    Qel::Scene root;
    // The root's own place does not count.
    root.SetPosition({1000.0f, 1000.0f});
    root.GetChildren().Add(Picture(10.0f, 20.0f, 100.0f, 50.0f));
    auto* group = new Qel::Scene;
    group->SetPosition({200.0f, -40.0f});
    group->GetChildren().Add(Picture(5.0f, 5.0f, 10.0f, 10.0f));
    root.GetChildren().Add(group);
    // Hidden pictures, point objects beside pictures and what lies below a mesh do not count.
    Qel::Image* hidden = Picture(-500.0f, -500.0f, 10.0f, 10.0f);
    hidden->SetVisible(false);
    root.GetChildren().Add(hidden);
    auto* point = new Qel::PointObject;
    point->SetPosition({900.0f, 900.0f});
    root.GetChildren().Add(point);
    auto* mesh = new Qel::DistortionMesh;
    mesh->SetPosition({0.0f, 0.0f});
    mesh->SetSize({1.0f, 1.0f});
    mesh->GetChildren().Add(Picture(-800.0f, 0.0f, 1.0f, 1.0f));
    root.GetChildren().Add(mesh);
    // Graphics are shown from their first update on, as a level's are once it runs.
    root.Update(0);

    EXPECT_EQ(GetGraphicBounds(root), Qel::Aabb2(0.0f, -35.0f, 215.0f, 70.0f));
}

TEST(LevelGraphicsTest, WithoutPicturesThePointObjectsGiveTheBounds)
{
    Qel::Scene root;
    auto* point = new Qel::PointObject;
    point->SetPosition({7.0f, -3.0f});
    root.GetChildren().Add(point);
    root.Update(0);
    EXPECT_EQ(GetGraphicBounds(root), Qel::Aabb2(7.0f, -3.0f, 7.0f, -3.0f));
    EXPECT_TRUE(GetGraphicBounds(Qel::Scene()).IsEmpty());
}

TEST(LevelGraphicsTest, GraphicsFromSourceFilesKeepOnlyTheirSource)
{
    Qel::Scene root;
    auto* own = new Qel::Scene;
    own->GetChildren().Add(Picture(0.0f, 0.0f, 1.0f, 1.0f));
    root.GetChildren().Add(own);
    auto* group = new Qel::Scene;
    auto* sourced = new Qel::Scene;
    sourced->SetSource("Data/LandscapeElements/Arch.scene");
    sourced->GetChildren().Add(Picture(0.0f, 0.0f, 1.0f, 1.0f));
    group->GetChildren().Add(sourced);
    root.GetChildren().Add(group);

    ClearSourcedChildren(root);
    EXPECT_EQ(own->GetChildren().GetCount(), 1u);
    ASSERT_EQ(group->GetChildren().GetCount(), 1u);
    EXPECT_EQ(sourced->GetChildren().GetCount(), 0u);
    EXPECT_EQ(sourced->GetSource(), "Data/LandscapeElements/Arch.scene");
}

} // namespace
