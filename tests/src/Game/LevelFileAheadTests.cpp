// A level's layers read ahead (as the in-game screen reads them while it fades out after a death)
// make the level its own reading makes: the same layers, graphics and objects, the scenes of its
// layers started at the same times, and the random streams going on alike, whatever the streams
// held while the layers were read. Layers read ahead of another file are dropped.

#include "Support/TestLevel.h"

#include "src/Common/Layer.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/LevelFileAhead.h"

#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Random.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace LevelFileAheadTests {

using GameTest::TestLevel;

std::string TextOf(Qel::MemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// All a test can tell of a level just built: its layers as the file has them, the times its
// layers' scenes were started at, its checkpoint state, then what the random streams give next.
std::string Describe(Level& level)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    {
        Qel::OTextArchive archive(out, 0);
        for (const Layer* layer : level.GetLayers()) {
            layer->Write(out);
            layer->GetLevelGraphics()->Write(archive);
        }
    }
    std::string text = TextOf(out);
    for (const Layer* layer : level.GetLayers())
        for (const auto& entry : layer->GetLevelGraphics()->GetChildren())
            text += Qel::Sprintf("%s at %d\n", entry.item->GetName().c_str(), entry.item->GetTime());
    Qel::MemoryStream state(0, Qel::MemoryStream::AutoResize);
    EXPECT_TRUE(WriteLevelCheckpoint(level, state));
    text += TextOf(state);
    return text + Qel::Sprintf("next %d %d %d\n", Qel::RandomInt(1 << 30), Qel::RandomInt(1 << 30), std::rand());
}

void Seed(uint32_t seed)
{
    Qel::SetRandomSeed(seed, 0);
    std::srand(seed);
}

class LevelFileAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scenes among the main layer's graphics, each started at a random time, and an image.
        for (const char* name : {"weed", "bubbles"})
            test.layers[0].graphics.push_back(Qel::Sprintf("\t\t\t\t\"Qel::Scene\" {\n\t\t\t\t\tName \"%s\"\n\t\t\t\t}\n", name));
        test.layers[0].graphics.push_back("\t\t\t\t\"Qel::Image\" {\n\t\t\t\t\tName \"rock\"\n\t\t\t\t}\n");
        test.PlaceAvatar({1.5f, 2.5f});
        test.FileObject("GameTest::TestCreature", "\t\tPosition [ 4.00000 1.00000 ]\n\t\tName \"fish\"\n");
        test.Start();
    }
    void TearDown() override { Seed(1); }

    // The level started on the file with the streams seeded, taking the layers given.
    std::string Started(std::unique_ptr<LevelFileAhead> ahead = nullptr)
    {
        Seed(7);
        auto level = std::make_unique<Level>();
        level->TakeFileAhead(std::move(ahead));
        level->Start(TestLevel::LevelPath(), HelperState());
        return Describe(*level);
    }

    // The layers read while the streams hold something else, as the frames of a fade draw; the
    // reading draws nothing from them.
    static std::unique_ptr<LevelFileAhead> ReadAhead(const std::string& file)
    {
        Seed(99);
        auto ahead = std::make_unique<LevelFileAhead>(file);
        const int engine = Qel::RandomInt(1 << 30);
        const int library = std::rand();
        Seed(99);
        EXPECT_EQ(engine, Qel::RandomInt(1 << 30)) << "the reading drew from the engine's stream";
        EXPECT_EQ(library, std::rand()) << "the reading drew from the C library's";
        return ahead;
    }

    TestLevel test;
};

TEST_F(LevelFileAheadTest, ALevelStartedOnItsLayersReadAheadIsTheLevelStartedWithout)
{
    const std::string without = Started();
    EXPECT_NE(without.find("weed at"), std::string::npos);
    EXPECT_EQ(Started(ReadAhead(TestLevel::LevelPath())), without);
    // Another file's layers are not taken.
    TestLevel::WriteFile("Levels/Other.vql", test.LevelText());
    EXPECT_EQ(Started(ReadAhead("Levels/Other.vql")), without);
}

TEST_F(LevelFileAheadTest, ALevelBuiltFromACheckpointOnItsLayersReadAheadIsTheLevelBuiltWithout)
{
    test.Run(30);
    Qel::MemoryStream checkpoint(0, Qel::MemoryStream::AutoResize);
    ASSERT_TRUE(WriteLevelCheckpoint(*test.level, checkpoint));
    const auto built = [&](std::unique_ptr<LevelFileAhead> ahead) {
        Seed(7);
        std::string error;
        std::unique_ptr<Level> level = ReadLevelCheckpoint(checkpoint, error, std::move(ahead));
        EXPECT_TRUE(level) << error;
        return level ? Describe(*level) : std::string();
    };
    const std::string without = built(nullptr);
    EXPECT_EQ(built(ReadAhead(TestLevel::LevelPath())), without);
}

TEST_F(LevelFileAheadTest, ADamagedFileIsALevelFileErrorAsForTheLevelsOwnReading)
{
    EXPECT_THROW(LevelFileAhead("Levels/Missing.vql"), LevelFileError);
    TestLevel::WriteFile("Levels/Damaged.vql", "\"Qel::Scene\" {\n\tName [\n");
    EXPECT_THROW(LevelFileAhead("Levels/Damaged.vql"), LevelFileError);
}

} // namespace LevelFileAheadTests
