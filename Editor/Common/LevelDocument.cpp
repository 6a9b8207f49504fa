/*
 * Keeps one level's layers, objects, active index and scene bounds in step while it is edited,
 * loaded and saved. Loading collects the file's parts in a FileContent, mends tiles there, and
 * hands the result to Replace once reading has succeeded. Saving builds the whole text in memory
 * through Write before it opens the output file. The layer scene holds the layers, so the main
 * layer is a borrowed pointer that has to be reset whenever that layer leaves. Adding, taking or
 * swapping layers does not recompute the bounds; the caller does that with UpdateSceneBounds.
 */
#include "Editor/Common/LevelDocument.h"

#include "Editor/Common/LevelGraphics.h"
#include "Editor/Common/PlainObjects.h"
#include "src/Common/Layer.h"
#include "src/Common/LevelFileReader.h"
#include "src/Common/LevelFileWriter.h"
#include "src/Common/TileGrid.h"

#include "Host/Os/File.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/PlainBundle.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>
#include <utility>

namespace {

// The most cells a load message lists of one layer.
constexpr size_t kListedCells = 8;

// Floor division by 4 times 4: the block of four cells a cell lies in starts there, below 0 too.
int RoundDownTo4(int value)
{
    // Plain division rounds towards zero, so negative values take another path: -1 and -4 give -4,
    // and -5 gives -8. Adding 1 before negating also keeps the smallest int from overflowing.
    return value >= 0 ? value / 4 * 4 : -((-(value + 1)) / 4 * 4) - 4;
}

std::string UnmendableMessage(const Layer& layer, const std::vector<Qel::IntVector2>& cells)
{
    std::string text = Qel::Sprintf("No tileset has the pieces some tiles on \"%s\" need; they were left as they "
                                    "are at cells",
                                    layer.GetName().c_str());
    for (size_t i = 0; i < cells.size() && i < kListedCells; ++i)
        text += Qel::Sprintf("%s (%d, %d)", i ? "," : "", cells[i].x, cells[i].y);
    // Ten cells give eight listed ones and "and 2 more", which keeps the message short on a badly
    // damaged layer.
    if (cells.size() > kListedCells)
        text += Qel::Sprintf(" and %zu more", cells.size() - kListedCells);
    return text;
}

} // namespace

// What the reader gives: the layers into a new layer scene, editor objects into a list.
class LevelDocument::FileContent final : public LevelFileReceiver {
public:
    FileContent() : layers(std::make_unique<Qel::Scene>()) {}

    void AddLayer(std::unique_ptr<Layer> layer) override { layers->GetChildren().Add(layer.release()); }

    bool RefusesNonGraphics() const override { return true; }

    std::unique_ptr<Qel::Object> MakeObject(const Qel::ClassInfo& info) override
    {
        // Refusing other classes here is what lets AddObject cast without a check.
        if (!info.IsKindOf(&GameObject::StaticClassInfo()))
            return nullptr;
        return std::unique_ptr<Qel::Object>(info.CreateInstance());
    }

    void AddObject(std::unique_ptr<Qel::Object> object) override
    {
        // The cast is unchecked and relies on the object having come from MakeObject.
        objects.emplace_back(static_cast<GameObject*>(object.release()));
    }

    std::unique_ptr<Qel::Scene> layers;
    std::vector<std::unique_ptr<GameObject>> objects;
};

LevelDocument::LevelDocument(std::string projectFolder)
    : m_projectFolder(std::move(projectFolder)), m_layerScene(std::make_unique<Qel::Scene>()),
      m_objectVisuals(std::make_unique<Qel::Scene>())
{
    m_objectVisuals->SetName("GameObjects");
    // Gives a document without layers the default square as its bounds from the start.
    UpdateSceneBounds();
}

LevelDocument::~LevelDocument()
{
    // The objects leave the visuals scene while it still exists, since this body runs before the
    // members are destroyed.
    for (const auto& entry : m_objects)
        if (entry.item)
            entry.item->SetParentScene(nullptr);
    m_objects.Clear();
}

