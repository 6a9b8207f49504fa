/*
 * Turns mouse presses, boxes and the clipboard into changes of the selection and the level.
 * MouseDown picks what lies under the pointer and says how the window should go on; Motion and
 * LeftUp follow the press through to a single selection or a box. Selected objects carry their own
 * flag, with m_objectsSelected as a summary, while selected graphics are kept in the
 * LevelSelection together with their one layer. Deleting and pasting change the level first and
 * then push the finished action onto the history.
 */
#include "Editor/Common/SelectionTool.h"

#include "Editor/Common/Clipboard.h"
#include "Editor/Common/CreateDeleteAction.h"
#include "Editor/Common/GameObject.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/LevelGraphics.h"
#include "Editor/Common/LevelSelection.h"
#include "Editor/Common/LevelView.h"
#include "Editor/Common/UndoStack.h"
#include "Editor/Common/VisualBody.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Scene.h"

#include <cmath>

namespace {

// The box two points span, in any order.
Qel::Aabb2 Span(const Qel::Vector2& a, const Qel::Vector2& b)
{
    Qel::Aabb2 box;
    box.Set(a, b);
    return box;
}

// The middle of what the graphic shows, in its parent's coordinates; its position when it shows
// nothing.
Qel::Vector2 ShownCentre(const Qel::Graphic& graphic)
{
    const Qel::Aabb2 bounds = GetGraphicBounds(graphic);
    if (bounds.IsEmpty())
        return graphic.GetPosition();
    return graphic.GetLocalTransform().TransformPoint(bounds.GetCenter());
}

} // namespace

SelectionTool::SelectionTool(LevelDocument& document, LevelSelection& selection, LevelView& view,
                             ActionListener& listener, UndoStack& history)
    : m_document(document), m_selection(selection), m_view(view), m_listener(listener), m_history(history)
{
}

// A missing, locked or hidden layer takes part in neither clicks nor boxes.
bool SelectionTool::IsPickable(int index) const
{
    const Layer* layer = m_document.GetLayer(size_t(index));
    return layer && !layer->IsLocked() && m_view.IsLayerShown(index);
}

SelectionTool::Press SelectionTool::MouseDown(const Qel::Vector2& pixel, bool left, bool ctrl)
{
    m_pressPixel = pixel;
    m_mousePixel = pixel;
    // With ctrl the press extends what is selected, so the kind already selected decides what may
    // be picked: selected graphics rule out objects, and selected objects rule out graphics.
    const bool ctrlWithGraphics = ctrl && m_selection.GetLayer();
    const bool ctrlWithObjects = ctrl && m_objectsSelected;
    GameObject* object = nullptr;
    Qel::Graphic* graphic = nullptr;
    Layer* graphicLayer = nullptr;
    // The layer with the lowest index wins, and the search ends at the first hit. In the main
    // layer an object is tried before the layer's graphics.
    for (int i = 0; i < int(m_document.GetLayerCount()) && !object && !graphic; ++i) {
        if (!IsPickable(i))
            continue;
        Layer* layer = m_document.GetLayer(size_t(i));
        if (layer == m_document.GetMainLayer() && !ctrlWithGraphics)
            object = PickObject(m_view.PixelToWorld(pixel));
        if (object || ctrlWithObjects)
            continue;
        // With ctrl and graphics selected, only their own layer is searched, as a selection of
        // graphics belongs to one layer.
        if (!ctrl || !m_selection.GetLayer() || m_selection.GetLayer() == layer) {
            graphic = PickGraphic(m_view.PixelToLayer(pixel, *layer), *layer);
            graphicLayer = layer;
        }
    }

    if (object) {
        // Pressing an object that is already selected keeps the other objects selected, so that
        // they can be dragged together; LeftUp narrows the selection to the pressed one later.
        if (object->IsSelected() || ctrl) {
            if (m_selection.GetLayer())
                ClearSelection();
        } else {
            ClearSelection();
        }
        SelectObject(object);
        if (!left)
            return Press::ObjectMenu;
        // Set after the calls to ClearSelection above, which reset it to null.
        m_pressed = object;
        return Press::Object;
    }
    if (graphic) {
        if (m_selection.Contains(graphic) || ctrl) {
            // Also true when no graphics are selected yet, since the layer is then null.
            if (m_selection.GetLayer() != graphicLayer)
                ClearSelection();
        } else {
            ClearSelection();
        }
        m_selection.Add(graphic, graphicLayer);
        m_view.ShowProperties(graphic);
        m_view.MakeLayerActive(graphicLayer);
        return left ? Press::DragGraphic : Press::GraphicMenu;
    }
    if (!ctrl)
        ClearSelection();
    // Only a left press on empty ground starts a box. With ctrl the earlier selection is still
    // there and the box adds to it.
    m_boxSelecting = left;
    return Press::Nothing;
}

