/*
 * Undoes and redoes the placing of an object or a level graphic. Ownership moves with the item:
 * the level has it while it is placed, the action while it is undone, and m_owns records which.
 * Undo and Redo must therefore alternate, as the asserts check.
 */
#include "Editor/Common/PlaceActions.h"

#include "Editor/Common/GameObject.h"
#include "Editor/Common/LevelDocument.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"

NewObjectAction::NewObjectAction(LevelDocument& document, ActionListener& listener, GameObject* object)
    : m_document(document), m_listener(listener), m_object(object)
{
}

NewObjectAction::~NewObjectAction()
{
    // Only an undone object is freed here; a placed one belongs to the document.
    if (m_owns)
        delete m_object;
}

void NewObjectAction::Undo()
{
    QEL_ASSERT(!m_owns);
    // Deselected before it leaves, so that a redo does not bring it back selected.
    m_object->SetSelected(false);
    m_document.RemoveObject(m_object);
    m_owns = true;
    m_listener.OnItemsRemoved();
}

void NewObjectAction::Redo()
{
    QEL_ASSERT(m_owns);
    m_document.AddObject(m_object);
    m_owns = false;
    m_listener.OnValuesChanged();
}

NewLevelGraphicAction::NewLevelGraphicAction(ActionListener& listener, Qel::Graphic* graphic, Layer* layer)
    : m_listener(listener), m_graphic(graphic), m_layer(layer)
{
}

NewLevelGraphicAction::~NewLevelGraphicAction()
{
    if (m_owns)
        delete m_graphic;
}

void NewLevelGraphicAction::Undo()
{
    QEL_ASSERT(!m_owns);
    // The index is looked up now, as it may have changed since the graphic was placed.
    Qel::ActorCollection& children = m_layer->GetLevelGraphics()->GetChildren();
    (void)children.RemoveAt(children.GetIndex(m_graphic));
    m_owns = true;
    m_listener.OnItemsRemoved();
}

void NewLevelGraphicAction::Redo()
{
    QEL_ASSERT(m_owns);
    // Goes back in as the first child, whatever its index was when it was removed.
    m_layer->GetLevelGraphics()->GetChildren().InsertAt(0, m_graphic);
    m_owns = false;
    m_listener.OnValuesChanged();
}
