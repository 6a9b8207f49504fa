/*
 * Places copies of one graphic in the active layer, guided by a preview held by its visible middle
 * under the mouse. The constructor works out the offset from the graphic's position to that
 * middle. Motion, leaving the window and a change of layer all go through Follow, which moves the
 * preview and shows or hides it. A left press subtracts the same offset, so the copy lands just as
 * the preview would hang at that pixel.
 */
#include "Editor/Window/NewGraphicState.h"

#include "Editor/Common/LevelGraphics.h"
#include "Editor/Common/PlaceActions.h"
#include "Editor/Window/EditorWindow.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Scene.h"

#include <wx/event.h>

NewGraphicState::NewGraphicState(EditorWindow& window, std::unique_ptr<Qel::Graphic> preview,
                                 std::function<void()> release)
    : EditorState(window), preview(std::move(preview)), release(std::move(release))
{
    // The parameter of the same name has already been moved from, so the member is read through
    // this. A 100 by 40 graphic with empty bounds and pivot (0, 0) gives a grab of (50, 20); with
    // pivot (0.5, 0.5) it gives (0, 0).
    const Qel::Aabb2 bounds = GetGraphicBounds(*this->preview);
    const Qel::Vector2 size = this->preview->GetSize();
    const Qel::Vector2 pivot = this->preview->GetPivot();
    const Qel::Vector2 centre = bounds.IsEmpty() ? size * 0.5f : bounds.GetCenter();
    grab = centre - Qel::Vector2(size.x * pivot.x, size.y * pivot.y);
    window.SetFocus();
}

NewGraphicState::~NewGraphicState()
{
    EditorWindow& window = GetWindow();
    // The window may already show what a later tool gave it, so each pointer is cleared only while
    // it is still this preview, which is deleted right after this body.
    if (window.GetShownObject() == preview.get())
        window.ShowProperties(nullptr);
    if (window.GetPreview() == preview.get())
        window.SetPreview(nullptr);
}

Qel::Vector2 NewGraphicState::GrabInLayer() const
{
    const Qel::Vector2 scale = preview->GetScale();
    return {grab.x * scale.x, grab.y * scale.y};
}

bool NewGraphicState::Owns(const Qel::Object* object) const
{
    return object == preview.get();
}

void NewGraphicState::Activate()
{
    GetWindow().ShowProperties(preview.get());
}

void NewGraphicState::Follow(const Qel::Vector2& pixel)
{
    EditorWindow& window = GetWindow();
    mouse = pixel;
    const Layer* layer = window.GetActiveLayer();
    if (layer)
        preview->SetPosition(window.PixelToLayer(pixel, *layer) - GrabInLayer());
    window.SetPreview(shown && layer ? preview.get() : nullptr);
    window.Refresh(false);
}

void NewGraphicState::OnMotion(wxMouseEvent& event)
{
    shown = true;
    Follow({float(event.GetX()), float(event.GetY())});
    GetWindow().SetFocus();
}

void NewGraphicState::OnLeaveWindow(wxMouseEvent& /*event*/)
{
    shown = false;
    Follow(mouse);
}

void NewGraphicState::OnActiveLayerChanged()
{
    // Into the new active layer, under the mouse as before.
    Follow(mouse);
}

void NewGraphicState::OnMouseDown(wxMouseEvent& event)
{
    EditorWindow& window = GetWindow();
    if (event.RightDown()) {
        if (release)
            release();
        // This tool goes once the window's call of this handler returns.
        window.SetState(nullptr);
        return;
    }
    Layer* layer = window.GetActiveLayer();
    // A graphic goes into the active layer: without one, nothing is placed.
    if (!event.LeftDown() || !layer)
        return;
    const Qel::Vector2 pixel(float(event.GetX()), float(event.GetY()));
    // The clone stays owned here until the cast has succeeded, so one of another type is deleted
    // on return.
    std::unique_ptr<Qel::Actor> copy(preview->Clone());
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(copy.get());
    if (!graphic)
        return;
    copy.release();
    graphic->SetPosition(window.PixelToLayer(pixel, *layer) - GrabInLayer());
    layer->GetLevelGraphics()->GetChildren().InsertAt(0, graphic);
    graphic->Advance(0);
    window.GetUndoStack().Push(std::make_unique<NewLevelGraphicAction>(window.GetActionListener(), graphic, layer));
    window.Refresh(false);
}
