#pragma once
// The view of one open level: a render window over the level's document that advances and draws
// the level's layers every 20 ms, hands the view's mouse, key and popup-menu events to the active
// tool, keeps the layers list in step with the layers, and maps between the window's pixels, the
// world and each layer's own coordinates.
//
// The level advances only when both a timer tick and an idle notification have come since the
// last step, so it goes no faster than the application can go idle, and by at most 50 ms a step,
// so that a stalled editor does not make it jump.

#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/LevelSelection.h"
#include "Editor/Common/LevelView.h"
#include "Editor/Common/UndoStack.h"
#include "Editor/Window/EditorState.h"
#include "Editor/Window/RenderWindow.h"

#include "QelEngine/Common/FrameTimer.h"
#include "QelEngine/Common/Matrix32.h"

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qel {
class Graphic;
}

class EditObjectState;
class Layer;
class LayerListView;
class wxMenu;

class EditorWindow : public QelStudio::RenderWindow, public LevelView {
public:
    static constexpr int TimerPeriodMs = 20;
    static constexpr int32_t MaxStepMs = 50;
    // The pass of the main layer's render queue that draws the objects: the game's props' pass.
    static constexpr int ObjectsPass = 1;
    // Inside the level, where no layer draws, the view shows what the game shows there: the
    // colour it clears its frame to. Beyond the level it shows the editor's grey.
    static constexpr uint32_t LevelBackdrop = 0xFF000000u;

    // The level's files live under the project folder. A null clock is the host's.
    EditorWindow(wxWindow* parent, wxWindowID id, const std::string& projectFolder,
                 Qel::FrameClock* clock = nullptr);
    ~EditorWindow() override;

    LevelDocument& GetDocument() { return *document; }
    const LevelDocument& GetDocument() const { return *document; }

    // History --------------------------------------------------------------------------------------
    // Every change the window makes to the level; a new or opened level starts it anew.
    UndoStack& GetUndoStack() { return undoStack; }
    // What the window's actions tell the window of their changes.
    ActionListener& GetActionListener() { return actionHooks; }
    // Neither while a drag is under way: the drag holds the items it moves, which an undo could
    // take out of the level and a later step delete.
    void Undo();
    void Redo();
    bool CanUndo() const { return !IsDragging() && undoStack.CanUndo(); }
    bool CanRedo() const { return !IsDragging() && undoStack.CanRedo(); }
    bool IsDragging() const;

    // Selection and properties ------------------------------------------------------------------
    // The selected level graphics; the selected objects carry their own flag.
    LevelSelection& GetSelection() { return selection; }
    // What the tools show in the property pane (null: nothing).
    void ShowProperties(Qel::Object* object) override;
    Qel::Object* GetShownObject() const override { return shownObject; }
    // The pane shows its values again at the next idle time, once however many changes came.
    void RefreshProperties() override { propertiesStale = true; }
    // The property pane: shows the object (null: nothing), or again with refresh set.
    void SetPropertyPane(std::function<void(Qel::Object* object, bool refresh)> pane) { propertyPane = std::move(pane); }
    // The tools' view of the window.
    Qel::Vector2 PixelToWorld(const Qel::Vector2& pixel) const override;
    Qel::Vector2 PixelToLayer(const Qel::Vector2& pixel, const Layer& layer) const override;
    bool IsLayerShown(int index) const override { return IsLayerVisible(index); }
    void MakeLayerActive(Layer* layer) override { SetActiveLayer(layer); }
    // A tool's popup menu at a pixel; a test may take it instead of showing it.
    void ShowPopupMenu(wxMenu& menu, const wxPoint& pixel);
    void SetPopupMenuHook(std::function<void(wxMenu&)> hook) { popupMenuHook = std::move(hook); }
    // Called after each save that wrote the level's file.
    void SetSavedHook(std::function<void()> hook) { savedHook = std::move(hook); }
    // A graphic drawn over the level in the active layer, as a tool's preview; it is not part of the
    // level. Null: none. The tool keeps it and takes it back before it goes.
    void SetPreview(Qel::Graphic* graphic);
    Qel::Graphic* GetPreview() const { return preview; }

