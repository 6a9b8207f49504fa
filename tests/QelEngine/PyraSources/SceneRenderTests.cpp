// Scenes drawn through the renderer on the headless device: on screen, into the render targets
// "#a".."#d" (also one inside another), and the target textures' references.

#include "RendererTestSupport.h"

#include "QelEngine/Common/SceneTestSupport.h"

#include "QelEngine/Common/Scene.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"
#include "QelEngine/Common/ScopedVariable.h"

#include <memory>
#include <string>
#include <vector>

namespace SceneRenderTests {

using namespace Qel;

// A graphic that fills its rectangle with its state's colour, then draws its children.
class Swatch : public RTTIClass<Swatch, Graphic> {
public:
    static constexpr std::string_view ClassName = "SceneRenderTests::Swatch";

    void Render(const RenderState& state) override
    {
        BeginRender(state);
        RendererSubsystem::Get().DrawAabb2d(Vector2(0.0f, 0.0f), GetSize(), state.color, true);
        EndRender();
        Actor::Render(state);
    }
};

// A graphic that shows a texture of the manager over its rectangle.
class Picture : public RTTIClass<Picture, Graphic> {
public:
    static constexpr std::string_view ClassName = "SceneRenderTests::Picture";

    void Render(const RenderState& state) override
    {
        ManagedTexture* texture = TextureManager::Instance().GetTexture(key);
        BeginRender(state);
        RendererSubsystem::Get().DrawTexturedRect2d(texture, Vector2(0.0f, 0.0f), GetSize(), Vector2(0.0f, 0.0f),
                                                    Vector2(1.0f, 1.0f), 0.0f, Vector2(1.0f, 1.0f), state.color, 0);
        EndRender();
        texture->Release();
    }

    std::string key;
};

namespace {

using Testing::FrameHost;
using Testing::RenderWindowScope;

constexpr int Side = 32;
constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Green = 0xFF00FF00u;
constexpr uint32_t Blue = 0xFF0000FFu;

using QelTest::AddChild;

Swatch* AddSwatch(Actor& parent, const std::string& name, Vector2 position, Vector2 size, uint32_t color)
{
    Swatch* swatch = AddChild<Swatch>(parent, name);
    swatch->SetPosition(position);
    swatch->SetSize(size);
    swatch->SetColor(Color(color));
    return swatch;
}

// The renderer held as the process's renderer, drawing into a 32 x 32 frame, and the texture
// manager singleton that the scenes take their targets from. The targets are unloaded after each
// test, while the renderer that made them still exists.
class SceneRenderGlTest : public ::testing::Test {
protected:
    // Back buffers with alpha for these tests; put back after each.
    QelTest::ScopedVariable backBufferAlpha{"BackBufferAlpha", 1};

    void SetUp() override
    {
        renderer.Initialize();
        context = renderer.CreateRenderContext(&host, false);
        renderer.SetRenderContext(context);
        RendererSubsystem::Set(&renderer);
        host.frames.clear();
    }

    void TearDown() override
    {
        for (const char* key : {"#a", "#b", "#c", "#d"}) {
            if (ManagedTexture* target = manager.FindTexture(key)) {
                EXPECT_EQ(target->GetReferenceCount(), 0) << key;
            }
        }
        manager.UnloadUnreferenced(100);
        EXPECT_EQ(renderer.GetRenderTargetDepth(), 0);
        RendererSubsystem::Set(nullptr);
        renderer.DestroyAllRenderContexts();
    }

    void Begin()
    {
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Black);
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Side), float(Side)));
    }

    const std::vector<uint32_t>& End()
    {
        renderer.EndRenderFrame();
        return host.frames.back();
    }

    // A frame that shows the top-left 32 x 32 texels of the target, one texel per pixel.
    const std::vector<uint32_t>& ShowTarget(const char* key)
    {
        ManagedTexture* target = manager.GetTexture(key);
        Begin();
        renderer.DrawTexturedRect2d(target, Vector2(0, 0), Vector2(float(Side), float(Side)), Vector2(0, 0),
                                    Vector2(float(Side) / float(target->GetWidth()),
                                            float(Side) / float(target->GetHeight())),
                                    0.0f, Vector2(1, 1), Color(0xFFFFFFFFu), 0);
        target->Release();
        return End();
    }

    int References(const char* key) const
    {
        const ManagedTexture* target = manager.FindTexture(key);
        return target ? target->GetReferenceCount() : -1;
    }

    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y * Side + x)]; }

    // Every pixel black but the listed ones, which have the given colours.
    static ::testing::AssertionResult Only(const std::vector<uint32_t>& p,
                                           const std::vector<std::pair<std::pair<int, int>, uint32_t>>& lit)
    {
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                uint32_t expected = Black;
                for (const auto& [at, color] : lit)
                    if (at == std::pair{x, y})
                        expected = color;
                if (At(p, x, y) != expected)
                    return ::testing::AssertionFailure()
                           << Sprintf("pixel %d,%d is 0x%08X, not 0x%08X", x, y, At(p, x, y), expected);
            }
        return ::testing::AssertionSuccess();
    }

    RenderWindowScope window{Side, Side};
    FrameHost host{Side, Side};
    DX8Renderer renderer;
    RenderContext* context = nullptr;
    TextureManager& manager = TextureManager::Instance();
};

