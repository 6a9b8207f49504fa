/*
 * Builds a level from its file, keeps its objects in an active and an inactive collection, and
 * holds its message, goal and end state. Start runs the whole path: the reader hands layers and
 * objects to FileContent, the lighting pass goes in front of the layers, the objects are spawned,
 * and only then are the camera, lists, progress element and visited grid set up. Objects change
 * their state at any time, but MaintainObjectLists alone acts on it, clearing pointers through
 * ForgetObject before it deletes. Once m_finished is set, messages, goal targets and checkpoint
 * requests no longer get through.
 */
#include "src/Game/Level.h"

#include "src/Common/CustomProjection.h"
#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Common/Layer.h"
#include "src/Common/LevelFileReader.h"
#include "src/Common/LightQueue.h"
#include "src/Common/ObjectKeys/GameObjectKeys.h"
#include "src/Common/TileGrid.h"
#include "src/Game/Avatar.h"
#include "src/Game/Blocker.h"
#include "src/Game/CheckpointMoment.h"
#include "src/Game/Creature.h"
#include "src/Game/Objects/Creatures/BasicSwarm.h"
#include "src/Game/Objects/Creatures/GenericCreature.h"
#include "src/Game/Objects/Helpers/Helper.h"
#include "src/Game/Objects/Helpers/Swimmer.h"
#include "src/Game/Objects/Props/AreaTrigger.h"
#include "src/Game/FriendsHouse.h"
#include "src/Game/GameScreenHooks.h"
#include "src/Game/LevelFileAhead.h"
#include "src/Game/LevelSpatialIndex.h"
#include "src/Game/ProgressChainElement.h"
#include "src/Game/RoamAttractor.h"
#include "src/Game/TexturePrefetch.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <cstdlib>
#include <optional>

namespace {

// Like scenes of a level do not animate in step: each starts up to 399 ms into its timeline.
constexpr int kScenePhaseSpread = 400;

template <class T>
void DontOwn(Qel::DefaultCollection<T>& list)
{
    // Otherwise a list would delete objects that m_objects or m_inactiveObjects delete as well.
    list.SetOwnsItems(false);
}

} // namespace

// The spatial index is the first member, so it is constructed before the typed lists and
// collections exist; its constructor may keep the level's reference but must not use those
// members.
Level::Level() : m_spatialIndex(std::make_unique<LevelSpatialIndex>(*this)), m_cameraRadius(g_vars.DefaultCameraRadius)
{
    // The typed lists only point at objects the collections own.
    DontOwn(m_enemies);
    DontOwn(m_friends);
    DontOwn(m_houses);
    DontOwn(m_blockers);
    DontOwn(m_genericCreatures);
    DontOwn(m_roamAttractors);
    DontOwn(m_swarms);
    DontOwn(m_tailAttackTargets);
    DontOwn(m_swimmers);
    DontOwn(m_areaTriggers);
    m_cursor.reset(GetEffect("Cursor"));
    // The layers and the lighting pass are its children.
    SetContainer(true);
    SetFocusable(true);
}

Level::~Level()
{
    ClearLevel();
}

void Level::ClearLevel()
{
    // Objects leave their lists as they go; none is told to forget another, as all go.
    m_objects.Clear();
    m_inactiveObjects.Clear();
    // These pointed into the collections just emptied and would dangle.
    m_avatar = nullptr;
    m_currentHelper = nullptr;
    m_goalTarget = nullptr;
    m_currentProgressElement = nullptr;
    m_scorePopups.clear();
}

void Level::Start(const std::string& levelFile, const HelperState& helperState)
{
    m_levelFile = levelFile;
    m_helperState = helperState;
    m_firstStart = true;
    m_goalRecord.Clear();
    Load(true);
    if (!m_avatar)
        QEL_PANIC("Level must have an avatar!\n File: " + m_levelFile);
    // Needs the avatar, which has entered the level by now because Load has spawned the objects.
    m_viewRect = UpdateCamera();
    // Comes before the search for the first progress element, which looks only among m_objects: an
    // object that died or was deactivated while spawning is out of there by then.
    MaintainObjectLists();
    m_currentProgressElement = FindProgressElement(1);
    AllocateVisitedGrid();
    if (m_avatar && GetMainGrid()) {
        const Qel::IntVector2 cell = CellOf(m_avatar->GetPosition());
        // Forced, because AllocateVisitedGrid has just set the last cell to (0, 0): an avatar
        // starting in that very cell would otherwise count as not having moved, and nothing would
        // be marked.
        MarkVisitedCells(cell.x, cell.y, true);
    }
}

