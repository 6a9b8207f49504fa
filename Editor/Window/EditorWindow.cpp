/*
 * Shows one level and carries what is done to it: timer ticks and idle moments pace its steps,
 * input goes to the view or to the current tool, and layer commands become actions on the undo
 * stack. The document holds the level, while the selection, the shown object and the tool stand
 * beside it and may refer to its items. Changes therefore report through the action hooks, which
 * drop what has left the level before lists, tools and the pane are brought up to date. A tool may
 * ask for its own replacement, so a replaced one is retired first and deleted later.
 */
#include "Editor/Window/EditorWindow.h"

#include "Editor/Common/LayerActions.h"
#include "Editor/Common/LayerViewport.h"
#include "Editor/Common/SpacePan.h"
#include "Editor/Common/VisualBody.h"
#include "Editor/Window/DragObjectState.h"
#include "Editor/Window/EditObjectState.h"
#include "Editor/Window/EditorState.h"
#include "Editor/Window/LayerListView.h"
#include "Editor/Window/ProjectPaths.h"
#include "Editor/Window/TiledDebris.h"
#include "src/Common/Debris.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"
#include "src/Common/RenderQueue.h"

#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Scene.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

// The ids of the tools' popup-menu commands.
constexpr int FirstMenuCommand = 0;
// Both ends belong to the range: a tool's command must have an id from 0 to 100 to reach
// OnMenuCommand.
constexpr int LastMenuCommand = 100;

// A layer's entry in the layer scene is tagged while the layer is hidden; the engine neither
// draws, updates nor hit-tests a tagged child.
constexpr int32_t HiddenTag = 1;

} // namespace

// Known to the toolkit by name; made only with the project folder its level lives in.
wxIMPLEMENT_ABSTRACT_CLASS(EditorWindow, wxWindow);

// These entries are tried before those of RenderWindow, so a handler must skip an event for the
// base class to see it. Left and right presses share one handler.
wxBEGIN_EVENT_TABLE(EditorWindow, QelStudio::RenderWindow)
    EVT_TIMER(wxID_ANY, EditorWindow::OnTimer)
    EVT_LEFT_DOWN(EditorWindow::OnMouseDown)
    EVT_RIGHT_DOWN(EditorWindow::OnMouseDown)
    EVT_LEFT_UP(EditorWindow::OnLeftUp)
    EVT_MOTION(EditorWindow::OnMouseMotion)
    EVT_ENTER_WINDOW(EditorWindow::OnEnterWindow)
    EVT_LEAVE_WINDOW(EditorWindow::OnLeaveWindow)
    EVT_MENU_RANGE(FirstMenuCommand, LastMenuCommand, EditorWindow::OnMenuCommand)
    EVT_KEY_DOWN(EditorWindow::OnStateKeyDown)
    EVT_KEY_UP(EditorWindow::OnStateKeyUp)
wxEND_EVENT_TABLE()

EditorWindow::EditorWindow(wxWindow* parent, wxWindowID id, const std::string& projectFolder, Qel::FrameClock* clock)
    : QelStudio::RenderWindow(parent, id, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, true, Pixels::PerGameUnit),
      document(std::make_unique<LevelDocument>(projectFolder)), clock(clock), frameClock(clock), timer(this)
{
    // Made in the body because the tool asks the window for its document, selection and undo
    // stack, which must exist by then.
    state = std::make_unique<EditObjectState>(*this);
    timer.Start(TimerPeriodMs);
    frameClock = Qel::FrameTimer(clock);
    state->Activate();
}

EditorWindow::~EditorWindow()
{
    if (layerList)
        layerList->OnViewDestroyed();
    // No tick may arrive while the members go. The tools were built on the document, the selection
    // and the undo stack, so they are freed while those still exist.
    timer.Stop();
    state.reset();
    retiredStates.clear();
    // The actions hold items of the level and items out of it: they go before the level.
    undoStack.Clear();
    document.reset();
}

bool EditorWindow::IsDragging() const
{
    return dynamic_cast<const DragObjectState*>(state.get()) != nullptr;
}

