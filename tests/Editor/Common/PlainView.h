#pragma once
// A level view without a window, for the tools' tests: pixels map to the world through a render
// view of the given size, at zoom 1 as the level window has it (a level pixel to a pixel, 256 to a
// game unit), with the world's point (0, 0) at its top left; every layer is shown but those marked
// hidden, and the object whose properties were asked for is remembered.

#include "Editor/Common/LayerViewport.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/LevelView.h"
#include "Editor/Common/RenderView.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include <vector>

namespace EditorTest {

class PlainView : public LevelView {
public:
    PlainView(LevelDocument& document, Qel::IntVector2 size) : document(document)
    {
        view.Resize(size);
        view.SetViewCenter(Pixels::ToGameUnits(Qel::Vector2{float(size.x) / 2, float(size.y) / 2}));
    }
    Qel::Vector2 PixelToWorld(const Qel::Vector2& pixel) const override { return view.ScreenToWorld(pixel.x, pixel.y); }
    Qel::Vector2 PixelToLayer(const Qel::Vector2& pixel, const Layer& layer) const override
    {
        return LayerViewport(layer, view.GetVisibleRect()).ScreenToLayer(pixel, view.GetClientSize());
    }
    bool IsLayerShown(int index) const override { return size_t(index) >= hidden.size() || !hidden[size_t(index)]; }
    void MakeLayerActive(Layer* layer) override
    {
        for (size_t i = 0; i < document.GetLayerCount(); ++i)
            if (document.GetLayer(i) == layer)
                document.SetActiveLayerIndex(int(i));
    }
    void ShowProperties(Qel::Object* object) override { shown = object; }
    Qel::Object* GetShownObject() const override { return shown; }

    LevelDocument& document;
    RenderView view{true, Pixels::PerGameUnit};
    // Layers by index; those past its end are shown.
    std::vector<bool> hidden;
    Qel::Object* shown = nullptr;
};

} // namespace EditorTest
