#pragma once
// The plain tool's work on a level, without a window: picking objects and level graphics under a
// pixel, the click and Ctrl-click rules, box selection, delete, copy, cut, paste and restoring a
// graphic's size. The level window's edit tool feeds it the mouse in pixels and carries out what it
// asks for (a drag, a popup menu). Every change but restoring a size is a step of the history.
//
// Ctrl adds to the selection, but never mixes the kinds: with graphics selected a Ctrl-click picks
// no object, with objects selected by this tool it picks no graphic, and graphics come from one
// layer only.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel {
class Graphic;
class MemoryStream;
class Stream;
} // namespace Qel

class ActionListener;
class GameObject;
class Layer;
class LevelDocument;
class LevelSelection;
class LevelView;
class UndoStack;

class SelectionTool {
public:
    // A press further than this many pixels on either axis from where it began drags the pressed
    // object.
    static constexpr float DragThreshold = 3.0f;

    // What a press asks the window for.
    enum class Press {
        Nothing,
        // Left on an object: a drag may follow once the mouse moves far enough.
        Object,
        // Left on a graphic: drag at once.
        DragGraphic,
        // Right on an object: a menu with "Delete".
        ObjectMenu,
        // Right on a graphic: a menu with "Delete" and "Restore size".
        GraphicMenu,
    };

    SelectionTool(LevelDocument& document, LevelSelection& selection, LevelView& view, ActionListener& listener,
                  UndoStack& history);

    Press MouseDown(const Qel::Vector2& pixel, bool left, bool ctrl);
    // True when a drag of the pressed object starts.
    bool Motion(const Qel::Vector2& pixel);
    void LeftUp(bool ctrl);
    bool IsBoxSelecting() const { return m_boxSelecting; }
    // The box from the press to the mouse, in world units.
    Qel::Aabb2 GetBox() const;
    const Qel::Vector2& GetPressPixel() const { return m_pressPixel; }
    const Qel::Vector2& GetMousePixel() const { return m_mousePixel; }
    // Where the mouse is, told without a move (where a paste goes).
    void SetMousePixel(const Qel::Vector2& pixel) { m_mousePixel = pixel; }

    bool HasSelection() const;
    // The pane lets go of what it shows, unless that is kept.
    void ClearSelection(const GameObject* kept = nullptr);
    // The selected objects in the level's order.
    std::vector<GameObject*> GetSelectedObjects() const;
    // The topmost object at the world point (the last added first); null for none.
    GameObject* PickObject(const Qel::Vector2& world) const;
    // The first graphic of the layer at its point; null for none.
    Qel::Graphic* PickGraphic(const Qel::Vector2& layerPoint, const Layer& layer) const;

    // One step of the history; nothing at all with nothing selected.
    void DeleteSelection();
    // The clipboard's words for the selection; null when nothing is selected.
    std::unique_ptr<Qel::MemoryStream> CopySelection() const;
    // Pastes the clipboard round the last mouse position and selects what came, as one step of the
    // history. A clipboard that does not read, objects without a main layer to go to, or nothing
    // to paste into (no active layer) change nothing: false, with the reason.
    bool Paste(Qel::Stream& clipboard, std::string& error);
    // Pictures take their texture's size, other graphics the scale 1, 1; not a step of the history.
    void RestoreSize();

private:
    void SelectObject(GameObject* object);
    void SelectByBox();
    bool IsPickable(int index) const;

    LevelDocument& m_document;
    LevelSelection& m_selection;
    LevelView& m_view;
    ActionListener& m_listener;
    UndoStack& m_history;
    Qel::Vector2 m_pressPixel;
    Qel::Vector2 m_mousePixel;
    bool m_boxSelecting = false;
    // Objects were selected by this tool: a Ctrl-click then picks no graphic.
    bool m_objectsSelected = false;
    GameObject* m_pressed = nullptr;
};
