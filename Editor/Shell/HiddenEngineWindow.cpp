/*
 * Gives the engine a window of fixed size that is created invisible.
 */
#include "Editor/Shell/HiddenEngineWindow.h"

#include "Host/Gpu/Device.h"
#include "Host/Os/Window.h"

#include "QelEngine/Common/Log.h"

#include <string>

HiddenEngineWindow::HiddenEngineWindow() = default;
HiddenEngineWindow::~HiddenEngineWindow() = default;

void HiddenEngineWindow::Create()
{
    std::string reason;
    // A failed video start does not stop here: the window is still tried, and a null result ends
    // in the panic below.
    if (Host::Os::StartVideo(&reason))
        Host::Gpu::PrepareWindowAttributes();
    Host::Os::WindowOptions options;
    options.title = "VQEditor engine";
    options.client = {0, 0, Width, Height};
    options.visible = false;
    window = Host::Os::Window::Create(options, &reason);
    if (!window)
        QEL_PANIC("The engine's window cannot be made: " + reason);
}

void HiddenEngineWindow::HideWindow()
{
    // The window is null until Create has run, so hiding it earlier does nothing.
    if (window)
        window->Hide();
}

bool HiddenEngineWindow::IsShown() const
{
    return window && window->IsVisible();
}

// Screen and window coordinates are treated as the same, in both directions.
void HiddenEngineWindow::ScreenToWindow(int x, int y, int* outX, int* outY) const
{
    *outX = x;
    *outY = y;
}

void HiddenEngineWindow::WindowToScreen(int x, int y, int* outX, int* outY) const
{
    *outX = x;
    *outY = y;
}
