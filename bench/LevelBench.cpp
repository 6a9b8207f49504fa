// A generated level of 256 x 256 cells (caves of solid corners on the main layer, two parallax
// layers in front and behind) with fish that swim, collide with the walls and blockers, look for a
// roam attractor around them and show an image; roam attractors, box blockers (half of them
// swaying to and fro) and the avatar. Measured:
// - loading it (Level::Start: the file read, layers and grids built, objects created and spawned),
//   against reading and tokenizing the same file alone with the engine's lexer;
// - a frame headless at 1024 x 768: the level's update (objects, camera, queues, layers) and the
//   drawing submitted to the device, until the frame is read back;
// - the level's update alone for 500, 2,000 and 8,000 fish with 20 and 80 blockers and 200 and
//   800 attractors, on this thread's processor time;
// - circle collision queries against the walls and blockers per second, against a brute-force
//   check of every solid corner of the grid for the same circles (the answers must agree).
// Times are medians over repeated runs.

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/Level.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/RoamAttractor.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/Device.h"

#include "BenchSupport.h"
#include "tests/Support/StageFolder.h"
#include "BenchQuick.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Qel;
using Bench::Median;

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int GridSide = 256;
constexpr int FishCount = 1779;
constexpr int AttractorCount = 200;
constexpr int BlockerCount = 20;
const int Frames = Bench::Scaled(300, 2);
const int TableFrames = Bench::Scaled(100, 2);
constexpr int TableFish[] = {500, 2000, 8000};
constexpr int TableBlockers[] = {20, 80};
constexpr int TableAttractors[] = {200, 800};
const int LoadRuns = Bench::Scaled(7, 1);
const int Queries = Bench::Scaled(200000, 1000);
const int BruteQueries = Bench::Scaled(2000, 10);

double Milliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time of this thread, which does the loading and the queries: steadier than the wall
// clock on a shared machine. Frames are timed on the wall clock, as the device's drawing runs on
// threads of its own.
using Bench::ThreadMilliseconds;

// Takes the presented frame (the device reads it back, which waits for the drawing to finish).
class DiscardingHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {Width, Height}; }
    bool TakesFrames() const override { return true; }
    void ShowFrame(const uint32_t* pixels, int, int) override { checksum += pixels[0]; }
    uint32_t checksum = 0;
};

} // namespace

namespace Bench {

// The avatar: the game's own, led round the middle of the level; the camera follows it.
class Avatar : public RTTIClass<Avatar, ::Avatar> {
public:
    static constexpr std::string_view ClassName = "Bench::Avatar";
    void Update(float dt) override
    {
        m_time += dt;
        SetPosition({128.0f + 60.0f * std::cos(m_time * 0.5f), 128.0f + 40.0f * std::sin(m_time * 0.5f)});
    }

private:
    float m_time = 0.0f;
};

// A fish: swims straight, bounces off walls and blockers, shows its image when in view.
class Fish : public RTTIClass<Fish, GameObject> {
public:
    static constexpr std::string_view ClassName = "Bench::Fish";
    static void Register()
    {
        AddProperty<Fish, Vector2>("Velocity", [](const Fish& f) { return f.m_velocity; },
                                   [](Fish& f, const Vector2& v) { f.m_velocity = v; });
    }

    Fish()
    {
        m_image.SetTexturePath("Data/Fish.png");
        m_image.SetSize({64.0f, 64.0f});
        m_image.SetPivot({0.5f, 0.5f});
        m_image.SetScale({1.0f / 256.0f, 1.0f / 256.0f});
    }

