#pragma once
// One change to a level, already made when it is recorded, that takes itself back and makes
// itself again. The undo stack owns the actions; an action that holds items out of the level
// (deleted objects, graphics, a layer) deletes them with itself.

class Action {
public:
    virtual ~Action() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

class Layer;

// What shows the level besides the document: the level window and the property pane. The actions
// tell it what they changed; a document without a window hears nothing.
class ActionListener {
public:
    virtual ~ActionListener() = default;
    // The layer list changed (order, count or the active layer).
    virtual void OnLayersChanged() {}
    // A layer command made a layer the active one (a new layer, one moved, one put back): a pane
    // shows it.
    virtual void OnLayerActivated() {}
    // Items left the level: a selection that held them, or a pane that showed them, lets go.
    virtual void OnItemsRemoved() {}
    // Values of the level changed in place: a pane refreshes what it shows.
    virtual void OnValuesChanged() {}
    // Tiles changed inside a layer's grid, whose rectangle stayed: only the view shows it.
    virtual void OnTilesChanged() {}
};
