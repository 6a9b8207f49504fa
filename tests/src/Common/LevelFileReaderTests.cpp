// The level-file reader on its own, as the editor will use it: the layers with their graphics
// and grids and the objects it makes through its receiver, and damaged files that come back as
// errors naming the file and the line instead of ending the program.

#include "DamagedLevelFiles.h"

#include "src/Common/Layer.h"
#include "src/Common/LevelFileReader.h"
#include "src/Common/LevelFileWriter.h"
#include "src/Common/Pixels.h"
#include "src/Common/TileGrid.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/RTTIClass.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace LevelFileReaderTests {

// What the receiver takes for the object list: pebbles and what derives from them.
class Pebble : public Qel::RTTIClass<Pebble, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "LevelFileReaderTests::Pebble";
    static void Register() { Qel::AddProperty<Pebble, std::string>("Name", &Pebble::GetName, &Pebble::SetName); }

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

class Receiver : public LevelFileReceiver {
public:
    void AddLayer(std::unique_ptr<Layer> layer) override { layers.push_back(std::move(layer)); }
    void StartGraphic(Qel::Graphic& graphic) override { started.push_back(&graphic); }
    std::unique_ptr<Qel::Object> MakeObject(const Qel::ClassInfo& info) override
    {
        if (!info.IsKindOf(&Pebble::StaticClassInfo()))
            return nullptr;
        return std::unique_ptr<Qel::Object>(info.CreateInstance());
    }
    void AddObject(std::unique_ptr<Qel::Object> object) override { objects.push_back(std::move(object)); }

    std::vector<std::unique_ptr<Layer>> layers;
    std::vector<Qel::Graphic*> started;
    std::vector<std::unique_ptr<Qel::Object>> objects;
};

const std::string kPebble(Pebble::ClassName);

// Reads a whole level from text; the message of the error it gives, or "" when none.
std::string ReadLevel(const std::string& text, Receiver& receiver)
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    try {
        LevelFileReader reader(stream, "Levels/Damaged.vql");
        reader.ReadLayers(receiver);
        reader.ReadObjects(receiver);
    } catch (const LevelFileError& error) {
        return error.what();
    }
    return {};
}

TEST(LevelFileReaderTest, ReadsLayersGraphicsAndObjectsThroughItsReceiver)
{
    const std::string text = LevelFiles::IntactFile(kPebble);
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    LevelFileReader reader(stream, "Levels/Intact.vql");
    Receiver receiver;
    Layer& main = reader.ReadLayers(receiver);

    ASSERT_EQ(receiver.layers.size(), 2u);
    EXPECT_EQ(receiver.layers[0]->GetName(), "Front");
    EXPECT_FLOAT_EQ(receiver.layers[0]->GetSpeedFactor(), 0.5f);
    EXPECT_EQ(&main, receiver.layers[1].get());
    ASSERT_NE(main.GetGrid(), nullptr);
    EXPECT_EQ(main.GetGrid()->GetCode(0, 0, 0), 0x10F);

    // Each layer's graphics, at game units, playing and handed to the receiver.
    Qel::Actor* kelp = receiver.layers[0]->GetLevelGraphics()->GetChild("Kelp", false);
    ASSERT_NE(kelp, nullptr);
    EXPECT_EQ(static_cast<Qel::Graphic*>(kelp)->GetPosition(), Qel::Vector2(2, -1));
    EXPECT_TRUE(kelp->IsPlaying());
    EXPECT_EQ(receiver.started, std::vector<Qel::Graphic*>{static_cast<Qel::Graphic*>(kelp)});
    EXPECT_EQ(main.GetLevelGraphics()->GetChildren().GetCount(), 0u);

    // The objects come only when asked for.
    EXPECT_TRUE(receiver.objects.empty());
    reader.ReadObjects(receiver);
    ASSERT_EQ(receiver.objects.size(), 1u);
    auto* pebble = Qel::DynamicCast<Pebble>(receiver.objects[0].get());
    ASSERT_NE(pebble, nullptr);
    EXPECT_EQ(pebble->GetName(), "pebble");
}

