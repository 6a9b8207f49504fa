// The textured leaves: images with texture regions and coordinates, nine-grids sliced and not,
// distortion meshes with moved and skinned points, point objects, hit tests on known alpha, and
// their scene-file form.

#include "LeafTestSupport.h"

#include "QelEngine/Common/DistortionMesh.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/NineGrid.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ImageTests {

using namespace Qel;
using QelTest::AddChild;
using Testing::Near;

constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Green = 0xFF00FF00u;
constexpr uint32_t Blue = 0xFF0000FFu;
constexpr uint32_t White = 0xFFFFFFFFu;
constexpr uint32_t Yellow = 0xFFFFFF00u;
constexpr uint32_t Cyan = 0xFF00FFFFu;
constexpr uint32_t Magenta = 0xFFFF00FFu;

// Keeps a static value for the test's duration.
template <class T>
class Restore {
public:
    Restore(T& value, T during) : m_value(value), m_saved(value) { value = during; }
    ~Restore() { m_value = m_saved; }

private:
    T& m_value;
    T m_saved;
};

// An 8 x 8 picture of quadrants: red, green / blue, and a lower-right quadrant of four 2 x 2
// blocks yellow, cyan / magenta, white.
std::vector<uint32_t> Quadrants()
{
    std::vector<uint32_t> p(64);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t c;
            if (y < 4)
                c = x < 4 ? Red : Green;
            else if (x < 4)
                c = Blue;
            else
                c = y < 6 ? (x < 6 ? Yellow : Cyan) : (x < 6 ? Magenta : White);
            p[size_t(y * 8 + x)] = c;
        }
    }
    return p;
}

