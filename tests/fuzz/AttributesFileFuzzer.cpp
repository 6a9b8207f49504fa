// Feeds arbitrary bytes to the folder-attribute reader as the ".attributes" files of a data folder
// and of its root (the input split at its first NUL byte, when it has one), and asks what the
// textures of the folder would load with, as the texture loader does. A syntax error naming the
// file is the expected outcome for bad input (the fatal path throws here instead of ending the
// process); a crash, a hang, a leak, undefined behaviour or an answer that changes between two
// loads of the same files is a failure. The seeds are the demo data's attribute files, copied by
// the build.

#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/PyraSources/Common/PlainTexture.h"

#include "FuzzSupport.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace Fuzz {

struct Stage {
    Stage() : folder("qelattributes") { folder.Mount(); }

    GameTest::StageFolder folder;
};

const char* const kPaths[] = {"Data/Tilesets/Reef.png", "Data/Tilesets/Sub/Deep/Rock.dds", "data\\tilesets\\REEF",
                              "Data/Tilesets",          "Data/Other/Image.png",             "Reef.png",
                              "",                       "Data/Tilesets/.attributes"};
const char* const kNames[] = {"PixelAccess", "MipMaps", "pixelaccess", "Unknown"};

// Every answer for the paths, in one text.
std::string Answers()
{
    const Qel::DirectoryAttributes& attributes = Qel::DirectoryAttributes::Instance();
    std::string answers;
    for (const char* path : kPaths) {
        answers += std::to_string(Qel::PlainTexture::GetFlagsFromAttributes(path)) + ";";
        for (const char* name : kNames)
            answers += attributes.Lookup(path, name, "-") + (attributes.GetBool(path, name, true) ? "t;" : "f;");
    }
    return answers;
}

} // namespace Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static Fuzz::Stage stage;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    stage.folder.Write("Data/Tilesets/.attributes", std::string(input.substr(0, split)));
    stage.folder.Write(".attributes", split == std::string_view::npos ? std::string() : std::string(input.substr(split + 1)));
    Qel::DirectoryAttributes& attributes = Qel::DirectoryAttributes::Instance();
    std::string first;
    try {
        attributes.LoadAll();
        first = Fuzz::Answers();
        attributes.LoadAll();
    } catch (const Fuzz::FatalError&) {
        Fuzz::SeedRefused("AttributesFileFuzzer", "the attributes ended with an error");
        attributes.Clear();
        return 0;
    }
    if (Fuzz::Answers() != first)
        std::abort();
    attributes.Clear();
    Fuzz::CheckHeaps();
    return 0;
}
