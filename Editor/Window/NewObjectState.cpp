#include "Editor/Window/NewObjectState.h"

#include "Editor/Common/CloneObject.h"
#include "Editor/Common/GameObject.h"
#include "Editor/Common/PlaceActions.h"
#include "Editor/Window/EditorWindow.h"

#include "QelEngine/Common/Scene.h"

#include <wx/event.h>

NewObjectState::NewObjectState(EditorWindow& window, std::unique_ptr<GameObject> preview, std::function<void()> release)
    : EditorState(window), preview(std::move(preview)), release(std::move(release))
{
    this->preview->SetOwner(&window);
    this->preview->OnMoved();
    window.SetFocus();
}

NewObjectState::~NewObjectState()
{
    EditorWindow& window = GetWindow();
    if (window.GetShownObject() == preview.get())
        window.ShowProperties(nullptr);
    Show(false);
    preview->SetOwner(nullptr);
    preview->OnMoved();
}

bool NewObjectState::Owns(const Qel::Object* object) const
{
    return object == preview.get();
}

void NewObjectState::Activate()
{
    GetWindow().ShowProperties(preview.get());
}

void NewObjectState::Show(bool show)
{
    // The preview's visual is listed with the objects' visuals, but the object is not in the level:
    // it is neither saved, picked nor counted.
    preview->SetParentScene(show ? &GetWindow().GetDocument().GetObjectVisuals() : nullptr);
    shown = show;
}

void NewObjectState::OnMotion(wxMouseEvent& event)
{
    EditorWindow& window = GetWindow();
    if (!shown && window.GetDocument().GetMainLayer())
        Show(true);
    const Qel::Vector2 world = window.PixelToWorld({float(event.GetX()), float(event.GetY())});
    preview->SetWorldPosition(world.x, world.y);
    window.SetFocus();
    window.Refresh(false);
}

void NewObjectState::OnLeaveWindow(wxMouseEvent& /*event*/)
{
    Show(false);
    GetWindow().Refresh(false);
}

void NewObjectState::OnMouseDown(wxMouseEvent& event)
{
    EditorWindow& window = GetWindow();
    if (event.RightDown()) {
        if (release)
            release();
        // This tool goes once the window's call of this handler returns.
        window.SetState(nullptr);
        return;
    }
    // Objects live in the main layer: without one there is nowhere to place them.
    if (!event.LeftDown() || !window.GetDocument().GetMainLayer())
        return;
    std::unique_ptr<GameObject> copy(static_cast<GameObject*>(CloneObject(*preview)));
    if (!copy)
        return;
    const Qel::Vector2 world = window.PixelToWorld({float(event.GetX()), float(event.GetY())});
    copy->SetWorldPosition(world.x, world.y);
    GameObject* placed = copy.release();
    window.AddObject(placed);
    window.GetUndoStack().Push(
        std::make_unique<NewObjectAction>(window.GetDocument(), window.GetActionListener(), placed));
    // The preview stays above what it placed.
    if (shown) {
        Show(false);
        Show(true);
    }
    window.Refresh(false);
}
