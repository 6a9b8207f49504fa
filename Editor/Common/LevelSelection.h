#pragma once
// The level graphics a level window has selected, all of one layer (the selection layer). The
// selected game objects carry their own flag; this holds the graphics only.

#include <vector>

namespace Qel {
class Graphic;
}

class Layer;
class LevelDocument;

class LevelSelection {
public:
    const std::vector<Qel::Graphic*>& GetGraphics() const { return m_graphics; }
    // Null when no graphic is selected.
    Layer* GetLayer() const { return m_layer; }
    bool Contains(const Qel::Graphic* graphic) const;
    // Adds the graphic once; the layer becomes the selection layer.
    void Add(Qel::Graphic* graphic, Layer* layer);
    void Clear();
    // Lets go of what is no longer in the level: the layer when the document lost it, and each
    // graphic that is no longer a child of the layer's graphics.
    void Prune(const LevelDocument& document);

private:
    std::vector<Qel::Graphic*> m_graphics;
    Layer* m_layer = nullptr;
};