// The writer takes the graphics as the reader gives them, in game units, and puts them back at
// the file's pixels; a scale, a pixel's size in game units, comes back as the very same float,
// also where five decimals cannot hold it.
TEST(LevelFileReaderTest, GraphicsWrittenAndReadAgainKeepTheirPlaceAndScale)
{
    const float scales[] = {Pixels::SceneScale(1.0f).x, Pixels::SceneScale(2.0f).x, Pixels::SceneScale(0.5f).x,
                            Pixels::SceneScale(0.37f).x, 0.00716f, 1.0f};
    Receiver receiver;
    ASSERT_EQ(ReadLevel(LevelFiles::IntactFile(kPebble), receiver), "");
    Qel::Scene graphics;
    graphics.SetName("LayerGraphics");
    std::vector<const Layer*> layers;
    for (const auto& layer : receiver.layers) {
        graphics.GetChildren().Add(layer->GetLevelGraphics()->Clone());
        layers.push_back(layer.get());
    }
    Qel::ActorCollection& front = graphics.GetChildren().Get(0)->GetChildren();
    for (size_t i = 0; i < std::size(scales); ++i) {
        auto* image = new Qel::Image;
        image->SetName("Scaled" + std::to_string(i));
        image->SetPosition({0.5f * float(i), -3.25f});
        image->SetScale({scales[i], scales[i]});
        front.Add(image);
    }
    Qel::MemoryStream written(0, Qel::MemoryStream::AutoResize);
    WriteLevelFile(written, graphics, layers, {});
    const std::string text(reinterpret_cast<const char*>(written.GetData()), size_t(written.GetSize()));
    EXPECT_NE(text.find("Position [ 512.00000 -256.00000 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("Position [ 128.00000 -832.00000 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("Scale [ 0.00390625 0.00390625 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("Scale [ 0.00716 0.00716 ]"), std::string::npos) << text;

    Receiver again;
    ASSERT_EQ(ReadLevel(text, again), "");
    Qel::Scene* reread = again.layers[0]->GetLevelGraphics();
    auto* kelp = static_cast<Qel::Graphic*>(reread->GetChild("Kelp", false));
    ASSERT_NE(kelp, nullptr);
    EXPECT_EQ(kelp->GetPosition(), Qel::Vector2(2, -1));
    for (size_t i = 0; i < std::size(scales); ++i) {
        auto* image = static_cast<Qel::Graphic*>(reread->GetChild("Scaled" + std::to_string(i), false));
        ASSERT_NE(image, nullptr) << i;
        EXPECT_EQ(image->GetScale(), Qel::Vector2(scales[i], scales[i])) << i;
        EXPECT_EQ(image->GetPosition(), Qel::Vector2(0.5f * float(i), -3.25f)) << i;
    }
}

TEST(LevelFileReaderTest, DamagedFilesAreErrorsNamingTheFileAndLine)
{
    for (const LevelFiles::DamagedFile& damaged : LevelFiles::DamagedFiles("Levels/Damaged.vql", kPebble)) {
        SCOPED_TRACE(damaged.what);
        Receiver receiver;
        const std::string message = ReadLevel(damaged.text, receiver);
        EXPECT_TRUE(LevelFiles::Matches(message, damaged.message))
            << message << "\ndoes not match\n"
            << damaged.message;
        // The error leaves no scope open behind it.
        EXPECT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
    }
}

// A folder of level files, mounted once for the program.
const QelTest::TempFolder& LevelFolder()
{
    static QelTest::TempFolder folder;
    static const bool mounted = (Qel::BundleSystem::Instance().MountPlainBundle(folder.Path()), true);
    (void)mounted;
    return folder;
}

TEST(LevelFileReaderTest, AMissingFileIsAnErrorNamingIt)
{
    const QelTest::TempFolder& folder = LevelFolder();
    try {
        LevelFileReader reader("Levels/Nowhere.vql");
        ADD_FAILURE() << "a missing file opened";
    } catch (const LevelFileError& error) {
        EXPECT_STREQ(error.what(), "Failed to create file stream (\"Levels/Nowhere.vql\"): the file does not exist");
    }

    // A file there reads through the bundle system.
    folder.Write("Levels/Here.vql", LevelFiles::IntactFile(kPebble));
    LevelFileReader reader("Levels/Here.vql");
    Receiver receiver;
    EXPECT_EQ(reader.ReadLayers(receiver).GetName(), "Main");
}

TEST(LevelFileReaderTest, ALayerRecordAloneReadsOrGivesAnError)
{
    // As the editor copies a layer: one record and its block from a stream of their own.
    const std::string record = "\"Layer\" {\n\tName \"Copy\"\n\tHasTileLayer true\n}\n2 x 2\n\n\n\n\n7\n0\n0\n0\n";
    Qel::MemoryStream stream(record.data(), static_cast<int32_t>(record.size()), 0);
    Layer layer;
    LevelFileReader::ReadLayer(layer, stream, "");
    EXPECT_EQ(layer.GetName(), "Copy");
    ASSERT_NE(layer.GetGrid(), nullptr);
    EXPECT_EQ(layer.GetGrid()->GetCornerOrEmpty(0, 0), 7);

    const std::string bad = "\"Layer\" {\n\tHasTileLayer true\n}\n2 x 1\n\n\n700\n0\n";
    Qel::MemoryStream badStream(bad.data(), static_cast<int32_t>(bad.size()), 0);
    Layer other;
    EXPECT_THROW(
        {
            try {
                LevelFileReader::ReadLayer(other, badStream, "Levels/Copy.vql");
            } catch (const LevelFileError& error) {
                EXPECT_STREQ(error.what(), "A tile grid's corner line with a tileset number from 0 to FF was expected, "
                                           "not \"700\"\n File: Levels/Copy.vql, line 7");
                throw;
            }
        },
        LevelFileError);
}

} // namespace LevelFileReaderTests

QEL_REGISTER_CLASS(LevelFileReaderTests::Pebble);
