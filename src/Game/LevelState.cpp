// The level's checkpoint state: the class list of the objects saved, the level's own fields, then
// one section per object. Every object reference in the state is an index into the class list.

#include "src/Game/Level.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/TileGrid.h"
#include "src/Game/Avatar.h"
#include "src/Game/Creature.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <memory>

namespace {

constexpr const char* kClassListSection = "classlist";
constexpr const char* kLevelSection = "Level";
// The zooms a checkpoint holds: well round those the tuning variables let the player choose (0.7
// to 1.6 in the demo's), never so near zero that the view has no size.
constexpr KeyLimits<float> kZoomLimits{0.1f, 10.0f};
// The camera's radius, which each frame makes anew from the zoom (or the overview's 30 units).
constexpr KeyLimits<float> kCameraRadiusLimits{0.1f, 1000.0f};

const std::string& ClassNameOf(const GameObject& object)
{
    return object.GetClassInfo()->GetName();
}

} // namespace

void Level::SaveState(StateWriter& writer)
{
    // No dead object is saved.
    MaintainObjectLists();

    writer.BeginSection(kClassListSection);
    for (const GameObjectCollection* objects : {&m_objects, &m_inactiveObjects}) {
        for (const auto& entry : *objects) {
            if (!entry.item || !entry.item->IsPersistent())
                continue;
            writer.WriteString(ClassNameOf(*entry.item));
            writer.AddObject(entry.item);
        }
    }
    writer.EndSection();

    writer.BeginSection(kLevelSection);
    Fields(writer);
    m_goalRecord.Fields(writer);
    writer.EndSection();

    for (GameObject* object : writer.GetObjects()) {
        writer.BeginSection(ClassNameOf(*object));
        object->SaveState(writer);
        writer.EndSection();
    }
}

void Level::Fields(StateIo& io)
{
    io.Field(m_levelFile);
    io.Field(m_finished);
    io.Field(m_failed);
    io.Field(m_message);
    io.Ref(m_goalTarget);
    io.Ref(m_currentProgressElement);
    io.Ref(m_currentHelper);
    io.Field(m_cameraCenter);
    io.Field(m_cameraRadius, kCameraRadiusLimits);
    io.Field(m_zoom, kZoomLimits);
    io.Field(m_targetZoom, kZoomLimits);
    io.Field(m_viewRect.min);
    io.Field(m_viewRect.max);
    io.Field(m_enemyIndex);
    io.Field(m_friendIndex);
    io.Field(m_friendsIconTimer);
    io.Field(m_houseIconTimer);
    io.Field(m_musicMode);
    io.Require(m_musicMode >= InGameMusic && m_musicMode <= MusicStopped, "music mode %d", m_musicMode);
    io.Field(m_creatureConverted);
    io.Field(m_anglerBite);
    for (int32_t& value : m_helperState)
        io.Field(value);
    io.FieldPair(m_visitedWidth, m_visitedHeight);
    io.Require(m_visitedWidth >= 0 && m_visitedHeight >= 0 &&
                   int64_t(m_visitedWidth) * m_visitedHeight <= TileGrid::MaxCells,
               "a visited grid of %d x %d cells", m_visitedWidth, m_visitedHeight);
    m_visited.resize(size_t(m_visitedWidth) * size_t(m_visitedHeight), CellUnknown);
    for (uint8_t& cell : m_visited) {
        int32_t value = cell;
        io.Field(value);
        // The map screen draws a cell by its value: only the three it knows are taken.
        io.Require(value >= CellUnknown && value <= CellVisited, "a visited cell of value %d", value);
        cell = uint8_t(value);
    }
}

bool Level::LoadState(StateReader& reader, std::string& error)
{
    m_firstStart = false;
    // The objects made from the class list belong to the state until they are put into the level.
    std::vector<std::unique_ptr<GameObject>> objects;
    try {
        reader.BeginSection(kClassListSection);
        while (!reader.IsSectionEnd()) {
            std::string name;
            reader.ReadString(name);
            const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
            if (!info)
                reader.Fail("Unregistered class: " + ShownInMessage(name));
            if (!info->IsKindOf(&GameObject::StaticClassInfo()))
                reader.Fail("the class list names " + ShownInMessage(name) + ", which is not a game object");
            if (info->IsAbstract())
                reader.Fail("the class list names the abstract class " + ShownInMessage(name));
            objects.emplace_back(static_cast<GameObject*>(info->CreateInstance()));
            if (const std::string warning = Creature::SceneWarning(*objects.back()); !warning.empty())
                Qel::Trace(reader.Describe(warning) + "\n");
            reader.AddObject(objects.back().get());
        }
        reader.EndSection();

        reader.BeginSection(kLevelSection);
        Fields(reader);

        // Layers, graphics and the lighting come from the level file, never from the state.
        if (!IsLevelFileThere())
            reader.Fail("the level file " + ShownInMessage(m_levelFile) + " does not exist");
        Load(false);
        const TileGrid* grid = GetMainGrid();
        const int levelWidth = grid ? grid->GetWidth() : 0;
        const int levelHeight = grid ? grid->GetHeight() : 0;
        if (m_visitedWidth != levelWidth || m_visitedHeight != levelHeight)
            reader.Fail(Qel::Sprintf("a visited grid of %d x %d cells for a level of %d x %d", m_visitedWidth,
                                     m_visitedHeight, levelWidth, levelHeight));
        // Added after checkpoints without it were saved; as large as the level file allows.
        m_goalRecord.Fields(reader);
        reader.EndSection();

        for (const auto& object : objects) {
            reader.BeginSection(ClassNameOf(*object));
            object->LoadState(reader);
            reader.EndSection();
        }
    } catch (const std::runtime_error& problem) {
        error = problem.what();
        m_goalTarget = nullptr;
        m_currentProgressElement = nullptr;
        m_currentHelper = nullptr;
        m_goalRecord.Clear();
        // The visited grid may have been refused after its size was read.
        m_visited.clear();
        m_visitedWidth = m_visitedHeight = 0;
        return false;
    }

    // Into the level without spawning: inactive objects wait outside it.
    for (auto& object : objects) {
        if (object->GetState() == GameObject::Inactive)
            m_inactiveObjects.Add(object.release());
        else
            m_objects.Add(object.release());
    }

    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->ShowGoalMessage(m_message, false);
    // The layers take their places from the camera. The view rectangle read from the state is the
    // one the camera made; computed again from the rounded camera it could differ in the last
    // digit written, and a state saved again at once must read the same.
    PlaceView();
    // Nothing dead is saved, but a damaged state may say so: such an object goes at once.
    MarkListsDirty();
    MaintainObjectLists();
    if (m_avatar)
        m_avatar->SetTemporaryInvincibility(g_vars.TemporaryInvincibilityTime);
    return true;
}
