#pragma once
// The layer commands' actions: swapping two layers, adding or deleting one, and shrinking every
// grid to its painted cells.

#include "Editor/Common/Action.h"

#include "QelEngine/Common/Aabb2.h"

#include <cstdint>
#include <memory>
#include <vector>

class LevelDocument;

// Swaps the layers at a and b when made; b becomes active, and a again on undo.
class SwapLayersAction : public Action {
public:
    SwapLayersAction(LevelDocument& document, ActionListener& listener, size_t a, size_t b);
    void Undo() override;
    void Redo() override;

private:
    void Swap(size_t from, size_t to);

    LevelDocument& m_document;
    ActionListener& m_listener;
    size_t m_a;
    size_t m_b;
};

// Adds a layer at the end of the list (create), or deletes the given one from its place; undo
// puts a deleted layer back at the index it had. The action owns the layer while it is out.
class CreateDeleteLayerAction : public Action {
public:
    // Create: takes the new layer. Delete: layer must be one of the document's.
    CreateDeleteLayerAction(LevelDocument& document, ActionListener& listener, std::unique_ptr<Layer> layer);
    CreateDeleteLayerAction(LevelDocument& document, ActionListener& listener, Layer* layer);
    void Undo() override;
    void Redo() override;

private:
    void Insert();
    void Remove();

    LevelDocument& m_document;
    ActionListener& m_listener;
    Layer* m_layer;
    std::unique_ptr<Layer> m_owned;
    size_t m_index;
    int32_t m_tag = 0;
    bool m_create;
};

// Made right before the shrink and told after it: each layer's tile rectangle before and after.
class ShrinkUnusedSpaceAction : public Action {
public:
    ShrinkUnusedSpaceAction(LevelDocument& document, ActionListener& listener);
    void RecordAfter();
    void Undo() override;
    void Redo() override;

private:
    void Apply(const std::vector<Qel::IntAabb2>& rects);

    LevelDocument& m_document;
    ActionListener& m_listener;
    std::vector<Qel::IntAabb2> m_before;
    std::vector<Qel::IntAabb2> m_after;
};
