#pragma once
// One of a level's parallax layers: it draws its part of the world through a projection of its
// own that follows the camera at the layer's speed and scale, so far layers move slower. It holds
// the level graphics placed in it, the render queue of the game objects living in it, its tile
// grid and a field of floating debris. The main layer is the one the game objects and collision
// use.
//
// Its children, from the first (drawn last, on top) to the last: "Debris", "LevelGraphics",
// "GameObjects", "TileRenderer". The tiles are drawn first, then the objects, then the level
// graphics, then the debris.

#include "src/Common/CustomProjection.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/RTTIClass.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel {
class Scene;
class Stream;
} // namespace Qel

class Debris;
class OcclusionCircle;
class RenderQueue;
class TileGrid;
class TileRenderer;

class Layer : public Qel::RTTIClass<Layer, CustomProjection> {
public:
    static constexpr std::string_view ClassName = "Layer";
    // The debris picture a new layer of the editor starts with.
    static constexpr const char* DefaultDebrisImage = "Data\\Particles\\Plankton_01.png";

    Layer();
    ~Layer() override;

    // The archive forms stay callable beside the stream forms below.
    using CustomProjection::Read;
    using CustomProjection::Write;

    // Reads one layer record at the stream's position (and the tile-grid block behind it when
    // the record says so) and leaves the stream behind them; archiveName names the file in
    // errors. A lexer of the caller's on the same stream lets go of it first (ReleaseStream). A
    // record that is not a "Layer" or holds a field of another name is an archive error
    // (ArchiveError.h), as is a bad tile-grid block; LevelFileReader::ReadLayer reports it as a
    // LevelFileError.
    void Read(Qel::Stream& stream, const std::string& archiveName);
    // Replaces the grid by the block at the stream's position.
    void ReadTileGrid(Qel::Stream& stream, const std::string& sourceName = {});
    // The record as the reader takes it, each value only when it differs from the default, and
    // the grid's block behind it.
    void Write(Qel::Stream& stream) const;
    // A copy through the writer and the reader, with the level graphics copied too; the copy is
    // neither main nor locked.
    std::unique_ptr<Layer> Duplicate() const;

    // The side of a cell, in game units: the grid's cell size, kept while the layer has no grid.
    float GetTileSize() const { return m_tileSize; }
    // Refuses (with the reason, whose sizes are level pixels as the editor shows them) a size whose
    // cell the reader would refuse: zero, negative, not finite or too small to write; an empty text
    // when done. The grid, when there is one, takes the new cell size.
    std::string SetTileSize(float tileSize);
    // Gives the layer a grid over the cells of the rectangle (inclusive), keeping the cells of the
    // old grid that the new one covers at their places; a rectangle less than 2 cells wide or
    // high removes the grid. A rectangle the reader would refuse (too many cells, or too far from
    // the origin) changes nothing; the reason is returned, an empty text when done.
    std::string SetTileLayerRect(const Qel::IntAabb2& cells);

    bool IsMain() const { return m_main; }
    void SetMain(bool main) { m_main = main; }
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    float GetSpeedFactor() const { return m_speedFactor; }
    void SetSpeedFactor(float speedFactor) { m_speedFactor = speedFactor; }
    float GetGlobalScale() const { return m_globalScale; }
    void SetGlobalScale(float globalScale) { m_globalScale = globalScale; }
    const Qel::Vector2& GetOffset() const { return m_offset; }
    void SetOffset(const Qel::Vector2& offset) { m_offset = offset; }
    Qel::Color GetColor() const { return m_color; }
    // Tints the level graphics, the tiles and the debris.
    void SetColor(Qel::Color color);
    Qel::Color GetObjectsColor() const { return m_objectsColor; }
    // Tints the game objects.
    void SetObjectsColor(Qel::Color color);

    // A point of the world (the main layer's coordinates) in the layer's own coordinates, and
    // back: world = (layer x global scale + offset) / speed factor.
    Qel::Vector2 ViewToLayer(float x, float y) const;
    Qel::Vector2 LayerToView(float x, float y) const;

    Debris* GetDebris() const { return m_debris; }
    Qel::Scene* GetLevelGraphics() const { return m_levelGraphics; }
    RenderQueue* GetGameObjects() const { return m_gameObjects; }
    TileRenderer* GetTileRenderer() const { return m_tileRenderer; }
    // Null without a tile layer.
    TileGrid* GetGrid() const { return m_grid.get(); }
    // The grid's cells, offset to offset + size - 1; all 0 without a grid.
    const Qel::IntAabb2& GetGridExtent() const { return m_gridExtent; }

    // Places the layer for this frame: its view of the camera rectangle (centre, width and
    // height), the debris window, the tiles to draw and the level graphics to cull.
    void SetView(float cameraX, float cameraY, float viewWidth, float viewHeight, bool scaleBySpeed);
    // Draws the tiles and the plain images of the layer that lie in the world box.
    void RenderRegion(const Qel::RenderState& state, const Qel::Aabb2& box);

    // The occlusion circles of the level graphics, gathered again by every update.
    const std::vector<OcclusionCircle*>& GetOccluders() const { return m_occluders; }
    void AddOccluder(OcclusionCircle* circle) { m_occluders.push_back(circle); }
    // The world bounds last computed for each level graphic.
    const std::vector<Qel::Aabb2>& GetGraphicsBounds() const { return m_graphicsBounds; }

    void Update(int32_t timeMs) override;
    // A layer comes only from a level's layer list (Read): met anywhere else, as an actor of a
    // scene, it is bad content. Read as an actor, it would lose the children it is made of.
    void ReadFields(Qel::IArchive& archive) override;

private:
    // Graphics out of the view are skipped by the tree's update and drawing.
    void CullLevelGraphics();

    bool m_main = false;
    bool m_locked = false;
    float m_speedFactor = 1.0f;
    float m_globalScale = 1.0f;
    Qel::Vector2 m_offset{0.0f, 0.0f};
    Qel::Color m_color{0xFFFFFFFFu};
    Qel::Color m_objectsColor{0xFFFFFFFFu};
    float m_tileSize = 2.0f;
    std::unique_ptr<TileGrid> m_grid;
    Qel::IntAabb2 m_gridExtent{0, 0, 0, 0};
    Debris* m_debris = nullptr;
    Qel::Scene* m_levelGraphics = nullptr;
    RenderQueue* m_gameObjects = nullptr;
    TileRenderer* m_tileRenderer = nullptr;
    std::vector<OcclusionCircle*> m_occluders;
    std::vector<Qel::Aabb2> m_graphicsBounds;
};
