// Runs the game headless through the driver (GameDriver.h) for a number of frames and writes
// chosen frames as PNG pictures: a stand-in for the game program where a test starts the game as
// a process of its own (the level editor's "play" does) and wants to see what it showed. The
// arguments after "--" are the game's own command line ("-level Data/Levels/Level03.vql").
//
//   GameCapture [--game FOLDER] [--frames N] [--capture FRAME[,FRAME...]] [--out FOLDER]
//               [--size WIDTHxHEIGHT] [--objects FILE] [-- GAME ARGUMENTS...]
//
// --game    the game's folder (default: the build's game folder)
// --frames  how many frames of 10 ms to run (default 300); the game is shut down after them, or
//           earlier when it quits
// --capture the frames to write, counted from 1 (default: the last)
// --out     where to write "frame-NNNNN.png" (default: the working folder)
// --size    the render window's size (default: the game's own)
// --objects where to write, after the first frame of the in-game screen, the objects of its level
//           as the game read them, one a line: "CLASS NAME X Y" (the position in cells, the name
//           "-" when empty), a light with "color 0xAARRGGBB" after it
//
// The profile file is kept in a temporary folder that goes with the program. The exit code is
// the game's, or 2 for a bad command line and 3 when a picture or the list cannot be written.

#include "Support/GameDriver.h"

#include "src/Game/Level.h"
#include "src/Game/Objects/Props/Light.h"
#include "src/Game/Screens/GameScreen.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    GameDriver::Options game;
    int frames = 300;
    std::set<int> captures;
    std::string out = ".";
    std::string objects;
};

// The level's objects, active ones first, as "--objects" lists them.
std::string ListObjects(const Level& level)
{
    std::string list;
    for (const GameObjectCollection* objects : {&level.GetObjects(), &level.GetInactiveObjects()})
        for (uint32_t i = 0; i < objects->GetCount(); ++i) {
            const GameObject& object = *objects->Get(i);
            char position[64];
            std::snprintf(position, sizeof position, " %g %g", double(object.GetPosition().x),
                          double(object.GetPosition().y));
            list += object.GetClassInfo()->GetName() + " " + (object.GetName().empty() ? "-" : object.GetName()) +
                    position;
            if (const auto* light = Qel::DynamicCast<Light>(&object)) {
                char color[32];
                std::snprintf(color, sizeof color, " color 0x%08X", unsigned(light->GetColor().value));
                list += color;
            }
            list += "\n";
        }
    return list;
}

bool WritePng(const std::string& path, const GameDriver::Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB
    return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

bool ParsePositive(const std::string& text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || parsed <= 0 || parsed > 10'000'000)
        return false;
    value = int(parsed);
    return true;
}

bool Parse(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            options.game.arguments.assign(argv + i + 1, argv + argc);
            return true;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--game") {
            options.game.gameFolder = value;
        } else if (option == "--frames") {
            if (!ParsePositive(value, options.frames)) {
                error = "--frames takes a positive count, not " + value;
                return false;
            }
        } else if (option == "--capture") {
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ',')) {
                int frame = 0;
                if (!ParsePositive(item, frame)) {
                    error = "--capture takes frame numbers from 1, not " + item;
                    return false;
                }
                options.captures.insert(frame);
            }
        } else if (option == "--out") {
            options.out = value;
        } else if (option == "--objects") {
            options.objects = value;
        } else if (option == "--size") {
            int width = 0, height = 0;
            const size_t x = value.find('x');
            if (x == std::string::npos || !ParsePositive(value.substr(0, x), width) ||
                !ParsePositive(value.substr(x + 1), height) || width > 8192 || height > 8192) {
                error = "--size takes WIDTHxHEIGHT (up to 8192 each), not " + value;
                return false;
            }
            options.game.windowWidth = width;
            options.game.windowHeight = height;
        } else {
            error = "unknown option " + option;
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!Parse(argc, argv, options, error)) {
        std::fprintf(stderr, "GameCapture: %s\n", error.c_str());
        return 2;
    }
    if (options.captures.empty())
        options.captures.insert(options.frames);
    // The build's paths are relative to the program's folder; the pictures go where asked from
    // the working folder the program was started in.
    options.out = std::filesystem::absolute(options.out).string();
    if (!options.game.gameFolder.empty())
        options.game.gameFolder = std::filesystem::absolute(options.game.gameFolder).string();
    if (!options.objects.empty())
        options.objects = std::filesystem::absolute(options.objects).string();
    std::error_code ignored;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    std::filesystem::current_path(program.parent_path(), ignored);

    bool written = true;
    const int code = GameDriver::Run(options.game, [&](GameDriver& game) {
        for (int frame = 1; frame <= options.frames && !game.QuitRequested(); ++frame) {
            game.Frame();
            if (!options.objects.empty()) {
                const GameScreen* screen = game.Find<GameScreen>();
                if (screen && screen->GetLevel()) {
                    std::FILE* file = std::fopen(options.objects.c_str(), "w");
                    const std::string list = ListObjects(*screen->GetLevel());
                    if (!file || std::fwrite(list.data(), 1, list.size(), file) != list.size()) {
                        std::fprintf(stderr, "GameCapture: cannot write %s\n", options.objects.c_str());
                        written = false;
                    }
                    if (file)
                        std::fclose(file);
                    options.objects.clear();
                }
            }
            if (!options.captures.count(frame))
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "frame-%05d.png", frame);
            const std::string path = (std::filesystem::path(options.out) / name).string();
            if (!WritePng(path, game.Capture(name))) {
                std::fprintf(stderr, "GameCapture: cannot write %s\n", path.c_str());
                written = false;
            }
        }
    });
    return written ? code : 3;
}
