#pragma once
// The character, item and effect libraries of the game tests, mounted as "Data\..." for the
// scope's lifetime. Each is the demo data's library of that name (data-src/Data) under the test
// fixture of tests/data/libraries: a scene of the fixture stands for the demo's scene of its name,
// and every other scene of the demo's library is there as the game has it. A new class's scene is
// written once, into the demo data; the fixture holds only what tests need shaped otherwise. The
// libraries are read afresh inside the scope and forgotten at its end.

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/SceneTestSupport.h"
#include "QelEngine/Common/TempFolder.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace GameTest {

constexpr const char* kSceneLibraryNames[] = {"characters.scene", "items.scene", "effects.scene",
                                             // the urchin boss's own scene file
                                             "Boss.scene"};
// The demo data's layouts of the screens and dialogs that register as classes, in "Shell".
constexpr const char* kRegisteredScreenScenes[] = {"Splash.scene", "ProfileSelect.scene", "ProfileNew.scene",
                                                   "Options.scene", "Help.scene", "FinalCredits.scene", "Notice.scene"};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the tests' library of that name ("items.scene"): the fixture, then every top-level
// scene of the demo's library whose name the fixture has nowhere. Made once per program.
inline const std::string& TestSceneLibrary(const std::string& name)
{
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    const std::string fixturePath = std::string(QEL_TEST_DATA_DIR) + "/libraries/" + name;
    const std::string demoPath = std::string(PELAMIRA_DATA_SOURCE_DIR) + "/Data/" + name;
    std::unique_ptr<Qel::Object> fixture = QelTest::ReadText(ReadWholeFile(fixturePath), fixturePath);
    std::unique_ptr<Qel::Object> demo = QelTest::ReadText(ReadWholeFile(demoPath), demoPath);
    auto* root = Qel::DynamicCast<Qel::Actor>(fixture.get());
    auto* demoRoot = Qel::DynamicCast<Qel::Actor>(demo.get());
    if (!root || !demoRoot)
        std::abort();
    for (const auto& entry : demoRoot->GetChildren())
        if (!root->FindChild(entry.item->GetName(), true))
            root->GetChildren().Add(entry.item->Clone());
    return made[name] = QelTest::WriteText(*root);
}

// Writes the three libraries into the folder's "Data".
inline void WriteSceneLibraries(QelTest::TempFolder& folder)
{
    for (const char* name : kSceneLibraryNames)
        folder.Write(std::string("Data/") + name, TestSceneLibrary(name));
}

class SceneLibraryScope {
public:
    // DemoDataAlone mounts the demo data's libraries as they are, without the fixture.
    enum Libraries { ForTests, DemoDataAlone };

    explicit SceneLibraryScope(Libraries libraries = ForTests)
    {
        ReleaseSceneLibraries();
        if (libraries == ForTests)
            WriteSceneLibraries(folder);
        else
            for (const char* name : kSceneLibraryNames)
                folder.Write(std::string("Data/") + name,
                             ReadWholeFile(std::string(PELAMIRA_DATA_SOURCE_DIR) + "/Data/" + name));
        // The dialogs that are registered classes read their layouts as they are made.
        for (const char* screen : kRegisteredScreenScenes)
            folder.Write(std::string("Shell/") + screen,
                         ReadWholeFile(std::string(PELAMIRA_DATA_SOURCE_DIR) + "/Shell/" + screen));
        Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
    }
    ~SceneLibraryScope() { ReleaseSceneLibraries(); }
    SceneLibraryScope(const SceneLibraryScope&) = delete;
    SceneLibraryScope& operator=(const SceneLibraryScope&) = delete;

    QelTest::TempFolder folder;
};

} // namespace GameTest
