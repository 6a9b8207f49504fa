// Feeds arbitrary words as the editor's clipboard to a paste into a level document, through the
// plain selection tool as the Paste command uses it. A clipboard that does not read changes
// nothing; what pastes becomes a level that saves a file that opens again and saves the same
// bytes, and whose paste undoes to the level as it was. A crash, a hang, a leak, undefined
// behaviour or a saved level that does not read back is a failure.
//
// Run with the variable FUZZ_MAKE_SEEDS set to a folder, the target writes seeds there and ends:
// a clipboard of one object of every placeable class, and one of level graphics.

#include "FuzzFatal.h"

#include "Editor/Common/Action.h"
#include "Editor/Common/Clipboard.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/LevelSelection.h"
#include "Editor/Common/SelectionTool.h"
#include "Editor/Common/UndoStack.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/TempFolder.h"

#include "tests/Editor/Common/EditorObjectText.h"
#include "tests/Editor/Common/PlainView.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using EditorTest::WriteText;

void WriteFile(const std::string& path, const void* bytes, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(static_cast<const char*>(bytes), std::streamsize(size));
}

// A level of a main layer and a layer behind it, with the selection tool over a plain view.
struct Editing {
    Editing()
    {
        if (!document.NewLevel(8, 8, LevelDocument::NewLayerTileSize).empty())
            std::abort();
        document.InsertLayer(LevelDocument::MakeLayer("Back"), 1);
        tool.Motion({300, 200});
    }

    LevelDocument document{""};
    LevelSelection selection;
    EditorTest::PlainView view{document, {800, 600}};
    ActionListener listener;
    UndoStack history;
    SelectionTool tool{document, selection, view, listener, history};
};

void MakeSeeds(const std::filesystem::path& folder)
{
    std::vector<std::unique_ptr<Qel::Object>> made;
    std::vector<const GameObject*> objects;
    for (const std::string& name : PlaceableClasses()) {
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
        if (!info)
            std::abort();
        made.emplace_back(info->CreateInstance());
        auto* object = Qel::DynamicCast<GameObject>(made.back().get());
        if (!object)
            std::abort();
        object->SetName(name);
        objects.push_back(object);
    }
    const std::unique_ptr<Qel::MemoryStream> every = WriteClipboard(objects, {});
    WriteFile(folder / "every-placeable-class", every->GetData(), size_t(every->GetSize()));

    GradientCircle glow;
    glow.SetName("glow");
    glow.SetRadius(50);
    Qel::Scene group;
    group.SetName("group");
    group.GetChildren().Add(glow.Clone());
    const Qel::Graphic* graphics[] = {&glow, &group};
    const GameObject* one[] = {objects.front()};
    const std::unique_ptr<Qel::MemoryStream> pictures = WriteClipboard(one, graphics);
    WriteFile(folder / "an-object-and-graphics", pictures->GetData(), size_t(pictures->GetSize()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("FUZZ_MAKE_SEEDS")) {
        MakeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static QelTest::TempFolder project;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    Editing editing;
    LevelDocument& document = editing.document;
    const std::string before = WriteText(document);

    Qel::MemoryStream clipboard(data, int32_t(size), 0);
    std::string error;
    bool pasted = false;
    try {
        pasted = editing.tool.Paste(clipboard, error);
    } catch (const Fuzz::FatalError&) {
        // The engine's own fatal paths (a graphic's missing source scene and the like).
        return 0;
    }
    if (!pasted) {
        // A refusal says why and changes nothing; the build's seeds must paste.
        if (error.empty() || WriteText(document) != before || std::getenv("FUZZ_SEED_CHECK"))
            std::abort();
        return 0;
    }

    // What pasted saves a level that opens again and saves the same.
    const std::string written = WriteText(document);
    WriteFile(project / "Pasted.vql", written.data(), written.size());
    LevelDocument again(project.Path());
    std::string message;
    try {
        if (!again.LoadLevel("Pasted.vql", message) || WriteText(again) != written)
            std::abort();
    } catch (const Fuzz::FatalError&) {
        std::abort();
    }
    // The paste was one step, which undoes to the level as it was.
    if (editing.history.GetSize() != 1)
        std::abort();
    editing.history.Undo();
    if (WriteText(document) != before)
        std::abort();
    return 0;
}
