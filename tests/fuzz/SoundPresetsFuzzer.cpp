// Feeds arbitrary bytes to the sound manager as "Data\Sound\Presets.txt" and plays what it read:
// every cue of every preset, once and looped, between updates of the manager and the sound
// system. The samples named are looked for in the data (the seeds name the demo's own, which the
// target is not given, so they are missing as a bad file's would be). A fatal error naming
// the line is the expected outcome for bad input (the fatal path throws here instead of ending the
// process); a crash, a hang, a leak or undefined behaviour is a failure. The seeds are the demo
// data's presets, copied by the build.

#include "src/Common/SoundManager.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/SoundSystem.h"

#include "FuzzSupport.h"

#include <string>
#include <vector>

namespace Fuzz {

struct Stage {
    Stage() : folder("qelpresets") { folder.Mount(); }

    GameTest::StageFolder folder;
};

} // namespace Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static Fuzz::Stage stage;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    stage.folder.Write("Data/Sound/Presets.txt", std::string(reinterpret_cast<const char*>(data), size));
    {
        SoundManager manager;
        try {
            manager.LoadPresets();
        } catch (const Fuzz::FatalError&) {
            Fuzz::SeedRefused("SoundPresetsFuzzer", "the presets ended with an error");
            return 0;
        }
        Qel::SoundSystem& sounds = Qel::SoundSystem::Instance();
        std::vector<uint32_t> looped;
        int played = 0;
        for (const auto& [name, preset] : manager.GetPresets()) {
            for (const auto& [cue, samples] : preset.cues) {
                if (++played > 200)
                    break;
                manager.PlayPreset(name, cue, 0.5f, 0.0f, false);
                looped.push_back(manager.PlayPreset(name, cue, 1.0f, -1.0f, true));
                manager.Update(16);
                sounds.Update(0.016f);
            }
        }
        manager.PlayPreset("no such preset", "no such cue", 1.0f, 0.0f, false);
        for (uint32_t handle : looped)
            sounds.StopChannel(handle, 0.0f);
        sounds.Update(0.016f);
    }
    Fuzz::CheckHeaps();
    return 0;
}