void EditorWindow::Undo()
{
    // The history would change items that the drag is still moving, so the request is dropped, not
    // put off.
    if (IsDragging())
        return;
    undoStack.Undo();
    Refresh(false);
}

void EditorWindow::Redo()
{
    if (IsDragging())
        return;
    undoStack.Redo();
    Refresh(false);
}

void EditorWindow::ActionHooks::OnLayersChanged()
{
    // Removed items are let go first, so that the list, the tool and the bounds are refreshed
    // without a selection that has left the level.
    window.ForgetRemovedItems();
    window.LayersChanged();
}
void EditorWindow::ActionHooks::OnLayerActivated()
{
    window.ShowProperties(window.GetActiveLayer());
}
void EditorWindow::ActionHooks::OnItemsRemoved()
{
    window.ForgetRemovedItems();
    window.Refresh(false);
}
void EditorWindow::ActionHooks::OnValuesChanged()
{
    // A changed value may have moved or resized something, so the bounds are worked out again
    // before the redraw.
    window.UpdateSceneBounds();
    window.RefreshProperties();
    window.Refresh(false);
}

void EditorWindow::ActionHooks::OnTilesChanged() { window.Refresh(false); }

// Selection and properties -----------------------------------------------------------------------

void EditorWindow::ShowProperties(Qel::Object* object)
{
    // Showing the same object again does nothing; its changed values reach the pane through
    // propertiesStale at the next idle moment.
    if (object == shownObject)
        return;
    shownObject = object;
    // Kept for ForgetRemovedItems, which replaces a removed layer by the active one but a removed
    // object or graphic by nothing.
    shownIsLayer = object && Qel::DynamicCast<Layer>(object);
    // The pane is about to get the object afresh, so a waiting refresh is dropped. The flag passed
    // to the pane is false for a newly shown object and true for a refresh of the same one.
    propertiesStale = false;
    if (propertyPane)
        propertyPane(object, false);
}

void EditorWindow::ForgetRemovedItems()
{
    selection.Prune(*document);
    // An object owned by the tool is not in the level, so without this test it would vanish from
    // the pane at the next removal.
    if (!shownObject || state->Owns(shownObject))
        return;
    // The pane shows a layer, an object or a graphic; one that left the level is let go.
    bool inLevel = false;
    if (auto* object = Qel::DynamicCast<GameObject>(shownObject))
        inLevel = document->GetObjects().IndexOf(object) >= 0;
    const auto* actor = Qel::DynamicCast<Qel::Actor>(shownObject);
    // An object already found above skips this search, and the first layer that matches ends it.
    for (size_t i = 0; i < document->GetLayerCount() && !inLevel; ++i) {
        const Layer* layer = document->GetLayer(i);
        inLevel = layer && (layer == shownObject || layer->GetLevelGraphics()->GetChildren().IndexOf(actor) >= 0);
    }
    if (!inLevel)
        ShowProperties(shownIsLayer ? GetActiveLayer() : nullptr);
}

Qel::Vector2 EditorWindow::PixelToWorld(const Qel::Vector2& pixel) const
{
    return GetView().ScreenToWorld(pixel.x, pixel.y);
}

Qel::Vector2 EditorWindow::PixelToLayer(const Qel::Vector2& pixel, const Layer& layer) const
{
    return ScreenToLayer(pixel, layer);
}

void EditorWindow::ShowPopupMenu(wxMenu& menu, const wxPoint& pixel)
{
    // With a hook set the menu is handed over and not shown; otherwise PopupMenu returns only once
    // the menu is closed.
    if (popupMenuHook)
        popupMenuHook(menu);
    else
        PopupMenu(&menu, pixel);
}

void EditorWindow::SetPreview(Qel::Graphic* graphic)
{
    if (graphic == preview)
        return;
    // Used on each step and frame from now on, so the graphic must stay valid until another one or
    // null is set.
    preview = graphic;
    Refresh(false);
}

