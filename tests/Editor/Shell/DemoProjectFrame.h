#pragma once
// The editor's main frame on a copy of the demo project, set up as the program sets itself up:
// the tilesets, the editor's display mode, the engine's fonts and the objects' looks from the
// project's scene files. Levels are opened through File > Open with the file dialog answered.

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/SceneCache.h"
#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/MainFrame.h"
#include "src/Common/Tileset.h"

#include "tests/Editor/Shell/ExpectFile.h"
#include "tests/Editor/Window/WindowTestSupport.h"
#include "tests/Support/DemoData.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include <wx/testing.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace EditorShellTest {

class DemoProjectFrame : public EditorWindowTest::WindowFixture {
protected:
    // The editor's display mode, in which the objects' looks show, as the program sets it.
    static constexpr int EditorToolMode = 2;

    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        demo = std::make_unique<GameTest::DemoData>();
        project = std::filesystem::path(demo->HostPath("Config.cfg")).parent_path();
        LoadTilesets(false);
        tilesetsLoaded = true;
        ASSERT_EQ(Qel::Actor::GetToolMode(), 0);
        Qel::Actor::SetToolMode(EditorToolMode);
        toolMode = true;
        // The engine's fonts, for the texts some objects show.
        Qel::FontSubsystem().Create();
        Qel::FontSubsystem::Get().LoadSystemFont();
        scenes = std::make_unique<SceneCache>();
        visuals = std::make_unique<ObjectVisuals>(*scenes);
        visualsInUse.emplace(*visuals);
        StartFrame();
    }
    // The main frame on the project; a fixture may first put more into the project.
    virtual void StartFrame()
    {
        main = new MainFrame("Pelamira Editor", project.string());
        main->Show();
    }
    void TearDown() override
    {
        if (main) {
            // The documents go without questions.
            for (ChildFrame* document : Documents())
                document->Destroy();
            main->Destroy();
            wxTheApp->ProcessIdle();
        }
        if (tilesetsLoaded)
            UnloadTilesets();
        visualsInUse.reset();
        visuals.reset();
        scenes.reset();
        if (Qel::FontSubsystem::GetIfExists()) {
            Qel::FontSubsystem::Get().UnloadAll();
            Qel::FontSubsystem::Destroy();
        }
        if (toolMode)
            Qel::Actor::SetToolMode(0);
        demo.reset();
        WindowFixture::TearDown();
    }

    std::vector<ChildFrame*> Documents() const { return main->GetDocuments(); }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(event);
    }
    // File > Open of a level of the project; the document then active.
    ChildFrame* Open(const std::string& level)
    {
        wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile((project / level).string()));
        ChildFrame* document = main->GetActiveDocument();
        EXPECT_NE(document, nullptr);
        return document;
    }

    std::unique_ptr<GameTest::DemoData> demo;
    std::filesystem::path project;
    bool tilesetsLoaded = false;
    bool toolMode = false;
    std::unique_ptr<SceneCache> scenes;
    std::unique_ptr<ObjectVisuals> visuals;
    std::optional<ObjectVisuals::Scope> visualsInUse;
    MainFrame* main = nullptr;
};

} // namespace EditorShellTest
