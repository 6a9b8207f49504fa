#pragma once
// A tool of the level window: the window hands it the mouse, key and popup-menu events of the
// view, tells it when the active layer changes and lets it draw over the level inside the frame.
// Every operation does nothing by default; a tool fills the ones it needs. An event a tool leaves
// marked as passed on (skipped) goes on to the view's own handling.

#include "QelEngine/Common/Vector2.h"

namespace Qel {
class Object;
}

class EditorWindow;
class Layer;
class TileGrid;
class wxCommandEvent;
class wxKeyEvent;
class wxMouseEvent;

class EditorState {
public:
    explicit EditorState(EditorWindow& window) : window(window) {}
    virtual ~EditorState() = default;
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    virtual void Activate() {}
    // The left or the right button pressed.
    virtual void OnMouseDown(wxMouseEvent& /*event*/) {}
    virtual void OnLeftUp(wxMouseEvent& /*event*/) {}
    virtual void OnMotion(wxMouseEvent& /*event*/) {}
    virtual void OnEnterWindow(wxMouseEvent& /*event*/) {}
    virtual void OnLeaveWindow(wxMouseEvent& /*event*/) {}
    virtual void OnKeyUp(wxKeyEvent& /*event*/) {}
    virtual void OnKeyDown(wxKeyEvent& /*event*/) {}
    // A command of the tool's popup menu.
    virtual void OnMenuCommand(wxCommandEvent& /*event*/) {}
    virtual void OnActiveLayerChanged() {}
    // Inside the frame, after the layers, in world coordinates.
    virtual void Draw() {}
    // Whether the object is the tool's own (a placing tool's preview), which the property pane may
    // show though it is not part of the level.
    virtual bool Owns(const Qel::Object* /*object*/) const { return false; }

protected:
    EditorWindow& GetWindow() const { return window; }
    // Null without an active layer.
    Layer* GetActiveLayer() const;
    Qel::Vector2 ScreenToWorld(const Qel::Vector2& pixel) const;
    // Into the layer; the active one when none is given (the pixel itself without either).
    Qel::Vector2 ScreenToLayer(const Qel::Vector2& pixel, const Layer* layer = nullptr) const;
    // A point of the active layer in the world (the point itself without an active layer).
    Qel::Vector2 LayerToWorld(const Qel::Vector2& point) const;
    // The active layer's grid; null without an active layer or a grid.
    TileGrid* GetActiveTileGrid() const;
    // 0 without an active layer.
    float GetActiveTileSize() const;

private:
    EditorWindow& window;
};
