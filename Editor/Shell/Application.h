#pragma once
// The editor program's application: it brings up the engine and the game data the editor shares
// with the game (tuning variables, attributes, tilesets, sounds) from the folder of the program,
// which is the project folder, opens the main frame, runs the active level only while the
// program is in front, and turns an exception that reaches the toolkit into a box and exit code 1,
// after writing every changed level to a recovery file beside it; a termination signal writes them
// too. At the start it offers the levels an earlier end kept.

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Shell/MainFrame.h"

#include <wx/app.h>
#include <wx/weakref.h>

#include <memory>
#include <string>

class HiddenEngineWindow;
class SceneCache;

class Application : public wxApp {
public:
    static constexpr const char* Title = "Pelamira Editor";

    Application();
    ~Application() override;

    bool OnInit() override;
    int OnExit() override;
    void OnUnhandledException() override;
    // Exceptions of event handlers come here too, so that they end the program the same way.
    bool OnExceptionInMainLoop() override;

    // The folder of the program: the levels, the data and the game are in it.
    const std::string& GetProjectDirectory() const { return projectFolder; }
    MainFrame* GetMainFrame() const { return mainFrame; }

private:
    void OnActivateApp(wxActivateEvent& event);
    [[noreturn]] void EndWithBox(const std::string& text);
    // SIGTERM, SIGHUP and SIGINT, from the event loop: the changed levels go to recovery files,
    // then the editor ends as the first of them asked.
    static void OnTerminationSignal(int signal);

    std::string projectFolder;
    std::unique_ptr<HiddenEngineWindow> engineWindow;
    // The game's scene files the objects' looks are copied from, read once for the run, and the
    // source every object made in the run takes its look from.
    std::unique_ptr<SceneCache> objectScenes;
    std::unique_ptr<ObjectVisuals> objectVisuals;
    std::unique_ptr<ObjectVisuals::Scope> objectVisualsInUse;
    // Null again once the toolkit has destroyed the frame.
    wxWeakRef<MainFrame> mainFrame;

    wxDECLARE_EVENT_TABLE();
};