EditObjectState* EditorWindow::GetEditObjectState() const
{
    // Null while another tool is active, so a caller has to test the result.
    return dynamic_cast<EditObjectState*>(state.get());
}

// State and update -------------------------------------------------------------------------------

void EditorWindow::SetState(std::unique_ptr<EditorState> newState)
{
    // The old tool may be the one whose handler asked for the change: it goes once that returns.
    retiredStates.push_back(std::move(state));
    state = std::move(newState);
    // The window is not left without a tool: a null state, as the tile brush passes on a right
    // press, brings back the plain one.
    if (!state)
        state = std::make_unique<EditObjectState>(*this);
    CallState([](EditorState& tool) { tool.Activate(); });
}

void EditorWindow::OnTimer(wxTimerEvent& /*event*/)
{
    tick = true;
    Update();
}

void EditorWindow::NotifyIdle()
{
    if (propertiesStale) {
        propertiesStale = false;
        if (propertyPane)
            propertyPane(shownObject, true);
    }
    idle = true;
    Update();
}

void EditorWindow::SetTimerActive(bool active)
{
    // Started afresh so that the time spent paused does not count towards the next step.
    frameClock = Qel::FrameTimer(clock);
    if (active)
        timer.Start(TimerPeriodMs);
    else
        timer.Stop();
}

void EditorWindow::Update()
{
    // A step needs both a tick and an idle moment since the last one, and whichever comes second
    // runs it. Ticks that arrive while the program is busy merge: three before the next idle
    // moment give one step.
    if (!tick || !idle)
        return;
    // After a long stall the level moves on by at most MaxStepMs instead of leaping ahead.
    const int32_t elapsed = std::clamp<int32_t>(frameClock.Tick(), 0, MaxStepMs);
    // The layers pick the tiles and graphics they show while they step.
    PlaceLayers();
    document->GetLayerScene().Advance(elapsed);
    document->GetObjectVisuals().Advance(elapsed);
    if (preview)
        preview->Advance(elapsed);
    // Deletion waits until the scenes and the preview have stepped, so an actor does not disappear
    // under a loop that is still walking over it.
    Qel::Actor::DeleteQueuedActors();
    Refresh(true);
    tick = false;
    idle = false;
}

void EditorWindow::RenderScene()
{
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    const Qel::Aabb2 visible = GetView().GetVisibleRect();
    Qel::Scene& layers = document->GetLayerScene();
    PlaceLayers();
    Layer* main = document->GetMainLayer();
    // The objects are drawn where the game draws them: in the main layer's queue, over its tiles
    // and under its level graphics and debris, tinted by its objects colour. The queue holds them
    // for this frame only, so that the layers' step does not advance them a second time.
    RenderQueue* const objectQueue = main ? main->GetGameObjects() : nullptr;
    if (objectQueue) {
        objectQueue->Clear();
        objectQueue->Add(&document->GetObjectVisuals(), ObjectsPass);
        objectQueue->Sort();
    }

    // These choices are fixed for the whole frame, so each acquire below meets its release even if
    // something changes visibility while drawing.
    const bool layersShown = layers.IsVisible();
    const Layer* active = GetActiveLayer();
    // The preview is drawn in the active layer's coordinates, so without an active layer it is
    // left out.
    Qel::Graphic* const shownPreview = active && preview && preview->IsVisible() ? preview : nullptr;
    if (layersShown)
        layers.AcquireResources();
    if (shownPreview)
        shownPreview->AcquireResources();
    renderer.BeginRenderFrame();
    DrawBackground(Qel::Color(LevelBackdrop));
    if (layersShown)
        DrawLayers();
    if (shownPreview) {
        // In the active layer's own coordinates.
        const Qel::Aabb2 layerView = LayerViewport(*active, visible).GetViewRect();
        // Saved with both values of the flag and restored in reverse order, so the layer's
        // projection does not stay on for the tool's drawing.
        renderer.PushMatrix(true);
        renderer.PushMatrix(false);
        renderer.SetProjection2d(layerView.min, layerView.max);
        shownPreview->RenderStandalone();
        renderer.PopMatrix(false);
        renderer.PopMatrix(true);
    }
    // Drawn last, so the tool's marks lie over the layers and the preview.
    CallState([&](EditorState& tool) { tool.Draw(); });
    renderer.EndRenderFrame();
    if (shownPreview)
        shownPreview->ReleaseResources();
    if (layersShown)
        layers.ReleaseResources();
    if (objectQueue)
        objectQueue->Clear();
}

