/*
 * Moves the selected items with the mouse by setting each to the current mouse point plus the
 * offset it had at the press. The constructor fills either the graphics or the objects, Motion
 * moves that list and Finish hands the result to the history. The selection must stay as it was
 * during the drag, because Motion asks it again for the layer to choose the list.
 */
#include "Editor/Common/SelectionDrag.h"

#include "Editor/Common/GameObject.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/LevelSelection.h"
#include "Editor/Common/LevelView.h"
#include "Editor/Common/UndoStack.h"

#include "QelEngine/Common/Graphic.h"

SelectionDrag::SelectionDrag(LevelDocument& document, LevelSelection& selection, LevelView& view,
                             ActionListener& listener, const Qel::Vector2& pressPixel)
    : m_document(document), m_selection(selection), m_view(view), m_listener(listener)
{
    if (Layer* layer = selection.GetLayer()) {
        const Qel::Vector2 anchor = view.PixelToLayer(pressPixel, *layer);
        for (Qel::Graphic* graphic : selection.GetGraphics())
            m_graphics.emplace_back(graphic, graphic->GetPosition() - anchor);
        return;
    }
    const Qel::Vector2 anchor = view.PixelToWorld(pressPixel);
    for (const auto& entry : document.GetObjects())
        if (entry.item->IsSelected())
            m_objects.emplace_back(entry.item, entry.item->GetWorldPosition() - anchor);
}

void SelectionDrag::Motion(const Qel::Vector2& pixel)
{
    // The action is made at the first motion, while the items still stand at their old positions;
    // a press without motion makes none.
    if (!m_action) {
        std::vector<GameObject*> objects;
        for (const auto& [object, offset] : m_objects)
            objects.push_back(object);
        std::vector<Qel::Graphic*> graphics;
        for (const auto& [graphic, offset] : m_graphics)
            graphics.push_back(graphic);
        m_action = std::make_unique<DragAction>(m_listener, objects, graphics);
    }
    if (Layer* layer = m_selection.GetLayer()) {
        const Qel::Vector2 point = m_view.PixelToLayer(pixel, *layer);
        for (const auto& [graphic, offset] : m_graphics)
            graphic->SetPosition(point + offset);
        return;
    }
    // The mouse point is clamped, not the objects: with bounds ending at 800, a mouse at 900 puts
    // an object with offset 30 at 830.
    const Qel::Vector2 point = m_document.GetSceneBounds().Clamp(m_view.PixelToWorld(pixel));
    for (const auto& [object, offset] : m_objects) {
        const Qel::Vector2 to = point + offset;
        object->SetWorldPosition(to.x, to.y);
    }
}

bool SelectionDrag::Finish(UndoStack& history)
{
    if (!m_action)
        return false;
    m_action->RecordNewPositions();
    // A drag that ends where it began is dropped, and the history is left as it is.
    if (!m_action->HasMoved())
        return false;
    history.Push(std::move(m_action));
    return true;
}
