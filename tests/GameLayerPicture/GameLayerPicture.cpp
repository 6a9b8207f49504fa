// Draws what the game shows of a level's layers in a world rectangle, with the game's own reading
// of the level file and its own layers, on the headless GL device, and writes it as a PNG file.
// The editor's window tests compare their picture of the same rectangle with it. Objects, the
// lighting and the drifting debris are left out: the editor shows none of them as the game does.
//
//   GameLayerPicture DATA-FOLDER LEVEL CENTRE-X CENTRE-Y WIDTH HEIGHT OUT.png [ZOOM]
//
// The centre is in level pixels (256 to the game's world unit), the size in pixels of the
// picture, ZOOM of them to a level pixel (1 when left out). The background is the colour the game
// clears its frame to, which shows where no layer draws.

#include "QelEngine/PyraSources/RendererTestSupport.h"

#include "src/Common/Debris.h"
#include "src/Common/Layer.h"
#include "src/Common/LevelFileReader.h"
#include "src/Common/Pixels.h"
#include "src/Common/Tileset.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr uint32_t Background = 0xFF000000u;

class LayersOnly final : public LevelFileReceiver {
public:
    void AddLayer(std::unique_ptr<Layer> layer) override { layers.GetChildren().Add(layer.release()); }
    std::unique_ptr<Qel::Object> MakeObject(const Qel::ClassInfo&) override { return nullptr; }
    void AddObject(std::unique_ptr<Qel::Object>) override {}
    Qel::Scene layers;
};

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
}

int Draw(int argc, char** argv)
{
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr, "usage: GameLayerPicture DATA-FOLDER LEVEL CENTRE-X CENTRE-Y WIDTH HEIGHT OUT.png [ZOOM]\n");
        return 2;
    }
    const float zoom = argc == 9 ? std::strtof(argv[8], nullptr) : 1.0f;
    if (!(zoom >= 0.01f && zoom <= 100.0f)) {
        std::fprintf(stderr, "GameLayerPicture: a zoom of %s is not drawn\n", argv[8]);
        return 2;
    }
    const float centreX = Pixels::ToGameUnits(std::strtof(argv[3], nullptr));
    const float centreY = Pixels::ToGameUnits(std::strtof(argv[4], nullptr));
    const int width = std::atoi(argv[5]);
    const int height = std::atoi(argv[6]);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "GameLayerPicture: a picture of %d x %d pixels is not drawn\n", width, height);
        return 2;
    }

    Qel::BundleSystem::Instance().MountPlainBundle(argv[1]);
    Qel::DirectoryAttributes::Instance().LoadAll();
    Qel::VarManager::Instance().SetInt("BackBufferAlpha", 0);
    Qel::Testing::RenderWindowScope window(width, height);
    Qel::Testing::FrameHost host(width, height);
    Qel::DX8Renderer renderer;
    renderer.Initialize();
    renderer.SetRenderContext(renderer.CreateRenderContext(&host, false));
    Qel::RendererSubsystem::Set(&renderer);
    LoadTilesets(false);
    {
        LayersOnly level;
        LevelFileReader reader(argv[2]);
        reader.ReadLayers(level);
        const float viewWidth = Pixels::ToGameUnits(float(width) / zoom);
        const float viewHeight = Pixels::ToGameUnits(float(height) / zoom);
        for (const auto& entry : level.layers.GetChildren())
            if (auto* layer = Qel::DynamicCast<Layer>(entry.item)) {
                layer->GetDebris()->SetCount(0);
                // As the level places its layers for the camera.
                layer->SetView(centreX, centreY, viewWidth, viewHeight, false);
            }
        // Graphics show once they have been stepped.
        level.layers.Update(0);

        level.layers.AcquireResources();
        renderer.BeginRenderFrame();
        renderer.ClearScreen(Qel::Color(Background));
        level.layers.RenderStandalone();
        renderer.EndRenderFrame();
        level.layers.ReleaseResources();
    }
    UnloadTilesets();
    Qel::TextureManager& textures = Qel::TextureManager::Instance();
    while (textures.UnloadUnreferenced(100)) {
    }
    Qel::RendererSubsystem::Set(nullptr);
    renderer.DestroyAllRenderContexts();
    if (host.frames.empty()) {
        std::fprintf(stderr, "GameLayerPicture: nothing was drawn\n");
        return 1;
    }
    if (!WritePng(argv[7], width, height, host.frames.back())) {
        std::fprintf(stderr, "GameLayerPicture: cannot write %s\n", argv[7]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Draw(argc, argv);
    } catch (const LevelFileError& error) {
        std::fprintf(stderr, "GameLayerPicture: %s\n", error.what());
        return 1;
    }
}