void EditorWindow::DrawLayers()
{
    // As the layers' scene draws them, the last first, each with its debris drawn over its whole
    // view instead of the game's window round the camera.
    Qel::ActorCollection& children = document->GetLayerScene().GetChildren();
    // The test comes before the decrement, so the unsigned index stops at 0 instead of wrapping:
    // three children give 2, 1, 0.
    for (uint32_t i = children.GetCount(); i-- > 0;) {
        auto* layer = dynamic_cast<Layer*>(children.Get(i));
        if (!layer || children.GetTag(i) != 0 || !layer->IsVisible())
            continue;
        Qel::ActorCollection& parts = layer->GetChildren();
        const uint32_t debris = parts.GetIndex(layer->GetDebris());
        const int32_t tag = parts.GetTag(debris);
        // Setting the same child again changes only its tag. The debris is hidden just while its
        // layer renders, and its old tag comes back at once, so debris that was hidden already
        // stays hidden and is not tiled either.
        parts.Set(debris, layer->GetDebris(), HiddenTag);
        layer->RenderStandalone();
        parts.Set(debris, layer->GetDebris(), tag);
        if (tag == 0)
            TiledDebris::Render(*layer);
    }
}

// Gives each layer the visible part of the level, as a centre and a size. It runs before the step
// and again before the draw, as the view may have moved in between.
void EditorWindow::PlaceLayers()
{
    const Qel::Aabb2 visible = GetView().GetVisibleRect();
    const Qel::Vector2 centre = visible.GetCenter();
    for (int i = 0; i < int(document->GetLayerCount()); ++i)
        if (Layer* layer = GetLayer(i)) {
            // A layer culls a graphic out of the view by the bounds it had when it left, which
            // nothing in the game changes; here a drag, an edit or an undo may move it back into
            // the view meanwhile. Every graphic is placed anew.
            Qel::ActorCollection& graphics = layer->GetLevelGraphics()->GetChildren();
            for (uint32_t j = 0; j < graphics.GetCount(); ++j)
                if (graphics.GetTag(j) != 0)
                    graphics.Set(j, graphics.Get(j), 0);
            layer->SetView(centre.x, centre.y, visible.GetWidth(), visible.GetHeight(), false);
        }
}

// Layers -----------------------------------------------------------------------------------------

Layer* EditorWindow::GetLayer(int index) const
{
    // The index must be in range, yet the result may be null, which the callers test for.
    QEL_ASSERT_MSG(index >= 0 && size_t(index) < document->GetLayerCount(), "Index out of bounds");
    return document->GetLayer(size_t(index));
}

void EditorWindow::SetActiveLayer(Layer* layer)
{
    const Qel::ActorCollection& children = document->GetLayerScene().GetChildren();
    // The layer is looked up by pointer; null or a layer of another level leaves -1 and trips the
    // assertion.
    int index = -1;
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (layer && children.Get(i) == layer)
            index = int(i);
    QEL_ASSERT_MSG(index >= 0, "SetActiveLayer: invalid layer!");
    document->SetActiveLayerIndex(index);
    if (layerList)
        layerList->SelectRow(index);
    // The tool is told last, when the document and the list already agree on the new layer.
    CallState([&](EditorState& tool) { tool.OnActiveLayerChanged(); });
}

bool EditorWindow::IsLayerVisible(int index) const
{
    QEL_ASSERT_MSG(index >= 0 && size_t(index) < document->GetLayerCount(), "Index out of bounds");
    // The scene's children stand in the order of the document's layers, so one index serves both;
    // tag 0 means shown.
    return document->GetLayerScene().GetChildren().GetTag(uint32_t(index)) == 0;
}

