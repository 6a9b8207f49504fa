#include "src/Common/Layer.h"

#include "src/Common/Debris.h"
#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Pixels.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/TileGrid.h"
#include "src/Common/TileRenderer.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

namespace {

template <class T>
T* AddNamedChild(Qel::Actor& parent, const char* name)
{
    auto* child = new T;
    child->SetName(name);
    parent.GetChildren().Add(child);
    return child;
}

// Whether a value is written as other text than its default: a value that would be written as
// the default reads back as the default, so it is left out like the default (a NaN is written).
bool WrittenDiffers(float value, float fallback)
{
    return Qel::ToString(value) != Qel::ToString(fallback);
}

Range ReadRange(Qel::IArchive& archive)
{
    Range range;
    archive.ReadFloatPair(range.min, range.max);
    return range;
}

} // namespace

Layer::Layer()
{
    // The level file names its pictures from the data's root, wherever the level is put.
    SetBasePath(Qel::Actor::RootBasePath);
    // The tree draws the last child first: tiles, objects, level graphics, then the debris.
    m_debris = AddNamedChild<Debris>(*this, "Debris");
    m_levelGraphics = AddNamedChild<Qel::Scene>(*this, "LevelGraphics");
    m_gameObjects = AddNamedChild<RenderQueue>(*this, "GameObjects");
    m_tileRenderer = AddNamedChild<TileRenderer>(*this, "TileRenderer");
    m_tileRenderer->SetCellSize(256.0f);
}

Layer::~Layer()
{
    m_tileRenderer->SetGrid(nullptr);
}

void Layer::Read(Qel::Stream& stream, const std::string& archiveName)
{
    Qel::ITextArchive archive(stream, archiveName);
    const std::string className = archive.BeginObject();
    if (className != ClassName)
        QEL_FAIL_ARCHIVE_READ(archive.DescribeError("Layer class name mismatch"));
    bool hasTileLayer = false;
    while (!archive.IsObjectEnd()) {
        const std::string field = archive.ReadFieldName();
        // A main layer keeps its place: the parallax values of a record that made it main
        // already are read and set aside.
        if (field == "Name") {
            SetName(archive.ReadString());
        } else if (field == "Main") {
            m_main = archive.ReadBool();
        } else if (field == "Locked") {
            m_locked = archive.ReadBool();
        } else if (field == "SpeedFactor") {
            const float speedFactor = archive.ReadFloat();
            if (!m_main)
                m_speedFactor = speedFactor;
        } else if (field == "GlobalScale") {
            const float globalScale = archive.ReadFloat();
            if (!m_main)
                m_globalScale = std::max(globalScale, 0.1f);
        } else if (field == "Offset") {
            const Qel::Vector2 offset = archive.ReadVector2();
            if (!m_main)
                m_offset = offset;
        } else if (field == "Color") {
            SetColor(Qel::Color(archive.ReadHex()));
        } else if (field == "ObjectsColor") {
            SetObjectsColor(Qel::Color(archive.ReadHex()));
        } else if (field == "HasTileLayer") {
            hasTileLayer = archive.ReadBool();
        } else if (field == "DebrisCount") {
            m_debris->SetCount(archive.ReadInt());
        } else if (field == "DebrisSpeed") {
            m_debris->SetSpeed(ReadRange(archive));
        } else if (field == "DebrisScale") {
            m_debris->SetScale(ReadRange(archive));
        } else if (field == "DebrisSpin") {
            m_debris->SetSpin(ReadRange(archive));
        } else if (field == "DebrisAlpha") {
            m_debris->SetAlpha(ReadRange(archive));
        } else if (field == "DebrisImage") {
            m_debris->SetTexturePath(archive.ReadString());
        } else {
            // Its value has a form of its own: reading on would take it for the next fields.
            QEL_FAIL_ARCHIVE_READ(
                archive.DescribeError(Qel::Sprintf("Unknown field or collection: %s in Layer", field.c_str())));
        }
        archive.EndField();
    }
    archive.EndObject();
    if (hasTileLayer) {
        // The block is read from the stream itself, where the lexer stands.
        archive.GetLexer().SkipWhitespace();
        archive.GetLexer().ReleaseStream();
        ReadTileGrid(stream, archiveName);
    }
}

void Layer::ReadFields(Qel::IArchive& archive)
{
    QEL_FAIL_ARCHIVE_READ(archive.DescribeError("A layer is read from a level's layer list only"));
}

void Layer::ReadTileGrid(Qel::Stream& stream, const std::string& sourceName)
{
    auto grid = std::make_unique<TileGrid>();
    grid->Read(stream, sourceName);
    m_tileRenderer->SetGrid(grid.get());
    m_tileRenderer->SetCellSize(grid->GetCellSize());
    m_tileSize = grid->GetCellSize();
    m_gridExtent = {grid->GetOffsetX(), grid->GetOffsetY(), grid->GetOffsetX() + grid->GetWidth() - 1,
                    grid->GetOffsetY() + grid->GetHeight() - 1};
    m_grid = std::move(grid);
}

