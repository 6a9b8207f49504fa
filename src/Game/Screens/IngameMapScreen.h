#pragma once
// The map of the running level over the paused game: the main layer's tiles drawn with the
// tilesets' map pieces (25 pixels a cell) where the avatar has been, a marker for the avatar and
// one for the current goal, dragged about with the pointer. TAB, the pad's BUTTON4, "BtnExit" or
// a three-finger tap ask the in-game screen to close it; "BtnMenu" replaces it by the in-game menu
// at once. A level without a tile grid shows an empty map.

#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Vector2.h"

#include <array>

class Clipper;
class Level;
class TileRenderer;

class IngameMapScreen : public Qel::Scene, public PolledOverlay {
public:
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "MapScreen.scene";
    // Map pixels a cell.
    static constexpr float kMapCellSize = 25.0f;
    static constexpr int kPointers = 3;

    enum GoalKind : int32_t { NoGoal = 0, UnlockedHouse = 1, LockedHouse = 2, ExitGoal = 3 };

    explicit IngameMapScreen(Level& level);
    ~IngameMapScreen() override;

    bool IsCloseRequested() const { return m_closeRequested; }
    // 1 once the map asks to be closed.
    int32_t GetOverlayResult() const override { return m_closeRequested ? 1 : 0; }

    // Map pixels a world unit: 25 / the world size of a main-grid cell, 0 without a usable grid.
    float GetScale() const { return m_scale; }
    // The map position of a world point: per axis floor(p * scale + 0.5) + 0.5.
    Qel::Vector2 ToMap(const Qel::Vector2& world) const;
    // The map point shown at the clipper's centre.
    Qel::Vector2 GetShownCentre() const;

    const Qel::Vector2& GetPan() const { return m_pan; }
    bool IsDragging() const { return m_dragging; }
    bool IsPointerPressed(int pointer) const { return m_pointersPressed.at(size_t(pointer)); }
    int32_t GetGoalKind() const { return m_goalKind; }
    Clipper* GetClipper() const { return m_clipper; }
    TileRenderer* GetTileRenderer() const { return m_tiles; }
    Qel::Graphic* GetAvatarMarker() const { return m_avatarMarker; }
    Qel::Graphic* GetGoalMarker() const { return m_goalMarker; }

    void Update(int32_t timeMs) override;
    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;

private:
    Qel::Graphic* TakeMarker(const char* name);
    void PlaceMap();
    void PlaceGoal(const Qel::Vector2& origin);
    static Qel::Vector2 PointerPosition();

    Level& m_level;
    Clipper* m_clipper = nullptr;
    TileRenderer* m_tiles = nullptr;
    Qel::Graphic* m_avatarMarker = nullptr;
    Qel::Graphic* m_goalMarker = nullptr;
    float m_scale = 0.0f;
    int32_t m_goalKind = NoGoal;
    Qel::Vector2 m_pan{0.0f, 0.0f};
    Qel::Vector2 m_dragOffset{0.0f, 0.0f};
    bool m_dragging = false;
    bool m_closeRequested = false;
    std::array<bool, kPointers> m_pointersPressed{};
};
