#pragma once
// A render window that is only a size: what the headless device needs of the game's window in
// tests, fuzz targets and benchmarks.

#include "QelEngine/PyraSources/Common/GameRenderWindow.h"

#include <string>
#include <vector>

namespace Qel::Testing {

class SizedRenderWindow final : public GameRenderWindow {
public:
    SizedRenderWindow(int w, int h) : width(w), height(h) {}
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    float GetPixelAspect() const override { return 1.0f; }
    bool IsFullscreen() const override { return false; }
    void ScreenToWindow(int x, int y, int* outX, int* outY) const override { *outX = x, *outY = y; }
    void WindowToScreen(int x, int y, int* outX, int* outY) const override { *outX = x, *outY = y; }
    void SetPosition(int, int) override {}
    void Activate() override {}
    Host::Os::Window* GetHandle() const override { return handle; }
    void SetMode(int, int, bool) override {}
    std::vector<std::string> GetResolutionNames() const override { return {}; }
    int width, height;
    Host::Os::Window* handle = nullptr;

protected:
    void Create() override {}
    void HideWindow() override {}
};

} // namespace Qel::Testing