void EditorWindow::SetLayerVisible(int index, bool visible)
{
    Qel::ActorCollection& children = document->GetLayerScene().GetChildren();
    QEL_ASSERT_MSG(index >= 0 && uint32_t(index) < children.GetCount(), "Index out of bounds");
    // No action is pushed, so showing or hiding a layer is not a step of the history.
    children.Set(uint32_t(index), children.Get(uint32_t(index)), visible ? 0 : HiddenTag);
    Refresh(false);
}

void EditorWindow::SwapLayers(int a, int b)
{
    QEL_ASSERT_MSG(a >= 0 && b >= 0, "Index out of bounds");
    // The tags (hidden flags) go with their layers.
    const bool shownA = IsLayerVisible(a);
    // Both flags are read before the swap and written back crosswise: with a shown and b hidden, a
    // ends up hidden and b shown.
    const bool shownB = IsLayerVisible(b);
    document->SwapLayers(size_t(a), size_t(b));
    SetLayerVisible(a, shownB);
    SetLayerVisible(b, shownA);
}

void EditorWindow::RefreshLayerList()
{
    if (!layerList)
        return;
    std::vector<LayerListView::Row> rows;
    for (int i = 0; i < int(document->GetLayerCount()); ++i) {
        const Layer* layer = GetLayer(i);
        // A null layer still gets a row, with an empty name, so that row numbers and layer indices
        // stay equal.
        rows.push_back({layer ? layer->GetName() : std::string(), IsLayerVisible(i)});
    }
    layerList->SetRows(rows);
}

void EditorWindow::OnLayerVisibilityToggled()
{
    if (!layerList)
        return;
    // The call does not say which row changed, so every layer takes its state from its own row.
    for (int i = 0; i < int(document->GetLayerCount()); ++i)
        SetLayerVisible(i, layerList->IsRowChecked(i));
}

void EditorWindow::OnLayerSelected()
{
    const int row = layerList ? layerList->GetSelectedRow() : -1;
    // No selected row, or one past the layers, means no active layer. Unlike SetActiveLayer, this
    // does not write the row back to the list, where the choice came from.
    document->SetActiveLayerIndex(row >= 0 && size_t(row) < document->GetLayerCount() ? row : -1);
    CallState([&](EditorState& tool) { tool.OnActiveLayerChanged(); });
    if (Layer* layer = GetActiveLayer())
        ShowProperties(layer);
}

void EditorWindow::ToggleActiveLayerLocked()
{
    Layer* layer = GetActiveLayer();
    if (!layer)
        return;
    layer->SetLocked(!layer->IsLocked());
    // The level file keeps the lock, which the history does not record.
    undoStack.MarkChanged();
    if (layerList)
        layerList->RedrawRows();
}

void EditorWindow::UpdateSceneBounds()
{
    GetView().SetSceneBounds(document->UpdateSceneBounds());
    GetView().SetScrollMargin({LevelDocument::ScrollMargin, LevelDocument::ScrollMargin});
}

Qel::Matrix32 EditorWindow::GetLayerTransform(const Layer& layer) const
{
    // The viewport depends on the visible rectangle, so it is made for each call, and a transform
    // holds only until the view moves.
    return LayerViewport(layer, GetView().GetVisibleRect()).GetTransform();
}

Qel::Vector2 EditorWindow::LayerToWorld(const Qel::Vector2& point, const Layer& layer) const
{
    return LayerViewport(layer, GetView().GetVisibleRect()).LayerToWorld(point);
}

Qel::Vector2 EditorWindow::ScreenToLayer(const Qel::Vector2& pixel, const Layer& layer) const
{
    return LayerViewport(layer, GetView().GetVisibleRect()).ScreenToLayer(pixel, GetView().GetClientSize());
}

