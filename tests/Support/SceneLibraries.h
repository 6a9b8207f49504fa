#pragma once
// The small character, item and effect libraries of the test data, mounted as "Data\..." for the
// scope's lifetime. The libraries are read afresh inside the scope and forgotten at its end.

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/TempFolder.h"

#include "QelEngine/Common/BundleSystem.h"

#include <fstream>
#include <sstream>
#include <string>

namespace GameTest {

class SceneLibraryScope {
public:
    SceneLibraryScope()
    {
        ReleaseSceneLibraries();
        for (const char* name : {"characters.scene", "items.scene", "effects.scene"}) {
            std::ifstream in(std::string(QEL_TEST_DATA_DIR) + "/libraries/" + name, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            folder.Write(std::string("Data/") + name, text.str());
        }
        Qel::BundleSystem::Instance().MountPlainBundle(folder.Path());
    }
    ~SceneLibraryScope() { ReleaseSceneLibraries(); }
    SceneLibraryScope(const SceneLibraryScope&) = delete;
    SceneLibraryScope& operator=(const SceneLibraryScope&) = delete;

    QelTest::TempFolder folder;
};

} // namespace GameTest