// An 8 x 8 picture with a red ring two texels wide around a green centre.
std::vector<uint32_t> Ring()
{
    std::vector<uint32_t> p(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            p[size_t(y * 8 + x)] = (x < 2 || y < 2 || x >= 6 || y >= 6) ? Red : Green;
    return p;
}

class LeafGlTest : public QelTest::LeafTest {
protected:
    template <class T>
    std::unique_ptr<T> Make(const std::string& path, Vector2 size = Vector2(float(Side), float(Side)))
    {
        auto leaf = std::make_unique<T>();
        leaf->SetTexturePath(path);
        leaf->SetSize(size);
        leaf->Update(0);
        return leaf;
    }
};

// Images -----------------------------------------------------------------------------------------

TEST_F(LeafGlTest, ARegionSuffixDrawsThatPartAndTexCoordsPickWithinIt)
{
    WritePng("pics/quad.png", 8, 8, Quadrants());
    auto image = Make<Image>("pics/quad.png?400400800800");
    EXPECT_EQ(image->GetTextureKey(), "pics/quad");
    EXPECT_EQ(image->GetTextureRegion(), Aabb2(0.5f, 0.5f, 1.0f, 1.0f));
    const std::vector<uint32_t> whole = DrawFrame(*image);
    EXPECT_TRUE(Near(At(whole, 8, 8), Yellow));
    EXPECT_TRUE(Near(At(whole, 24, 8), Cyan));
    EXPECT_TRUE(Near(At(whole, 8, 24), Magenta));
    EXPECT_TRUE(Near(At(whole, 24, 24), White));

    image->SetTexCoordForMaxs(Vector2(0.5f, 0.5f));
    const std::vector<uint32_t> quarter = DrawFrame(*image);
    // Away from the edges, where filtering blends in the texels around the region.
    for (auto [x, y] : {std::pair{10, 10}, {22, 10}, {10, 22}, {22, 22}, {16, 16}})
        EXPECT_TRUE(Near(At(quarter, x, y), Yellow)) << x << "," << y;

    // Mirrored coordinates flip the picture.
    image->SetTexturePath("pics/quad.png");
    image->SetTexCoordForMins(Vector2(1.0f, 0.0f));
    image->SetTexCoordForMaxs(Vector2(0.0f, 1.0f));
    const std::vector<uint32_t> flipped = DrawFrame(*image);
    EXPECT_TRUE(Near(At(flipped, 4, 4), Green));
    EXPECT_TRUE(Near(At(flipped, 28, 4), Red));
}

TEST_F(LeafGlTest, TheImagesOwnColourCountsTwiceTheNineGridsOnce)
{
    WritePng("pics/white.png", 4, 4, std::vector<uint32_t>(16, White));
    Scene parent;
    parent.SetSize(Vector2(float(Side), float(Side)));
    auto* image = AddChild<Image>(parent, "image");
    image->SetTexturePath("pics/white.png");
    image->SetSize(Vector2(16.0f, 32.0f));
    image->SetColor(Color(0x80FFFFFFu));
    auto* grid = AddChild<NineGrid>(parent, "grid");
    grid->SetTexturePath("pics/white.png");
    grid->SetPosition(Vector2(16.0f, 0.0f));
    grid->SetSize(Vector2(16.0f, 32.0f));
    grid->SetColor(Color(0x80FFFFFFu));
    parent.Update(0);
    const std::vector<uint32_t>& frame = DrawFrame(parent);
    // 128 x 128 / 256 = 64 for the image, 128 for the nine-grid, each over black.
    EXPECT_TRUE(Near(At(frame, 8, 16) | 0xFF000000u, 0xFF404040u));
    EXPECT_TRUE(Near(At(frame, 24, 16) | 0xFF000000u, 0xFF808080u));
}

TEST_F(LeafGlTest, ResourcesAreHeldOnlyBetweenAcquisitionAndRelease)
{
    WritePng("pics/held.png", 4, 4, std::vector<uint32_t>(16, White));
    auto image = Make<Image>("pics/held.png");
    EXPECT_EQ(image->GetTexture(), nullptr);
    image->AcquireResources();
    ASSERT_NE(image->GetTexture(), nullptr);
    auto* texture = static_cast<ManagedTexture*>(image->GetTexture());
    EXPECT_EQ(texture->GetReferenceCount(), 1);
    // A second acquisition does not pile up references.
    image->AcquireResources();
    EXPECT_EQ(texture->GetReferenceCount(), 1);
    // A new path changes only the key; the held texture stays until it is released.
    image->SetTexturePath("pics/other.png");
    EXPECT_EQ(image->GetTexture(), texture);
    EXPECT_EQ(image->GetTextureKey(), "pics/other");
    image->ReleaseResources();
    EXPECT_EQ(image->GetTexture(), nullptr);
    EXPECT_EQ(texture->GetReferenceCount(), 0);

    EXPECT_TRUE(image->IsResourceMissing());
    image->SetTexturePath("pics/held.png");
    EXPECT_FALSE(image->IsResourceMissing());
    EXPECT_EQ(image->GetContentBounds(), Vector2(4.0f, 4.0f));
    image->SetTexturePath("");
    EXPECT_TRUE(image->IsResourceMissing());
}

TEST_F(LeafGlTest, PathsResolveAgainstTheBasePathOfTheTree)
{
    Scene scene;
    scene.SetBasePath("Levels/One");
    auto* image = AddChild<Image>(scene);
    image->SetTexturePath("Pics/Fish.PNG?000000400400");
    EXPECT_EQ(image->GetTextureKey(), "levels/one/pics/fish");
    image->SetTexturePath("/Pics/Fish.png");
    EXPECT_EQ(image->GetTextureKey(), "pics/fish");
    image->SetTexturePath("#A");
    EXPECT_EQ(image->GetTextureKey(), "#a");
    // A key made before the image had a parent follows the tree it joins.
    auto* loose = new Image;
    loose->SetTexturePath("Pics/Eel.png");
    EXPECT_EQ(loose->GetTextureKey(), "pics/eel");
    scene.GetChildren().Add(loose);
    EXPECT_EQ(loose->GetTextureKey(), "levels/one/pics/eel");
    scene.SetBasePath("Other");
    EXPECT_EQ(loose->GetTextureKey(), "other/pics/eel");
}

// A clone resolves each image of the tree it copies once, as it copies it: the key of every copied
// image is its original's, whichever scenes of the tree (or the tree's holder) have base paths of
// their own, and stays so once the clone is put in another tree (each copy keeps its source's base
// path; only one from a tree without any follows the tree it joins).
TEST_F(LeafGlTest, ACloneOfATreeKeepsTheKeyOfEveryImageInIt)
{
    struct Case {
        const char* what;
        const char* holderBase; // of the scene holding the tree; null: a loose tree
        const char* rootBase;   // the copied scene's own; "" for none
        const char* innerBase;  // of a scene inside it
        const char* deepBase;   // of a scene inside that
    };
    const Case cases[] = {
        {"only the holder has a base", "Levels/One", "", "", ""},
        {"the root has its own", "Levels/One", "Sub", "", ""},
        {"an inner scene has its own", "Levels/One", "", "Deep", ""},
        {"every scene has its own", "Levels/One", "Sub", "Deep", "Deeper"},
        {"the root's base is the root", "Levels/One", "/", "Deep", ""},
        {"a loose tree", nullptr, "", "Deep", ""},
        {"a loose tree without any base", nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene holder;
        Scene looseRoot;
        Scene* root = &looseRoot;
        if (c.holderBase) {
            holder.SetBasePath(c.holderBase);
            root = AddChild<Scene>(holder);
        }
        root->SetBasePath(c.rootBase);
        std::vector<Image*> originals;
        Actor* at = root;
        for (const char* base : {c.innerBase, c.deepBase, ""}) {
            auto* image = AddChild<Image>(*at);
            image->SetName("Image" + std::to_string(originals.size()));
            image->SetTexturePath("Pics/Fish" + std::to_string(originals.size()) + ".png");
            originals.push_back(image);
            auto* scene = AddChild<Scene>(*at);
            scene->SetBasePath(base);
            at = scene;
        }
        // Put in another tree, a copy whose original had no base path at all follows that tree.
        const auto sameKeys = [&](const Actor& clone, const std::string& treeBase) {
            for (const Image* original : originals) {
                const auto* copy = DynamicCast<Image>(clone.FindChild(original->GetName(), true));
                ASSERT_NE(copy, nullptr) << original->GetName();
                const std::string key = original->GetBasePath().empty() ? treeBase + original->GetTextureKey()
                                                                         : original->GetTextureKey();
                EXPECT_EQ(copy->GetTextureKey(), key) << original->GetName();
            }
        };
        std::unique_ptr<Actor> clone(root->Clone());
        {
            SCOPED_TRACE("loose");
            sameKeys(*clone, "");
        }
        Scene elsewhere;
        elsewhere.SetBasePath("Elsewhere");
        elsewhere.GetChildren().Add(clone.get());
        const Actor& placed = *clone.release();
        SCOPED_TRACE("put in another tree");
        sameKeys(placed, "elsewhere/");
    }
}

// A key is made again only when the tree's base path or the path changed: these steps each change
// what the key or region must be, and the image must show it at once, as must a clone of it
// attached elsewhere (which keeps its source's base path).
TEST_F(LeafGlTest, KeysAndRegionsFollowEveryChangeOfPathOrBase)
{
    Scene top;
    top.SetBasePath("Top");
    auto* middle = AddChild<Scene>(top);
    auto* image = AddChild<Image>(*middle);
    image->SetTexturePath("Pics/Fish.png");
    EXPECT_EQ(image->GetTextureKey(), "top/pics/fish");
    Scene other;
    other.SetBasePath("Other");
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* key;
        float regionMaxU;
    };
    const Step steps[] = {
        {"a base set between the image and the top", [&] { middle->SetBasePath("Mid"); }, "mid/pics/fish", 1.0f},
        {"the same path with a region", [&] { image->SetTexturePath("Pics/Fish.png?000000400400"); }, "mid/pics/fish",
         0.5f},
        {"the region gone again", [&] { image->SetTexturePath("Pics/Fish.png"); }, "mid/pics/fish", 1.0f},
        {"the middle's base cleared: the top's again", [&] { middle->SetBasePath(""); }, "top/pics/fish", 1.0f},
        {"the top's base changed", [&] { top.SetBasePath("Top2"); }, "top2/pics/fish", 1.0f},
        {"moved under another tree", [&] { other.GetChildren().Add(middle->GetChildren().Remove(image)); },
         "other/pics/fish", 1.0f},
        {"a path from the root", [&] { image->SetTexturePath("/Pics/Eel.png"); }, "pics/eel", 1.0f},
        {"back to a path from the base", [&] { image->SetTexturePath("Pics/Eel.png"); }, "other/pics/eel", 1.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(image->GetTextureKey(), step.key);
        EXPECT_EQ(image->GetTextureRegion().max.x, step.regionMaxU);
        auto* cloned = DynamicCast<Image>(image->Clone());
        ASSERT_NE(cloned, nullptr);
        top.GetChildren().Add(cloned);
        EXPECT_EQ(cloned->GetTextureKey(), step.key) << "a clone keeps its source's base path";
        EXPECT_EQ(cloned->GetTextureRegion().max.x, step.regionMaxU);
        top.GetChildren().Erase(cloned);
    }
}

// A copy takes its source's key and region where the source made them against the base path the
// copy resolves against, and makes its own otherwise. Each case puts a copy somewhere and compares
// it with a leaf given the same path in the same place.
template <class Leaf>
void CheckCopiedTextureKeys()
{
    struct Case {
        const char* what;
        const char* sourceBase; // of the scene holding the source; null: a loose source
        const char* path;
        const char* targetBase; // of the scene holding the target; null: a loose target
        const char* targetPath; // the target's own path before the copy
    };
    const Case cases[] = {
        {"a loose copy of a leaf in a tree", "Levels/One", "Pics/Fish.png?000000400400", nullptr, ""},
        {"into a tree of the same base", "Levels/One", "Pics/Fish.png", "Levels/One", ""},
        {"into a tree of another base", "Levels/One", "Pics/Fish.png", "Other", ""},
        {"a loose source into a tree", nullptr, "Pics/Fish.png?000000400400", "Other", ""},
        {"the target's path the same, its tree another", "Levels/One", "Pics/Fish.png", "Other", "Pics/Fish.png"},
        {"the target's path another", "Levels/One", "Pics/Fish.png", "Levels/One", "Pics/Eel.png?000000400400"},
        {"a path from the root", "Levels/One", "/Pics/Fish.png", "Other", ""},
        {"a generated texture", "Levels/One", "#A", nullptr, "Pics/Eel.png"},
        {"no path", "Levels/One", "", "Other", "Pics/Eel.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene sourceScene, targetScene, referenceScene;
        auto place = [](Scene& scene, const char* base) -> Leaf* {
            if (!base)
                return new Leaf;
            scene.SetBasePath(base);
            return AddChild<Leaf>(scene);
        };
        Leaf* source = place(sourceScene, c.sourceBase);
        std::unique_ptr<Leaf> looseSource(c.sourceBase ? nullptr : source);
        source->SetTexturePath(c.path);
        Leaf* target = place(targetScene, c.targetBase);
        std::unique_ptr<Leaf> looseTarget(c.targetBase ? nullptr : target);
        target->SetTexturePath(c.targetPath);

        target->Assign(*source);
        // The copy resolves against its source's base path, or without one against its own tree's.
        const std::string copyBase = !source->GetBasePath().empty() ? source->GetBasePath()
                                     : c.targetBase                 ? c.targetBase
                                                                    : "";
        referenceScene.SetBasePath(copyBase);
        Leaf* reference = AddChild<Leaf>(referenceScene);
        reference->SetTexturePath(c.path);
        EXPECT_EQ(target->GetTexturePath(), c.path);
        EXPECT_EQ(target->GetTextureKey(), reference->GetTextureKey());
        EXPECT_EQ(target->GetTextureRegion().max.x, reference->GetTextureRegion().max.x);

        // A clone keeps the key of its source's base.
        std::unique_ptr<Actor> clone(source->Clone());
        Leaf* sourceReference = AddChild<Leaf>(sourceScene);
        sourceReference->SetTexturePath(c.path);
        EXPECT_EQ(static_cast<Leaf&>(*clone).GetTextureKey(), sourceReference->GetTextureKey());
        // Moved under the target's tree with its own base cleared, the copy follows that tree.
        if (c.targetBase) {
            target->SetBasePath("");
            Leaf* moved = AddChild<Leaf>(referenceScene);
            referenceScene.SetBasePath(c.targetBase);
            moved->SetTexturePath(c.path);
            EXPECT_EQ(target->GetTextureKey(), moved->GetTextureKey());
        }
    }
}

TEST(LeafCopyTest, CopiesTakeTheSourcesKeyOnlyWhereItHolds)
{
    {
        SCOPED_TRACE("Image");
        CheckCopiedTextureKeys<Image>();
    }
    {
        SCOPED_TRACE("NineGrid");
        CheckCopiedTextureKeys<NineGrid>();
    }
    {
        SCOPED_TRACE("DistortionMesh");
        CheckCopiedTextureKeys<DistortionMesh>();
    }
}

// Hit tests on known alpha: columns of alpha 0, 100, 200 and 255.
TEST_F(LeafGlTest, HitTestsReadTheTexelUnderThePoint)
{
    std::vector<uint32_t> pixels(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[size_t(y * 4 + x)] = uint32_t(std::array{0, 100, 200, 255}[size_t(x)]) << 24 | 0xFFFFFF;
    WritePng("pics/alpha.png", 4, 4, pixels);
    auto image = Make<Image>("pics/alpha.png", Vector2(40.0f, 40.0f));
    auto grid = Make<NineGrid>("pics/alpha.png", Vector2(40.0f, 40.0f));
    image->SetPosition(Vector2(100.0f, 0.0f));
    grid->SetPosition(Vector2(100.0f, 0.0f));

    struct Case {
        float x;
        int threshold;
        bool image, grid;
    };
    const Case cases[] = {
        {105, 1, false, false}, // alpha 0
        {115, 1, true, true},   // alpha 100
        {115, 128, false, true}, // the game's threshold: the nine-grid ignores it
        {125, 128, true, true},  // alpha 200
        {135, 255, true, true},  // alpha 255
        {125, 255, false, true},
        {145, 1, false, false}, // outside
        {95, 1, false, false},
    };
    for (const Case& c : cases) {
        Restore threshold(Image::sHitTestAlphaThreshold, c.threshold);
        EXPECT_EQ(image->HitTest(Vector2(c.x, 20.0f)), c.image) << c.x << " threshold " << c.threshold;
        EXPECT_EQ(grid->HitTest(Vector2(c.x, 20.0f)), c.grid) << c.x << " threshold " << c.threshold;
    }

    // The state's colour counts: a half-transparent image halves every texel's alpha.
    image->SetColor(Color(0x80FFFFFFu));
    {
        Restore threshold(Image::sHitTestAlphaThreshold, 128);
        EXPECT_FALSE(image->HitTest(Vector2(125.0f, 20.0f)));
        EXPECT_TRUE(image->HitTest(Vector2(135.0f, 20.0f)));
    }
    // Bounding-rectangle testing ignores the pixels.
    image->SetHitTestMethod(HitTestMethod::BoundingRect);
    EXPECT_TRUE(image->HitTest(Vector2(105.0f, 20.0f)));
    // A masked image is drawn by its effect, not hit by itself.
    image->SetHitTestMethod(HitTestMethod::Contents);
    image->SetMasked(true);
    EXPECT_FALSE(image->HitTest(Vector2(135.0f, 20.0f)));
}

TEST_F(LeafGlTest, ATexelBeyondTheTextureIsReadAtItsEdge)
{
    // Opaque only in the last column; coordinates past 1 must not read outside the texture.
    std::vector<uint32_t> pixels(16, 0x00FFFFFFu);
    for (int y = 0; y < 4; ++y)
        pixels[size_t(y * 4 + 3)] = White;
    WritePng("pics/edge.png", 4, 4, pixels);
    auto image = Make<Image>("pics/edge.png", Vector2(40.0f, 40.0f));
    image->SetTexCoordForMaxs(Vector2(2.0f, 1.0f));
    EXPECT_TRUE(image->HitTest(Vector2(39.0f, 10.0f)));
    image->SetTexCoordForMins(Vector2(-1.0f, -1.0f));
    image->SetTexCoordForMaxs(Vector2(0.0f, 0.0f));
    EXPECT_FALSE(image->HitTest(Vector2(1.0f, 1.0f)));
    // A mirrored image is hit on its mirrored rectangle, through the same texels.
    image->SetTexCoordForMins(Vector2(0.0f, 0.0f));
    image->SetTexCoordForMaxs(Vector2(1.0f, 1.0f));
    image->SetSize(Vector2(-40.0f, 40.0f));
    EXPECT_TRUE(image->HitTest(Vector2(-39.0f, 10.0f)));
    EXPECT_FALSE(image->HitTest(Vector2(-1.0f, 10.0f)));
    EXPECT_FALSE(image->HitTest(Vector2(1.0f, 10.0f)));
}

// Nine-grids ------------------------------------------------------------------------------------

TEST_F(LeafGlTest, NineGridCellsWiderAndNarrowerThanTheTexture)
{
    NineGrid grid;
    grid.SetLeftOffset(0.25f);
    grid.SetTopOffset(0.125f);
    grid.SetRightOffset(0.5f);
    grid.SetBottomOffset(0.25f);

    // Wider than the 8 x 8 texture: corners of 2, 1, 4 and 2 pixels, edges and centre stretched.
    grid.SetSize(Vector2(32.0f, 20.0f));
    NineGrid::Cells cells = grid.ComputeCells(8, 8);
    const float expected[9][8] = {
        {0, 0, 2, 1, 0, 0, 0.25f, 0.125f},            // top-left
        {28, 0, 32, 1, 0.5f, 0, 1, 0.125f},           // top-right
        {0, 18, 2, 20, 0, 0.75f, 0.25f, 1},           // bottom-left
        {28, 18, 32, 20, 0.5f, 0.75f, 1, 1},          // bottom-right
        {2, 1, 28, 18, 0.25f, 0.125f, 0.5f, 0.75f},   // centre
        {2, 0, 28, 1, 0.25f, 0, 0.5f, 0.125f},        // top
        {2, 18, 28, 20, 0.25f, 0.75f, 0.5f, 1},       // bottom
        {0, 1, 2, 18, 0, 0.125f, 0.25f, 0.75f},       // left
        {28, 1, 32, 18, 0.5f, 0.125f, 1, 0.75f},      // right
    };
    for (size_t i = 0; i < 9; ++i) {
        const NineGrid::Cell& c = cells[i];
        const float actual[8] = {c.min.x, c.min.y, c.max.x, c.max.y, c.uvMin.x, c.uvMin.y, c.uvMax.x, c.uvMax.y};
        for (size_t k = 0; k < 8; ++k)
            EXPECT_FLOAT_EQ(actual[k], expected[i][k]) << "cell " << i << " value " << k;
    }

    // Narrower than the texture across, taller along: slicing only vertically.
    grid.SetSize(Vector2(6.0f, 20.0f));
    cells = grid.ComputeCells(8, 8);
    EXPECT_EQ(cells[4].min, Vector2(0.0f, 1.0f));
    EXPECT_EQ(cells[4].max, Vector2(6.0f, 18.0f));
    EXPECT_EQ(cells[4].uvMin, Vector2(0.0f, 0.125f));
    EXPECT_EQ(cells[4].uvMax, Vector2(1.0f, 0.75f));
    EXPECT_EQ(cells[0].max.x, 0.0f);
    EXPECT_EQ(cells[1].min.x, 6.0f);

    // A negative Size mirrors every cell.
    grid.SetSize(Vector2(-32.0f, 20.0f));
    cells = grid.ComputeCells(8, 8);
    EXPECT_EQ(cells[1].min, Vector2(-28.0f, 0.0f));
    EXPECT_EQ(cells[1].max, Vector2(-32.0f, 1.0f));
}

TEST_F(LeafGlTest, ANineGridKeepsItsCornersAndStretchesTheRest)
{
    WritePng("pics/ring.png", 8, 8, Ring());
    auto grid = Make<NineGrid>("pics/ring.png");
    grid->SetLeftOffset(0.25f);
    grid->SetTopOffset(0.25f);
    grid->SetRightOffset(0.25f);
    grid->SetBottomOffset(0.25f);
    const std::vector<uint32_t> sliced = DrawFrame(*grid);
    // The two-pixel ring stays two pixels wide on a 32-pixel grid.
    for (auto [x, y] : {std::pair{0, 0}, {1, 16}, {16, 1}, {30, 30}, {31, 16}})
        EXPECT_TRUE(Near(At(sliced, x, y), Red, 40)) << x << "," << y;
    for (auto [x, y] : {std::pair{5, 5}, {16, 16}, {26, 26}, {5, 16}})
        EXPECT_TRUE(Near(At(sliced, x, y), Green, 40)) << x << "," << y;

    // Drawn in 4 x 4 pixels (narrower than the texture) it is one picture: no green ring inside.
    grid->SetSize(Vector2(16.0f, 16.0f));
    grid->SetTexturePath("pics/ring.png");
    WritePng("pics/big.png", 64, 64, std::vector<uint32_t>(64 * 64, Blue));
    grid->SetTexturePath("pics/big.png");
    const std::vector<uint32_t> whole = DrawFrame(*grid);
    EXPECT_TRUE(Near(At(whole, 0, 0), Blue));
    EXPECT_TRUE(Near(At(whole, 15, 15), Blue));
    EXPECT_TRUE(Near(At(whole, 16, 16), Black));
}

// Distortion meshes -------------------------------------------------------------------------------

TEST_F(LeafGlTest, ANewMeshHasNinePointsInRowMajorOrder)
{
    DistortionMesh mesh;
    EXPECT_TRUE(mesh.IsContainer());
    ASSERT_EQ(mesh.GetChildren().GetCount(), 9u);
    EXPECT_TRUE(mesh.IsSourceLoaded());
    for (int r = 0; r <= 2; ++r) {
        for (int c = 0; c <= 2; ++c) {
            MeshPoint* point = mesh.GetPoint(r, c);
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->GetName(), std::to_string(r) + ";" + std::to_string(c));
            EXPECT_EQ(point->GetAnchor(), Vector2(c * 0.5f, r * 0.5f));
            EXPECT_EQ(point->GetUV(), Vector2(c * 0.5f, r * 0.5f));
            EXPECT_EQ(mesh.GetChildren().Get(uint32_t(c + r * 3)), point);
        }
    }
    EXPECT_DEATH(mesh.GetPoint(3, 0), "Index out of bounds");

    // A changed grid waits for the rebuild.
    mesh.SetNumRows(1);
    mesh.SetNumCols(3);
    EXPECT_FALSE(mesh.IsSourceLoaded());
    mesh.LoadPendingSource();
    EXPECT_TRUE(mesh.IsSourceLoaded());
    ASSERT_EQ(mesh.GetChildren().GetCount(), 8u);
    EXPECT_EQ(mesh.GetPoint(1, 3)->GetName(), "1;3");
    EXPECT_EQ(mesh.GetPoint(1, 3)->GetUV(), Vector2(1.0f, 1.0f));
}

TEST_F(LeafGlTest, MovingTheCentrePointBendsTheFourCellsAroundIt)
{
    // Left half red, right half green.
    std::vector<uint32_t> pixels(64);
    for (int i = 0; i < 64; ++i)
        pixels[size_t(i)] = i % 8 < 4 ? Red : Green;
    WritePng("pics/halves.png", 8, 8, pixels);
    auto mesh = Make<DistortionMesh>("pics/halves.png");
    const std::vector<uint32_t> flat = DrawFrame(*mesh);
    EXPECT_TRUE(Near(At(flat, 20, 16), Green, 40));
    EXPECT_TRUE(Near(At(flat, 12, 16), Red, 40));

    mesh->GetPoint(1, 1)->SetPosition(Vector2(8.0f, 0.0f));
    const std::vector<uint32_t> bent = DrawFrame(*mesh);
    // On the middle row the seam moved to x = 24; at the top it stays at 16.
    EXPECT_TRUE(Near(At(bent, 20, 16), Red, 40));
    EXPECT_TRUE(Near(At(bent, 28, 16), Green, 40));
    EXPECT_TRUE(Near(At(bent, 20, 0), Green, 60));
    ASSERT_EQ(mesh->GetVertices().size(), 9u);
    EXPECT_EQ(mesh->GetVertices()[4].position, Vector2(24.0f, 16.0f));
    EXPECT_EQ(mesh->GetVertices()[4].uv, Vector2(0.5f, 0.5f));

    // The mesh's own placement moves its points, not its render state.
    mesh->SetPosition(Vector2(4.0f, 2.0f));
    DrawFrame(*mesh);
    EXPECT_EQ(mesh->GetVertices()[4].position, Vector2(28.0f, 18.0f));
    EXPECT_EQ(mesh->GetVertices()[8].position, Vector2(36.0f, 34.0f));
}

TEST_F(LeafGlTest, SkinnedMeshPointsFollowTheParentsBones)
{
    WritePng("pics/white.png", 4, 4, std::vector<uint32_t>(16, White));
    Scene parent;
    auto* mesh = AddChild<DistortionMesh>(parent, "mesh");
    mesh->SetTexturePath("pics/white.png");
    mesh->SetSize(Vector2(20.0f, 20.0f));
    // Bone 2 carries everything 6 units right; the lower-right point is bound to it half way.
    BoneRecord& bone = parent.GetBoneTable().GetBone(2);
    bone.skinning = Matrix32(1, 0, 0, 1, 6, 0);
    SkinningWeights weights;
    weights.entries[0] = {2, 0.5f};
    mesh->GetPoint(2, 2)->SetSkinningWeights(weights);
    MeshPoint* full = mesh->GetPoint(0, 2);
    weights.entries[0] = {2, 1.0f};
    full->SetSkinningWeights(weights);
    parent.Update(0);
    DrawFrame(parent);
    EXPECT_EQ(mesh->GetVertices()[8].position, Vector2(23.0f, 20.0f));
    EXPECT_EQ(mesh->GetVertices()[2].position, Vector2(26.0f, 0.0f));
    EXPECT_EQ(mesh->GetVertices()[4].position, Vector2(10.0f, 10.0f));
    // Seen from the mesh's own space, a skinned point sits where its bone carried it.
    EXPECT_EQ(full->GetPosition(), Vector2(26.0f, 0.0f));
}

TEST_F(LeafGlTest, AMeshWithoutAMatchingGridDrawsNothing)
{
    WritePng("pics/white.png", 4, 4, std::vector<uint32_t>(16, White));
    const auto drawsSomething = [this](DistortionMesh& mesh) {
        const std::vector<uint32_t>& frame = DrawFrame(mesh);
        for (uint32_t pixel : frame)
            if (pixel != Black)
                return true;
        return false;
    };
    auto mesh = Make<DistortionMesh>("pics/white.png");
    EXPECT_TRUE(drawsSomething(*mesh));

    // Counts that make no grid: no points, nothing drawn, nothing divided by zero.
    for (auto [rows, cols] : {std::pair{0, 2}, {2, 0}, {-1, 3}, {3, -7}, {70000, 1}, {300, 300}}) {
        mesh->SetNumRows(rows);
        mesh->SetNumCols(cols);
        EXPECT_FALSE(mesh->IsSourceLoaded());
        EXPECT_FALSE(drawsSomething(*mesh)) << rows << " x " << cols;
        mesh->LoadPendingSource();
        EXPECT_EQ(mesh->GetChildren().GetCount(), 0u);
        EXPECT_FALSE(drawsSomething(*mesh)) << rows << " x " << cols;
    }

    // Counts changed without a rebuild: the children no longer match.
    mesh->SetNumRows(2);
    mesh->SetNumCols(2);
    mesh->RebuildGrid();
    EXPECT_TRUE(drawsSomething(*mesh));
    mesh->SetNumRows(3);
    EXPECT_FALSE(drawsSomething(*mesh));
    mesh->SetNumRows(2);
    // A child of another class in a point's place.
    delete mesh->GetChildren().Get(4);
    AddChild<Image>(*mesh, "intruder");
    EXPECT_EQ(mesh->GetChildren().GetCount(), 9u);
    EXPECT_FALSE(drawsSomething(*mesh));
}

TEST_F(LeafGlTest, MeshHitTestsUseTheUndeformedRectangleAndTheRegion)
{
    std::vector<uint32_t> pixels(16, White);
    pixels[0] = 0x00FFFFFFu;
    WritePng("pics/corner.png", 4, 4, pixels);
    auto mesh = Make<DistortionMesh>("pics/corner.png", Vector2(40.0f, 40.0f));
    mesh->SetHitTestMethod(HitTestMethod::Contents);
    mesh->SetPosition(Vector2(100.0f, 100.0f));
    EXPECT_FALSE(mesh->HitTest(Vector2(105.0f, 105.0f)));
    EXPECT_TRUE(mesh->HitTest(Vector2(115.0f, 105.0f)));
    EXPECT_FALSE(mesh->HitTest(Vector2(95.0f, 105.0f)));
    // Moving a point does not move the hit area.
    mesh->GetPoint(1, 1)->SetPosition(Vector2(30.0f, 30.0f));
    EXPECT_TRUE(mesh->HitTest(Vector2(139.0f, 139.0f)));
    // Through the region's lower-right quarter the transparent texel is out of reach.
    mesh->SetTexturePath("pics/corner.png?400400800800");
    EXPECT_TRUE(mesh->HitTest(Vector2(101.0f, 101.0f)));
}

// Point objects -------------------------------------------------------------------------------

TEST(PointObjectTest, AnchoredPositionsFollowTheParentGraphic)
{
    Scene graphic;
    graphic.SetSize(Vector2(200.0f, 50.0f));
    auto* point = AddChild<PointObject>(graphic);
    point->SetPosition(Vector2(3.0f, 4.0f));
    EXPECT_EQ(point->GetPosition(), Vector2(3.0f, 4.0f));
    point->SetAnchor(Vector2(1.0f, 0.0f));
    EXPECT_EQ(point->GetPosition(), Vector2(203.0f, 4.0f));
    point->SetAnchor(Vector2(0.5f, 1.0f));
    EXPECT_EQ(point->GetPosition(), Vector2(103.0f, 54.0f));
    EXPECT_EQ(point->GetLocalTransform(), Matrix32(1, 0, 0, 1, 103, 54));
    // An anchor below 0.001 counts as none.
    point->SetAnchor(Vector2(0.0005f, -0.0005f));
    EXPECT_EQ(point->GetPosition(), Vector2(3.0f, 4.0f));

    // Without a parent graphic an anchored point has no place.
    PointObject loose;
    loose.SetPosition(Vector2(3.0f, 4.0f));
    loose.SetAnchor(Vector2(1.0f, 0.0f));
    EXPECT_EQ(loose.GetPosition(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(loose.GetTransformedPosition(Matrix32(2, 0, 0, 2, 1, 1), Vector2(10.0f, 10.0f), nullptr),
              Vector2(27.0f, 9.0f));
}

TEST(PointObjectTest, HandlesExistOnlyInToolMode)
{
    Scene graphic;
    auto* point = AddChild<PointObject>(graphic);
    point->SetPosition(Vector2(50.0f, 50.0f));
    graphic.Update(0);
    EXPECT_FALSE(point->HitTest(Vector2(52.0f, 50.0f)));
    Actor::SetToolMode(1);
    EXPECT_TRUE(point->HitTest(Vector2(52.0f, 50.0f)));
    EXPECT_TRUE(point->HitTest(Vector2(50.0f, 54.9f)));
    EXPECT_FALSE(point->HitTest(Vector2(50.0f, 55.1f)));
    {
        Restore scale(PointObject::sToolHandleScale, 2.0f);
        EXPECT_TRUE(point->HitTest(Vector2(50.0f, 59.0f)));
    }
    Actor::SetToolMode(0);
}

// Classes and scene files -------------------------------------------------------------------------

TEST(LeafClassTest, RegistrationAndDescriptors)
{
    EXPECT_EQ(Image::StaticClassInfo().GetBase(), &Graphic::StaticClassInfo());
    EXPECT_EQ(MeshPoint::StaticClassInfo().GetBase(), &PointObject::StaticClassInfo());
    EXPECT_EQ(PointObject::StaticClassInfo().GetBase(), &Actor::StaticClassInfo());
    EXPECT_EQ(Image().GetHitTestMethod(), HitTestMethod::Contents);
    EXPECT_EQ(NineGrid().GetHitTestMethod(), HitTestMethod::Contents);
    EXPECT_EQ(Image::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::Image'\tProperties ["
              "\t\t'Metadata::PathProperty' { Name 'TexturePath' Wildcard 'Image files (*.png, *.dds)|*.*;*.png,*.dds' }"
              "\t\t'Metadata::Vector2Property' { Name 'TexCoordForMins' Step [0.001 0.001] }"
              "\t\t'Metadata::Vector2Property' { Name 'TexCoordForMaxs' Step [0.001 0.001] }"
              "\t]}");
    EXPECT_EQ(DistortionMesh::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::DistortionMesh'\tProperties ["
              "\t\t'Metadata::PathProperty' { Name 'TexturePath' Wildcard 'Image files (*.png, *.dds)|*.*;*.png;*.dds' }"
              "\t\t'Metadata::IntProperty' { Name 'NumRows' }"
              "\t\t'Metadata::IntProperty' { Name 'NumCols' }"
              "\t]}");
    EXPECT_EQ(PointObject::StaticClassInfo().GetDescriptor(),
              "'Metadata::Class' {\tName 'Qel::PointObject'\tProperties ["
              "\t\t'Metadata::Vector2Property' { Name 'Position' Group 5 }"
              "\t\t'Metadata::Vector2Property' { Name 'Anchor' Group 6 Step [0.5 0.5] }"
              "\t\t'Metadata::SkinningWeightsProperty' { Name 'SkinningWeights' }"
              "\t]}");
}

TEST(LeafSceneFileTest, EveryLeafPropertyIsWrittenAndReadBack)
{
    const std::string text = "\"Qel::Scene\" {\n"
                             "\tName \"Leaves\"\n"
                             "\tActors [\n"
                             "\t\t\"Qel::Image\" {\n"
                             "\t\t\tName \"Title\"\n"
                             "\t\t\tTexturePath \"Images/Title.png?000000400400\"\n"
                             "\t\t\tTexCoordForMins [ 0.10000 0.20000 ]\n"
                             "\t\t\tTexCoordForMaxs [ 0.90000 0.80000 ]\n"
                             "\t\t}\n"
                             "\t\t\"Qel::NineGrid\" {\n"
                             "\t\t\tName \"Frame\"\n"
                             "\t\t\tHitTestMethod 0\n"
                             "\t\t\tTexturePath \"Images/Frame.png\"\n"
                             "\t\t\tLeftOffset 0.25000\n"
                             "\t\t\tTopOffset 0.12500\n"
                             "\t\t\tRightOffset 0.25000\n"
                             "\t\t\tBottomOffset 0.50000\n"
                             "\t\t}\n"
                             "\t\t\"Qel::DistortionMesh\" {\n"
                             "\t\t\tName \"Flag\"\n"
                             "\t\t\tTexturePath \"Images/Flag.png\"\n"
                             "\t\t\tNumRows 1\n"
                             "\t\t\tNumCols 1\n"
                             "\t\t\tActors [\n"
                             "\t\t\t\t\"Qel::MeshPoint\" {\n"
                             "\t\t\t\t\tName \"0;0\"\n"
                             "\t\t\t\t\tPosition [ 1.00000 2.00000 ]\n"
                             "\t\t\t\t\tColor 0x80FF0000\n"
                             "\t\t\t\t}\n"
                             "\t\t\t\t\"Qel::MeshPoint\" {\n"
                             "\t\t\t\t\tName \"0;1\"\n"
                             "\t\t\t\t\tAnchor [ 1.00000 0.00000 ]\n"
                             "\t\t\t\t\tUV [ 1.00000 0.00000 ]\n"
                             "\t\t\t\t}\n"
                             "\t\t\t\t\"Qel::MeshPoint\" {\n"
                             "\t\t\t\t\tName \"1;0\"\n"
                             "\t\t\t\t\tAnchor [ 0.00000 1.00000 ]\n"
                             "\t\t\t\t\tSkinningWeights [ 3 0.50000 0 0.00000 0 0.00000 0 0.00000 ]\n"
                             "\t\t\t\t\tUV [ 0.00000 1.00000 ]\n"
                             "\t\t\t\t}\n"
                             "\t\t\t\t\"Qel::MeshPoint\" {\n"
                             "\t\t\t\t\tName \"1;1\"\n"
                             "\t\t\t\t\tAnchor [ 1.00000 1.00000 ]\n"
                             "\t\t\t\t\tUV [ 1.00000 1.00000 ]\n"
                             "\t\t\t\t}\n"
                             "\t\t\t]\n"
                             "\t\t}\n"
                             "\t]\n"
                             "}\n";
    std::unique_ptr<Object> object = QelTest::ReadText(text);
    auto* scene = DynamicCast<Scene>(object.get());
    ASSERT_NE(scene, nullptr);
    auto* mesh = DynamicCast<DistortionMesh>(scene->GetChild("Flag", false));
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsSourceLoaded());
    EXPECT_EQ(mesh->GetPoint(1, 0)->GetSkinningWeights().entries[0].bone, 3);
    EXPECT_EQ(mesh->GetPoint(0, 0)->GetColor(), Color(0x80FF0000u));
    auto* image = DynamicCast<Image>(scene->GetChild("Title", false));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTextureRegion(), Aabb2(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(QelTest::WriteText(*scene), text);
}

} // namespace ImageTests