    // State and update -------------------------------------------------------------------------
    // Activates the new tool; null gives the plain tool (EditObjectState). The old one is deleted
    // once the tool call that is running returns (at once when none is), so a tool may replace
    // itself from its own handler.
    void SetState(std::unique_ptr<EditorState> state);
    EditorState& GetState() const { return *state; }
    // The plain tool when it is the active one, else null.
    EditObjectState* GetEditObjectState() const;
    // Where a paste goes, in client pixels: where the mouse was last seen over the window, whoever
    // took the event (the view while it pans, a tool since replaced); before any, the pointer when
    // it is over the window, else the window's centre.
    Qel::Vector2 GetPastePixel() const;
    void OnTimer(wxTimerEvent& event);
    // Called by the main frame's idle handler.
    void NotifyIdle();
    // Restarts the frame clock; runs or stops the timer.
    void SetTimerActive(bool active);
    wxTimer& GetTimer() { return timer; }
    // Steps the level when a tick and an idle have both come: by the time since the last step,
    // at most MaxStepMs; then deletes the actors queued for deletion and redraws.
    void Update() override;
    // The layers, the objects and the tool's overlay, in one frame.
    void RenderScene();
    void Render() override { RenderScene(); }

    // Layers -----------------------------------------------------------------------------------
    // The list the window fills and reads; null for none. It must outlive the window or be reset.
    void SetLayerList(LayerListView* list) { layerList = list; }
    // Null when the child at the index is not a layer; an index outside the list is an assertion.
    Layer* GetLayer(int index) const;
    Layer* GetActiveLayer() const { return document->GetActiveLayer(); }
    int GetActiveLayerIndex() const { return document->GetActiveLayerIndex(); }
    // The layer must be one of the level's.
    void SetActiveLayer(Layer* layer);
    bool IsLayerVisible(int index) const;
    void SetLayerVisible(int index, bool visible);
    void SwapLayers(int a, int b);
    // The list gets the names in order, each row ticked while its layer is shown.
    void RefreshLayerList();
    // Hides the layers whose rows are not ticked and shows the others.
    void OnLayerVisibilityToggled();
    // The list's selection becomes the active layer, and the property pane shows it.
    void OnLayerSelected();
    void ToggleActiveLayerLocked();
    // The scroll bounds from the layers' grids, with the margin round them.
    void UpdateSceneBounds();
    // Maps the layer's points onto the world as the window shows them now.
    Qel::Matrix32 GetLayerTransform(const Layer& layer) const;
    Qel::Vector2 LayerToWorld(const Qel::Vector2& point, const Layer& layer) const;
    Qel::Vector2 ScreenToLayer(const Qel::Vector2& pixel, const Layer& layer) const;
    // The level graphic under the pixel that the tools pick: in the shown, unlocked layers from
    // the first to the last, each layer's graphics from the first; null for none.
    Qel::Graphic* PickGraphic(const Qel::Vector2& pixel) const;

    // The layer commands of the Layers pane. A new layer asks for its name ("Layer name:") and
    // goes at the end; the main layer and the only layer stay ("Can't delete main layer"); a
    // duplicate goes at the end; a layer moved keeps being the active one.
    void NewLayer();
    void DeleteLayer();
    void DuplicateLayer();
    void MoveLayerUp();
    void MoveLayerDown();
    // Shrinks every layer's grid to the cells in use, as one step of the history.
    void ShrinkUnusedSpace();

    // Objects ------------------------------------------------------------------------------------
    void AddObject(GameObject* object);
    // Takes it out of the level without deleting it.
    void RemoveObject(GameObject* object);

