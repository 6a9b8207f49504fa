// The first generated level played: the avatar is steered with the arrow keys along the shortest
// swims through the cave, with the demo data's tuning, tilesets and scene libraries, and the tiles'
// collision on a headless device: it gathers the stems, delivers them to their house and ends
// the level at the exit, the corner farthest from its start.

#include "Support/DemoData.h"
#include "Support/TestLevel.h"

#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/InputEvent.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using GameTest::DemoData;
using GameTest::TestLevel;

namespace {

Qel::InputEvent Key(int type, const char* key)
{
    return Qel::InputEvent(type, "KEYBOARD", 0, key);
}

// Swimming distances over the grid's open corners to the goal corner, INT_MAX where it cannot go.
class DistanceField {
public:
    DistanceField(const TileGrid& grid, const Qel::IntVector2& goal)
        : m_width(grid.GetWidth() - 1), m_height(grid.GetHeight() - 1),
          m_distance(size_t(m_width) * size_t(m_height), INT_MAX)
    {
        std::deque<Qel::IntVector2> queue{goal};
        At(goal) = 0;
        while (!queue.empty()) {
            const Qel::IntVector2 c = queue.front();
            queue.pop_front();
            for (const Qel::IntVector2& n : Neighbours(c))
                if (grid.GetCornerOrEmpty(n.x, n.y) == 0 && Inside(n) && At(n) == INT_MAX) {
                    At(n) = At(c) + 1;
                    queue.push_back(n);
                }
        }
    }

    bool Inside(const Qel::IntVector2& c) const { return c.x >= 0 && c.y >= 0 && c.x < m_width && c.y < m_height; }
    int Get(const Qel::IntVector2& c) const { return Inside(c) ? m_distance[Index(c)] : INT_MAX; }
    // The open corner farthest from the goal.
    Qel::IntVector2 Farthest() const
    {
        Qel::IntVector2 best;
        int distance = -1;
        for (int i = 0; i < m_height; ++i)
            for (int j = 0; j < m_width; ++j)
                if (Get({j, i}) != INT_MAX && Get({j, i}) > distance) {
                    distance = Get({j, i});
                    best = {j, i};
                }
        return best;
    }
    // Two steps down the field from the corner.
    Qel::IntVector2 Ahead(Qel::IntVector2 c) const
    {
        for (int step = 0; step < 2; ++step) {
            Qel::IntVector2 best = c;
            for (const Qel::IntVector2& n : Neighbours(c))
                if (Get(n) < Get(best))
                    best = n;
            c = best;
        }
        return c;
    }

private:
    static std::array<Qel::IntVector2, 4> Neighbours(const Qel::IntVector2& c)
    {
        return {Qel::IntVector2(c.x + 1, c.y), Qel::IntVector2(c.x - 1, c.y), Qel::IntVector2(c.x, c.y + 1),
                Qel::IntVector2(c.x, c.y - 1)};
    }
    size_t Index(const Qel::IntVector2& c) const { return size_t(c.y) * size_t(m_width) + size_t(c.x); }
    int& At(const Qel::IntVector2& c) { return m_distance[Index(c)]; }

    int m_width;
    int m_height;
    std::vector<int> m_distance;
};

// The world point of a corner entry.
Qel::Vector2 CornerPoint(const TileGrid& grid, const Qel::IntVector2& c)
{
    return Qel::Vector2(float(grid.GetOffsetX() + c.x + 1), float(grid.GetOffsetY() + c.y + 1)) * grid.GetCellSize();
}

// Level01 of the demo data started on the harness, and the steering that swims its avatar along
// the shortest swims with the arrow keys, one fixed 10 ms frame at a time.
class DemoLevelSwim {
public:
    explicit DemoLevelSwim(TestLevel& test) : m_test(test)
    {
        // The harness brings the device, the services and the in-game screen's stand-in; the demo
        // data, mounted after its fixtures, wins over them.
        EXPECT_TRUE(g_vars.Load(m_data.Path("Config.cfg")));
        LoadTilesets(true);
        test.level = std::make_unique<Level>();
        test.level->Start(m_data.Path("Data/Levels/Level01.vql"), Level::HelperState{});
        avatar = test.level->GetAvatar();
        if (!avatar)
            return;
        grid = test.level->GetMainGrid();
        start = avatar->GetPosition();
        m_fromStart.emplace(*grid, grid->NearestCorner(start.x, start.y));
        goal = CornerPoint(*grid, m_fromStart->Farthest());
        for (const auto& entry : test.level->GetObjects()) {
            if (auto* stem = Qel::DynamicCast<Stem>(entry.item))
                stems.push_back(stem);
            else if (auto* found = Qel::DynamicCast<FriendsHouse>(entry.item))
                house = found;
            else if (auto* found = Qel::DynamicCast<Exit>(entry.item))
                exit = found;
        }
    }
    ~DemoLevelSwim()
    {
        Hold(0, nullptr);
        Hold(1, nullptr);
        UnloadTilesets();
    }
    DemoLevelSwim(const DemoLevelSwim&) = delete;
    DemoLevelSwim& operator=(const DemoLevelSwim&) = delete;

