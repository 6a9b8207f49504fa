#pragma once
// The parallax layers round a level's main layer: the open water far behind, rock spires, arches
// and light shafts behind the caves, kelp and coral nearer, and a sparse layer of fronds and
// drifting plankton in front. Each stage has its own palette, given as the layers' colours over
// pictures drawn pale. The layers behind move slower than the camera, the one in front faster; none
// has a tile grid, so nothing in them collides.

#include "Random.h"

#include "src/Common/Layer.h"

#include "QelEngine/Common/Scene.h"

#include <memory>
#include <vector>

namespace LevelMaker {

struct SceneryLayer {
    std::unique_ptr<Layer> layer;
    // The layer's graphics, positions in game units.
    std::unique_ptr<Qel::Scene> graphics;
};

class Scenery {
public:
    // width and height: the level's size in world units.
    Scenery(int stage, double width, double height, Random& random);

    // The layers in front of the main layer, then those behind it, each in file order.
    std::vector<SceneryLayer>& Front() { return m_front; }
    std::vector<SceneryLayer>& Behind() { return m_behind; }
    // The main layer's tint and its plankton.
    void DressMain(Layer& main) const;
    // The name of the tile material of the stage's level (its tileset).
    static const char* Material(int stage, int number);

private:
    struct Palette;
    static const Palette& PaletteOf(int stage);

    SceneryLayer MakeLayer(const char* name, float speed, uint32_t color) const;
    // One picture of the data folder's LandscapeElements at a world point, its pixel size scaled to
    // the given world size.
    void Place(SceneryLayer& layer, const char* picture, double pixelsWide, double pixelsHigh, double x, double y,
               double unitsWide, double unitsHigh, uint32_t color = 0xFFFFFFFFu, float rotation = 0.0f) const;
    static void AddPlankton(Layer& layer, int count, float scale, float alpha);

    void Water(SceneryLayer& layer);
    void Rocks(SceneryLayer& layer, Random& random);
    void Growth(SceneryLayer& layer, Random& random);
    void Fronds(SceneryLayer& layer, Random& random);

    const Palette& m_palette;
    double m_width;
    double m_height;
    std::vector<SceneryLayer> m_front;
    std::vector<SceneryLayer> m_behind;
};

} // namespace LevelMaker
