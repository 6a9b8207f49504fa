/*
 * Moves recorded objects and graphics out of a level and back in, for both paste and delete. Undo
 * of a paste and redo of a delete call Remove; the opposite cases call Restore. The two must
 * alternate, since m_ownsItems says who holds the items and each asserts its state. The listener
 * is told after each move.
 */
#include "Editor/Common/CreateDeleteAction.h"

#include "Editor/Common/GameObject.h"
#include "Editor/Common/LevelDocument.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"

#include <algorithm>

CreateDeleteAction::CreateDeleteAction(LevelDocument& document, ActionListener& listener,
                                       const std::vector<GameObject*>& objects, Layer* layer,
                                       const std::vector<Qel::Actor*>& graphics, bool create)
    : m_document(document), m_listener(listener), m_layer(layer), m_create(create), m_ownsItems(false)
{
    // Indexes are read while the items are still in the level, so the action must be built before
    // anything is removed.
    for (GameObject* object : objects)
        m_objects.push_back({object, document.GetObjects().GetIndex(object)});
    QEL_ASSERT(graphics.empty() || layer);
    for (Qel::Actor* graphic : graphics)
        m_graphics.push_back({graphic, layer->GetLevelGraphics()->GetChildren().GetIndex(graphic)});
    // Ascending order lets Restore insert one by one: for items from places 1 and 3, putting 1
    // back first makes index 3 right again.
    const auto byIndex = [](const auto& a, const auto& b) { return a.index < b.index; };
    std::sort(m_objects.begin(), m_objects.end(), byIndex);
    std::sort(m_graphics.begin(), m_graphics.end(), byIndex);
}

CreateDeleteAction::~CreateDeleteAction()
{
    // Items inside the level belong to the level, so they are deleted here only while they are
    // out.
    if (!m_ownsItems)
        return;
    for (const auto& entry : m_objects)
        delete entry.item;
    for (const auto& entry : m_graphics)
        delete entry.item;
}

void CreateDeleteAction::Remove()
{
    QEL_ASSERT(!m_ownsItems);
    for (const auto& entry : m_objects) {
        // Deselected before leaving, so an object does not come back still marked as selected.
        entry.item->SetSelected(false);
        m_document.RemoveObject(entry.item);
    }
    // From the last, so each index still names its graphic.
    for (auto it = m_graphics.rbegin(); it != m_graphics.rend(); ++it)
        (void)m_layer->GetLevelGraphics()->GetChildren().RemoveAt(it->index);
    m_ownsItems = true;
    m_listener.OnItemsRemoved();
}

void CreateDeleteAction::Restore()
{
    QEL_ASSERT(m_ownsItems);
    GameObjectCollection& collection = m_document.GetObjects();
    // With graphics alone, the object visuals need no relisting.
    if (!m_objects.empty()) {
        // The visuals are listed again in collection order, so the drawing order follows it.
        for (uint32_t i = 0; i < collection.GetCount(); ++i)
            collection.Get(i)->SetParentScene(nullptr);
        for (const auto& entry : m_objects)
            collection.InsertAt(entry.index, entry.item);
        for (uint32_t i = 0; i < collection.GetCount(); ++i)
            collection.Get(i)->SetParentScene(&m_document.GetObjectVisuals());
    }
    for (const auto& entry : m_graphics)
        m_layer->GetLevelGraphics()->GetChildren().InsertAt(entry.index, entry.item);
    m_ownsItems = false;
    m_listener.OnValuesChanged();
}

void CreateDeleteAction::Undo()
{
    if (m_create)
        Remove();
    else
        Restore();
}

void CreateDeleteAction::Redo()
{
    if (m_create)
        Restore();
    else
        Remove();
}
