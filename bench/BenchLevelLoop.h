#pragma once
// What the benchmarks of a running level share: the renderer started headless on a host that shows
// nothing, a stage folder of the benchmark's own with a tileset and the level's scenes, the text of
// a generated level's main layer, an avatar carried round an ellipse, and the loop of fixed 10 ms
// frames timed on this thread's processor clock.

#include "src/Common/GameVariables.h"
#include "src/Common/Tileset.h"
#include "src/Game/Avatar.h"
#include "src/Game/HelperState.h"
#include "src/Game/Level.h"

#include "QelEngine/Common/Random.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/Device.h"

#include "BenchSupport.h"
#include "tests/Support/StageFolder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Bench {

// A host of 1024 x 768 whose frames go nowhere. Without takesFrames nothing is read back: a frame's
// drawing is submitted, not waited for.
class NoHost final : public Host::Gpu::SurfaceHost {
public:
    explicit NoHost(bool takesFrames) : m_takesFrames(takesFrames) {}
    Host::Gpu::Size ClientSize() const override { return {1024, 768}; }
    bool TakesFrames() const override { return m_takesFrames; }
    void ShowFrame(const uint32_t*, int, int) override {}

private:
    bool m_takesFrames;
};

// The process's renderer on a window of 1024 x 768 and a host that shows nothing, and a scratch
// stage folder holding the tileset "Rock" (its picture is missing: its pieces are drawn as nothing)
// and the scenes a level takes its graphics from. The benchmark writes its own files into Stage(),
// then LoadData mounts the folder. Made after the default heap; the renderer and the tilesets are
// let go as it goes.
class LevelBenchRig {
public:
    LevelBenchRig(const std::string& stageName, bool takesFrames)
        : m_host(takesFrames), m_context(StartRenderer(m_window, m_renderer, m_host)), m_stage(stageName)
    {
        m_stage.Tilesets("1 Rock 32 4 \"Rock\"\n");
        m_stage.TilesetScene("Rock", GameTest::PieceScene(32, "Rock.png"));
        m_stage.LevelScenes();
    }
    ~LevelBenchRig()
    {
        Qel::RendererSubsystem::Set(nullptr);
        UnloadTilesets();
        while (Qel::TextureManager::Instance().UnloadUnreferenced(100)) {
        }
        m_renderer.DestroyAllRenderContexts();
    }
    LevelBenchRig(const LevelBenchRig&) = delete;
    LevelBenchRig& operator=(const LevelBenchRig&) = delete;

    const GameTest::StageFolder& Stage() const { return m_stage; }
    Qel::DX8Renderer& Renderer() { return m_renderer; }

    // Mounts the folder, loads its tilesets and gives the game the tuning it needs to play.
    void LoadData()
    {
        m_stage.Mount();
        LoadTilesets(false);
        GameTest::TuneForPlay(g_vars);
    }

private:
    Window m_window{1024, 768};
    NoHost m_host;
    Qel::DX8Renderer m_renderer;
    Qel::RenderContext* m_context;
    GameTest::StageFolder m_stage;
};

// A crowd of steering creatures round the avatar: every one active from the first frame, the
// avatar's invincibility lasting the whole run once started, and the creatures' speeds and reach.
inline void TuneSteeringCrowd(GameVariables& vars)
{
    vars.CreatureActivateDistance = 1000.0f;
    vars.InvincibilityPowerUpTime = 1.0e6f;
    vars.GenericMaxSpeed = 2.0f;
    vars.GenericAttackAcceleration = 6.0f;
    vars.GenericRepeatAttackRadius = 2.0f;
    vars.GenericRunAwayAcceleration = 1.5f;
    vars.GenericFastRunAwayRadius = 2.5f;
    vars.GenericFastRunAwayMaxSpeed = 3.5f;
}

// "Data/characters.scene" with the avatar's scenes and then the given lines of scenes.
inline std::string CharacterLibrary(const std::string& scenes)
{
    return "\"Qel::Scene\" {\n Actors [\n  \"Qel::Scene\" { Name \"Avatar\" }\n"
           "  \"Qel::Scene\" { Name \"AvatarGlow\" }\n" +
           scenes + " ]\n}\n";
}

