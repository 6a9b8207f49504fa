// Plays an arbitrary level with the game's own classes, steered by a script: the input is a ".vql"
// file, optionally followed by a line "@@script" and the script's bytes. The level starts in the
// game tests' harness (the tests' scene libraries, a recording in-game screen; a headless device)
// and runs 10 ms frames; each script byte holds the arrow keys for a run of frames, so creatures
// wake, friends join the avatar's train and swim into their house, enemies bite, blockers push.
// The byte 0xFF saves a checkpoint there and goes on in the level restored from it, which must
// save the same text. The level is drawn after the script. A syntax or content error is the
// expected outcome for bad input (the fatal path throws here instead of ending the process); a
// crash, a hang, a leak, undefined behaviour or a checkpoint that does not read back is a failure.
//
// Run with FUZZ_MAKE_SEEDS set to a folder, the target writes seeds there and ends: small caves
// with stems, a friends' house and an exit, each with the script that plays it through
// (support/SeedLevels.h).

#include "Support/TestLevel.h"

#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Exit.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"
#include "src/Game/Objects/Creatures/Stem.h"

#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "support/LevelPlayer.h"
#include "support/SeedLevels.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    Fuzz::Device();
    if (const char* folder = Fuzz::SeedFolder()) {
        Fuzz::MakeSeeds<Fuzz::Player>(folder);
        std::exit(0);
    }
    return 0;
}

namespace Fuzz {
int PlayInput(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = Fuzz::PlayInput(data, size);
    Fuzz::CheckHeaps();
    return result;
}

int Fuzz::PlayInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t marker = input.find(Fuzz::ScriptMarker);
    const std::string level(input.substr(0, marker));
    const std::string_view script =
        marker == std::string_view::npos ? std::string_view() : input.substr(marker + Fuzz::ScriptMarker.size());
    {
        Fuzz::Player player;
        if (!player.Start(level))
            Fuzz::SeedRefused("LevelPlayFuzzer", "the level ended with an error");
        else if (!player.Run(script))
            Fuzz::SeedRefused("LevelPlayFuzzer", "the level ended with an error while it played");
        player.test.level.reset();
    }
    Qel::Actor::DeleteQueuedActors();
    return 0;
}