    // Swims to the target until done() says so; false after 90 s of game time. Each frame: the
    // keys that point at the corner two steps down the field towards the target; afterFrame, when
    // set, sees the frame's number once it ran.
    template <class Done>
    bool SwimTo(const Qel::Vector2& target, const Done& done)
    {
        const DistanceField field(*grid, grid->NearestCorner(target.x, target.y));
        for (int limit = frames + 9000; frames < limit; ++frames) {
            if (done())
                return true;
            const Qel::Vector2 at = avatar->GetPosition();
            const Qel::IntVector2 corner = grid->NearestCorner(at.x, at.y);
            const Qel::Vector2 to =
                (field.Get(corner) <= 1 ? target : CornerPoint(*grid, field.Ahead(corner))) - at;
            Hold(0, to.x > 0.25f ? "RIGHT_ARROW" : to.x < -0.25f ? "LEFT_ARROW" : nullptr);
            Hold(1, to.y > 0.25f ? "DOWN_ARROW" : to.y < -0.25f ? "UP_ARROW" : nullptr);
            m_test.Frame(10);
            if (afterFrame)
                afterFrame(frames + 1);
            // The walls hold: the avatar never ends a frame on a corner it cannot swim to.
            const Qel::Vector2 now = avatar->GetPosition();
            if (m_fromStart->Get(grid->NearestCorner(now.x, now.y)) == INT_MAX) {
                ADD_FAILURE() << "the avatar went through a wall at " << now.x << ", " << now.y << " after "
                              << frames << " frames";
                return false;
            }
        }
        return done();
    }
    ::testing::Message Where() const
    {
        return ::testing::Message() << " after " << frames / 100 << " s, the avatar at " << avatar->GetPosition().x
                                    << ", " << avatar->GetPosition().y;
    }

    GameObject* avatar = nullptr;
    const TileGrid* grid = nullptr;
    Qel::Vector2 start;
    // The open corner point farthest from the start.
    Qel::Vector2 goal;
    std::vector<Stem*> stems;
    FriendsHouse* house = nullptr;
    Exit* exit = nullptr;
    int frames = 0;
    std::function<void(int)> afterFrame;

private:
    void Hold(int axis, const char* key)
    {
        if (m_held[axis] == key)
            return;
        if (m_held[axis])
            m_test.Input(Key(Qel::ButtonReleased, m_held[axis]));
        if (key)
            m_test.Input(Key(Qel::ButtonPressed, key));
        m_held[axis] = key;
    }

    TestLevel& m_test;
    const DemoData m_data;
    std::optional<DistanceField> m_fromStart;
    const char* m_held[2] = {nullptr, nullptr};
};

// A picture of 0xAARRGGBB pixels, as the headless device's frames hold them, in an RGBA PNG file.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool Read(const std::string& path)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB
        width = int(image.width);
        height = int(image.height);
        pixels.assign(size_t(width) * size_t(height), 0);
        const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        png_image_free(&image);
        return read;
    }
    bool Write(const std::string& path) const
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_BGRA;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    }
};

} // namespace

TEST(DemoLevelPlayGlTest, TheAvatarGathersTheStemsFillsTheHouseAndEndsAtTheExit)
{
    TestLevel test(TestLevel::WithDevice);
    DemoLevelSwim swim(test);
    ASSERT_NE(swim.avatar, nullptr);
    Level& level = *test.level;
    ASSERT_GT((swim.goal - swim.start).GetLength(), 10.0f) << "the level is too small to tell a swim";
    ASSERT_EQ(swim.stems.size(), 2u);
    ASSERT_NE(swim.house, nullptr);
    ASSERT_NE(swim.exit, nullptr);
    EXPECT_EQ(swim.house->GetCount(), 2);
    EXPECT_LE((swim.exit->GetPosition() - swim.goal).GetLength(), 1.5f) << "the exit is not at the farthest corner";

    for (Stem* stem : swim.stems)
        ASSERT_TRUE(swim.SwimTo(stem->GetPosition(), [&] { return stem->IsInTrain() || stem->IsAttached(); }))
            << "the stem at " << stem->GetPosition().x << ", " << stem->GetPosition().y << " never joined"
            << swim.Where();
    FriendsHouse* house = swim.house;
    ASSERT_TRUE(swim.SwimTo(house->GetPosition(), [&] { return house->IsFilled(); }))
        << "the house at " << house->GetPosition().x << ", " << house->GetPosition().y << " was not filled"
        << swim.Where();
    ASSERT_FALSE(level.IsFinished()) << "the level finished before the avatar reached the exit" << swim.Where();
    EXPECT_TRUE(swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished(); }))
        << "the level did not finish at the exit" << swim.Where();
    EXPECT_LE((swim.avatar->GetPosition() - swim.exit->GetPosition()).GetLength(), 2.0f) << swim.Where();
}