Qel::Graphic* EditorWindow::PickGraphic(const Qel::Vector2& pixel) const
{
    // Layer 0 is drawn last and so lies on top; searching from it finds the uppermost hit first.
    // Hidden and locked layers let the click through to those below.
    for (int i = 0; i < int(document->GetLayerCount()); ++i) {
        const Layer* layer = GetLayer(i);
        if (!layer || layer->IsLocked() || !IsLayerVisible(i))
            continue;
        // The pixel is converted for each layer, because each has its own viewport.
        const Qel::Vector2 point = ScreenToLayer(pixel, *layer);
        for (const auto& entry : layer->GetLevelGraphics()->GetChildren()) {
            auto* graphic = Qel::DynamicCast<Qel::Graphic>(entry.item);
            if (graphic && HitTestBody(*graphic, point))
                return graphic;
        }
    }
    return nullptr;
}

void EditorWindow::LayersChanged()
{
    RefreshLayerList();
    if (layerList)
        layerList->SelectRow(GetActiveLayerIndex());
    CallState([&](EditorState& tool) { tool.OnActiveLayerChanged(); });
    UpdateSceneBounds();
    // Comes after the bounds: scrolling to the present origin then works with the new ones.
    ScrollTo(GetView().GetViewOrigin());
}

void EditorWindow::NewLayer()
{
    const wxString name = wxGetTextFromUser("Layer name:", "New layer", wxString::FromUTF8(document->GetNewLayerName()),
                                            nullptr, wxDefaultCoord, wxDefaultCoord, true);
    std::unique_ptr<Layer> layer = LevelDocument::MakeLayer(name.utf8_string());
    // A cancelled dialog gives an empty text; whenever no layer could be made, the history stays
    // untouched.
    if (!layer)
        return;
    // Ownership of the layer passes to the action, and nothing here adds it to the level directly.
    undoStack.Push(std::make_unique<CreateDeleteLayerAction>(*document, actionHooks, std::move(layer)));
}

void EditorWindow::DeleteLayer()
{
    const int active = GetActiveLayerIndex();
    if (!GetActiveLayer())
        return;
    const std::string refusal = document->WhyActiveLayerStays();
    if (!refusal.empty()) {
        wxMessageBox(wxString::FromUTF8(refusal), "Pelamira Editor", wxOK | wxICON_ERROR);
        return;
    }
    // A plain pointer to a layer of the level makes this the deleting action; NewLayer and
    // DuplicateLayer hand over an owned layer instead.
    undoStack.Push(std::make_unique<CreateDeleteLayerAction>(*document, actionHooks, document->GetLayer(size_t(active))));
}

void EditorWindow::DuplicateLayer()
{
    std::unique_ptr<Layer> copy = document->DuplicateActiveLayer();
    if (!copy)
        return;
    undoStack.Push(std::make_unique<CreateDeleteLayerAction>(*document, actionHooks, std::move(copy)));
}

void EditorWindow::MoveLayerUp()
{
    const int active = GetActiveLayerIndex();
    // Up means towards index 0, the layer drawn on top, which itself cannot go further.
    if (!GetActiveLayer() || active < 1)
        return;
    undoStack.Push(std::make_unique<SwapLayersAction>(*document, actionHooks, size_t(active), size_t(active - 1)));
}

void EditorWindow::MoveLayerDown()
{
    const int active = GetActiveLayerIndex();
    // The last layer stays: with four layers and 3 active, 3 + 1 reaches the count.
    if (!GetActiveLayer() || active + 1 >= int(document->GetLayerCount()))
        return;
    undoStack.Push(std::make_unique<SwapLayersAction>(*document, actionHooks, size_t(active), size_t(active + 1)));
}

void EditorWindow::ShrinkUnusedSpace()
{
    // This action does not make the change itself: it is built before the shrinking and told to
    // record after it, so it knows both sides. Swapping these steps would lose the earlier state.
    auto action = std::make_unique<ShrinkUnusedSpaceAction>(*document, actionHooks);
    document->ShrinkUnusedSpace();
    action->RecordAfter();
    undoStack.Push(std::move(action));
    // The rectangles changed: the bounds, and a pane that shows a layer.
    actionHooks.OnValuesChanged();
}

