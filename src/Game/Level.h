#pragma once
// The running level: a control in the in-game screen's scene that owns the level's layers (as its
// children), its game objects and the typed lists objects find each other through, the camera,
// the HUD message and the end-of-level flags.
//
// A level is read from a ".vql" file: a scene whose children hold each layer's graphics, the list
// of layer records (each with its tile-grid block), then the game objects; LevelFileReader reads
// it and the level keeps what it makes. Every frame it moves the camera after the avatar, updates
// its objects, keeps its lists, queues what the objects show and lets the layers draw. Its
// checkpoint state (LevelCheckpoint.h) rebuilds it exactly.
//
// An object is never deleted while it is in the level: GameObject::Remove marks it dead and the
// lists dirty, and MaintainObjectLists (twice a frame) tells every other object to forget it
// before deleting it. Deactivated objects move to the inactive collection and back.
//
// World units throughout, y pointing down; the level's graphics are authored in pixels, 256 to a
// unit.

#include "src/Game/CustomGraphic.h"
#include "src/Game/GameObjectCollection.h"
#include "src/Game/GoalRecord.h"
#include "src/Game/HelperState.h"
#include "src/Game/SlidingWindowSum.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/Control.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qel {
class Image;
class InputDevice;
class InputEvent;
class PlatformRenderer;
class Scene;
class TextureManager;
} // namespace Qel

class AreaTrigger;
class Avatar;
class BasicSwarm;
class Blocker;
class Creature;
class FriendsHouse;
class GenericCreature;
class CustomProjection;
class Layer;
class LevelFileAhead;
class LevelSpatialIndex;
class LightQueue;
class OcclusionCircle;
class RoamAttractor;
class StateIo;
class StateReader;
class StateWriter;
class Swimmer;
class TailAttackedObject;
class TileGrid;
class TileRenderer;

class Level : public Qel::Control {
public:
    // The music the in-game screen plays.
    enum MusicMode : int32_t { InGameMusic = 1, BossMusic = 2, HelperJingle = 3, MusicStopped = 4 };

    // The visited-grid values, one byte a tile-grid cell.
    enum CellVisit : uint8_t { CellUnknown = 0, CellSeen = 1, CellVisited = 2 };

    // Makes the cursor effect "Cursor"; the level is empty until Start or a checkpoint fills it.
    Level();
    // Deletes every object (each leaves its lists first), the popups and the cursor.
    ~Level() override;

    // Reads the level file with its objects, spawns them, places the camera and marks the cells
    // around the avatar as visited; the level plays with a copy of the helper state. A level
    // without an avatar is fatal.
    void Start(const std::string& levelFile, const HelperState& helperState);
    // Reads the level file (the path set by Start or a checkpoint): layers, graphics and the
    // lighting pass, and with objects also the game objects, which are then spawned. Bad content
    // is fatal with the file and line; so is a level without a main layer.
    void Load(bool withObjects);
    // The layers of a level file read ahead (LevelFileAhead.h): the next reading of that file, by
    // Start or a checkpoint, takes them instead of reading them; those of another file are
    // dropped then.
    void TakeFileAhead(std::unique_ptr<LevelFileAhead> ahead);

    // Objects ------------------------------------------------------------------------------------

    // The objects that take part in the level, active or dead.
    GameObjectCollection& GetObjects() { return m_objects; }
    const GameObjectCollection& GetObjects() const { return m_objects; }
    // Deactivated objects, out of the level.
    GameObjectCollection& GetInactiveObjects() { return m_inactiveObjects; }
    const GameObjectCollection& GetInactiveObjects() const { return m_inactiveObjects; }

