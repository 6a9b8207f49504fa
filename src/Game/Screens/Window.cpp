#include "src/Game/Screens/Window.h"

void Window::Show()
{
    SetModal(true);
    PlayMarker("Show");
    m_shown = true;
}

void Window::Hide()
{
    if (m_closing)
        return;
    PlayMarker("Hide");
    m_closing = true;
}

void Window::Update(int32_t timeMs)
{
    // Queued twice is queued once, so OnClosed runs in the one update before the deletion.
    if (m_destroyOnClose && IsClosed() && !IsQueuedForDeletion()) {
        OnClosed();
        QueueForDeletion();
    }
    Qel::Scene::Update(timeMs);
}

QEL_REGISTER_CLASS(Window);
