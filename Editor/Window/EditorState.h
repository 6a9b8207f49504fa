#pragma once
// A tool of the level window: the window hands it the mouse, key and popup-menu events of the
// view, tells it when the active layer changes and lets it draw over the level inside the frame.
// Every operation does nothing by default; a tool fills the ones it needs. An event a tool leaves
// marked as passed on (skipped) goes on to the view's own handling.

class EditorWindow;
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

protected:
    EditorWindow& GetWindow() const { return window; }

private:
    EditorWindow& window;
};