    // The typed lists, kept by the AddedToLevel and RemovedFromLevel of the classes that enter
    // them; the level never rebuilds them. The lists of classes the game does not have yet hold
    // them as game objects; the swarms are the objects whose parts helpers hit. The tail-attack targets are the objects other than creatures that
    // the train's tail attack may pick (some bosses).
    Qel::DefaultCollection<Creature>& GetEnemies() { return m_enemies; }
    const Qel::DefaultCollection<Creature>& GetEnemies() const { return m_enemies; }
    Qel::DefaultCollection<Creature>& GetFriends() { return m_friends; }
    const Qel::DefaultCollection<Creature>& GetFriends() const { return m_friends; }
    Qel::DefaultCollection<FriendsHouse>& GetHouses() { return m_houses; }
    const Qel::DefaultCollection<FriendsHouse>& GetHouses() const { return m_houses; }
    Qel::DefaultCollection<Blocker>& GetBlockers() { return m_blockers; }
    const Qel::DefaultCollection<Blocker>& GetBlockers() const { return m_blockers; }
    Qel::DefaultCollection<GenericCreature>& GetGenericCreatures() { return m_genericCreatures; }
    const Qel::DefaultCollection<GenericCreature>& GetGenericCreatures() const { return m_genericCreatures; }
    Qel::DefaultCollection<RoamAttractor>& GetRoamAttractors() { return m_roamAttractors; }
    const Qel::DefaultCollection<RoamAttractor>& GetRoamAttractors() const { return m_roamAttractors; }
    Qel::DefaultCollection<BasicSwarm>& GetSwarms() { return m_swarms; }
    const Qel::DefaultCollection<BasicSwarm>& GetSwarms() const { return m_swarms; }
    Qel::DefaultCollection<TailAttackedObject>& GetTailAttackTargets() { return m_tailAttackTargets; }
    const Qel::DefaultCollection<TailAttackedObject>& GetTailAttackTargets() const { return m_tailAttackTargets; }
    Qel::DefaultCollection<Swimmer>& GetSwimmers() { return m_swimmers; }
    // The area triggers among the objects, for the secret-area test every creature and coin makes
    // as it spawns.
    Qel::DefaultCollection<AreaTrigger>& GetAreaTriggers() { return m_areaTriggers; }
    const Qel::DefaultCollection<AreaTrigger>& GetAreaTriggers() const { return m_areaTriggers; }

    // Where the blockers, roam attractors, enemies, friends, houses, tail-attack targets and
    // generic creatures are, for the collision toolkit and the neighbour lookups
    // (LevelSpatialIndex.h).
    LevelSpatialIndex& GetSpatialIndex() const { return *m_spatialIndex; }

    // Appends the object and spawns it; warns when its Spawn did not reach GameObject's. Objects
    // added during an update take part in the rest of it.
    void AddObject(GameObject* object);
    // The first of that name among the objects, else among the inactive ones, else null.
    GameObject* FindObject(const std::string& name) const;
    // Drops the level's own pointers to the object and tells every other object to forget it; its
    // goal stays in the goal record.
    void ForgetObject(GameObject* object);
    void MarkListsDirty() { m_listsDirty = true; }
    bool AreListsDirty() const { return m_listsDirty; }
    // When dirty: deletes the dead objects and moves the deactivated and reactivated ones
    // between the two collections.
    void MaintainObjectLists();

    // The avatar, set by the avatar itself when it enters the level (the last one wins).
    Avatar* GetAvatar() const { return m_avatar; }
    void SetAvatar(Avatar* avatar) { m_avatar = avatar; }
    // The helper object the avatar has now, or null.
    GameObject* GetCurrentHelper() const { return m_currentHelper; }
    void SetCurrentHelper(GameObject* helper) { m_currentHelper = helper; }
    // The element of the progress chain the HUD points the player to, or null.
    GameObject* GetCurrentProgressElement() const { return m_currentProgressElement; }

    // Layers and grid ----------------------------------------------------------------------------