size_t LevelDocument::GetLayerCount() const
{
    return m_layerScene->GetChildren().GetCount();
}

Layer* LevelDocument::GetLayer(size_t index) const
{
    // An entry that is not a Layer comes back as null, so loops over the indices have to test the
    // result.
    return Qel::DynamicCast<Layer>(m_layerScene->GetChildren().Get(uint32_t(index)));
}

Layer* LevelDocument::GetActiveLayer() const
{
    // SetActiveLayerIndex stores any number unchecked, so the range is tested here on use.
    if (m_activeLayer < 0 || size_t(m_activeLayer) >= GetLayerCount())
        return nullptr;
    return GetLayer(size_t(m_activeLayer));
}

void LevelDocument::InsertLayer(std::unique_ptr<Layer> layer, size_t index, int32_t tag)
{
    QEL_ASSERT(layer && index <= GetLayerCount());
    // A newly inserted layer marked main takes over as the main layer. The pointer is taken before
    // release gives the layer to the scene. The active index is not shifted; callers set it
    // afterwards.
    if (layer->IsMain())
        m_mainLayer = layer.get();
    m_layerScene->GetChildren().InsertAt(uint32_t(index), layer.release(), tag);
}

std::unique_ptr<Layer> LevelDocument::TakeLayer(size_t index)
{
    std::unique_ptr<Layer> layer(static_cast<Layer*>(m_layerScene->GetChildren().RemoveAt(uint32_t(index))));
    if (layer.get() == m_mainLayer)
        m_mainLayer = nullptr;
    // Keeps the active index inside the shortened list: with three layers and index 2 active,
    // taking one leaves 1, and taking the sole layer leaves -1.
    if (m_activeLayer >= 0 && size_t(m_activeLayer) >= GetLayerCount())
        m_activeLayer = int(GetLayerCount()) - 1;
    return layer;
}

void LevelDocument::SwapLayers(size_t a, size_t b)
{
    Qel::ActorCollection& children = m_layerScene->GetChildren();
    QEL_ASSERT_MSG(a < children.GetCount() && b < children.GetCount(), "Index out of bounds");
    if (a == b)
        return;
    // The steps below need a to be the lower index: removing b first leaves a valid, and inserting
    // at a first makes b valid again. Swapping 1 and 3 in A B C D goes through A C and A D C to A
    // D C B.
    if (a > b)
        std::swap(a, b);
    // Out and back in, the later one first, so neither is deleted; each keeps its tag (the
    // window's hidden flag).
    const int32_t laterTag = children.GetTag(uint32_t(b));
    const int32_t earlierTag = children.GetTag(uint32_t(a));
    Qel::Actor* later = children.RemoveAt(uint32_t(b));
    Qel::Actor* earlier = children.RemoveAt(uint32_t(a));
    children.InsertAt(uint32_t(a), later, laterTag);
    children.InsertAt(uint32_t(b), earlier, earlierTag);
}

std::unique_ptr<Layer> LevelDocument::MakeLayer(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto layer = std::make_unique<Layer>();
    layer->SetName(name);
    (void)layer->SetTileSize(NewLayerTileSize);
    return layer;
}

std::string LevelDocument::GetNewLayerName() const
{
    return Qel::Sprintf("Layer %zu", GetLayerCount() + 1);
}

std::string LevelDocument::WhyActiveLayerStays() const
{
    const Layer* active = GetActiveLayer();
    // The sole remaining layer is protected even when it is not marked main, with the same text.
    if (active && (active == m_mainLayer || GetLayerCount() == 1))
        return "Can't delete main layer";
    return {};
}

std::unique_ptr<Layer> LevelDocument::DuplicateActiveLayer() const
{
    const Layer* active = GetActiveLayer();
    if (!active)
        return nullptr;
    std::unique_ptr<Layer> copy = active->Duplicate();
    copy->SetName(active->GetName() + " copy");
    return copy;
}

