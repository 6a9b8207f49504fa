#include "Editor/Shell/Application.h"

#include "Editor/Common/SceneCache.h"
#include "Editor/Shell/EmbeddedResources.h"
#include "Editor/Shell/FatalError.h"
#include "Editor/Shell/HiddenEngineWindow.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Shell/TerminationSignals.h"
#include "Editor/Shell/ToolkitStartFailures.h"
#include "Editor/Shell/ToolkitTables.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/Properties/wxBetterColourDialog.h"
#include "Editor/Window/Properties/wxColorProperty.h"
#include "src/Common/GameVariables.h"
#include "src/Common/SoundManager.h"
#include "src/Common/Tileset.h"

#include "Host/Os/Process.h"

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Platforms/Win32/Win32MemoryLimits.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <wx/image.h>
#include <wx/msgdlg.h>

#include <exception>
#include <filesystem>

namespace {

// The editor's display mode: the engine honours the actors' editor flags.
constexpr int EditorToolMode = 2;
constexpr unsigned EditorTextureBudget = 0x20000000u;
// What the toolkit takes besides the engine and the graphics driver, as the editor measures with
// levels open and after its dialogs: the file dialog's worker threads with their stacks and the
// modules it loads, the level windows' drawing contexts. The engine's check of the process's
// limits, before the editor's start, counts it.
const Qel::Win32::MemoryLimits::ProgramShare g_toolkitMemory(size_t(48) << 20);

} // namespace

wxBEGIN_EVENT_TABLE(Application, wxApp)
    EVT_ACTIVATE_APP(Application::OnActivateApp)
wxEND_EVENT_TABLE()

Application::Application()
{
    Qel::SetStartupFlag();
    ToolkitStartFailures::Install();
    // The engine's window is the editor's own hidden one, made before the engine asks for it.
    engineWindow = std::make_unique<HiddenEngineWindow>();
    Qel::GameRenderWindowSubsystem::Set(engineWindow.get());
    Qel::Application::Instance().Initialize();
    Qel::TextureManager::Instance().SetMemoryBudget(EditorTextureBudget);

    // Everything is read from the folder of the program, wherever the editor was started from.
    const std::filesystem::path folder = std::filesystem::path(Host::Os::ProgramPath()).parent_path();
    std::filesystem::current_path(folder);
    Qel::BundleSystem::Instance().MountPlainBundle(folder.string());
    g_vars.Load("Config.cfg");
    Qel::DirectoryAttributes::Instance().LoadAll();
    LoadTilesets(true);
    g_soundManager.Init();
    projectFolder = folder.string();
    objectScenes = std::make_unique<SceneCache>();
    objectVisuals = std::make_unique<ObjectVisuals>(*objectScenes);
    objectVisualsInUse = std::make_unique<ObjectVisuals::Scope>(*objectVisuals);
}

Application::~Application()
{
    Qel::GameRenderWindowSubsystem::Set(nullptr);
}

bool Application::OnInit()
{
    ToolkitTables::Build();
    wxInitAllImageHandlers();
    InitEmbeddedResources();
    Qel::Actor::SetToolMode(EditorToolMode);
    // The colour rows' buttons open the editor's colour dialog.
    wxColorProperty::SetColourDialog(&wxBetterColourDialog::ChooseForRow);
    mainFrame = new MainFrame(Title, projectFolder);
    mainFrame->Centre(wxBOTH);
    mainFrame->Show();
    // A signal asking the editor to end writes the changed levels first. The toolkit runs the handler
    // from its event loop, not inside the signal.
    TerminationSignals::Install(*this, &Application::OnTerminationSignal);
    // The levels kept when the editor last ended before they were saved are offered once the frame
    // is up, which ends the editor's start.
    CallAfter([this] {
        Qel::Win32::ProgramStart::End();
        if (mainFrame)
            mainFrame->OfferRecoveredLevels();
    });
    return true;
}

void Application::OnTerminationSignal(int signal)
{
    auto* application = dynamic_cast<Application*>(wxTheApp);
    // Several signals in a row end the editor as the first asked.
    EndAfterSignal(application ? application->mainFrame.get() : nullptr, TerminationSignals::FirstOr(signal));
}

int Application::OnExit()
{
    UnloadTilesets();
    objectVisualsInUse.reset();
    objectVisuals.reset();
    objectScenes.reset();
    return 0;
}

void Application::OnActivateApp(wxActivateEvent& event)
{
    if (mainFrame)
        mainFrame->OnApplicationActivated(event.GetActive());
    event.Skip();
}

bool Application::OnExceptionInMainLoop()
{
    OnUnhandledException();
    return false;
}

void Application::OnUnhandledException()
{
    std::string text = "Unhandled exception caught, program will terminate.";
    try {
        throw;
    } catch (const std::exception& error) {
        // Memory or a thread the start could not have: there is no level to keep yet.
        Qel::Win32::ProgramStart::EndIfStarting(error);
        text = error.what();
    } catch (...) {
    }
    EndWithBox(text);
}

void Application::EndWithBox(const std::string& text)
{
    ReportFatalError(mainFrame, text);
}