void Layer::Write(Qel::Stream& stream) const
{
    // An archive of its own starts the record at column 0 wherever the file stands.
    Qel::OTextArchive out(stream, 0);
    out.BeginObject(std::string(ClassName));
    auto field = [&](const char* name, auto write) {
        out.BeginField(name);
        write();
        out.EndField();
    };
    auto range = [&](const char* name, const Range& value, const Range& fallback) {
        if (WrittenDiffers(value.min, fallback.min) || WrittenDiffers(value.max, fallback.max))
            field(name, [&] { out.WriteFloatPair(value.min, value.max); });
    };
    if (!GetName().empty())
        field("Name", [&] { out.WriteString(GetName()); });
    if (m_main)
        field("Main", [&] { out.WriteBool(true); });
    if (m_locked)
        field("Locked", [&] { out.WriteBool(true); });
    // The reader sets a main layer's parallax aside once it has read "Main": a main layer's
    // values would not come back, so they are not written.
    if (!m_main) {
        if (WrittenDiffers(m_speedFactor, 1.0f))
            field("SpeedFactor", [&] { out.WriteFloat(m_speedFactor); });
        if (WrittenDiffers(m_globalScale, 1.0f))
            field("GlobalScale", [&] { out.WriteFloat(m_globalScale); });
        if (!(std::fabs(m_offset.x) < 0.001f && std::fabs(m_offset.y) < 0.001f))
            field("Offset", [&] { out.WriteVector2(m_offset); });
    }
    if (m_color != Qel::Color(0xFFFFFFFFu))
        field("Color", [&] { out.WriteHex(m_color); });
    if (m_objectsColor != Qel::Color(0xFFFFFFFFu))
        field("ObjectsColor", [&] { out.WriteHex(m_objectsColor); });
    if (m_grid)
        field("HasTileLayer", [&] { out.WriteBool(true); });
    if (m_debris->GetCount() != 0)
        field("DebrisCount", [&] { out.WriteInt(m_debris->GetCount()); });
    range("DebrisSpeed", m_debris->GetSpeed(), Range(0.2f, 0.2f));
    range("DebrisScale", m_debris->GetScale(), Range(1.0f, 1.0f));
    range("DebrisSpin", m_debris->GetSpin(), Range(0.0f, 0.0f));
    range("DebrisAlpha", m_debris->GetAlpha(), Range(1.0f, 1.0f));
    // A layer read without an image has none; the editor's new layers start with the default
    // one, which is left out while no debris uses it.
    const std::string& image = m_debris->GetTexturePath();
    if (!image.empty() && (m_debris->GetCount() > 0 || image != DefaultDebrisImage))
        field("DebrisImage", [&] { out.WriteString(image); });
    out.EndObject();
    if (m_grid)
        m_grid->Write(stream);
}

std::unique_ptr<Layer> Layer::Duplicate() const
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Write(stream);
    stream.Seek(0, Qel::Stream::FromStart);
    auto copy = std::make_unique<Layer>();
    copy->Read(stream, "");
    copy->m_main = false;
    copy->m_locked = false;
    // A main layer does not write its parallax values: the copy takes them here.
    copy->m_speedFactor = m_speedFactor;
    copy->m_globalScale = m_globalScale;
    copy->m_offset = m_offset;
    if (!m_grid)
        copy->SetTileSize(m_tileSize);
    // Copies of the graphics: the actors' CopyChildrenFrom would move them out of this layer.
    for (const auto& entry : m_levelGraphics->GetChildren())
        if (entry.item)
            copy->m_levelGraphics->GetChildren().Add(entry.item->Clone());
    return copy;
}

std::string Layer::SetTileSize(float tileSize)
{
    if (std::isfinite(tileSize) && tileSize > TileGrid::MaxCellSize)
        return Qel::Sprintf("Invalid tile size %g: a tile size must be a finite number of at most %g",
                            double(Pixels::FromGameUnits(tileSize)),
                            double(Pixels::FromGameUnits(TileGrid::MaxCellSize)));
    if (!TileGrid::IsCellSizeAllowed(tileSize))
        return Qel::Sprintf("Invalid tile size %g: a tile size must be a finite number of at least %g",
                            double(Pixels::FromGameUnits(tileSize)),
                            double(Pixels::FromGameUnits(TileGrid::MinCellSize)));
    m_tileSize = tileSize;
    m_tileRenderer->SetCellSize(tileSize);
    m_tileRenderer->ClearTileCache();
    if (m_grid)
        m_grid->SetCellSize(tileSize);
    return {};
}