void SelectionTool::SelectObject(GameObject* object)
{
    object->SetSelected(true);
    m_view.ShowProperties(object);
    m_objectsSelected = true;
    if (Layer* main = m_document.GetMainLayer())
        m_view.MakeLayerActive(main);
}

bool SelectionTool::Motion(const Qel::Vector2& pixel)
{
    m_mousePixel = pixel;
    // Measured on each axis separately from the press: a move of exactly DragThreshold is not yet
    // a drag. Without a pressed object the answer is false, so a box never starts a drag of
    // objects.
    return m_pressed && (std::fabs(pixel.x - m_pressPixel.x) > DragThreshold ||
                         std::fabs(pixel.y - m_pressPixel.y) > DragThreshold);
}

void SelectionTool::LeftUp(bool ctrl)
{
    if (m_boxSelecting) {
        SelectByBox();
    } else if (m_pressed && !ctrl) {
        // The pressed object alone; the pane keeps showing it.
        GameObject* pressed = m_pressed;
        // Works on the local copy, because ClearSelection sets m_pressed to null.
        ClearSelection(pressed);
        SelectObject(pressed);
    }
    m_pressed = nullptr;
    m_boxSelecting = false;
}

// Both corners are kept as pixels and converted on each call, since SelectByBox needs the same
// corners in the coordinates of each layer.
Qel::Aabb2 SelectionTool::GetBox() const
{
    return Span(m_view.PixelToWorld(m_pressPixel), m_view.PixelToWorld(m_mousePixel));
}

void SelectionTool::SelectByBox()
{
    // Taken before the loop sets the flag itself; objects selected earlier keep the box from
    // adding graphics.
    const bool objectsAtStart = m_objectsSelected;
    for (int i = 0; i < int(m_document.GetLayerCount()); ++i) {
        if (!IsPickable(i))
            continue;
        Layer* layer = m_document.GetLayer(size_t(i));
        if (layer == m_document.GetMainLayer() && !m_selection.GetLayer()) {
            const Qel::Aabb2 box = GetBox();
            bool any = false;
            for (const auto& entry : m_document.GetObjects()) {
                GameObject* object = entry.item;
                // An object counts by its position alone, however large its visual is; a graphic
                // counts by the middle of what it shows.
                if (!box.Contains(object->GetWorldPosition()))
                    continue;
                object->SetSelected(true);
                m_objectsSelected = true;
                // Only an empty pane is filled, so of several boxed objects the first one found is
                // shown.
                if (!m_view.GetShownObject())
                    m_view.ShowProperties(object);
                any = true;
            }
            // The first layer that yields something ends the search, which keeps objects and
            // graphics, or graphics of two layers, from being mixed.
            if (any)
                return;
        }
        if (objectsAtStart || (m_selection.GetLayer() && m_selection.GetLayer() != layer))
            continue;
        const Qel::Aabb2 box = Span(m_view.PixelToLayer(m_pressPixel, *layer), m_view.PixelToLayer(m_mousePixel, *layer));
        bool any = false;
        for (const auto& entry : layer->GetLevelGraphics()->GetChildren()) {
            auto* graphic = Qel::DynamicCast<Qel::Graphic>(entry.item);
            // Graphics selected before the box do not count as found.
            if (!graphic || m_selection.Contains(graphic) || !box.Contains(ShownCentre(*graphic)))
                continue;
            const bool first = !m_selection.GetLayer();
            m_selection.Add(graphic, layer);
            if (first)
                m_view.MakeLayerActive(layer);
            if (!m_view.GetShownObject())
                m_view.ShowProperties(graphic);
            any = true;
        }
        if (any)
            return;
    }
}

