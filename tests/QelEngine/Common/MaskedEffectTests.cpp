// Masked effects drawn headless and read back, the clipping of their quads (also degenerate
// ones), stickers, folders and the classes' descriptors.

#include "LeafTestSupport.h"

#include "QelEngine/Common/FolderBegin.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MaskedEffect.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Spline.h"
#include "QelEngine/Common/Sticker.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

#include <memory>
#include <string>
#include <vector>

namespace MaskedEffectTests {

using namespace Qel;
using QelTest::AddChild;
using Testing::Near;

// Pixels are written with alpha in the top byte, then red, green and blue.
constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t White = 0xFFFFFFFFu;

// The overlap area of a polygon, by the shoelace formula.
float Area(const std::vector<Vector2>& polygon)
{
    // Each edge adds the cross product of its ends, and the modulo joins the last corner to the
    // first. The 10 by 10 square sums to 200, so its area is 100. The sign depends on the winding
    // and is dropped at the end. An empty polygon gives 0, which the disjoint case relies on.
    float twice = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - a.y * b.x;
    }
    return std::fabs(twice) / 2.0f;
}

TEST(MaskedClipTest, QuadsClipToTheirOverlapWhateverTheWinding)
{
    const std::vector<Vector2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* what;
        Vector2 clip[4];
        float area;
    };
    // The diamond cuts a triangle with legs of 3 off each corner of the square: 100 - 4 * 4.5 =
    // 82. With two corners in one place the clip quad is really a triangle, and half of the 5 by 5
    // corner remains: 12.5.
    const Case cases[] = {
        {"overlapping corner", {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, 25.0f},
        {"the other winding", {{5, 5}, {5, 15}, {15, 15}, {15, 5}}, 25.0f},
        {"inside", {{2, 2}, {4, 2}, {4, 4}, {2, 4}}, 4.0f},
        {"around", {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, 100.0f},
        {"disjoint", {{20, 20}, {30, 20}, {30, 30}, {20, 30}}, 0.0f},
        {"touching an edge", {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 0.0f},
        {"rotated diamond", {{5, -2}, {12, 5}, {5, 12}, {-2, 5}}, 82.0f},
        {"two corners in one place", {{5, 5}, {15, 5}, {15, 15}, {15, 15}}, 12.5f},
    };
    for (const Case& c : cases) {
        std::vector<Vector2> out;
        // True means that the geometry could be clipped, not that anything is left: the disjoint
        // quads succeed as well, with an area of 0.
        EXPECT_TRUE(MaskedEffect::ClipPolygon(square, c.clip, out)) << c.what;
        EXPECT_NEAR(Area(out), c.area, 1e-3f) << c.what;
        // Clipping a convex polygon at one edge adds at most one vertex, so four corners and four
        // edges give no more than 8. The diamond reaches that number.
        EXPECT_LE(out.size(), 8u) << c.what;
    }
}

TEST(MaskedClipTest, DegenerateGeometryIsRefusedNotFatal)
{
    std::vector<Vector2> out;
    // A quad without area has no inside.
    const Vector2 flat[4] = {{0, 0}, {10, 0}, {20, 0}, {5, 0}};
    // The corners all lie on y = 0, so no side of this quad can be called the inside.
    EXPECT_FALSE(MaskedEffect::ClipPolygon({{0, 0}, {1, 0}, {1, 1}}, flat, out));
    EXPECT_TRUE(out.empty());
    // An edge of the polygon that crosses the clip line too flatly to intersect it.
    const Vector2 box[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The first two vertices differ by only 0.000002 in height over a width of 4, yet one is kept
    // and the other is not. Dividing by so small a difference would put the crossing point
    // anywhere, so the call refuses and leaves no partial polygon behind.
    EXPECT_FALSE(MaskedEffect::ClipPolygon({{1, -0.000009f}, {5, -0.000011f}, {5, 5}, {1, 5}}, box, out));
    EXPECT_TRUE(out.empty());
    // Vertices within the tolerance of the edge stay.
    EXPECT_TRUE(MaskedEffect::ClipPolygon({{1, -0.000005f}, {5, -0.000005f}, {5, 5}, {1, 5}}, box, out));
    // The two vertices just outside the edge are kept as they are, so no crossing points are added
    // and the count stays at 4.
    EXPECT_EQ(out.size(), 4u);
}

// Puts an effect, a picture and a shape into one scene, in that order. The effect marks the two
// images as masked during Update, and from then on it draws their overlap in their place.
class MaskedEffectGlTest : public QelTest::LeafTest {
protected:
    void SetUp() override
    {
        LeafTest::SetUp();
        WritePng("pics/red.png", 4, 4, std::vector<uint32_t>(16, Red));
        // Opaque white on the left half, transparent on the right.
        std::vector<uint32_t> mask(16);
        // i % 4 is the column, so columns 0 and 1 are opaque. The transparent half keeps white as
        // its colour, so that the halves differ in alpha alone.
        for (int i = 0; i < 16; ++i)
            mask[size_t(i)] = i % 4 < 2 ? White : 0x00FFFFFFu;
        WritePng("pics/mask.png", 4, 4, mask);
        scene.SetSize(Vector2(float(Side), float(Side)));
        effect = AddChild<MaskedEffect>(scene, "effect");
        picture = AddImage("picture", "pics/red.png", Vector2(0.0f, 0.0f));
        shape = AddImage("shape", "pics/white.png", Vector2(12.0f, 12.0f));
        WritePng("pics/white.png", 4, 4, std::vector<uint32_t>(16, White));
    }

    // Every image starts out 20 by 20. The picture at 0 covers 0 to 20 on both axes, the shape at
    // 12 covers 12 to 32, and so both share the square from 12 to 20.
    Image* AddImage(const std::string& name, const std::string& path, Vector2 position)
    {
        auto* image = AddChild<Image>(scene, name);
        image->SetTexturePath(path);
        image->SetPosition(position);
        image->SetSize(Vector2(20.0f, 20.0f));
        return image;
    }

    Scene scene;
    MaskedEffect* effect = nullptr;
    Image* picture = nullptr;
    Image* shape = nullptr;
};

TEST_F(MaskedEffectGlTest, TwoOverlappingImagesShowOnlyTheirOverlap)
{
    // The masked marks are set by Update, so it has to run before they are read and before the
    // frame is drawn.
    scene.Update(0);
    EXPECT_TRUE(picture->IsMasked());
    EXPECT_TRUE(shape->IsMasked());
    const std::vector<uint32_t> masked = DrawFrame(scene);
    // The first two points lie inside the shared square. Of the other three, (5, 5) and (16, 8)
    // are covered by the picture alone and (28, 28) by the shape alone; black there shows that
    // neither image draws itself any more.
    EXPECT_TRUE(Near(At(masked, 16, 16), Red));
    EXPECT_TRUE(Near(At(masked, 13, 19), Red));
    EXPECT_TRUE(Near(At(masked, 5, 5), Black));
    EXPECT_TRUE(Near(At(masked, 28, 28), Black));
    EXPECT_TRUE(Near(At(masked, 16, 8), Black));

    // Disabled, both draw themselves again from the next update on.
    effect->SetEnabled(false);
    scene.Update(0);
    EXPECT_FALSE(picture->IsMasked());
    const std::vector<uint32_t> plain = DrawFrame(scene);
    EXPECT_TRUE(Near(At(plain, 5, 5), Red));
    EXPECT_TRUE(Near(At(plain, 28, 28), White));
    EXPECT_TRUE(Near(At(plain, 16, 16), Red)); // the first child is drawn on top
}

TEST_F(MaskedEffectGlTest, TheMaskTexturesAlphaCutsThePicture)
{
    // Stretched to 32, each of the mask's four columns is 8 pixels wide, so its opaque half covers
    // x from 0 to 16 and the sample at x = 6 falls into it.
    shape->SetTexturePath("pics/mask.png");
    shape->SetPosition(Vector2(0.0f, 0.0f));
    shape->SetSize(Vector2(32.0f, 32.0f));
    // Blended by alpha, so the mask's transparent half shows the black under it.
    effect->SetBlendMode(BlendMode::Alpha);
    scene.Update(0);
    const std::vector<uint32_t> frame = DrawFrame(scene);
    EXPECT_TRUE(Near(At(frame, 6, 10), Red));
    // Alpha is forced to opaque before comparing, because only the colour of the pixel is of
    // interest here.
    EXPECT_TRUE(Near(At(frame, 26, 10) | 0xFF000000u, Black));
}

TEST_F(MaskedEffectGlTest, DegenerateSiblingsDrawNothing)
{
    // Updates first, since changes to size and scale have to reach the effect before it draws. The
    // wide tolerance of 40 lets a weakened red count too, so a false result means that no trace of
    // the picture is left.
    const auto drawsRed = [this]() {
        scene.Update(0);
        for (uint32_t pixel : DrawFrame(scene))
            if (Near(pixel, Red, 40))
                return true;
        return false;
    };
    // A shape without width: no overlap, no failure, and the picture stays masked.
    shape->SetSize(Vector2(0.0f, 20.0f));
    EXPECT_FALSE(drawsRed());
    // Staying masked matters: an unmasked picture would draw itself in full as soon as the shape
    // shrank to nothing.
    EXPECT_TRUE(picture->IsMasked());
    // A shape scaled to a line.
    shape->SetSize(Vector2(20.0f, 20.0f));
    shape->SetScale(Vector2(1.0f, 0.0f));
    EXPECT_FALSE(drawsRed());
    shape->SetScale(Vector2(1.0f, 1.0f));
    // The counter-check: with the shape restored red comes back, so the two results before it were
    // due to the degenerate shape.
    EXPECT_TRUE(drawsRed());
    // A second sibling that is not a graphic: nothing is marked or drawn by the effect.
    delete shape;
    // The pointer in shape is dangling from here on and must not be used again in this test.
    AddChild<Actor>(scene, "not a graphic");
    scene.Update(0);
    // The mark set by earlier updates has to be taken back once the pair is no longer usable, or
    // the picture would stay invisible with nothing drawing it.
    EXPECT_FALSE(picture->IsMasked());
}

TEST(MaskedEffectClassTest, SubmitsOneItemOnlyWhenEnabled)
{
    Scene scene;
    auto* effect = AddChild<MaskedEffect>(scene);
    RenderList list;
    // The effect is handed straight to a list, without an update or a frame. It submits itself as
    // the item and gives no texture for the batch.
    effect->SubmitToRenderList(RenderState(), &list);
    ASSERT_NE(list.GetFirstBatch(), nullptr);
    EXPECT_EQ(list.GetFirstBatch()->first->actor, effect);
    EXPECT_EQ(list.GetFirstBatch()->texture, nullptr);
    // A second list is needed because the first one already holds the item from the enabled call.
    RenderList empty;
    effect->SetEnabled(false);
    effect->SubmitToRenderList(RenderState(), &empty);
    EXPECT_EQ(empty.GetFirstBatch(), nullptr);
}

// Stickers ----------------------------------------------------------------------------------------

using StickerGlTest = QelTest::LeafTest;

TEST_F(StickerGlTest, AStickerIsABoxWithItsTextOrItsParentsName)
{
    // The default font has no glyphs, so the box shows unchanged under its text.
    folder.Write("Fonts/Default.fnt", "\"Qel::Font\" {\n}\n");
    WritePng("Fonts/Default.png", 1, 1, {0u});
    // The order counts: the subsystem is created before Get is used, and at the end the fonts are
    // unloaded before it is destroyed.
    FontSubsystem().Create();
    FontSubsystem::Get().LoadSystemFont();
    Scene title;
    title.SetName("Title");
    auto* sticker = AddChild<Sticker>(title);
    EXPECT_EQ(sticker->GetColor(), Color(0xFFFFFFC0u));
    EXPECT_EQ(sticker->GetHitTestMethod(), HitTestMethod::BoundingRect);
    sticker->SetPosition(Vector2(4.0f, 4.0f));
    sticker->SetSize(Vector2(24.0f, 24.0f));
    title.Update(0);
    // Over blue, the black outline shows where the line rasteriser put it (on or beside the edge).
    const std::vector<uint32_t> frame = DrawFrame(title, 0xFF0000FFu);
    EXPECT_TRUE(Near(At(frame, 16, 16), 0xFFFFFFC0u));
    // Takes two neighbouring pixels across an edge and accepts the line on either one. The box
    // spans 4 to 28, so the pairs are 3 and 4 on the near sides and 27 and 28 on the far sides.
    const auto outlined = [&](int x0, int y0, int x1, int y1) {
        return At(frame, x0, y0) == Black || At(frame, x1, y1) == Black;
    };
    EXPECT_TRUE(outlined(3, 16, 4, 16));
    EXPECT_TRUE(outlined(27, 16, 28, 16));
    EXPECT_TRUE(outlined(16, 3, 16, 4));
    EXPECT_TRUE(outlined(16, 27, 16, 28));
    EXPECT_TRUE(Near(At(frame, 1, 1), 0xFF0000FFu));
    // The sticker has no text of its own yet, so it shows the name of its parent.
    EXPECT_EQ(sticker->GetShownText(), "Title");

    // The escapes are two-byte UTF-8 letters, which have to come through unchanged.
    sticker->SetText("Fish \xC3\xA9t\xC3\xA9");
    DrawFrame(title);
    EXPECT_EQ(sticker->GetShownText(), "Fish \xC3\xA9t\xC3\xA9");
    FontSubsystem::Get().UnloadAll();
    FontSubsystem::Destroy();

    // With neither text nor parent there is nothing to fall back on, and the result is empty. This
    // also runs after the font subsystem is gone, so asking for the text must not need it.
    Sticker loose;
    EXPECT_EQ(loose.GetShownText(), "");
}

// Classes ----------------------------------------------------------------------------------------

TEST(SupportClassTest, RegistrationAndDescriptors)
{
    // The texts are compared character by character, so tabs, the order of the properties and
    // their steps are all part of what is checked.
    const std::pair<const ClassInfo*, const char*> descriptors[] = {
        {&Spline::StaticClassInfo(), "'Metadata::Class' {\tName 'Qel::Spline'}"},
        {&SplinePoint::StaticClassInfo(),
         "'Metadata::Class' {\tName 'Qel::SplinePoint'\tProperties ["
         "\t\t'Metadata::FloatProperty' { Name 'TangentAngle' Step 10 }"
         "\t\t'Metadata::FloatProperty' { Name 'TangentWeight' Step 0.5 }"
         "\t\t'Metadata::BoolProperty' { Name 'Straight' }\t]}"},
        {&MaskedEffect::StaticClassInfo(),
         "'Metadata::Class' {\tName 'Qel::MaskedEffect'\tProperties ["
         "\t\t'Metadata::BoolProperty' { Name 'Enabled' }"
         "\t\t'Metadata::EnumProperty' { Name 'BlendMode' Group 10 "
         "Values 'Default,Alpha,Add,Burn,Overlay,Modulate,Modulate2X,Silhouette' }\t]}"},
        {&Sticker::StaticClassInfo(),
         "'Metadata::Class' {\tName 'Qel::Sticker'\tProperties ["
         "\t\t'Metadata::StringProperty' { Name 'Text' IsMultiline true Localizable true }\t]}"},
        {&FolderBegin::StaticClassInfo(),
         "'Metadata::Class' {\tName 'Qel::FolderBegin'\tProperties ["
         "\t\t'Metadata::BoolProperty' { Name 'Expanded' }\t]}"},
        {&FolderEnd::StaticClassInfo(), ""},
    };
    for (auto [info, text] : descriptors)
        EXPECT_EQ(info->GetDescriptor(), text) << info->GetName();
    // FolderEnd has an empty descriptor, so its base class is checked separately.
    EXPECT_EQ(FolderEnd::StaticClassInfo().GetBase(), &Actor::StaticClassInfo());
}

TEST(SupportClassTest, SceneFilesKeepEveryField)
{
    // The text is both input and expected output, so it has to match the writer exactly: tabs for
    // depth, floats with five decimals, the blend mode as a number and the fields in the writer's
    // order. The spline holds a child of its own to cover nested actors.
    const std::string text = "\"Qel::Scene\" {\n"
                             "\tActors [\n"
                             "\t\t\"Qel::FolderBegin\" {\n"
                             "\t\t\tName \"Group\"\n"
                             "\t\t\tExpanded false\n"
                             "\t\t}\n"
                             "\t\t\"Qel::MaskedEffect\" {\n"
                             "\t\t\tEnabled false\n"
                             "\t\t\tBlendMode 2\n"
                             "\t\t}\n"
                             "\t\t\"Qel::Gear\" {\n"
                             "\t\t\tWidgetName \"Fish\"\n"
                             "\t\t\tSplineName \"Path\"\n"
                             "\t\t\tSplineOffset 0.25000\n"
                             "\t\t}\n"
                             "\t\t\"Qel::Spline\" {\n"
                             "\t\t\tName \"Path\"\n"
                             "\t\t\tActors [\n"
                             "\t\t\t\t\"Qel::SplinePoint\" {\n"
                             "\t\t\t\t\tPosition [ 1.00000 2.00000 ]\n"
                             "\t\t\t\t\tStraight true\n"
                             "\t\t\t\t\tTangentAngle 45.00000\n"
                             "\t\t\t\t\tTangentWeight 0.50000\n"
                             "\t\t\t\t}\n"
                             "\t\t\t]\n"
                             "\t\t}\n"
                             "\t\t\"Qel::Sticker\" {\n"
                             "\t\t\tText \"Remember\"\n"
                             "\t\t}\n"
                             "\t\t\"Qel::FolderEnd\" {\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n";
    std::unique_ptr<Object> scene = QelTest::ReadText(text);
    // A field that is lost or changed in reading or in writing makes the two texts differ.
    EXPECT_EQ(QelTest::WriteText(*scene), text);
}

} // namespace MaskedEffectTests
