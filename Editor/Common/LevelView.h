#pragma once
// What the level's tools need of the window that shows the level: where its pixels land in the
// world and in each layer, which layers are shown, the active layer (the layers list follows it)
// and the object the property pane shows. The level window is one; the tools' tests use a view on
// a plain render view.

#include "QelEngine/Common/Vector2.h"

namespace Qel {
class Object;
}

class Layer;

class LevelView {
public:
    virtual ~LevelView() = default;
    virtual Qel::Vector2 PixelToWorld(const Qel::Vector2& pixel) const = 0;
    virtual Qel::Vector2 PixelToLayer(const Qel::Vector2& pixel, const Layer& layer) const = 0;
    virtual bool IsLayerShown(int index) const = 0;
    // The layer must be one of the level's.
    virtual void MakeLayerActive(Layer* layer) = 0;
    // The property pane shows the object (null: nothing).
    virtual void ShowProperties(Qel::Object* object) = 0;
    virtual Qel::Object* GetShownObject() const = 0;
    // The pane shows its object's values again.
    virtual void RefreshProperties() {}
};