bool SelectionTool::HasSelection() const
{
    if (m_selection.GetLayer() && !m_selection.GetGraphics().empty())
        return true;
    // Asks the objects' own flags, as GetSelectedObjects does, and not m_objectsSelected.
    for (const auto& entry : m_document.GetObjects())
        if (entry.item->IsSelected())
            return true;
    return false;
}

void SelectionTool::ClearSelection(const GameObject* kept)
{
    Qel::Object* shown = m_view.GetShownObject();
    // Only a game object or a graphic is taken off the pane; anything else shown there stays. The
    // kept object is spared here alone, as the loop below deselects it like the rest, so LeftUp
    // selects it again.
    if (shown != kept && (Qel::DynamicCast<GameObject>(shown) || Qel::DynamicCast<Qel::Graphic>(shown)))
        m_view.ShowProperties(nullptr);
    for (const auto& entry : m_document.GetObjects())
        entry.item->SetSelected(false);
    m_pressed = nullptr;
    m_selection.Clear();
    m_objectsSelected = false;
}

std::vector<GameObject*> SelectionTool::GetSelectedObjects() const
{
    std::vector<GameObject*> selected;
    for (const auto& entry : m_document.GetObjects())
        if (entry.item->IsSelected())
            selected.push_back(entry.item);
    return selected;
}

GameObject* SelectionTool::PickObject(const Qel::Vector2& world) const
{
    const GameObjectCollection& objects = m_document.GetObjects();
    // Goes from the last object to the first, so the one added last wins where objects overlap.
    // The test comes before the decrement: three objects give 2, 1, 0, and an empty collection
    // gives no step.
    for (uint32_t i = objects.GetCount(); i-- > 0;)
        if (objects.Get(i)->HitTest(world))
            return objects.Get(i);
    return nullptr;
}

Qel::Graphic* SelectionTool::PickGraphic(const Qel::Vector2& layerPoint, const Layer& layer) const
{
    // Graphics go the other way, from the first child on, which is where Paste inserts new ones.
    for (const auto& entry : layer.GetLevelGraphics()->GetChildren()) {
        auto* graphic = Qel::DynamicCast<Qel::Graphic>(entry.item);
        if (graphic && HitTestBody(*graphic, layerPoint))
            return graphic;
    }
    return nullptr;
}

void SelectionTool::DeleteSelection()
{
    const std::vector<GameObject*> objects = GetSelectedObjects();
    std::vector<Qel::Actor*> graphics;
    if (m_selection.GetLayer())
        graphics.assign(m_selection.GetGraphics().begin(), m_selection.GetGraphics().end());
    // Nothing to delete records nothing, so the redo history stays.
    if (objects.empty() && graphics.empty())
        return;
    m_view.ShowProperties(nullptr);
    // Made while the selection still holds its layer and graphics. The last argument is false for
    // a deletion and true for a creation, as in Paste.
    auto action = std::make_unique<CreateDeleteAction>(m_document, m_listener, objects, m_selection.GetLayer(),
                                                       graphics, false);
    // The action carries out the deletion itself before it is pushed.
    action->Remove();
    m_history.Push(std::move(action));
    // The pointers into the removed items are dropped, so that a later motion or release does not
    // act on them.
    m_pressed = nullptr;
    m_selection.Clear();
    m_objectsSelected = false;
}

std::unique_ptr<Qel::MemoryStream> SelectionTool::CopySelection() const
{
    const std::vector<GameObject*> selected = GetSelectedObjects();
    const std::vector<const GameObject*> objects(selected.begin(), selected.end());
    std::vector<const Qel::Graphic*> graphics;
    if (m_selection.GetLayer())
        graphics.assign(m_selection.GetGraphics().begin(), m_selection.GetGraphics().end());
    return WriteClipboard(objects, graphics);
}

