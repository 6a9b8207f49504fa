#pragma once
// The one top-level window the program draws into.

#include "QelEngine/PyraSources/Common/PyraCommon.h"

#include <string>
#include <vector>

namespace Host::Os { class Window; }

namespace Qel {

class RenderContext;
class RenderWindowRenderer;

class GameRenderWindow {
public:
    GameRenderWindow() = default;
    virtual ~GameRenderWindow() = default;
    GameRenderWindow(const GameRenderWindow&) = delete;
    GameRenderWindow& operator=(const GameRenderWindow&) = delete;

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Pixel aspect of the current mode of video device 0.
    virtual float GetPixelAspect() const;
    virtual bool IsFullscreen() const = 0;
    virtual void ScreenToWindow(int x, int y, int* outX, int* outY) const = 0;
    virtual void WindowToScreen(int x, int y, int* outX, int* outY) const = 0;
    // The window was moved so that its drawing area starts at (x, y).
    virtual void SetPosition(int x, int y) = 0;
    // A move or resize ended.
    virtual void OnMoved() {}
    virtual void Activate() = 0;
    virtual Host::Os::Window* GetHandle() const = 0;
    virtual void SetMode(int width, int height, bool fullscreen) = 0;
    // The size to draw at while the window system holds the window at a size of its own (a tiling
    // window manager, a maximise, the user's drag): the back buffer takes it, or the largest size
    // of its shape that the device takes when it is larger, and is fitted into the drawing area,
    // which neither moves nor changes size. GetWidth and GetHeight tell the size taken. Nothing in
    // full screen.
    virtual void SetDrawingSize(int /*width*/, int /*height*/) {}
    // The sizes of video device 0 from 800 x 600 up.
    virtual std::vector<std::string> GetResolutionNames() const;
    virtual bool IsActive() const { return true; }
    virtual void Update(int /*milliseconds*/) {}

    // Creates the window, then its render context, and makes that context current.
    void Initialize();
    void Hide() { HideWindow(); }

    RenderContext* GetRenderContext() const { return m_renderContext; }

    // The renderer the window creates its context with (the renderer subsystem unless replaced).
    RenderWindowRenderer& GetRenderer() const;
    void SetRenderer(RenderWindowRenderer* renderer) { m_renderer = renderer; }

protected:
    virtual void Create() = 0;
    virtual void HideWindow() = 0;

    RenderContext* m_renderContext = nullptr;

private:
    RenderWindowRenderer* m_renderer = nullptr;
};

// Holds the render window; makes the platform's one.
class GameRenderWindowSubsystem : public SubsystemBase<GameRenderWindow> {
public:
    GameRenderWindow* CreateInstance() override;
};

} // namespace Qel
