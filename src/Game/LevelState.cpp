// The level's checkpoint state: the class list of the objects saved, the level's own fields, then
// one section per object. Every object reference in the state is an index into the class list.

#include "src/Game/Level.h"

#include "src/Common/GameVariables.h"
#include "src/Common/TileGrid.h"
#include "src/Game/Avatar.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <memory>

namespace {

constexpr const char* kClassListSection = "classlist";
constexpr const char* kLevelSection = "Level";

const std::string& ClassNameOf(const GameObject& object)
{
    return object.GetClassInfo()->GetName();
}

// A damaged name may be of any length: messages show its start.
std::string Shown(const std::string& text)
{
    return text.size() > 64 ? text.substr(0, 64) + "..." : text;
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
    writer.WriteString(m_levelFile);
    writer.WriteBool(m_finished);
    writer.WriteBool(m_failed);
    writer.WriteString(m_message);
    writer.WriteObjectRef(m_goalTarget);
    writer.WriteObjectRef(m_currentProgressElement);
    writer.WriteObjectRef(m_currentHelper);
    writer.WriteVector2(m_cameraCenter);
    writer.WriteFloat(m_cameraRadius);
    writer.WriteFloat(m_zoom);
    writer.WriteFloat(m_targetZoom);
    writer.WriteVector2(m_viewRect.min);
    writer.WriteVector2(m_viewRect.max);
    writer.WriteInt(m_enemyIndex);
    writer.WriteInt(m_friendIndex);
    writer.WriteFloat(m_friendsIconTimer);
    writer.WriteFloat(m_houseIconTimer);
    writer.WriteInt(m_musicMode);
    writer.WriteBool(m_creatureConverted);
    writer.WriteBool(m_anglerBite);
    for (int32_t value : m_helperState)
        writer.WriteInt(value);
    writer.WriteIntPair(m_visitedWidth, m_visitedHeight);
    for (uint8_t cell : m_visited)
        writer.WriteInt(cell);
    writer.EndSection();

    for (GameObject* object : writer.GetObjects()) {
        writer.BeginSection(ClassNameOf(*object));
        object->SaveState(writer);
        writer.EndSection();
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
                reader.Fail("Unregistered class: " + Shown(name));
            if (!info->IsKindOf(&GameObject::StaticClassInfo()))
                reader.Fail("the class list names " + Shown(name) + ", which is not a game object");
            if (info->IsAbstract())
                reader.Fail("the class list names the abstract class " + Shown(name));
            objects.emplace_back(static_cast<GameObject*>(info->CreateInstance()));
            reader.AddObject(objects.back().get());
        }
        reader.EndSection();

        reader.BeginSection(kLevelSection);
        reader.ReadString(m_levelFile);
        reader.ReadBool(m_finished);
        reader.ReadBool(m_failed);
        reader.ReadString(m_message);
        reader.ReadObjectRef(m_goalTarget);
        reader.ReadObjectRef(m_currentProgressElement);
        reader.ReadObjectRef(m_currentHelper);
        reader.ReadVector2(m_cameraCenter);
        reader.ReadFloat(m_cameraRadius);
        reader.ReadFloat(m_zoom);
        reader.ReadFloat(m_targetZoom);
        reader.ReadVector2(m_viewRect.min);
        reader.ReadVector2(m_viewRect.max);
        reader.ReadInt(m_enemyIndex);
        reader.ReadInt(m_friendIndex);
        reader.ReadFloat(m_friendsIconTimer);
        reader.ReadFloat(m_houseIconTimer);
        int32_t musicMode = 0;
        reader.ReadInt(musicMode);
        if (musicMode < InGameMusic || musicMode > MusicStopped)
            reader.Fail(Qel::Sprintf("music mode %d", musicMode));
        m_musicMode = musicMode;
        reader.ReadBool(m_creatureConverted);
        reader.ReadBool(m_anglerBite);
        for (int32_t& value : m_helperState)
            reader.ReadInt(value);
        int32_t width = 0;
        int32_t height = 0;
        reader.ReadIntPair(width, height);
        if (width < 0 || height < 0 || int64_t(width) * height > TileGrid::MaxCells)
            reader.Fail(Qel::Sprintf("a visited grid of %d x %d cells", width, height));
        m_visited.assign(size_t(width) * size_t(height), CellUnknown);
        for (uint8_t& cell : m_visited) {
            int32_t value = 0;
            reader.ReadInt(value);
            // The map screen draws a cell by its value: only the three it knows are taken.
            if (value < CellUnknown || value > CellVisited)
                reader.Fail(Qel::Sprintf("a visited cell of value %d", value));
            cell = uint8_t(value);
        }
        m_visitedWidth = width;
        m_visitedHeight = height;
        reader.EndSection();

        // Layers, graphics and the lighting come from the level file, never from the state.
        if (!Qel::FileExists(m_levelFile))
            reader.Fail("the level file " + Shown(m_levelFile) + " does not exist");
        Load(false);
        const TileGrid* grid = GetMainGrid();
        const int levelWidth = grid ? grid->GetWidth() : 0;
        const int levelHeight = grid ? grid->GetHeight() : 0;
        if (width != levelWidth || height != levelHeight)
            reader.Fail(Qel::Sprintf("a visited grid of %d x %d cells for a level of %d x %d", width, height,
                                     levelWidth, levelHeight));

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
