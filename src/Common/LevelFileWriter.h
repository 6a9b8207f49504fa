#pragma once
// Writes a level file (".vql"), the form LevelFileReader reads: the scene whose children
// hold each layer's graphics (named "LayerGraphics"), the list of layer records, each followed by
// its tile-grid block, then the list of game objects, each by its class name with the properties
// whose text differs from a fresh instance's. The layer graphics are given as the layers hold them, with
// positions in game units; the file places them in pixels, 256 to a game unit. Their values go
// with five decimals where those read back as the same float, and with the digits that do
// elsewhere, so that a graphic's scale (a pixel's size in game units) comes back as it was.

#include <span>

namespace Qel {
class Object;
class Scene;
class Stream;
} // namespace Qel

class Layer;

void WriteLevelFile(Qel::Stream& stream, const Qel::Scene& layerGraphics, std::span<const Layer* const> layers,
                    std::span<const Qel::Object* const> objects);
