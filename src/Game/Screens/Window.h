#pragma once
// The base of the dialogs that open with their "Show" animation, close with their "Hide"
// animation and then delete themselves. A dialog whose owner polls it (the owner reads its
// result once it has closed) clears destroy-on-close and is deleted by that owner instead.

#include "QelEngine/Common/Scene.h"

class Window : public Qel::RTTIClass<Window, Qel::Scene> {
public:
    static constexpr std::string_view ClassName = "Window";

    Window() = default;
    ~Window() override = default;

    // Modal from now on; plays "Show".
    void Show();
    // Plays "Hide" once; a second call while closing does nothing.
    void Hide();

    bool IsShown() const { return m_shown; }
    bool IsClosing() const { return m_closing; }
    // Closing, and the "Hide" animation has run to its stop.
    bool IsClosed() const { return m_closing && !IsPlaying(); }
    bool GetDestroyOnClose() const { return m_destroyOnClose; }
    void SetDestroyOnClose(bool destroy) { m_destroyOnClose = destroy; }

    // Once the "Hide" animation has stopped, a window that destroys itself on close runs OnClosed
    // and is queued for deletion, which happens at the end of this update; then the scene update.
    void Update(int32_t timeMs) override;

protected:
    // A dialog that opens a successor when it has closed does it here.
    virtual void OnClosed() {}

private:
    bool m_shown = false;
    bool m_closing = false;
    bool m_destroyOnClose = true;
};