TEST_F(SceneRenderGlTest, WithoutATargetTheChildrenDrawOnScreenInTheScenesPlace)
{
    Scene scene;
    scene.SetPosition(Vector2(10, 12));
    AddSwatch(scene, "dot", Vector2(1, 1), Vector2(1, 1), Red);
    scene.Update(0);
    Begin();
    scene.RenderStandalone();
    EXPECT_TRUE(Only(End(), {{{11, 13}, Red}}));
    EXPECT_EQ(scene.GetTexture(), nullptr);
    EXPECT_EQ(manager.FindTexture("#a"), nullptr);
}

TEST_F(SceneRenderGlTest, ATargetSceneStretchesItsSizeOverTheWholeTexture)
{
    // Size (256, 128) over the 512 x 512 texture "#c": two texels per unit across, four down.
    Scene scene;
    scene.SetRenderTarget(RenderTargetNumber::C);
    scene.SetSize(Vector2(256, 128));
    // Neither the scene's own placement and colour nor the parent state reach inside the target.
    scene.SetPosition(Vector2(7, 3));
    scene.SetScale(Vector2(3, 3));
    scene.SetColor(Color(0x80FFFFFFu));
    AddSwatch(scene, "dot", Vector2(1, 1), Vector2(1, 1), Red);
    AddSwatch(scene, "bar", Vector2(4, 0), Vector2(2, 1), Green);
    scene.Update(0);
    RenderState parent;
    parent.matrix = Matrix32(2, 0, 0, 2, 5, 5);
    parent.color = Color(0x80808080u);
    parent.blendMode = BlendMode::Add;

    // The screen keeps its viewport, projection and world transform, and shows nothing of the scene.
    Begin();
    renderer.SetViewport(IntVector2(0, 0), IntVector2(16, 16));
    renderer.PushMatrix(false);
    renderer.MultiplyWorldMatrix(Matrix32(1, 0, 0, 1, 10, 10));
    scene.Render(parent);
    IntVector2 position, size;
    renderer.GetViewport(position, size);
    EXPECT_EQ(position, IntVector2(0, 0));
    EXPECT_EQ(size, IntVector2(16, 16));
    renderer.ResetViewport();
    renderer.DrawAabb2d(Vector2(10, 10), Vector2(11, 11), Color(Blue), true);
    renderer.PopMatrix(false);
    EXPECT_TRUE(Only(End(), {{{20, 20}, Blue}}));

    ManagedTexture* target = manager.FindTexture("#c");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(scene.GetTexture(), target);
    EXPECT_EQ(scene.GetRenderTargetTexture(), target);
    EXPECT_EQ(target->GetReferenceCount(), 1) << "the scene's; the renderer let go of its binding";
    EXPECT_FLOAT_EQ(target->horizontalScale, 2.0f);
    EXPECT_FLOAT_EQ(target->verticalScale, 4.0f);

    std::vector<std::pair<std::pair<int, int>, uint32_t>> lit;
    for (int y = 4; y < 8; ++y)
        for (int x = 2; x < 4; ++x)
            lit.push_back({{x, y}, Red});
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 12; ++x)
            lit.push_back({{x, y}, Green});
    EXPECT_TRUE(Only(ShowTarget("#c"), lit));
}

