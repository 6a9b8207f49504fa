// Feeds arbitrary bytes to the tuning-variable reader as "Config.cfg", over the values the game
// tests start from, and plays what it read: a small cave with two stems, a friends' house and an
// exit is swum through by a fixed script (the avatar's speeds, inertia, the creatures' ranges and
// the camera all come from the variables), then drawn. A warning is the expected outcome for a bad
// line, and a fatal error for a value the game cannot run with (the fatal path throws here instead
// of ending the process); a crash, a hang, a leak or undefined behaviour is a failure. The seeds
// are the demo data's "Config.cfg", copied by the build.

#include "support/LevelPlayer.h"

#include "src/Common/GameVariables.h"

#include <string>

namespace Fuzz {

// The cave of the level target's seeds, and keys that swim right, down, left and back up.
const std::string kCave = R"("Qel::Scene" {
	Name "LayerGraphics"
	Actors [
		"Qel::Scene" {
			Name "LevelGraphics"
		}
	]
}
[
"Layer" {
	Name "Main"
	Main true
	HasTileLayer true
}
)";

std::string CaveLevel()
{
    std::vector<std::string> corners(10, "#............#");
    corners.front() = corners.back() = std::string(14, '#');
    return kCave + GameTest::TileGridBlock(GameTest::CornerPicture::FromLines(corners)) +
           "][\n\t\"Avatar\" {\n\t\tPosition [ 3.00000 3.00000 ]\n\t\tName \"avatar\"\n\t}\n"
           "\t\"Stem\" {\n\t\tPosition [ 6.00000 3.00000 ]\n\t\tName \"first\"\n\t}\n"
           "\t\"Stem\" {\n\t\tPosition [ 5.00000 7.00000 ]\n\t\tName \"second\"\n\t}\n"
           "\t\"FriendsHouse\" {\n\t\tPosition [ 10.00000 6.00000 ]\n\t\tName \"house\"\n\t\tOrder 1\n\t\tCount 2\n\t}\n"
           "\t\"Exit\" {\n\t\tPosition [ 12.00000 3.00000 ]\n\t\tName \"exit\"\n\t\tOrder 2\n\t}\n]";
}

std::string Script()
{
    std::string script;
    for (int i = 0; i < 4; ++i)
        script += char(ScriptByte(2, 0, 16));
    for (int i = 0; i < 3; ++i)
        script += char(ScriptByte(0, 2, 16));
    for (int i = 0; i < 4; ++i)
        script += char(ScriptByte(1, 1, 16));
    return script;
}

} // namespace Fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    Fuzz::Device();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const std::string level = Fuzz::CaveLevel();
    static const std::string script = Fuzz::Script();
    {
        Fuzz::Player player; // the test values, until the file's replace them
        GameTest::TestLevel::WriteFile("Config.cfg", std::string(reinterpret_cast<const char*>(data), size));
        bool read = false;
        try {
            g_vars.Load("Config.cfg");
            read = true;
        } catch (const Fuzz::FatalError&) {
            Fuzz::SeedRefused("ConfigFileFuzzer", "the variables ended with an error");
        }
        if (read && player.Start(level))
            player.Run(script);
        player.test.level.reset();
    }
    Qel::Actor::DeleteQueuedActors();
    Fuzz::CheckHeaps();
    return 0;
}
