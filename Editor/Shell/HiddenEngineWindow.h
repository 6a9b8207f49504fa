#pragma once
// The engine's game window as the editor has it: the engine draws through a window of its own,
// which the editor makes small and never shows; every view of a level is a window of the editor's
// frame that takes the engine's pixels.

#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include <memory>

namespace Host::Os {
class Window;
}

class HiddenEngineWindow final : public Qel::GameRenderWindow {
public:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    HiddenEngineWindow();
    ~HiddenEngineWindow() override;

    int GetWidth() const override { return Width; }
    int GetHeight() const override { return Height; }
    bool IsFullscreen() const override { return false; }
    void ScreenToWindow(int x, int y, int* outX, int* outY) const override;
    void WindowToScreen(int x, int y, int* outX, int* outY) const override;
    void SetPosition(int, int) override {}
    void Activate() override {}
    Host::Os::Window* GetHandle() const override { return window.get(); }
    // The window keeps its size and stays hidden.
    void SetMode(int, int, bool) override {}
    bool IsShown() const;

protected:
    void Create() override;
    void HideWindow() override;

private:
    std::unique_ptr<Host::Os::Window> window;
};