// Objects ----------------------------------------------------------------------------------------

void EditorWindow::AddObject(GameObject* object)
{
    document->AddObject(object);
}

void EditorWindow::RemoveObject(GameObject* object)
{
    document->RemoveObject(object);
}

// Level files ------------------------------------------------------------------------------------

std::string EditorWindow::NewLevel(int cellsX, int cellsY, float tileSize)
{
    std::string refusal = document->NewLevel(cellsX, cellsY, tileSize);
    // A refusal returns before the history, selection and view are touched.
    if (!refusal.empty())
        return refusal;
    undoStack.Clear();
    ForgetRemovedItems();
    // Sets the scene's bounds, which centring on the scene depends on, so it goes first.
    ShowLevel();
    CenterOnScene();
    ScrollTo(GetView().GetViewOrigin());
    return {};
}

bool EditorWindow::LoadLevel(const std::string& path, std::string& message, const std::string& folder)
{
    // The history holds items of the level it replaces: it goes first. A refused file leaves the
    // level, and so its history, as they were.
    if (!document->LoadLevel(path, message, folder))
        return false;
    // Whatever the pane showed went with the level the file replaced.
    ShowProperties(nullptr);
    undoStack.Clear();
    ForgetRemovedItems();
    ShowLevel();
    CenterOnScene();
    // A start point found in the level overrides the centred view; without one the level stays
    // centred.
    if (const auto start = document->FindStartViewCenter())
        SetViewCenter(*start);
    ScrollTo(GetView().GetViewOrigin());
    return true;
}

bool EditorWindow::SaveLevel(bool saveAs)
{
    // A level without a path asks for one even on a plain save. SaveLevelAs only sets the path,
    // the writing follows below, and a cancel returns before anything is written.
    if ((document->GetLevelPath().empty() || saveAs) && !SaveLevelAs())
        return false;
    std::string error;
    if (!document->SaveLevel(error)) {
        wxMessageBox(wxString::FromUTF8(error), "Pelamira Editor", wxOK | wxICON_ERROR);
        return false;
    }
    // Reached only after the file is written, so a failed save does not mark the history as saved.
    undoStack.MarkSaved();
    if (savedHook)
        savedHook();
    return true;
}

