#pragma once
// A small fixed view of one level graphic, as a thumbnail: the graphic is built from its name
// (a picture or a scene of the landscape folder, or one of the circle graphics), fitted into the
// window and drawn alone, over a highlight while it is the chosen one. The user cannot zoom,
// scroll or pan it; its world coordinates are its pixels.

#include "Editor/Window/RenderWindow.h"

#include <memory>
#include <string>

namespace Qel {
class Graphic;
}

class SceneCache;

class PreviewWindow : public QelStudio::RenderWindow {
public:
    // The folder of the graphics a name is looked up in.
    static constexpr const char* GraphicsFolder = "Data\\LandscapeElements";
    // Opaque; red 0x80, green 0x80, blue 0xFF.
    static constexpr uint32_t SelectionColor = 0xFF8080FFu;
    // Of the window's width left free round a graphic wider than the window.
    static constexpr float WidthFit = 0.96f;

    // Scenes come from the cache, which must outlive the window.
    PreviewWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                  SceneCache& scenes);
    ~PreviewWindow() override;

    // Builds the shown graphic from its name; the same name again keeps the graphic. A scene file
    // that holds no scene shows nothing, a missing picture the stub.
    void SetGraphic(const std::string& name);
    const std::string& GetGraphicName() const { return graphicName; }
    Qel::Graphic* GetGraphic() const { return graphic.get(); }
    // Redraws only when the value changes.
    void SetSelected(bool selected);
    bool IsSelected() const { return selected; }

    void Render() override;

private:
    SceneCache& scenes;
    std::unique_ptr<Qel::Graphic> graphic;
    std::string graphicName;
    bool selected = false;

    wxDECLARE_ABSTRACT_CLASS(PreviewWindow);
};