    void Update(float dt) override
    {
        Vector2 position = GetPosition() + m_velocity * dt;
        Vector2 normal;
        if (CollideCircleWithTiles(position, 0.2f, normal, *GetLevel()))
            RemoveNormalComponent(m_velocity, normal, 2.0f);
        // Near an attractor the fish turns a little towards its centre.
        if (const RoamAttractor* attractor = FindRoamAttractorAround(*GetLevel(), position)) {
            const Vector2 towards = attractor->GetPosition() - position;
            m_velocity += towards * (0.2f * dt);
        }
        SetPosition(position);
    }
    void QueueRender(RenderQueue& queue, LightQueue&, const Aabb2& view) override
    {
        const Vector2& p = GetPosition();
        if (p.x < view.min.x - 1 || p.x > view.max.x + 1 || p.y < view.min.y - 1 || p.y > view.max.y + 1)
            return;
        m_image.SetPosition(p);
        queue.Add(&m_image, 2);
    }

private:
    Vector2 m_velocity;
    Image m_image;
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::Avatar);
QEL_REGISTER_CLASS(Bench::Fish);

namespace {

// The tileset, the fish's picture and the scenes the level takes its graphics from, in a mounted
// folder.
void MakeData(const GameTest::StageFolder& stage)
{
    stage.Tilesets("1 Rock 32 4 \"Rock\"\n");
    Bench::WritePng(stage.Path() + "/Data/Tilesets/Rock.png", 32, 32, std::vector<uint32_t>(32 * 32, 0xFF806040u));
    Bench::WritePng(stage.Path() + "/Data/Fish.png", 16, 16, std::vector<uint32_t>(16 * 16, 0xFFE0A020u));
    stage.TilesetScene("Rock", GameTest::PieceScene(32, "Rock.png"));
    stage.LevelScenes();
    stage.Mount();
}

std::string MakeLevelText(std::vector<Vector2>& waterPoints, int fishCount, int attractorCount, int blockerCount)
{
    waterPoints.clear();
    std::mt19937 random(1234);
    // Caves: a corner is solid where a smooth random field is high, and always on the rim.
    const GameTest::CornerPicture corners =
        GameTest::Cave(random, GridSide, 17, [](float value, int, int) { return value > 0.62f; });
    std::string text = "\"Qel::Scene\" {\n\tName \"LayerGraphics\"\n\tActors [\n";
    for (int layer = 0; layer < 3; ++layer) {
        text += "\t\t\"Qel::Scene\" {\n\t\t\tName \"LevelGraphics\"\n\t\t\tActors [\n";
        for (int k = 0; k < 40; ++k)
            text += Sprintf("\t\t\t\t\"Qel::Graphic\" {\n\t\t\t\t\tPosition [ %d.00000 %d.00000 ]\n\t\t\t\t}\n",
                            int(random() % (GridSide * 256)), int(random() % (GridSide * 256)));
        text += "\t\t\t]\n\t\t}\n";
    }
    text += "\t]\n}\n[\n\"Layer\" {\n\tName \"Front\"\n\tSpeedFactor 1.20000\n}\n";
    text += "\"Layer\" {\n\tName \"Main\"\n\tMain true\n\tHasTileLayer true\n}\n";
    text += GameTest::TileGridBlock(corners, {}, [&](int x, int y, int shape) {
        // Swimming water and the water along the walls.
        if (shape != 15 && x > 2 && y > 2)
            waterPoints.push_back({float(x) + 0.5f, float(y) + 0.5f});
    });
    text += "\"Layer\" {\n\tName \"Far\"\n\tSpeedFactor 0.50000\n}\n][\n";
    text += "\t\"Bench::Avatar\" {\n\t\tPosition [ 128.00000 128.00000 ]\n\t}\n";
    std::uniform_real_distribution<float> speed(-3.0f, 3.0f);
    auto open = [&] { return waterPoints[random() % waterPoints.size()]; };
    for (int i = 0; i < fishCount; ++i) {
        const Vector2 p = open();
        text += Sprintf("\t\"Bench::Fish\" {\n\t\tPosition [ %.5f %.5f ]\n\t\tVelocity [ %.5f %.5f ]\n\t}\n", double(p.x),
                        double(p.y), double(speed(random)), double(speed(random)));
    }
    for (int i = 0; i < attractorCount; ++i) {
        const Vector2 p = open();
        text += Sprintf("\t\"Bench::Attractor\" {\n\t\tPosition [ %.5f %.5f ]\n\t}\n", double(p.x), double(p.y));
    }
    for (int i = 0; i < blockerCount; ++i) {
        const Vector2 p = open();
        text += Sprintf("\t\"Bench::Box\" {\n\t\tPosition [ %.5f %.5f ]\n\t\tSways %s\n\t}\n", double(p.x),
                        double(p.y), i % 2 ? "true" : "false");
    }
    text += "]";
    return text;
}

// Every token of the file through the engine's lexer: what reading it costs before anything is
// built from it.
size_t Tokenize(const std::string& path)
{
    FileStream stream(path, ModeRead | ModeShareRead);
    Lexer lexer(stream, path);
    size_t tokens = 0;
    for (;;) {
        lexer.SkipWhitespace();
        if (lexer.IsEof())
            break;
        const char c = lexer.PeekChar();
        if (c == '"' || c == '\'')
            lexer.ReadString();
        else if (c == '{' || c == '}' || c == '[' || c == ']')
            lexer.Expect(c);
        else if (c == '-')
            lexer.ReadFloat();
        else if (lexer.ReadIdentifier().empty())
            lexer.Expect(c);
        ++tokens;
    }
    return tokens;
}

// The same pushes as CollideCircleWithTiles without its search window: every corner of the grid is
// visited and decides for itself whether it lies near enough to the circle (the toolkit's own
// reach of one cell and the radius, so that the answers are the same), then every blocker.
bool CollideBruteForce(Vector2& position, float radius, Vector2& normal, const ::Level& level)
{
    const TileGrid& grid = *level.GetMainGrid();
    const float half = 0.51f * grid.GetCellSize();
    const float reach = grid.GetCellSize() + radius;
    bool touched = false;
    auto open = [&](int j, int i) { return grid.IsInCornerRange(j, i) && grid.GetCornerOrEmpty(j, i) == 0; };
    const IntVector2 from = grid.WorldToCell(position.x - reach, position.y - reach);
    const IntVector2 to = grid.WorldToCorner(position.x + reach, position.y + reach);
    for (int i = 0; i < grid.GetHeight() - 1; ++i) {
        for (int j = 0; j < grid.GetWidth() - 1; ++j) {
            const uint8_t index = grid.GetCornerOrEmpty(j, i);
            if (!index)
                continue;
            if (j < from.x || i < from.y || j > to.x || i > to.y)
                continue;
            const Tileset* tileset = GetTilesetByIndex(index);
            const float rounding = tileset ? tileset->GetCollisionMarginInCells() * grid.GetCellSize() : 0.0f;
            const Vector2 point(float(grid.GetOffsetX() + j + 1) * grid.GetCellSize(),
                                float(grid.GetOffsetY() + i + 1) * grid.GetCellSize());
            const Aabb2 box(point - Vector2(half, half), point + Vector2(half, half));
            if (PushCircleOutOfCornerBox(box, position, radius + rounding, normal, open(j, i - 1), open(j, i + 1),
                                         open(j - 1, i), open(j + 1, i)))
                touched = true;
        }
    }
    for (const auto& entry : level.GetBlockers())
        if (!entry.item->IsPassThrough() && CollideCircleWithBlocker(*entry.item, position, radius, normal))
            touched = true;
    return touched;
}

} // namespace

namespace Bench {

// A blocker with a box of one by two units; a swaying one slides a unit to either side and back.
class Box : public RTTIClass<Box, Blocker> {
public:
    static constexpr std::string_view ClassName = "Bench::Box";
    static void Register()
    {
        AddProperty<Box, bool>("Sways", [](const Box& b) { return b.m_sways; }, [](Box& b, bool v) { b.m_sways = v; });
    }
    void Spawn() override
    {
        Blocker::Spawn();
        m_home = GetPosition();
    }
    void Update(float dt) override
    {
        if (!m_sways)
            return;
        m_time += dt;
        SetPosition(m_home + Vector2(std::sin(m_time), 0.0f));
    }
    bool GetBox(Aabb2& box) const override
    {
        box = Aabb2(GetPosition() - Vector2(0.5f, 1.0f), GetPosition() + Vector2(0.5f, 1.0f));
        return true;
    }

private:
    bool m_sways = false;
    Vector2 m_home;
    float m_time = 0.0f;
};

// A roam attractor that draws fish from three units round.
class Attractor : public RTTIClass<Attractor, RoamAttractor> {
public:
    static constexpr std::string_view ClassName = "Bench::Attractor";
    float GetAttractRadius() const override { return 3.0f; }
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::Box);
QEL_REGISTER_CLASS(Bench::Attractor);

int main()
{
    Bench::CreateDefaultHeap();
    Bench::Window window(Width, Height);
    DiscardingHost host;
    DX8Renderer renderer;
    Bench::StartRenderer(window, renderer, host);
    const GameTest::StageFolder stage("levelbench");
    MakeData(stage);
    LoadTilesets(false);
    GameTest::TuneForPlay(g_vars);

    std::vector<Vector2> waterPoints;
    const std::string text = MakeLevelText(waterPoints, FishCount, AttractorCount, BlockerCount);
    stage.Write("Levels/Bench.vql", text);
    const std::string path = "Levels/Bench.vql";

    // Loading, against tokenizing alone.
    std::vector<double> loadMs, tokenizeMs;
    size_t tokens = 0;
    for (int run = 0; run < LoadRuns; ++run) {
        double start = ThreadMilliseconds();
        tokens = Tokenize(path);
        tokenizeMs.push_back(ThreadMilliseconds() - start);
        start = ThreadMilliseconds();
        {
            auto level = std::make_unique<::Level>();
            level->Start(path, ::HelperState());
            loadMs.push_back(ThreadMilliseconds() - start);
        }
    }

    auto level = std::make_unique<::Level>();
    level->Start(path, ::HelperState());
    std::printf("level of %d x %d cells, %u objects, %zu bytes, %zu tokens (median of %d runs)\n", GridSide, GridSide,
                level->GetObjects().GetCount(), text.size(), tokens, LoadRuns);
    std::printf("  %-40s %9.2f ms\n", "reading and tokenizing the file", Median(tokenizeMs));
    std::printf("  %-40s %9.2f ms, %.2f x tokenizing alone\n", "loading the level (Level::Start)", Median(loadMs),
                Median(loadMs) / Median(tokenizeMs));

    // Frames: update, then the drawing submitted and read back.
    std::vector<double> updateMs, frameMs;
    int drawCalls = 0;
    for (int frame = -10; frame < Frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        level->Update(16);
        const auto updated = std::chrono::steady_clock::now();
        level->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Color(0xFF000000u));
        renderer.SetProjection2d(Vector2(0, 0), Vector2(float(Width), float(Height)));
        level->RenderStandalone();
        renderer.EndRenderFrame();
        drawCalls = renderer.GetDrawCallCount();
        level->ReleaseResources();
        const auto end = std::chrono::steady_clock::now();
        if (frame < 0)
            continue;
        updateMs.push_back(Milliseconds(start, updated));
        frameMs.push_back(Milliseconds(start, end));
    }
    std::printf("frame at %d x %d headless (median of %d frames)\n", Width, Height, Frames);
    std::printf("  %-40s %9.3f ms\n", "update (objects with their collisions)", Median(updateMs));
    std::printf("  %-40s %9.3f ms, %d draw calls, %zu objects queued\n", "update and drawing, frame read back",
                Median(frameMs), drawCalls, level->GetMainLayer()->GetGameObjects()->GetEntries().size());