// Caves round a rim of rock from a smooth random field, kept open along a track round the ellipse
// of the given centre and radii (in cells), as wide as trackWidth of the radii.
inline GameTest::CornerPicture CaveWithTrack(std::mt19937& random, int side, float centreX, float centreY,
                                             float radiusX, float radiusY, float trackWidth)
{
    return GameTest::Cave(random, side, 9, [=](float value, int i, int j) {
        const bool track =
            std::abs(std::hypot((float(j) - centreX) / radiusX, (float(i) - centreY) / radiusY) - 1.0f) < trackWidth;
        return value > 0.7f && !track;
    });
}

// Open water inside a rim of rock.
inline GameTest::CornerPicture OpenWater(int side)
{
    std::vector<std::string> lines(size_t(side), std::string(size_t(side), '.'));
    for (int i = 0; i < side; ++i) {
        lines.front()[size_t(i)] = lines.back()[size_t(i)] = '#';
        lines[size_t(i)].front() = lines[size_t(i)].back() = '#';
    }
    return GameTest::CornerPicture::FromLines(lines);
}

// A level file up to its list of objects: the empty level graphics, the main layer with the tile
// grid of the corners, and the opening of the object list. Each of the grid's cells is handed to
// visit(x, y, shape), shape 0 being open water.
template <class Visit>
std::string MainLayerLevel(const GameTest::CornerPicture& corners, Visit visit)
{
    std::string text = "\"Qel::Scene\" {\n\tName \"LayerGraphics\"\n\tActors [\n\t\t\"Qel::Scene\" {\n\t\t}\n\t]\n}\n[\n";
    text += "\"Layer\" {\n\tName \"Main\"\n\tMain true\n\tHasTileLayer true\n}\n";
    text += GameTest::TileGridBlock(corners, {}, visit);
    return text + "][\n";
}

inline std::string MainLayerLevel(const GameTest::CornerPicture& corners)
{
    return MainLayerLevel(corners, [](int, int, int) {});
}

// The game's avatar, carried round an ellipse; Path gives the class its name and the ellipse:
// its centre (X, Y), its radii (RadiusX, RadiusY) and the angular speed (Rate, radians a second).
template <class Path>
class CarriedAvatar : public Qel::RTTIClass<CarriedAvatar<Path>, ::Avatar> {
public:
    static constexpr std::string_view ClassName = Path::ClassName;
    void Update(float dt) override
    {
        m_time += dt;
        this->SetPosition({Path::X + Path::RadiusX * std::cos(m_time * Path::Rate),
                           Path::Y + Path::RadiusY * std::sin(m_time * Path::Rate)});
        ::Avatar::Update(dt);
    }

private:
    float m_time = 0.0f;
};

// Starts the level file at path with the random seed every run starts from.
inline std::unique_ptr<::Level> StartLevel(const std::string& path)
{
    Qel::SetRandomSeed(1, 0);
    auto level = std::make_unique<::Level>();
    level->Start(path, ::HelperState());
    return level;
}

// The clock readings of one frame: as it began, after the level's update, as it ended.
struct FrameClock {
    double start;
    double updated;
    double end;
};

// Nothing drawn: the frame ends with the level's update.
struct NoDrawing {
    void operator()() const {}
};

// Runs warmup frames and then frames more, of 10 ms each; a frame is the level's update and then
// draw(), timed on this thread's processor clock. seen(frame, clock) follows every frame, outside
// the timing, the frames counted from -warmup. The times of the frames from 0 on are returned.
template <class Seen, class Draw = NoDrawing>
std::vector<double> TimeFrames(::Level& level, int warmup, int frames, Seen seen, Draw draw = {})
{
    std::vector<double> frameMs;
    for (int frame = -warmup; frame < frames; ++frame) {
        FrameClock clock{};
        clock.start = ThreadMilliseconds();
        level.Update(10);
        if constexpr (std::is_same_v<Draw, NoDrawing>) {
            clock.end = clock.updated = ThreadMilliseconds();
        } else {
            clock.updated = ThreadMilliseconds();
            draw();
            clock.end = ThreadMilliseconds();
        }
        if (frame >= 0)
            frameMs.push_back(clock.end - clock.start);
        seen(frame, clock);
    }
    return frameMs;
}

inline double Worst(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

} // namespace Bench