    const std::vector<Layer*>& GetLayers() const { return m_layers; }
    // The layer the game objects live in and collision uses; null before a level is loaded.
    Layer* GetMainLayer() const { return m_mainLayer; }
    // The main layer's tile grid and the renderer that draws it; null without one.
    TileGrid* GetMainGrid() const;
    TileRenderer* GetMainTileRenderer() const;
    const std::string& GetLevelFile() const { return m_levelFile; }
    // The profile's helper slots and counters as this level plays them.
    HelperState& GetHelperState() { return m_helperState; }
    const HelperState& GetHelperState() const { return m_helperState; }
    LightQueue* GetLightQueue() const { return m_lightQueue; }

    // HUD, end of the level, music ----------------------------------------------------------------

    // Unless the level has finished: stores the text and shows it on the HUD.
    void ShowMessage(const std::string& text);
    const std::string& GetMessage() const { return m_message; }
    // What the HUD's goal arrow points at; ignored once the level has finished.
    void SetGoalTarget(GameObject* object);
    GameObject* GetGoalTarget() const { return m_goalTarget; }
    // The goals of the objects that have left the level, which the goal chain leads through.
    const GoalRecord& GetGoalRecord() const { return m_goalRecord; }
    // Asks the in-game screen to save a checkpoint at its next update.
    void RequestCheckpoint();
    // End the level once, as completed or as failed: the message, goal target and progress
    // element are cleared.
    void Complete();
    void Fail();
    bool IsFinished() const { return m_finished; }
    bool IsFailed() const { return m_failed; }
    bool IsFirstStart() const { return m_firstStart; }
    // A creature became a friend in this level; an angler fish bit the avatar.
    bool WasCreatureConverted() const { return m_creatureConverted; }
    void SetCreatureConverted() { m_creatureConverted = true; }
    bool WasAnglerBite() const { return m_anglerBite; }
    void SetAnglerBite() { m_anglerBite = true; }
    // Takes a floating score scene, drawn over everything until its animation stops.
    void AddScorePopup(Qel::Graphic* popup);
    // For a score of 1 or more: a "+score" popup (the effect "Score") at the world point, tinted
    // with the colour (0xAARRGGBB) and scaled, and the score added on the HUD.
    void SpawnScorePopup(int score, float x, float y, uint32_t colour, float scale);
    // The end-of-level rating, 0 to 4 (RateLevel); a swimmer race rates itself. Logs what is left.
    int ComputeRating() const;
    // The helper of a kind at an upgrade level, handed to the avatar and added to the level; kind
    // 5 gives the avatar its defenders (DefendersCount's entry for the level) and no object. Null
    // without an object, also while the kind's class is not part of the game.
    GameObject* SpawnHelper(int kind, int upgradeLevel);
    // Lets the current helper and the defenders go and spawns the new helper.
    void SetHelper(int kind, int upgradeLevel);
    // The current helper's kind; without one, 5 while the avatar has defenders, else -1.
    int GetHelperKind() const;
    // The upgrade level: the index of DefendersCount's entry that equals the avatar's defenders,
    // else the current helper's, else -1.
    int GetHelperRank() const;
    // Mode 0 is a programming error.
    void SetMusicMode(int mode);
    int GetMusicMode() const { return m_musicMode; }

    // Camera and frame ---------------------------------------------------------------------------

    // The frame: the objects, the camera, the HUD markers, the queues, then the layers.
    void Update(int32_t timeMs) override;
    // The light map into its target first, then the layers, the light shafts, the light map laid
    // over them and the overlay.
    void Render(const Qel::RenderState& state) override;
    // Drags the camera after the avatar and positions every layer and the lighting pass; returns
    // the view rectangle.
    Qel::Aabb2 UpdateCamera();
    // Between the world and the application's logical screen, through the last view rectangle.
    Qel::Vector2 WorldToScreen(const Qel::Vector2& world) const;
    Qel::Vector2 ScreenToWorld(const Qel::Vector2& screen) const;
    // The goal arrow, the progress icons and their flashing.
    void UpdateHudMarkers(float dt);
    // Whether the straight way to the avatar is free, for one enemy and one friend a frame.
    void UpdateLineOfSight();
    // Marks the cells within 7 units of the cell that nothing blocks from it as visited; only when
    // forced or when the cell changed since the last call.
    void MarkVisitedCells(int cellX, int cellY, bool forced);