bool EditorWindow::SaveLevelAs()
{
    wxFileDialog dialog(this, "Save level as", "", "pelamira_level.vql", "Pelamira level|*.vql",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    std::string relative;
    // The document keeps a path relative to the project folder, so a file that has none is
    // refused.
    if (!MakeProjectRelativePath(relative, dialog.GetPath().utf8_string(), document->GetProjectFolder())) {
        wxMessageBox("Can't save level outside the project directory", "Pelamira Editor", wxOK | wxICON_ERROR);
        return false;
    }
    document->SetLevelPath(relative);
    return true;
}

void EditorWindow::ShowLevel()
{
    RefreshLayerList();
    // SetActiveLayer also selects the row and tells the tool; with no active layer the tool is
    // told directly, as it may still hold on to the former level's layer.
    if (Layer* active = GetActiveLayer())
        SetActiveLayer(active);
    else
        CallState([&](EditorState& tool) { tool.OnActiveLayerChanged(); });
    UpdateSceneBounds();
    if (Layer* active = GetActiveLayer())
        ShowProperties(active);
}

// Event routing ----------------------------------------------------------------------------------

bool EditorWindow::ViewTakes(wxEvent& event) const
{
    // Whatever the tool does with it, the view's own handlers see the event next.
    event.Skip();
    // While a pan or a press owned by the view lasts, the tool is kept out, so it does not get
    // half a gesture, such as a release without its press.
    if (IsPanning() || pressOwner == PressOwner::View)
        return true;
    // The press of Space that starts a pan is the view's too.
    if (event.GetEventType() == wxEVT_KEY_DOWN && GetView().IsNavigable())
        return static_cast<wxKeyEvent&>(event).GetKeyCode() == SpacePan::SpaceKey;
    return false;
}

bool EditorWindow::MayStartPan() const
{
    // The real button state is asked as well, because a release outside the window may have left
    // the tool as owner of a press that is over.
    return pressOwner != PressOwner::Tool || !wxGetMouseState().LeftIsDown();
}

void EditorWindow::ForgetReleasedPress(const wxMouseEvent& event)
{
    // A release outside the window may not arrive here. A move without the button shows that the
    // press has ended; otherwise the next press would keep the former owner.
    if (!event.LeftIsDown())
        pressOwner = PressOwner::None;
}

void EditorWindow::SeeMouse(const wxMouseEvent& event)
{
    // Recorded before the event is routed, so the pixel is known even when a pan keeps the event
    // from the tool.
    mouseSeen = Qel::Vector2(float(event.GetX()), float(event.GetY()));
}

Qel::Vector2 EditorWindow::GetPastePixel() const
{
    // The last pixel seen wins, even after the mouse has left. Before any mouse event the pointer
    // counts if it is over the window, else the middle: 400, 300 in a window of 800 by 600.
    if (mouseSeen)
        return *mouseSeen;
    const wxPoint pointer = ScreenToClient(wxGetMousePosition());
    if (GetClientRect().Contains(pointer))
        return {float(pointer.x), float(pointer.y)};
    const wxSize size = GetClientSize();
    return {float(size.x) * 0.5f, float(size.y) * 0.5f};
}

void EditorWindow::OnMouseDown(wxMouseEvent& event)
{
    SeeMouse(event);
    // Asked before the owner is set, because the answer depends on it. A right press takes no
    // ownership, and a left press keeps an owner already there.
    const bool viewTakes = ViewTakes(event);
    if (event.LeftDown() && pressOwner == PressOwner::None)
        pressOwner = viewTakes ? PressOwner::View : PressOwner::Tool;
    if (!viewTakes)
        CallState([&](EditorState& tool) { tool.OnMouseDown(event); });
}

void EditorWindow::OnLeftUp(wxMouseEvent& event)
{
    SeeMouse(event);
    // Asked while the press still has its owner, so the release goes to the side that got the
    // press; only then is the owner cleared.
    const bool viewTakes = ViewTakes(event);
    pressOwner = PressOwner::None;
    if (!viewTakes)
        CallState([&](EditorState& tool) { tool.OnLeftUp(event); });
}

void EditorWindow::OnMouseMotion(wxMouseEvent& event)
{
    SeeMouse(event);
    ForgetReleasedPress(event);
    if (!ViewTakes(event))
        CallState([&](EditorState& tool) { tool.OnMotion(event); });
}

void EditorWindow::OnEnterWindow(wxMouseEvent& event)
{
    SeeMouse(event);
    ForgetReleasedPress(event);
    if (!ViewTakes(event))
        CallState([&](EditorState& tool) { tool.OnEnterWindow(event); });
}

void EditorWindow::OnLeaveWindow(wxMouseEvent& event)
{
    // The pixel is not recorded here, so the last one from inside the window stays.
    if (!ViewTakes(event))
        CallState([&](EditorState& tool) { tool.OnLeaveWindow(event); });
}

void EditorWindow::OnMenuCommand(wxCommandEvent& event)
{
    event.Skip();
    // ViewTakes is not asked: a command chosen from the tool's menu reaches the tool even during a
    // pan.
    CallState([&](EditorState& tool) { tool.OnMenuCommand(event); });
}

void EditorWindow::OnStateKeyDown(wxKeyEvent& event)
{
    // The view's Space is kept from the tool; other keys go to the tool and, being skipped, to the
    // view as well.
    if (!ViewTakes(event))
        CallState([&](EditorState& tool) { tool.OnKeyDown(event); });
}

void EditorWindow::OnStateKeyUp(wxKeyEvent& event)
{
    // Space is singled out only when pressed, so its release reaches the tool unless a pan or a
    // press of the view is still on.
    if (!ViewTakes(event))
        CallState([&](EditorState& tool) { tool.OnKeyUp(event); });
}
