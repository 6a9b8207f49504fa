#pragma once
// One open level of the editor without its window: the layers in list order, the game objects,
// the active layer and the level file's path. It reads and writes the level file through the
// game's own reader and writer, so what it saves is what the game loads.
//
// Everything is held in game units, as the game holds it: object positions, level graphics (whose
// pixel positions in the file the reader and the writer convert) and tile sizes.
// Files are read and written under the project folder; the level path is relative to it.

#include "Editor/Common/GameObjectCollection.h"

#include "QelEngine/Common/Aabb2.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qel {
class Actor;
class Scene;
class Stream;
} // namespace Qel

class Layer;

class LevelDocument {
public:
    // The size of a new level's cells, in game units (512 level pixels).
    static constexpr float NewLayerTileSize = 2.0f;
    // The scene bounds of a level without tile grids, and the scroll margin round any level, in
    // game units (4096 level pixels).
    static constexpr float EmptySceneSize = 16.0f;
    static constexpr float ScrollMargin = 16.0f;

    explicit LevelDocument(std::string projectFolder);
    ~LevelDocument();
    LevelDocument(const LevelDocument&) = delete;
    LevelDocument& operator=(const LevelDocument&) = delete;

    // Layers ---------------------------------------------------------------------------------
    size_t GetLayerCount() const;
    Layer* GetLayer(size_t index) const;
    // The layer the objects live in; null before a level is made or loaded.
    Layer* GetMainLayer() const { return m_mainLayer; }
    // -1 for none.
    int GetActiveLayerIndex() const { return m_activeLayer; }
    // Null when the index names no layer.
    Layer* GetActiveLayer() const;
    void SetActiveLayerIndex(int index) { m_activeLayer = index; }
    // The parent of every layer, in list order.
    Qel::Scene& GetLayerScene() const { return *m_layerScene; }

    // The layer commands' changes, which the window's undoable actions make and take back.
    // The tag is the layer's entry tag in the layer scene (the window's hidden flag).
    void InsertLayer(std::unique_ptr<Layer> layer, size_t index, int32_t tag = 0);
    std::unique_ptr<Layer> TakeLayer(size_t index);
    void SwapLayers(size_t a, size_t b);
    // A new layer of that name without a grid; null for an empty name.
    static std::unique_ptr<Layer> MakeLayer(const std::string& name);
    // The default name of the next new layer: "Layer %d" with the count + 1.
    std::string GetNewLayerName() const;
    // Why the active layer cannot be deleted ("Can't delete main layer"), or an empty text.
    std::string WhyActiveLayerStays() const;
    // A copy of the active layer named "<name> copy"; null without an active layer.
    std::unique_ptr<Layer> DuplicateActiveLayer() const;

    // Every layer's tile rectangle, in list order.
    std::vector<Qel::IntAabb2> GetTileRects() const;
    // Cuts every grid down to its painted cells, one cell round them, in blocks of four; a layer
    // other than the main one with nothing painted loses its grid. The scene bounds follow.
    void ShrinkUnusedSpace();

    // Objects --------------------------------------------------------------------------------
    GameObjectCollection& GetObjects() { return m_objects; }
    const GameObjectCollection& GetObjects() const { return m_objects; }
    // Shows the object's visual with the others and adds it to the level.
    void AddObject(GameObject* object);
    // Takes it out of the level without deleting it.
    void RemoveObject(GameObject* object);
    // Where the view starts on a loaded level: the world position of the last avatar; none
    // without an avatar.
    std::optional<Qel::Vector2> FindStartViewCenter() const;
    // The scene the objects' visuals are in, which the window draws with the main layer.
    Qel::Scene& GetObjectVisuals() const { return *m_objectVisuals; }

    // Files ----------------------------------------------------------------------------------
    const std::string& GetProjectFolder() const { return m_projectFolder; }
    const std::string& GetLevelPath() const { return m_levelPath; }
    void SetLevelPath(const std::string& path) { m_levelPath = path; }

    // Adds a main layer "Main layer" with a grid of cellsX x cellsY cells of the tile size and
    // clears the level path. A grid or tile size the reader would refuse is refused: the reason
    // comes back and nothing changes; an empty text when done.
    std::string NewLevel(int cellsX, int cellsY, float tileSize);
    // Replaces the level by the file at the project-relative path (relative to the folder given,
    // when one is). A file that cannot be read is refused with a message naming the file and the
    // line, and the level stays as it was. On success, message holds what the user should hear of
    // the load (mended and unmendable tiles), else it is empty; the level path is the path read.
    bool LoadLevel(const std::string& path, std::string& message, const std::string& folder = std::string());
    // Writes the level file to the level path: into a temporary file beside it, renamed over the
    // old one once every byte is on the disk. False, with the system's reason, when that fails;
    // the old file is then as it was. An empty level path is refused. The temporary files of saves
    // that were killed half-way go first.
    bool SaveLevel(std::string& error);
    // The level file's text.
    void Write(Qel::Stream& stream) const;

    // The union of the grids' rectangles of the layers moving at more than 0.05 of the camera's
    // speed, in world units; 0, 0 to EmptySceneSize square when there is none.
    const Qel::Aabb2& UpdateSceneBounds();
    const Qel::Aabb2& GetSceneBounds() const { return m_sceneBounds; }

private:
    class FileContent;

    // Takes the loaded level's parts.
    void Replace(std::unique_ptr<Qel::Scene> layers, std::vector<std::unique_ptr<GameObject>> objects);

    std::string m_projectFolder;
    std::string m_levelPath;
    std::unique_ptr<Qel::Scene> m_layerScene;
    std::unique_ptr<Qel::Scene> m_objectVisuals;
    Layer* m_mainLayer = nullptr;
    int m_activeLayer = -1;
    GameObjectCollection m_objects{nullptr, this};
    Qel::Aabb2 m_sceneBounds;
};