// The same swim drawn at a fixed frame on a 320 x 240 device and compared with the golden picture
// "golden/Level01.png" of the test data: each channel within a tolerance, all but a small share of
// the pixels. Missing, or with QEL_UPDATE_GOLDEN=1 in the environment, the picture is written
// instead (a new golden picture is looked at and committed).
TEST(DemoLevelPlayGlTest, AFrameOfTheSwimMatchesTheGoldenPicture)
{
    constexpr int kWidth = 320, kHeight = 240;
    constexpr int kCaptureFrame = 300;
    // The software rasteriser draws the same frame each run; the level is dark round the avatar's
    // light, so the tolerance stays small enough to tell its rock from the black.
    constexpr int kTolerance = 6;             // per channel, of 255
    constexpr double kDifferingShare = 0.005; // of the pixels
    const std::string golden = std::string(QEL_TEST_DATA_DIR) + "/golden/Level01.png";

    TestLevel test(TestLevel::WithDevice, kWidth, kHeight);
    test.services.windowSize = {kWidth, kHeight};
    DemoLevelSwim swim(test);
    ASSERT_NE(swim.avatar, nullptr);
    ASSERT_EQ(swim.stems.size(), 2u);
    ASSERT_NE(swim.house, nullptr);
    ASSERT_NE(swim.exit, nullptr);

    Picture frame;
    swim.afterFrame = [&](int number) {
        if (number != kCaptureFrame)
            return;
        // As the in-game screen draws the level: the logical screen of 1024 x 768 on the window.
        Qel::DX8Renderer& renderer = test.Device().renderer;
        test.level->AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(0xFF000000u));
        renderer.SetProjection2d(Qel::Vector2(0, 0), Qel::Vector2(1024, 768));
        test.level->RenderStandalone();
        renderer.EndRenderFrame();
        test.level->ReleaseResources();
        frame = {kWidth, kHeight, test.Device().host.frames.back()};
        for (uint32_t& pixel : frame.pixels)
            pixel |= 0xFF000000u;
    };
    Level& level = *test.level;
    for (Stem* stem : swim.stems)
        ASSERT_TRUE(swim.SwimTo(stem->GetPosition(), [&] { return stem->IsInTrain() || stem->IsAttached(); }))
            << swim.Where();
    ASSERT_TRUE(swim.SwimTo(swim.house->GetPosition(), [&] { return swim.house->IsFilled(); })) << swim.Where();
    ASSERT_TRUE(swim.SwimTo(swim.exit->GetPosition(), [&] { return level.IsFinished(); })) << swim.Where();
    ASSERT_GE(swim.frames, kCaptureFrame) << "the swim ended before the frame to capture";
    ASSERT_EQ(frame.pixels.size(), size_t(kWidth * kHeight));
    // A blank frame is never a golden picture.
    const auto shown = std::count_if(frame.pixels.begin(), frame.pixels.end(), [](uint32_t pixel) {
        return (pixel >> 16 & 0xFF) > 8 || (pixel >> 8 & 0xFF) > 8 || (pixel & 0xFF) > 8;
    });
    ASSERT_GT(shown, kWidth * kHeight / 100) << "the frame shows next to nothing";

    const char* update = std::getenv("QEL_UPDATE_GOLDEN");
    if ((update && std::string(update) == "1") || !std::filesystem::exists(golden)) {
        ASSERT_TRUE(frame.Write(golden)) << golden;
        std::cout << "Wrote the golden picture " << golden << " (frame " << kCaptureFrame << " of "
                  << swim.frames << "); look at it and commit it\n";
        return;
    }
    Picture expected;
    ASSERT_TRUE(expected.Read(golden)) << "cannot read the golden picture " << golden;
    ASSERT_EQ(expected.width, kWidth);
    ASSERT_EQ(expected.height, kHeight);
    int differing = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t a = frame.pixels[size_t(y * kWidth + x)], b = expected.pixels[size_t(y * kWidth + x)];
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > kTolerance) {
                    if (differing++ < 5)
                        first += Qel::Sprintf(" (%d, %d) %06X for %06X;", x, y, a & 0xFFFFFF, b & 0xFFFFFF);
                    break;
                }
        }
    if (double(differing) > kDifferingShare * kWidth * kHeight) {
        const std::string actual = ::testing::TempDir() + "Level01.actual.png";
        frame.Write(actual);
        ADD_FAILURE() << differing << " of " << kWidth * kHeight << " pixels differ from " << golden
                      << " by more than " << kTolerance << ", the first:" << first << " the frame is in " << actual;
    }
}