void Level::Load(bool withObjects)
{
    // What the level will draw is decoded in the background while its first frames run, rather
    // than in the frame that first shows it.
    const TexturePrefetch prefetch;
    ReadLevelFile(withObjects);
    if (withObjects)
        SpawnLoadedObjects();
}

class Level::FileContent final : public LevelFileReceiver {
public:
    explicit FileContent(Level& level) : m_level(level) {}

    // The objects read that have a goal target.
    size_t GetGoalObjects() const { return m_goalObjects; }

    void AddLayer(std::unique_ptr<Layer> layer) override
    {
        m_level.GetChildren().Add(layer.get());
        // The children own the layer from here on; m_layers only lists it.
        m_level.m_layers.push_back(layer.release());
    }

    void StartGraphic(Qel::Graphic& graphic) override
    {
        if (Qel::DynamicCast<Qel::Scene>(&graphic))
            graphic.Advance(std::rand() % kScenePhaseSpread);
    }

    std::unique_ptr<Qel::Object> MakeObject(const Qel::ClassInfo& info) override
    {
        // An avatar's helper is the avatar's to make: one placed in a file is refused.
        if (!info.IsKindOf(&GameObject::StaticClassInfo()) || info.IsKindOf(&Helper::StaticClassInfo()))
            return nullptr;
        return std::unique_ptr<Qel::Object>(info.CreateInstance());
    }

    std::string ObjectWarning(const Qel::Object& object) override
    {
        // The cast holds because MakeObject creates nothing but GameObject kinds; AddObject relies
        // on the same.
        return Creature::SceneWarning(static_cast<const GameObject&>(object));
    }

    void AddObject(std::unique_ptr<Qel::Object> object) override
    {
        auto* gameObject = static_cast<GameObject*>(object.release());
        if (!gameObject->GetGoalTarget().empty())
            ++m_goalObjects;
        m_level.m_objects.Add(gameObject);
    }

private:
    Level& m_level;
    size_t m_goalObjects = 0;
};

void Level::TakeFileAhead(std::unique_ptr<LevelFileAhead> ahead)
{
    m_fileAhead = std::move(ahead);
}

bool Level::IsLevelFileThere() const
{
    return (m_fileAhead && m_fileAhead->GetLevelFile() == m_levelFile) || Qel::FileExists(m_levelFile);
}

void Level::ReadLevelFile(bool withObjects)
{
    // The layers read ahead go first: the objects read from the same reader behind them.
    std::unique_ptr<LevelFileAhead> ahead = std::move(m_fileAhead);
    // m_fileAhead is already empty here, so layers read ahead serve one reading at most; a later
    // load of the same level opens the file itself.
    if (ahead && ahead->GetLevelFile() != m_levelFile)
        ahead.reset();
    try {
        // Filled only when nothing was read ahead. It is declared outside the choice so that the
        // reader lives as long as the reference to it.
        std::optional<LevelFileReader> own;
        LevelFileReader& reader = ahead ? ahead->GetReader() : own.emplace(m_levelFile);
        FileContent content(*this);
        m_mainLayer = ahead ? &ahead->HandTo(content) : &reader.ReadLayers(content);
        BuildLightingPass();
        // The goal record takes one entry for each object that has a goal target.
        if (withObjects) {
            m_objects.Clear();
            reader.ReadObjects(content);
            m_goalRecord.SetRoom(content.GetGoalObjects());
        } else {
            // The objects are not made in this case, so the same number is taken by counting the
            // goal target entries in the file.
            m_goalRecord.SetRoom(reader.CountObjectsWithText(GameObjectKeys::GoalTargetKey));
        }
    } catch (const LevelFileError& error) {
        QEL_FAIL_ARCHIVE_READ(error.what());
    }
}