    // Level files --------------------------------------------------------------------------------
    // Adds a main layer with a grid of that many cells of the tile size, makes it active and
    // centres the view on the level; the reason when the grid is refused, else an empty text.
    std::string NewLevel(int cellsX, int cellsY, float tileSize);
    // Replaces the level by the file (project-relative, or relative to the folder given) and
    // centres the view on it, or on the last avatar. On failure the level stays as it was and
    // message tells why; on success it holds what the user should hear of the load, or nothing.
    bool LoadLevel(const std::string& path, std::string& message, const std::string& folder = std::string());
    // Writes the level to its file; asks for a name first when it has none or when saveAs is set.
    // False when the question was cancelled or the name refused, and after a box telling why the
    // file was not written.
    bool SaveLevel(bool saveAs);
    // Asks for the file name ("Save level as"); a file outside the project is refused with a box.
    bool SaveLevelAs();

private:
    // What the actions tell the window of their changes.
    class ActionHooks : public ActionListener {
    public:
        explicit ActionHooks(EditorWindow& window) : window(window) {}
        void OnLayersChanged() override;
        void OnLayerActivated() override;
        void OnItemsRemoved() override;
        void OnValuesChanged() override;
        void OnTilesChanged() override;

    private:
        EditorWindow& window;
    };

    // Lets go of selected and shown items that left the level.
    void ForgetRemovedItems();
    // Runs a call of the current tool; the tools it replaced go when the outermost call returns.
    template <class Call> void CallState(Call&& call)
    {
        ++stateCalls;
        call(*state);
        if (--stateCalls == 0) {
            // A retired tool's destructor may lead to another tool call (it clears the property
            // pane, whose editor lets go of the focus): the list is emptied before they go.
            std::vector<std::unique_ptr<EditorState>> retired = std::move(retiredStates);
            retiredStates.clear();
        }
    }

    void OnMouseDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnStateKeyDown(wxKeyEvent& event);
    void OnStateKeyUp(wxKeyEvent& event);
    // Whether the view keeps the event from the tool: while Space pans it, and from a press the
    // view took to the release of that press.
    bool ViewTakes(wxEvent& event) const;
    // No pan starts while the tool holds a press: it gets the release.
    bool MayStartPan() const override;
    // A release the view never saw (the button went up outside it) ends the press it knew of.
    void ForgetReleasedPress(const wxMouseEvent& event);
    void SeeMouse(const wxMouseEvent& event);
    void ShowLevel();
    // After a change of the layer list: the rows, the active layer's row, the bounds, a redraw.
    void LayersChanged();
    // Each layer's view of the visible rectangle.
    void PlaceLayers();
    // The shown layers, each with its debris drawn over the whole view.
    void DrawLayers();

    // Who got the left button's press that has not been released yet.
    enum class PressOwner { None, View, Tool };
    PressOwner pressOwner = PressOwner::None;
    std::optional<Qel::Vector2> mouseSeen;

    std::unique_ptr<LevelDocument> document;
    Qel::FrameClock* clock;
    Qel::FrameTimer frameClock;
    wxTimer timer;
    bool tick = false;
    bool idle = false;
    LevelSelection selection;
    Qel::Object* shownObject = nullptr;
    // The shown object is a layer: when it leaves the level, the pane shows the active layer.
    bool shownIsLayer = false;
    bool propertiesStale = false;
    Qel::Graphic* preview = nullptr;
    std::function<void(Qel::Object*, bool)> propertyPane;
    std::function<void(wxMenu&)> popupMenuHook;
    std::function<void()> savedHook;
    std::unique_ptr<EditorState> state;
    std::vector<std::unique_ptr<EditorState>> retiredStates;
    int stateCalls = 0;
    ActionHooks actionHooks{*this};
    UndoStack undoStack;
    LayerListView* layerList = nullptr;

    wxDECLARE_EVENT_TABLE();
    wxDECLARE_ABSTRACT_CLASS(EditorWindow);
};
