// Feeds arbitrary bytes as a ".vql" file to the editor's level document. The document must either
// refuse the file, with a message and its level as it was, or take it; a level it took writes a
// file that it opens again and writes to the same bytes, and its layers copy and shrink without
// fault. A crash, a hang, a leak, undefined behaviour or a text that does not read back is a
// failure.

#include "FuzzFatal.h"

#include "Editor/Common/LevelDocument.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/TempFolder.h"

#include "tests/Editor/Common/EditorObjectText.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using EditorTest::WriteText;

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static QelTest::TempFolder project;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    WriteFile(project / "Fuzz.vql", std::string(reinterpret_cast<const char*>(data), size));

    LevelDocument document(project.Path());
    if (!document.NewLevel(4, 4, LevelDocument::NewLayerTileSize).empty())
        std::abort();
    const std::string before = WriteText(document);
    std::string message;
    try {
        if (!document.LoadLevel("Fuzz.vql", message)) {
            // A refusal leaves the level as it was.
            if (message.empty() || WriteText(document) != before || document.GetLevelPath() != "")
                std::abort();
            return 0;
        }
    } catch (const Fuzz::FatalError&) {
        // The engine's own fatal paths (a graphic's missing source scene and the like).
        return 0;
    }

    // What it took, it writes, opens again and writes the same.
    const std::string written = WriteText(document);
    WriteFile(project / "Again.vql", written);
    LevelDocument again(project.Path());
    try {
        if (!again.LoadLevel("Again.vql", message) || WriteText(again) != written)
            std::abort();
    } catch (const Fuzz::FatalError&) {
        std::abort();
    }

    // Copies of its layers and a shrink.
    for (size_t i = 0; i < document.GetLayerCount(); ++i) {
        document.SetActiveLayerIndex(int(i));
        const std::unique_ptr<Layer> copy = document.DuplicateActiveLayer();
        if (!copy)
            std::abort();
    }
    document.ShrinkUnusedSpace();
    (void)WriteText(document);
    return 0;
}