    const Qel::Vector2& GetCameraCenter() const { return m_cameraCenter; }
    void SetCameraCenter(const Qel::Vector2& center) { m_cameraCenter = center; }
    // Half the smaller side of the visible area, in world units.
    float GetCameraRadius() const { return m_cameraRadius; }
    float GetZoom() const { return m_zoom; }
    // The zoom factor the camera has and the one it moves to.
    void SetZoom(float zoom) { m_zoom = zoom; }
    float GetTargetZoom() const { return m_targetZoom; }
    void SetTargetZoom(float zoom) { m_targetZoom = zoom; }
    bool IsOverview() const { return m_overview; }
    void SetOverview(bool overview) { m_overview = overview; }
    bool IsDebugOverlay() const { return m_debugOverlay; }
    void SetDebugOverlay(bool on) { m_debugOverlay = on; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    // The camera rectangle of the last update.
    const Qel::Aabb2& GetViewRect() const { return m_viewRect; }

    // The steering pointer: its direction in pixels and whether the mouse steers (the steering
    // cursor shows then).
    const Qel::Vector2& GetPointerDirection() const { return m_pointerDirection; }
    void SetPointerDirection(const Qel::Vector2& direction) { m_pointerDirection = direction; }
    bool IsMouseSteering() const { return m_mouseSteering; }
    void SetMouseSteering(bool steering) { m_mouseSteering = steering; }
    Qel::Graphic* GetCursorEffect() const { return m_cursor.get(); }

    // Input (LevelInput.cpp) ----------------------------------------------------------------------

    // The level's input hook: buttons and keys become orders to the avatar, the zoom and the
    // cheat keys. Nothing while input is disabled or blocked for a cut-scene.
    void HandleInput(const Qel::InputEvent& event);
    void OnFocusedInput(const Qel::InputEvent& event) override { HandleInput(event); }
    // The keys held when the focus leaves count as released: their release goes elsewhere.
    void OnBlur() override;
    // The arrow keys already held when the focus comes count as pressed: their press went
    // elsewhere (to the level this one replaced, or to nothing).
    void OnFocus() override;
    // The level is the playing field under the whole view: a pointer anywhere is over it, so the
    // focus that follows the pointer comes back to it off the heads-up display's controls.
    bool HitTestSelf(const Qel::RenderState& state, const Qel::Vector2& point) const override;
    // At the start of every frame: the steering from the mouse, the stick or the keys, read from
    // the engine's devices.
    void ApplySteering(float dt);
    // The same with the devices given: the first joystick (null without a connected one) and the
    // pointer in window pixels.
    void SteerWith(float dt, const Qel::InputDevice* joystick, const Qel::Vector2& pointer);
    // Disabling lets the mouse go, stops the avatar's boost and speed and shows the system cursor.
    void SetInputEnabled(bool enabled);
    // Blocks steering and events without letting the mouse go.
    void SetCutsceneInput(bool blocked);
    bool IsCutsceneInput() const { return m_cutsceneInput; }
    // Keeps the mouse to the render window while the player steers with it.
    void SetMouseCapture(bool capture);
    bool IsMouseCaptured() const { return m_mouseCaptured; }
    // Forgets the arrow keys held and the key direction.
    void ReleaseKeys();
    // Where the pointer is in the world.
    Qel::Vector2 PointerWorldPosition() const;
    // 0 none, 1 the main stick, 2 the second stick.
    int GetJoystickMode() const { return m_joystickMode; }
    // The arrow keys' direction, each -1..1.
    int GetKeyDirectionX() const { return m_keyX; }
    int GetKeyDirectionY() const { return m_keyY; }
    bool IsDebugDrag() const { return m_debugDrag; }
    // The shake gesture's sums: 0 mouse pixels, 1 stick travel, 2 key-direction changes.
    const SlidingWindowSum& GetShakeWindow(int index) const { return m_shakeWindows[index]; }
    // The pointer and the debug drag on the debug overlay.
    void DrawInputOverlay();

    // The visited grid: one CellVisit a tile-grid cell, row by row; null without a grid.
    const uint8_t* GetVisitedCells() const { return m_visited.empty() ? nullptr : m_visited.data(); }
    int GetVisitedWidth() const { return m_visitedWidth; }
    int GetVisitedHeight() const { return m_visitedHeight; }

    // The two draw callbacks: light shafts around the occlusion circles, and the steering cursor
    // with the debug view on top of everything.
    void DrawOcclusion();
    void DrawOverlay();

    void AcquireResources() override;
    void ReleaseResources() override;

    // Checkpoint state ---------------------------------------------------------------------------

    // The whole state: the class list, the level's own fields, then every persistent object.
    void SaveState(StateWriter& writer);
    // Rebuilds a fresh level from a state. A state that does not fit (an entry of the class list
    // that is not a game object, a reference outside the class list, a visited grid of another
    // size than the level's, a section of another name) is refused: false, with the problem in
    // error, and the level holds nothing of it.
    bool LoadState(StateReader& reader, std::string& error);

private:
    // The "Level" section of the state, in both directions (StateIo.h).
    void Fields(StateIo& io);

    // What the level makes of its file: its layers as children, its scenes started at random
    // times, game objects by class name.
    class FileContent;

    // Bad content ends the game with the reader's message (an archive error: thrown instead
    // inside a recoverable scope, as a checkpoint's reading opens).
    void ReadLevelFile(bool withObjects);
    // Whether the level file is there to read: read ahead, or found by the file system.
    bool IsLevelFileThere() const;
    void BuildLightingPass();
    void SpawnLoadedObjects();
    void ClearLevel();
    void EndLevel(bool failed);
    // The ProgressChainElement of that Order (the last one of several), or null.
    GameObject* FindProgressElement(int order) const;
    void AllocateVisitedGrid();
    // The cell under a world point of the main grid.
    Qel::IntVector2 CellOf(const Qel::Vector2& world) const;
    void UpdateSteeringCursor();
    // Places every layer and the lighting pass on the camera; returns the view rectangle.
    Qel::Aabb2 PlaceView();
    // Keeps a view of that half size inside the main grid's tiles, which the level's frame of
    // rock closes: the camera centre stops where the view meets the grid's edge, and a view wider
    // or taller than the grid (a wide or tall window zoomed out over a small level) is made as
    // small as fits, its shape kept. Nothing without a main grid.
    void KeepViewInGrid(Qel::Vector2& half);
    void DrawLightShaft(Qel::PlatformRenderer& renderer, Qel::TextureManager& textures, size_t layerIndex,
                        OcclusionCircle& circle);
    // Where the HUD marks a target in the given direction from the camera centre: one unit short
    // of it, kept inside the view shrunk by 0.2.
    Qel::Vector2 MarkerPoint(const Qel::Vector2& target, const Qel::Vector2& direction) const;

    // Before the lists and the objects, which tell it of their moves until they go.
    std::unique_ptr<LevelSpatialIndex> m_spatialIndex;
    // The lists first: objects leave them while the collections are emptied.
    Qel::DefaultCollection<Creature> m_enemies;
    Qel::DefaultCollection<Creature> m_friends;
    Qel::DefaultCollection<FriendsHouse> m_houses;
    Qel::DefaultCollection<Blocker> m_blockers;
    Qel::DefaultCollection<GenericCreature> m_genericCreatures;
    Qel::DefaultCollection<RoamAttractor> m_roamAttractors;
    Qel::DefaultCollection<BasicSwarm> m_swarms;
    Qel::DefaultCollection<TailAttackedObject> m_tailAttackTargets;
    Qel::DefaultCollection<Swimmer> m_swimmers;
    Qel::DefaultCollection<AreaTrigger> m_areaTriggers;
    GameObjectCollection m_objects{this};
    GameObjectCollection m_inactiveObjects;

    std::string m_levelFile;
    std::unique_ptr<LevelFileAhead> m_fileAhead;
    HelperState m_helperState;
    std::vector<Layer*> m_layers;
    Layer* m_mainLayer = nullptr;
    CustomProjection* m_lightProjection = nullptr;
    Qel::Image* m_lightImage = nullptr;
    Qel::Scene* m_lightTarget = nullptr;
    LightQueue* m_lightQueue = nullptr;
    CustomGraphic<Level>* m_occlusionGraphic = nullptr;
    CustomGraphic<Level>* m_overlayGraphic = nullptr;

    Avatar* m_avatar = nullptr;
    GameObject* m_currentHelper = nullptr;
    GameObject* m_goalTarget = nullptr;
    GameObject* m_currentProgressElement = nullptr;
    GoalRecord m_goalRecord;

    std::vector<uint8_t> m_visited;
    int m_visitedWidth = 0;
    int m_visitedHeight = 0;
    Qel::IntVector2 m_lastVisitedCell{0, 0};

    std::vector<std::unique_ptr<Qel::Graphic>> m_scorePopups;
    std::unique_ptr<Qel::Graphic> m_cursor;

    bool m_finished = false;
    bool m_failed = false;
    std::string m_message;
    int32_t m_enemyIndex = 0;
    int32_t m_friendIndex = 0;
    float m_friendsIconTimer = 0.0f;
    float m_houseIconTimer = 0.0f;
    bool m_listsDirty = false;
    // Whether the frame under way moves time: a frame of no time (a paused game) serves no
    // creature's line of sight.
    bool m_frameMovesTime = true;
    bool m_debugOverlay = false;
    bool m_inputEnabled = true;
    Qel::Vector2 m_cameraCenter{0.0f, 0.0f};
    float m_cameraRadius;
    float m_zoom = 1.0f;
    float m_targetZoom = 1.0f;
    bool m_overview = false;
    Qel::Vector2 m_pointerDirection{0.0f, 0.0f};
    bool m_mouseSteering = false;
    Qel::Aabb2 m_viewRect;
    int32_t m_musicMode = InGameMusic;
    bool m_firstStart = false;
    // The goal arrow's marker point and screen point of this frame, for the progress icon.
    bool m_arrowShown = false;
    Qel::Vector2 m_arrowMarker{0.0f, 0.0f};
    Qel::Vector2 m_arrowScreen{0.0f, 0.0f};
    float m_arrowAlpha = 0.0f;

    // Input state.
    bool m_cutsceneInput = false;
    int32_t m_joystickMode = 0;
    // The system cursor is hidden and put back to the window's centre every frame.
    bool m_relativeCursor = true;
    // The next frame ignores the mouse's movement.
    bool m_resetPointer = true;
    enum Arrow { ArrowLeft, ArrowRight, ArrowUp, ArrowDown, ArrowCount };
    bool m_arrowHeld[ArrowCount] = {};
    int32_t m_keyX = 0;
    int32_t m_keyY = 0;
    Qel::Vector2 m_lastStick{0.0f, 0.0f};
    Qel::Vector2 m_lastKeyDirection{0.0f, 0.0f};
    // The throttle was beyond its threshold last frame.
    bool m_throttleBeyond = false;
    // The shake gesture: mouse travel, stick travel and key-direction changes over a second.
    SlidingWindowSum m_shakeWindows[3];
    bool m_mouseCaptured = false;
    bool m_debugDrag = false;
    Qel::Vector2 m_debugDragStart{0.0f, 0.0f};

    bool m_creatureConverted = false;
    bool m_anglerBite = false;
};
