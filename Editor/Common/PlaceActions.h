#pragma once
// The placing tools' steps of the history: one game object added to the level, and one level
// graphic put first into a layer's graphics. Each is made once the item is in; while undone, the
// action owns the item and deletes it with itself.

#include "Editor/Common/Action.h"

namespace Qel {
class Graphic;
}

class GameObject;
class Layer;
class LevelDocument;

class NewObjectAction : public Action {
public:
    NewObjectAction(LevelDocument& document, ActionListener& listener, GameObject* object);
    ~NewObjectAction() override;
    NewObjectAction(const NewObjectAction&) = delete;
    NewObjectAction& operator=(const NewObjectAction&) = delete;
    void Undo() override;
    void Redo() override;

private:
    LevelDocument& m_document;
    ActionListener& m_listener;
    GameObject* m_object;
    bool m_owns = false;
};

class NewLevelGraphicAction : public Action {
public:
    // The graphic is the layer's first.
    NewLevelGraphicAction(ActionListener& listener, Qel::Graphic* graphic, Layer* layer);
    ~NewLevelGraphicAction() override;
    NewLevelGraphicAction(const NewLevelGraphicAction&) = delete;
    NewLevelGraphicAction& operator=(const NewLevelGraphicAction&) = delete;
    void Undo() override;
    void Redo() override;

private:
    ActionListener& m_listener;
    Qel::Graphic* m_graphic;
    Layer* m_layer;
    bool m_owns = false;
};