    // The update alone as the level grows.
    std::printf("update (objects with their collisions) by fish, blockers and attractors (median of %d frames)\n",
                TableFrames);
    {
        std::vector<Vector2> tableWater;
        for (const int fish : TableFish) {
            for (const int blockers : TableBlockers) {
                for (const int attractors : TableAttractors) {
                    const std::string tablePath = "Levels/Table.vql";
                    stage.Write(tablePath, MakeLevelText(tableWater, fish, attractors, blockers));
                    auto grown = std::make_unique<::Level>();
                    grown->Start(tablePath, ::HelperState());
                    std::vector<double> ms;
                    for (int frame = -10; frame < TableFrames; ++frame) {
                        const double before = ThreadMilliseconds();
                        grown->Update(16);
                        if (frame >= 0)
                            ms.push_back(ThreadMilliseconds() - before);
                    }
                    const double median = Median(ms);
                    std::printf("  %5d fish %3d blockers %4d attractors %9.3f ms, %6.1f ns a fish\n", fish, blockers,
                                attractors, median, median * 1e6 / fish);
                }
            }
        }
    }

    // Collision queries, against checking every solid corner.
    std::mt19937 random(99);
    std::vector<Vector2> points(Queries);
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    for (Vector2& p : points)
        p = waterPoints[random() % waterPoints.size()] + Vector2(jitter(random), jitter(random));
    // Nothing moves between the queries: the spatial index is kept as the level's update keeps it.
    level->GetSpatialIndex().SetTracking(true);
    int contacts = 0;
    double start = ThreadMilliseconds();
    for (const Vector2& p : points) {
        Vector2 position = p, normal;
        contacts += CollideCircleWithTiles(position, 0.3f, normal, *level) ? 1 : 0;
    }
    const double toolkitSeconds = (ThreadMilliseconds() - start) * 1e-3;
    int mismatches = 0;
    start = ThreadMilliseconds();
    for (int i = 0; i < BruteQueries; ++i) {
        Vector2 position = points[size_t(i)], normal;
        const bool brute = CollideBruteForce(position, 0.3f, normal, *level);
        Vector2 position2 = points[size_t(i)], normal2;
        const bool fast = CollideCircleWithTiles(position2, 0.3f, normal2, *level);
        if (brute != fast || (position - position2).GetLength() > 1e-5f)
            ++mismatches;
    }
    const double bruteSeconds = (ThreadMilliseconds() - start) * 1e-3;
    level->GetSpatialIndex().SetTracking(false);
    const double toolkitRate = Queries / toolkitSeconds;
    // The brute-force loop also ran the toolkit once per query; that part is taken out.
    const double bruteRate = BruteQueries / std::max(bruteSeconds - BruteQueries / toolkitRate, 1e-9);
    std::printf("circle collisions (radius 0.3, %d%% touching)\n", int(100.0 * contacts / Queries));
    std::printf("  %-40s %12.0f per second\n", "CollideCircleWithTiles", toolkitRate);
    std::printf("  %-40s %12.0f per second, the toolkit %.0f x faster, %d answers differ\n",
                "every solid corner and blocker", bruteRate, toolkitRate / bruteRate, mismatches);

    level.reset();
    RendererSubsystem::Set(nullptr);
    UnloadTilesets();
    while (TextureManager::Instance().UnloadUnreferenced(100)) {
    }
    renderer.DestroyAllRenderContexts();
    return mismatches == 0 ? 0 : 1;
}
