// A small program on the engine: it starts through the engine's entry point like the game, shows
// a scene for a number of frames and can write the last frame to a file.
//
//   EngineDemo [--data FOLDER] [--frames N] [--capture FILE.ppm] [--size WxH] [--stats]
//              [--instance NAME]
//
// --frames 0 (the default) runs until the window is closed. A second program started with the
// same instance name ends at once.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/RTTIClass.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32Mutex.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace EngineDemo {

// A graphic that fills its rectangle with its colour.
class Swatch : public Qel::RTTIClass<Swatch, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "EngineDemo::Swatch";

    void Render(const Qel::RenderState& state) override
    {
        BeginRender(state);
        Qel::RendererSubsystem::Get().DrawAabb2d(Qel::Vector2(0.0f, 0.0f), GetSize(), state.color, true);
        EndRender();
        Actor::Render(state);
    }
};

// Counts the frames and ends the loop after the last one; closing the window ends it too.
class Listener : public Qel::ApplicationListener {
public:
    explicit Listener(int frameLimit) : m_frameLimit(frameLimit) {}

    void OnUpdate(int) override
    {
        ++frames;
        if (m_frameLimit > 0 && frames >= m_frameLimit)
            Qel::Application::Instance().quit = true;
    }
    void OnClose() override { Qel::Application::Instance().quit = true; }

    int frames = 0;

private:
    int m_frameLimit;
};

struct Options {
    std::string data;
    int frames = 0;
    std::string capture;
    int width = 320;
    int height = 240;
    bool stats = false;
    std::string instance = "EngineDemo";
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--data" && hasValue) {
            options.data = argv[++i];
        } else if (option == "--frames" && hasValue) {
            options.frames = std::atoi(argv[++i]);
        } else if (option == "--capture" && hasValue) {
            options.capture = argv[++i];
        } else if (option == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 || options.width < 1 ||
                options.height < 1 || options.width > 8192 || options.height > 8192)
                return false;
        } else if (option == "--stats") {
            options.stats = true;
        } else if (option == "--instance" && hasValue) {
            options.instance = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// Binary PPM: the frame's colours without alpha, rows from the top.
bool WritePpm(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    std::fprintf(file.get(), "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = pixels[size_t(y) * size_t(width) + size_t(x)];
            row[size_t(x) * 3 + 0] = (argb >> 16) & 0xFF;
            row[size_t(x) * 3 + 1] = (argb >> 8) & 0xFF;
            row[size_t(x) * 3 + 2] = argb & 0xFF;
        }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size())
            return false;
    }
    return true;
}

} // namespace EngineDemo

QEL_REGISTER_CLASS(EngineDemo::Swatch);
// Naming the engine's classes that the scene uses links their registrations in.
[[maybe_unused]] static const Qel::ClassInfo* const g_engineClasses[] = {&Qel::Image::StaticClassInfo()};

int GameMain(int argc, char** argv)
{
    using namespace Qel;
    EngineDemo::Options options;
    if (!EngineDemo::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: EngineDemo [--data FOLDER] [--frames N] [--capture FILE.ppm] [--size WxH] "
                             "[--stats] [--instance NAME]\n");
        return 2;
    }

    Win32::Mutex instance(options.instance.c_str());
    if (!instance.TryLock()) {
        std::printf("EngineDemo: another instance is running\n");
        return 0;
    }

    FileSystem& files = FileSystem::Instance();
    const std::string data =
        options.data.empty() ? FileSystem::CombinePath(files.GetBinaryDirectory(), "data") : options.data;
    BundleSystem::Instance().MountPlainBundle(data);

    VarManager& vars = VarManager::Instance();
    vars.SetString("ProductName", "EngineDemo");
    vars.SetInt("RenderWidth", options.width);
    vars.SetInt("RenderHeight", options.height);

    Application& app = Application::Instance();
    app.Initialize();
    app.LoadSkin("Skin", "Default.skin");
    EngineDemo::Listener listener(options.frames);
    app.SetListener(&listener);
    app.statisticsVisible = options.stats;

    Actor* scene = LoadActor("Demo.scene");
    app.rootScene->GetChildren().Add(scene);
    scene->Start();

    app.Run();

    int status = 0;
    if (!options.capture.empty()) {
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels =
            RendererSubsystem::Get().GetMainContext()->CaptureBackBuffer(width, height);
        if (pixels.empty() || !EngineDemo::WritePpm(options.capture, pixels, width, height)) {
            std::fprintf(stderr, "EngineDemo: cannot write %s\n", options.capture.c_str());
            status = 1;
        }
    }
    std::printf("EngineDemo: %d frames\n", listener.frames);

    app.ClearCursors();
    app.ClearRootScene();
    app.SetListener(nullptr);
    return status;
}