// The layers must be children already, since each part is inserted at index 0 to end up in front
// of them. The members set here only point at graphics that the child lists hold.
void Level::BuildLightingPass()
{
    // Inserted at the front one after the other: overlay, lighting, occlusion, then the layers.
    m_occlusionGraphic = new CustomGraphic<Level>(this, &Level::DrawOcclusion);
    GetChildren().InsertAt(0, m_occlusionGraphic);

    m_lightProjection = new CustomProjection;
    GetChildren().InsertAt(0, m_lightProjection);
    m_lightImage = new Qel::Image;
    m_lightImage->SetTexturePath("#a");
    m_lightImage->SetBlendMode(Qel::BlendMode::Modulate);
    m_lightProjection->GetChildren().Add(m_lightImage);
    m_lightTarget = new Qel::Scene;
    m_lightTarget->SetRenderTarget(Qel::RenderTargetNumber::A);
    m_lightProjection->GetChildren().Add(m_lightTarget);
    m_lightQueue = new LightQueue;
    m_lightTarget->GetChildren().Add(m_lightQueue);

    m_overlayGraphic = new CustomGraphic<Level>(this, &Level::DrawOverlay);
    GetChildren().InsertAt(0, m_overlayGraphic);
}

void Level::SpawnLoadedObjects()
{
    // Objects that Spawn adds are spawned by AddObject.
    const uint32_t count = m_objects.GetCount();
    // The count is taken once: with 10 loaded objects, two more appended by a Spawn land at 10 and
    // 11, were spawned on arrival and are not reached here. The second test ends the loop if the
    // collection has shrunk meanwhile.
    for (uint32_t i = 0; i < count && i < m_objects.GetCount(); ++i) {
        GameObject* object = m_objects.Get(i);
        // One static flag serves all objects, so it has to be cleared right before each Spawn. An
        // override that never reaches GameObject's leaves it clear; that is only logged, and the
        // object stays in the level.
        GameObject::ClearSpawnCalled();
        object->Spawn();
        if (!GameObject::WasSpawnCalled())
            Qel::Trace(Qel::Sprintf("Warning! Object %s has not called parent's Spawn() function!\n",
                                    object->GetClassInfo()->GetName().c_str()));
    }
}

// Objects -----------------------------------------------------------------------------------------

void Level::AddObject(GameObject* object)
{
    // Added first, so Spawn runs on an object that is already in the collection.
    m_objects.Add(object);
    GameObject::ClearSpawnCalled();
    object->Spawn();
    if (!GameObject::WasSpawnCalled())
        Qel::Trace(Qel::Sprintf("Warning! Object %s has not called parent's Spawn() function!\n",
                                object->GetClassInfo()->GetName().c_str()));
}

GameObject* Level::FindObject(const std::string& name) const
{
    if (GameObject* object = m_objects.FindByName(name))
        return object;
    return m_inactiveObjects.FindByName(name);
}

void Level::ForgetObject(GameObject* object)
{
    // Kept while the object still exists, as the caller deletes it afterwards.
    m_goalRecord.Keep(*object);
    if (m_goalTarget == object)
        m_goalTarget = nullptr;
    if (m_currentProgressElement == object)
        m_currentProgressElement = nullptr;
    // The level's other pointers must not outlive the object either.
    if (m_currentHelper == object)
        m_currentHelper = nullptr;
    if (m_avatar == object)
        SetAvatar(nullptr);
    // Inactive objects are told too: one may come back later and would bring a dangling pointer
    // with it.
    for (const GameObjectCollection* objects : {&m_objects, &m_inactiveObjects})
        for (uint32_t i = 0; i < objects->GetCount(); ++i)
            if (GameObject* other = objects->Get(i); other && other != object)
                other->ForgetObject(object);
}

void Level::MaintainObjectLists()
{
    if (!m_listsDirty)
        return;
    // Cleared before the sweeps, not after, so that a change marked while objects are being
    // forgotten or deleted is picked up by the next call.
    m_listsDirty = false;
    // Runs backwards because taking an entry out moves the later ones down: removing index 3
    // leaves 0 to 2, still to be visited, where they were.
    for (uint32_t i = m_objects.GetCount(); i-- > 0;) {
        GameObject* object = m_objects.Get(i);
        if (object->GetState() == GameObject::Dead) {
            ForgetObject(object);
            m_objects.EraseAt(i);
        } else if (object->GetState() == GameObject::Inactive) {
            m_inactiveObjects.Add(m_objects.RemoveAt(i));
        }
    }
    // Comes second, so an object moved here by the first sweep is looked at again and stays unless
    // its state has changed since. One that moves back to m_objects is not examined again in this
    // call.
    for (uint32_t i = m_inactiveObjects.GetCount(); i-- > 0;) {
        GameObject* object = m_inactiveObjects.Get(i);
        if (object->GetState() == GameObject::Dead) {
            ForgetObject(object);
            m_inactiveObjects.EraseAt(i);
        } else if (object->GetState() == GameObject::Active) {
            m_objects.Add(m_inactiveObjects.RemoveAt(i));
        }
    }
}