bool SelectionTool::Paste(Qel::Stream& clipboard, std::string& error)
{
    // Every check that can refuse the paste comes before ClearSelection, so a refused paste leaves
    // the level and the selection untouched.
    Layer* active = m_document.GetActiveLayer();
    if (!active) {
        error = "Nothing to paste into: the level has no active layer";
        return false;
    }
    ClipboardContent content;
    if (!ReadClipboard(clipboard, content, error)) {
        error = "The clipboard does not read: " + error;
        return false;
    }
    if (!content.objects.empty() && !m_document.GetMainLayer()) {
        error = "Objects need a main layer to go to";
        return false;
    }
    if (content.objects.empty() && content.graphics.empty()) {
        error = "The clipboard is empty";
        return false;
    }
    ClearSelection();

    std::vector<GameObject*> objects;
    Qel::Vector2 sum;
    for (auto& object : content.objects) {
        object->SetSelected(true);
        sum += object->GetWorldPosition();
        // The plain pointer is noted before release hands the object to the document, as it is
        // needed for the move and for the action.
        objects.push_back(object.get());
        m_document.AddObject(object.release());
    }
    if (!objects.empty()) {
        // Moves the group so that its mean position lands on the mouse, keeping the distances
        // within it. Objects at x 2 and 6 have the mean 4; with the mouse at 10 both move by 6, to
        // 8 and 12.
        const Qel::Vector2 by = m_view.PixelToWorld(m_mousePixel) - sum / float(objects.size());
        for (GameObject* object : objects) {
            const Qel::Vector2 to = object->GetWorldPosition() + by;
            object->SetWorldPosition(to.x, to.y);
        }
        m_objectsSelected = true;
    }

    std::vector<Qel::Actor*> graphics;
    Qel::ActorCollection& children = active->GetLevelGraphics()->GetChildren();
    sum = {};
    for (auto& owned : content.graphics) {
        Qel::Graphic* graphic = owned.release();
        // The base path has to be in place before LoadSources uses it.
        graphic->SetBasePath(Qel::Actor::RootBasePath);
        graphic->LoadSources();
        graphic->PlayFromFrame(0);
        m_selection.Add(graphic, active);
        // Each graphic goes in at index 0, ahead of the layer's existing ones, so PickGraphic
        // tries the pasted ones first.
        children.InsertAt(0, graphic);
        // Advanced by no time before ShownCentre measures it, the same order SceneCache keeps for
        // a scene.
        graphic->Advance(0);
        sum += ShownCentre(*graphic);
        graphics.push_back(graphic);
    }
    if (!graphics.empty()) {
        // Uses layer coordinates, which are also those of ShownCentre for a child of the layer's
        // graphics.
        const Qel::Vector2 by = m_view.PixelToLayer(m_mousePixel, *active) - sum / float(graphics.size());
        for (Qel::Actor* actor : graphics) {
            // The cast holds because the list was filled from graphics only.
            auto* graphic = static_cast<Qel::Graphic*>(actor);
            graphic->SetPosition(graphic->GetPosition() + by);
        }
    }
    // Made after the move, so that the action is given the items at their final positions.
    m_history.Push(std::make_unique<CreateDeleteAction>(m_document, m_listener, objects, graphics.empty() ? nullptr : active,
                                                        graphics, true));
    m_listener.OnValuesChanged();
    error.clear();
    return true;
}

void SelectionTool::RestoreSize()
{
    for (Qel::Graphic* graphic : m_selection.GetGraphics()) {
        // An image goes back to the size of its content; any other graphic gets the scene scale
        // for 1, the same scale SeaSerpent gives its visual.
        if (auto* image = Qel::DynamicCast<Qel::Image>(graphic))
            image->SetSize(image->GetContentBounds());
        else
            graphic->SetScale(Pixels::SceneScale(1.0f));
    }
    m_view.RefreshProperties();
}
