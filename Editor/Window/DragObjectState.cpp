/*
 * Feeds mouse motion to a drag, which ends on the button's release or, failing that, when the tool
 * is destroyed.
 */
#include "Editor/Window/DragObjectState.h"

#include "Editor/Window/EditorWindow.h"

#include <wx/event.h>

DragObjectState::DragObjectState(EditorWindow& window, const Qel::Vector2& pressPixel)
    : EditorState(window),
      drag(window.GetDocument(), window.GetSelection(), window, window.GetActionListener(), pressPixel)
{
}

DragObjectState::~DragObjectState()
{
    // OnLeftUp sets the flag, so a completed drag is not finished again here.
    if (!finished)
        drag.Finish(GetWindow().GetUndoStack());
    // OnLeftUp may have released it already, and wxWidgets asserts on a release without capture.
    if (GetWindow().HasCapture())
        GetWindow().ReleaseMouse();
}

void DragObjectState::OnMotion(wxMouseEvent& event)
{
    drag.Motion({float(event.GetX()), float(event.GetY())});
    GetWindow().Refresh(false);
}

void DragObjectState::OnLeftUp(wxMouseEvent& /*event*/)
{
    EditorWindow& window = GetWindow();
    drag.Finish(window.GetUndoStack());
    finished = true;
    window.RefreshProperties();
    if (window.HasCapture())
        window.ReleaseMouse();
    // This tool goes once the window's call of this handler returns.
    window.SetState(nullptr);
    window.Refresh(false);
}
