#pragma once
// The level window's tool that places level graphics of one kind: a preview follows the mouse in
// the active layer while the mouse is over the window, each left press puts a copy of it first into
// the active layer's graphics as one step of the history, and a right press hands back to the plain
// tool. The property pane shows the preview. The preview is drawn over the level by the window and
// is never part of it: it is neither saved, picked, nor counted among a layer's graphics.

#include "Editor/Window/EditorState.h"

#include "QelEngine/Common/Vector2.h"

#include <functional>
#include <memory>

namespace Qel {
class Graphic;
}

class NewGraphicState : public EditorState {
public:
    NewGraphicState(EditorWindow& window, std::unique_ptr<Qel::Graphic> preview, std::function<void()> release);
    ~NewGraphicState() override;

    void Activate() override;
    void OnMotion(wxMouseEvent& event) override;
    void OnLeaveWindow(wxMouseEvent& event) override;
    void OnMouseDown(wxMouseEvent& event) override;
    void OnActiveLayerChanged() override;

    bool Owns(const Qel::Object* object) const override;
    Qel::Graphic& GetPreview() const { return *preview; }
    bool IsPreviewShown() const { return shown; }

private:
    // Puts the preview's middle on the pixel in the active layer; hides it without one.
    void Follow(const Qel::Vector2& pixel);
    // The grab at the preview's scale, in the layer's units.
    Qel::Vector2 GrabInLayer() const;

    std::unique_ptr<Qel::Graphic> preview;
    std::function<void()> release;
    // From the graphic's position to the middle of what it shows, in the graphic's own pixels.
    Qel::Vector2 grab;
    Qel::Vector2 mouse;
    bool shown = false;
};