std::vector<Qel::IntAabb2> LevelDocument::GetTileRects() const
{
    std::vector<Qel::IntAabb2> rects;
    // An entry that is not a layer still adds an empty rectangle, so positions in the result match
    // layer indices, as ShrinkUnusedSpaceAction needs.
    for (size_t i = 0; i < GetLayerCount(); ++i)
        rects.push_back(GetLayer(i) ? GetLayer(i)->GetGridExtent() : Qel::IntAabb2{});
    return rects;
}

void LevelDocument::ShrinkUnusedSpace()
{
    for (size_t i = 0; i < GetLayerCount(); ++i) {
        Layer* layer = GetLayer(i);
        const TileGrid* grid = layer ? layer->GetGrid() : nullptr;
        if (!grid)
            continue;
        // The painted cells: those with a code naming a tileset.
        Qel::IntAabb2 used(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        // The box starts inside out, so the first painted cell sets all four sides; if none is
        // found it stays that way and counts as empty below.
        for (int y = 0; y < grid->GetHeight(); ++y)
            for (int x = 0; x < grid->GetWidth(); ++x)
                for (int k = 0; k < TileGrid::LayerCount; ++k)
                    if (TileGrid::GetTilesetIndex(grid->GetCode(x, y, k)) != 0) {
                        used.min = {std::min(used.min.x, x), std::min(used.min.y, y)};
                        used.max = {std::max(used.max.x, x), std::max(used.max.y, y)};
                    }
        const bool main = layer == m_mainLayer;
        if (used.IsEmpty()) {
            // The main layer keeps its grid even when nothing is painted on it.
            if (!main)
                (void)layer->SetTileLayerRect(Qel::IntAabb2{});
            continue;
        }
        const Qel::IntVector2 offset(grid->GetOffsetX(), grid->GetOffsetY());
        // The offset turns grid positions into the layer's cell coordinates. With offset 0 and
        // painted columns 5 to 9, the margin gives 4 to 10 and the blocks widen that to 4 to 11,
        // both ends included.
        const Qel::IntAabb2 grown(RoundDownTo4(used.min.x + offset.x - 1), RoundDownTo4(used.min.y + offset.y - 1),
                                  RoundDownTo4(used.max.x + offset.x + 1) + 3,
                                  RoundDownTo4(used.max.y + offset.y + 1) + 3);
        // The margin and the rounding can reach past the old grid; intersecting with it means a
        // shrink cannot add cells.
        const Qel::IntAabb2 cut = grown.Intersection(layer->GetGridExtent());
        // Bounds are inclusive, so equal min and max mean a single column or row. Such a result
        // counts as too small: the main layer is left as it was and another layer loses its grid.
        const bool tooSmall = cut.IsEmpty() || cut.max.x == cut.min.x || cut.max.y == cut.min.y;
        if (tooSmall && main)
            continue;
        // A smaller grid than the old one never exceeds the reader's bounds.
        (void)layer->SetTileLayerRect(tooSmall ? Qel::IntAabb2{} : cut);
    }
    UpdateSceneBounds();
}

void LevelDocument::AddObject(GameObject* object)
{
    // The visual joins the document's scene here; RemoveObject and Replace must detach it again
    // before the object leaves.
    object->SetParentScene(m_objectVisuals.get());
    m_objects.Add(object);
}

void LevelDocument::RemoveObject(GameObject* object)
{
    const uint32_t index = m_objects.GetIndex(object);
    object->SetParentScene(nullptr);
    m_objects.RemoveAt(index);
}

std::optional<Qel::Vector2> LevelDocument::FindStartViewCenter() const
{
    std::optional<Qel::Vector2> center;
    for (const auto& entry : m_objects)
        if (Qel::DynamicCast<Avatar>(entry.item))
            center = entry.item->GetWorldPosition();
    return center;
}

std::string LevelDocument::NewLevel(int cellsX, int cellsY, float tileSize)
{
    // The layer is set up completely before the document is touched, so a refused size leaves the
    // level unchanged.
    auto layer = std::make_unique<Layer>();
    layer->SetMain(true);
    layer->SetName("Main layer");
    std::string refusal = layer->SetTileSize(tileSize);
    // The rectangle includes its last cell, so 10 cells run from 0 to 9.
    if (refusal.empty())
        refusal = layer->SetTileLayerRect({0, 0, cellsX - 1, cellsY - 1});
    if (!refusal.empty())
        return refusal;
    m_levelPath.clear();
    // The new layer goes after any existing ones; layers and objects already in the document stay.
    const size_t index = GetLayerCount();
    InsertLayer(std::move(layer), index);
    m_activeLayer = int(index);
    UpdateSceneBounds();
    return {};
}

bool LevelDocument::LoadLevel(const std::string& path, std::string& message, const std::string& folder)
{
    message.clear();
    // Everything is read into this separate content, so a failure part-way drops it and leaves the
    // open level alone.
    FileContent content;
    std::vector<std::string> notes;
    try {
        Qel::PlainBundle project(folder.empty() ? m_projectFolder : folder);
        if (!Qel::FileExists(path, project))
            throw LevelFileError("Failed to open level file: " + path);
        Qel::FileStream stream(path, Qel::ModeRead | Qel::ModeShareRead, project);
        LevelFileReader reader(stream, path);
        reader.ReadLayers(content);
        // Layers and objects come from the same reader over one stream, one after the other.
        reader.ReadObjects(content);
    } catch (const LevelFileError& error) {
        message = error.what();
        return false;
    }
    for (const auto& entry : content.layers->GetChildren()) {
        auto* layer = Qel::DynamicCast<Layer>(entry.item);
        if (!layer || !layer->GetGrid())
            continue;
        std::vector<Qel::IntVector2> unmendable;
        // Mending happens before Replace, so the document receives grids that are already
        // repaired, and the notes are kept until the load is complete.
        if (layer->GetGrid()->RegenerateMissingTiles(&unmendable))
            notes.push_back("Missing tiles were regenerated on \"" + layer->GetName() + "\"");
        if (!unmendable.empty())
            notes.push_back(UnmendableMessage(*layer, unmendable));
    }
    Replace(std::move(content.layers), std::move(content.objects));
    m_levelPath = path;
    for (const std::string& note : notes)
        message += (message.empty() ? "" : "\n") + note;
    return true;
}

void LevelDocument::Replace(std::unique_ptr<Qel::Scene> layers, std::vector<std::unique_ptr<GameObject>> objects)
{
    // The old objects leave the visuals scene, which is kept and reused for the new ones, before
    // the list is cleared.
    for (const auto& entry : m_objects)
        if (entry.item)
            entry.item->SetParentScene(nullptr);
    m_objects.Clear();
    m_layerScene = std::move(layers);
    // The old main layer belonged to the scene just replaced, so its pointer must not survive. If
    // no new layer is marked main, this stays null and the active index stays -1.
    m_mainLayer = nullptr;
    m_activeLayer = -1;
    // The last layer marked main is the main layer, as in the game.
    for (size_t i = 0; i < GetLayerCount(); ++i) {
        Layer* layer = GetLayer(i);
        if (layer && layer->IsMain()) {
            m_mainLayer = layer;
            m_activeLayer = int(i);
        }
    }
    for (auto& object : objects)
        AddObject(object.release());
    UpdateSceneBounds();
}

void LevelDocument::Write(Qel::Stream& stream) const
{
    // The graphics go as the file holds them: a graphic loaded from a source file is written as
    // the reference to it.
    Qel::Scene graphics;
    graphics.SetName("LayerGraphics");
    // Filled in the same pass as the graphics scene, skipping the same entries, so the two lists
    // correspond position by position.
    std::vector<const Layer*> layers;
    for (size_t i = 0; i < GetLayerCount(); ++i) {
        const Layer* layer = GetLayer(i);
        if (!layer)
            continue;
        layers.push_back(layer);
        // The reader takes only the children of a layer's scene: of its own values only the name
        // is written, as the layer's colour comes with the layer record.
        auto* scene = new Qel::Scene;
        scene->SetName(layer->GetLevelGraphics()->GetName());
        graphics.GetChildren().Add(scene);
        for (const auto& entry : layer->GetLevelGraphics()->GetChildren()) {
            if (!entry.item)
                continue;
            // A clone is stripped instead of the original, because clearing the sourced children
            // of the live graphic would empty it in the open level.
            Qel::Actor* copy = entry.item->Clone();
            ClearSourcedChildren(*copy);
            scene->GetChildren().Add(copy);
        }
    }
    std::vector<const Qel::Object*> objects;
    for (const auto& entry : m_objects)
        if (entry.item)
            objects.push_back(entry.item);
    WriteLevelFile(stream, graphics, layers, objects);
}

bool LevelDocument::SaveLevel(std::string& error)
{
    error.clear();
    if (m_levelPath.empty()) {
        error = "The level has no file name yet";
        return false;
    }
    // The text is finished in memory first, so the file writer starts with complete data.
    Qel::MemoryStream text(0, Qel::MemoryStream::AutoResize);
    Write(text);
    std::string path = m_levelPath;
    // Only the local copy gets forward slashes; the stored level path and the error text keep the
    // user's form.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!m_projectFolder.empty())
        path = m_projectFolder + "/" + path;
    // A save that was killed half-way left its temporary file beside the level; it goes now.
    Host::Os::AtomicFileWriter::RemoveLeftovers(path);
    Host::Os::AtomicFileWriter writer;
    // Each step runs only if the one before succeeded, so Commit is not reached after a failed or
    // partial write.
    if (!writer.Begin(path, 0644) || !writer.Write(text.GetData(), text.GetSize()) || !writer.Commit()) {
        // The system's error is read before Abort, whose own file work could replace it.
        error = Qel::Sprintf("Failed to save level \"%s\": %s", m_levelPath.c_str(),
                             Host::Os::FileErrorText(Host::Os::LastFileError()).c_str());
        writer.Abort();
        return false;
    }
    return true;
}

const Qel::Aabb2& LevelDocument::UpdateSceneBounds()
{
    Qel::Aabb2 bounds;
    for (size_t i = 0; i < GetLayerCount(); ++i) {
        const Layer* layer = GetLayer(i);
        const TileGrid* grid = layer ? layer->GetGrid() : nullptr;
        // Written as a negated comparison so that a speed factor that is not a number is skipped
        // too.
        if (!grid || !(layer->GetSpeedFactor() > 0.05f))
            continue;
        const Qel::IntAabb2& cells = layer->GetGridExtent();
        const float size = layer->GetTileSize();
        const Qel::Vector2 from = layer->LayerToView(float(cells.min.x) * size, float(cells.min.y) * size);
        // The maximum cell is included, so its far edge is one cell further: cells 0 to 9 of size
        // 2 reach from 0 to 20 before LayerToView.
        const Qel::Vector2 to = layer->LayerToView(float(cells.max.x + 1) * size, float(cells.max.y + 1) * size);
        Qel::Aabb2 box;
        box.Set(from, to);
        bounds.Union(box);
    }
    // Bounds still equal to a default box mean that no grid contributed, so the default square
    // takes their place.
    if (bounds.IsEqual(Qel::Aabb2(), 0.001f))
        bounds = Qel::Aabb2(0.0f, 0.0f, EmptySceneSize, EmptySceneSize);
    m_sceneBounds = bounds;
    return m_sceneBounds;
}