std::string Layer::SetTileLayerRect(const Qel::IntAabb2& cells)
{
    const int64_t width = int64_t(cells.max.x) - cells.min.x + 1;
    const int64_t height = int64_t(cells.max.y) - cells.min.y + 1;
    if (cells.IsEmpty() || width < 2 || height < 2) {
        m_tileRenderer->SetGrid(nullptr);
        m_grid.reset();
        m_gridExtent = cells;
        return {};
    }
    if (!TileGrid::IsSizeAllowed(width, height))
        return Qel::Sprintf("A tile layer of %lld x %lld cells is too large: at most %lld cells", (long long)width,
                            (long long)height, (long long)TileGrid::MaxCells);
    const auto far = [](int64_t cell) { return cell < -TileGrid::MaxOffset || cell > TileGrid::MaxOffset; };
    if (far(cells.min.x) || far(cells.min.y) || far(int64_t(cells.max.x) + 1) || far(int64_t(cells.max.y) + 1))
        return Qel::Sprintf("A tile layer may reach no further than %d cells from the origin", TileGrid::MaxOffset);
    if (m_grid && cells == m_gridExtent)
        return {};
    auto grid = std::make_unique<TileGrid>(int(width), int(height), uint8_t(0));
    if (m_grid) {
        const Qel::IntAabb2 kept = m_gridExtent.Intersection(cells);
        if (!kept.IsEmpty())
            grid->CopyRect(*m_grid, kept.min.x - m_gridExtent.min.x, kept.min.y - m_gridExtent.min.y,
                           kept.max.x - kept.min.x + 1, kept.max.y - kept.min.y + 1, kept.min.x - cells.min.x,
                           kept.min.y - cells.min.y);
    }
    grid->SetCellSize(m_tileSize);
    grid->SetOffset(cells.min.x, cells.min.y);
    m_tileRenderer->SetGrid(grid.get());
    m_tileRenderer->SetCellSize(grid->GetCellSize());
    m_tileRenderer->ClearTileCache();
    m_grid = std::move(grid);
    m_gridExtent = cells;
    return {};
}

Qel::Vector2 Layer::ViewToLayer(float x, float y) const
{
    return {(x * m_speedFactor - m_offset.x) / m_globalScale, (y * m_speedFactor - m_offset.y) / m_globalScale};
}

Qel::Vector2 Layer::LayerToView(float x, float y) const
{
    return {(x * m_globalScale + m_offset.x) / m_speedFactor, (y * m_globalScale + m_offset.y) / m_speedFactor};
}

void Layer::SetColor(Qel::Color color)
{
    m_color = color;
    m_levelGraphics->SetColor(color);
    m_tileRenderer->SetColor(color);
    m_debris->SetColor(color);
}

void Layer::SetObjectsColor(Qel::Color color)
{
    m_objectsColor = color;
    m_gameObjects->SetColor(color);
}

void Layer::SetView(float cameraX, float cameraY, float viewWidth, float viewHeight, bool scaleBySpeed)
{
    const float k = 1.0f / m_globalScale;
    const Qel::Vector2 centre((cameraX * m_speedFactor - m_offset.x) * k, (cameraY * m_speedFactor - m_offset.y) * k);

    const Qel::Vector2 debrisHalf(g_vars.DebrisWindowWidth * 0.5f * k, g_vars.DebrisWindowHeight * 0.5f * k);
    m_debris->SetArea(Qel::Aabb2(centre - debrisHalf, centre + debrisHalf));

    Qel::Vector2 half(viewWidth * 0.5f * k, viewHeight * 0.5f * k);
    if (scaleBySpeed)
        half = half * m_speedFactor;
    SetBounds(Qel::Aabb2(centre - half, centre + half));
    m_tileRenderer->SetViewRect(GetBounds());
    CullLevelGraphics();
}

void Layer::CullLevelGraphics()
{
    // A culled child's skip word is its index + 1, so that a word that is not its own tells
    // that the cached bounds belong to another child (the list changed).
    Qel::ActorCollection& children = m_levelGraphics->GetChildren();
    m_graphicsBounds.resize(children.GetCount());
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        Qel::Actor* child = children.Get(i);
        if (!child)
            continue;
        const int32_t culled = static_cast<int32_t>(i + 1);
        Qel::Aabb2& bounds = m_graphicsBounds[i];
        if (children.GetTag(i) == 0) {
            bounds = GetWorldBounds(*child);
            if (!bounds.Intersects(GetBounds()))
                children.Set(i, child, culled);
            continue;
        }
        // A culled child keeps the bounds it had when it left the view.
        if (children.GetTag(i) != culled) {
            bounds = GetWorldBounds(*child);
            children.Set(i, child, culled);
        }
        if (bounds.Intersects(GetBounds()))
            children.Set(i, child, 0);
    }
}

void Layer::RenderRegion(const Qel::RenderState& state, const Qel::Aabb2& box)
{
    m_tileRenderer->RenderClipped(state, box);
    const Qel::ActorCollection& children = m_levelGraphics->GetChildren();
    const uint32_t count = std::min<uint32_t>(children.GetCount(), static_cast<uint32_t>(m_graphicsBounds.size()));
    for (uint32_t i = 0; i < count; ++i) {
        Qel::Actor* child = children.Get(i);
        if (!child || children.GetTag(i) != 0 || !m_graphicsBounds[i].Intersects(box) || !child->IsVisible())
            continue;
        // Plain images only: scenes, emitters and the like stay out of region drawing.
        if (child->GetClassInfo() == &Qel::Image::StaticClassInfo())
            child->RenderStandalone();
    }
}

void Layer::Update(int32_t timeMs)
{
    // The occlusion circles of the level graphics register again during the update.
    m_occluders.clear();
    CustomProjection::Update(timeMs);
}

QEL_REGISTER_CLASS(Layer);