TEST_F(SceneRenderGlTest, ANestedTargetSceneGoesBackToTheOuterTargetKeepingItsPicture)
{
    // The outer scene draws one unit per texel into "#c"; its children draw last to first: a red
    // square, the inner scene into "#a" (a blue square), a picture of "#a", then a green square.
    Scene outer;
    outer.SetRenderTarget(RenderTargetNumber::C);
    outer.SetSize(Vector2(512, 512));
    AddSwatch(outer, "late", Vector2(0, 16), Vector2(8, 8), Green);
    Picture* picture = AddChild<Picture>(outer, "picture");
    picture->key = "#a";
    picture->SetPosition(Vector2(16, 0));
    picture->SetSize(Vector2(256, 256));
    Scene* inner = AddChild<Scene>(outer, "inner");
    inner->SetRenderTarget(RenderTargetNumber::A);
    inner->SetSize(Vector2(256, 256));
    AddSwatch(*inner, "blue", Vector2(0, 0), Vector2(4, 4), Blue);
    AddSwatch(outer, "early", Vector2(0, 0), Vector2(8, 8), Red);
    outer.Update(0);

    Begin();
    outer.RenderStandalone();
    EXPECT_EQ(renderer.GetRenderTargetDepth(), 0);
    IntVector2 position, size;
    renderer.GetViewport(position, size);
    EXPECT_EQ(size, IntVector2(Side, Side));
    EXPECT_TRUE(Only(End(), {})) << "nothing of the outer scene lands on the screen";

    const std::vector<uint32_t>& p = ShowTarget("#c");
    EXPECT_EQ(At(p, 0, 0), Red) << "drawn before the inner scene and kept";
    EXPECT_EQ(At(p, 7, 7), Red);
    EXPECT_EQ(At(p, 16, 0), Blue) << "the inner scene's picture";
    EXPECT_EQ(At(p, 19, 3), Blue);
    EXPECT_EQ(At(p, 20, 3), Black);
    EXPECT_EQ(At(p, 0, 16), Green) << "drawn after the inner scene, into the outer target";
    EXPECT_EQ(At(p, 7, 23), Green);
    EXPECT_EQ(At(p, 8, 8), Black);
    EXPECT_EQ(At(p, 4, 12), Black);
    EXPECT_EQ(References("#a"), 1);
    EXPECT_EQ(References("#c"), 1);
}

TEST_F(SceneRenderGlTest, ChangingTheTargetReleasesTheOldTextureAndTheNextRenderTakesTheNewOne)
{
    auto scene = std::make_unique<Scene>();
    scene->SetRenderTarget(RenderTargetNumber::A);
    scene->SetSize(Vector2(128, 128));
    Swatch* swatch = AddSwatch(*scene, "dot", Vector2(0, 0), Vector2(1, 1), Red);
    scene->Update(0);
    EXPECT_EQ(scene->GetTexture(), nullptr) << "taken on the first render";

    Begin();
    scene->RenderStandalone();
    End();
    EXPECT_EQ(References("#a"), 1);

    scene->SetRenderTarget(RenderTargetNumber::B);
    EXPECT_EQ(References("#a"), 0);
    EXPECT_EQ(scene->GetTexture(), nullptr);
    EXPECT_EQ(manager.FindTexture("#b"), nullptr);
    Begin();
    scene->RenderStandalone();
    End();
    EXPECT_EQ(References("#a"), 0);
    EXPECT_EQ(References("#b"), 1);
    ManagedTexture* b = manager.FindTexture("#b");
    EXPECT_EQ(scene->GetTexture(), b);
    const std::vector<std::pair<std::pair<int, int>, uint32_t>> dot{
        {{0, 0}, Red}, {{1, 0}, Red}, {{0, 1}, Red}, {{1, 1}, Red}};
    EXPECT_TRUE(Only(ShowTarget("#b"), dot));

    // A non-positive Size draws nothing, anywhere: the target keeps its picture and scales.
    swatch->SetColor(Color(Green));
    for (Vector2 bad : {Vector2(0, 128), Vector2(128, -1)}) {
        scene->SetSize(bad);
        Begin();
        scene->RenderStandalone();
        EXPECT_EQ(renderer.GetRenderTargetDepth(), 0);
        EXPECT_TRUE(Only(End(), {})) << bad.x << "," << bad.y;
        EXPECT_FLOAT_EQ(b->horizontalScale, 2.0f);
        EXPECT_FLOAT_EQ(b->verticalScale, 2.0f);
        EXPECT_TRUE(Only(ShowTarget("#b"), dot));
    }
    EXPECT_EQ(References("#b"), 1);

    scene.reset();
    EXPECT_EQ(References("#b"), 0);
}

using SceneRenderGlDeathTest = SceneRenderGlTest;

TEST_F(SceneRenderGlDeathTest, PoppingMoreTargetsThanWerePushedIsFatal)
{
    Testing::TargetTexture target(renderer, 8, 8);
    Begin();
    renderer.PushRenderTarget(&target);
    renderer.PopRenderTarget();
    EXPECT_DEATH(renderer.PopRenderTarget(), "Render target stack is empty");
    End();
}

} // namespace
} // namespace SceneRenderTests

QEL_REGISTER_CLASS(SceneRenderTests::Swatch);
QEL_REGISTER_CLASS(SceneRenderTests::Picture);