GameObject* Level::FindProgressElement(int order) const
{
    // Only m_objects is searched, so a deactivated element is not found.
    GameObject* found = nullptr;
    for (const auto& entry : m_objects)
        if (const auto* element = Qel::DynamicCast<ProgressChainElement>(entry.item))
            if (element->GetOrder() == order)
                found = entry.item;
    return found;
}

// Layers and grid -----------------------------------------------------------------------------------

TileGrid* Level::GetMainGrid() const
{
    return m_mainLayer ? m_mainLayer->GetGrid() : nullptr;
}

TileRenderer* Level::GetMainTileRenderer() const
{
    return m_mainLayer ? m_mainLayer->GetTileRenderer() : nullptr;
}

Qel::IntVector2 Level::CellOf(const Qel::Vector2& world) const
{
    const TileGrid* grid = GetMainGrid();
    // Without a grid every point gives the same default cell, so a caller for whom that matters
    // tests GetMainGrid() first, as Start does.
    return grid ? grid->WorldToCell(world.x, world.y) : Qel::IntVector2();
}

void Level::AllocateVisitedGrid()
{
    const TileGrid* grid = GetMainGrid();
    m_visitedWidth = grid ? grid->GetWidth() : 0;
    m_visitedHeight = grid ? grid->GetHeight() : 0;
    // Widened before multiplying, so the product is not computed in int: 300 by 200 cells make
    // 60000 bytes. Without a grid the vector is empty and GetVisitedCells returns null.
    m_visited.assign(size_t(m_visitedWidth) * size_t(m_visitedHeight), CellUnknown);
    m_lastVisitedCell = {0, 0};
}

// HUD, end of the level, music ------------------------------------------------------------------------

void Level::ShowMessage(const std::string& text)
{
    // EndLevel has cleared the message, and a late one must not bring it back.
    if (m_finished)
        return;
    m_message = text;
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->ShowGoalMessage(text, false);
}

void Level::SetGoalTarget(GameObject* object)
{
    if (!m_finished)
        m_goalTarget = object;
}

void Level::RequestCheckpoint()
{
    // The request is remembered before it is tried: if the moment does not hold, the flag stays
    // set for a later call of TakeWaitingCheckpoint. Several requests made while waiting become
    // one checkpoint.
    m_checkpointWaiting = true;
    TakeWaitingCheckpoint();
}

void Level::TakeWaitingCheckpoint()
{
    if (!m_checkpointWaiting || m_finished || !CheckpointMoment::Holds(*this))
        return;
    // Spent even when no screen is running; the request is then dropped.
    m_checkpointWaiting = false;
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->RequestCheckpoint();
}

void Level::EndLevel(bool failed)
{
    // The first outcome stands: a Fail after Complete changes nothing, nor the other way round.
    if (m_finished)
        return;
    m_message.clear();
    if (GameScreenHooks* screen = GameScreenHooks::GetRunning())
        screen->ShowGoalMessage("", false);
    m_goalTarget = nullptr;
    m_currentProgressElement = nullptr;
    // Set after the clearing above; from here on ShowMessage and SetGoalTarget ignore their
    // callers.
    m_finished = true;
    m_failed = failed;
}

void Level::Complete()
{
    EndLevel(false);
}

void Level::Fail()
{
    EndLevel(true);
}

void Level::SetMusicMode(int mode)
{
    QEL_ASSERT_MSG(mode != 0, "Music mode 0");
    m_musicMode = mode;
}

void Level::AddScorePopup(Qel::Graphic* popup)
{
    // Takes ownership, so the caller must not delete the popup; ClearLevel deletes those still
    // listed.
    m_scorePopups.emplace_back(popup);
}

void Level::AcquireResources()
{
    // The cursor is a member and not added as a child, so it is handled separately.
    // ReleaseResources goes through the two in reverse order.
    Qel::Control::AcquireResources();
    if (m_cursor)
        m_cursor->AcquireResources();
}

void Level::ReleaseResources()
{
    if (m_cursor)
        m_cursor->ReleaseResources();
    Qel::Control::ReleaseResources();
}
