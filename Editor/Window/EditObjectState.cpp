/*
 * Turns mouse, key and menu events into calls of a SelectionTool, which works out what was hit,
 * keeps the selection and makes the changes; the handlers then ask for a redraw. A press or a move
 * that the tool reads as a drag replaces this state with a DragObjectState, so code after
 * StartDrag cannot count on this one being current. Drawing runs inside the window's frame and
 * marks the selected objects, the selected graphics and an open selection box, and adds the links
 * between path vertices when one of those is selected.
 */
#include "Editor/Window/EditObjectState.h"

#include "Editor/Common/Creature.h"
#include "Editor/Common/LevelGraphics.h"
#include "Editor/Common/LevelSelection.h"
#include "Editor/Common/PathVertex.h"
#include "Editor/Window/DragObjectState.h"
#include "Editor/Window/EditorWindow.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/MemoryStream.h"

#include <wx/menu.h>

#include <array>

namespace {

const Qel::Color Green(0xFF00FF00u);
// Round a selected object that is not a creature, in level pixels.
constexpr float MarkRadius = 50.0f;
// Seven level pixels, converted because the links are drawn straight in world units, while the
// object circles bring a pixel-sized matrix of their own.
constexpr float PathLinkWidth = Pixels::ToGameUnits(7.0f);
// Straight pieces per curve; each adds two points to the line list, so one curve takes 20.
constexpr int PathLinkSegments = 10;

Qel::Vector2 PixelOf(const wxMouseEvent& event)
{
    return {float(event.GetX()), float(event.GetY())};
}

} // namespace

EditObjectState::EditObjectState(EditorWindow& window)
    : EditorState(window),
      tool(window.GetDocument(), window.GetSelection(), window, window.GetActionListener(), window.GetUndoStack())
{
}

EditObjectState::~EditObjectState() = default;

void EditObjectState::OnMouseDown(wxMouseEvent& event)
{
    EditorWindow& window = GetWindow();
    // The last popup menu lives until the next press and is freed before the tool can ask for
    // another.
    menu.reset();
    // The window sends the presses of both buttons here, so the tool is told whether it was the
    // left one.
    const SelectionTool::Press press = tool.MouseDown(PixelOf(event), event.LeftDown(), event.ControlDown());
    window.Refresh(false);
    switch (press) {
    case SelectionTool::Press::DragGraphic: StartDrag(); break;
    case SelectionTool::Press::ObjectMenu:
    case SelectionTool::Press::GraphicMenu:
        menu = std::make_unique<wxMenu>();
        menu->Append(CommandDelete, "Delete");
        if (press == SelectionTool::Press::GraphicMenu)
            menu->Append(CommandRestoreSize, "Restore size");
        window.ShowPopupMenu(*menu, event.GetPosition());
        break;
    default: break;
    }
}

void EditObjectState::StartDrag()
{
    EditorWindow& window = GetWindow();
    // A second capture would go onto the toolkit's capture stack and need a release of its own.
    if (!window.HasCapture())
        window.CaptureMouse();
    // This tool goes once the window's call of the handler returns.
    window.SetState(std::make_unique<DragObjectState>(window, tool.GetPressPixel()));
}

void EditObjectState::OnMotion(wxMouseEvent& event)
{
    if (tool.Motion(PixelOf(event))) {
        StartDrag();
        // The move that started the drag is its first: the object follows the mouse at once.
        GetWindow().GetState().OnMotion(event);
        return;
    }
    // Without an open box a plain move changes nothing that is drawn here.
    if (tool.IsBoxSelecting())
        GetWindow().Refresh(false);
}

void EditObjectState::OnLeftUp(wxMouseEvent& event)
{
    tool.LeftUp(event.ControlDown());
    GetWindow().Refresh(false);
}

void EditObjectState::OnKeyDown(wxKeyEvent& event)
{
    // The window has already marked the event as skipped, so it goes on to the view's own handlers
    // whether or not the key is used here.
    if (event.GetKeyCode() == WXK_DELETE) {
        tool.DeleteSelection();
        GetWindow().Refresh(false);
    }
}

void EditObjectState::OnMenuCommand(wxCommandEvent& event)
{
    if (event.GetId() == CommandDelete)
        tool.DeleteSelection();
    else if (event.GetId() == CommandRestoreSize)
        tool.RestoreSize();
    GetWindow().Refresh(false);
}

std::unique_ptr<Qel::MemoryStream> EditObjectState::CutSelection()
{
    // The copy is made from the selection, so it must come before the deletion; when it is null,
    // nothing is deleted.
    std::unique_ptr<Qel::MemoryStream> words = tool.CopySelection();
    if (words)
        tool.DeleteSelection();
    GetWindow().Refresh(false);
    return words;
}

bool EditObjectState::Paste(Qel::Stream& clipboard, std::string& error)
{
    // The tool may not have seen the mouse: a tool made after a drag or a tab's change, or a pan
    // that took the moves.
    tool.SetMousePixel(GetWindow().GetPastePixel());
    const bool pasted = tool.Paste(clipboard, error);
    GetWindow().Refresh(false);
    return pasted;
}

void EditObjectState::Draw()
{
    DrawSelection();
    if (tool.IsBoxSelecting()) {
        const Qel::Aabb2 box = tool.GetBox();
        QelStudio::DrawRect(box.min, box.max, Green, false);
    }
}

// Objects are found by walking the level and asking each for its selected flag, graphics through
// the selection's own list, whose members share one layer. Each mark has its own pushed matrix,
// popped before the next, so no transform carries over.
void EditObjectState::DrawSelection()
{
    EditorWindow& window = GetWindow();
    bool pathVertex = false;
    for (const auto& entry : window.GetDocument().GetObjects()) {
        const GameObject* object = entry.item;
        if (!object->IsSelected())
            continue;
        const auto* creature = Qel::DynamicCast<Creature>(object);
        // Drawn in level pixels round the object: the renderer gives a circle as many corners as
        // its radius asks for in the units it is drawn in.
        const Qel::Vector2 at = object->GetWorldPosition();
        // World units per level pixel. As the matrix's scale it makes one drawn unit one pixel, so
        // a radius of 50 covers 50 level pixels.
        const float inUnits = Pixels::ToGameUnits(1.0f);
        QelStudio::PushMatrix();
        QelStudio::MultiplyMatrix(Qel::Matrix32(inUnits, 0.0f, 0.0f, inUnits, at.x, at.y));
        // A creature's radius is in world units and is turned into pixels to match the matrix;
        // MarkRadius is in pixels already.
        const float radius = creature ? Pixels::FromGameUnits(creature->GetRadius()) : MarkRadius;
        QelStudio::DrawCircle({0.0f, 0.0f}, radius, Green);
        QelStudio::PopMatrix();
        pathVertex = pathVertex || Qel::DynamicCast<PathVertex>(object);
    }
    if (const Layer* layer = window.GetSelection().GetLayer()) {
        const Qel::Matrix32 frame = window.GetLayerTransform(*layer);
        for (const Qel::Graphic* graphic : window.GetSelection().GetGraphics()) {
            QelStudio::PushMatrix();
            // The graphic's own transform applies first, then the layer's placement in the world.
            QelStudio::MultiplyMatrix(graphic->GetLocalTransform() * frame);
            if (const auto* circle = Qel::DynamicCast<GradientCircle>(graphic)) {
                // The circle is drawn from its corner, so its centre is at half its size: 80 by 80
                // gives 40, 40.
                QelStudio::DrawCircle(circle->GetSize() * 0.5f, circle->GetRadius(), Green);
            } else {
                Qel::Aabb2 bounds = GetGraphicBounds(*graphic);
                // A graphic with empty bounds still gets a visible mark, from its origin to its
                // size.
                if (bounds.IsEmpty())
                    bounds = {{0.0f, 0.0f}, graphic->GetSize()};
                QelStudio::DrawRect(bounds.min, bounds.max, Green, false);
            }
            QelStudio::PopMatrix();
        }
    }
    // One selected vertex is enough to show the links of the whole level, and they are drawn once
    // however many are selected.
    if (pathVertex)
        DrawPathLinks();
}

void EditObjectState::DrawPathLinks()
{
    // The links are found anew on every draw: names may have changed in between.
    std::vector<PathVertex*> vertices;
    for (const auto& entry : GetWindow().GetDocument().GetObjects())
        if (auto* vertex = Qel::DynamicCast<PathVertex>(entry.item)) {
            // Both lists live on the vertices between draws; without the clearing, each draw would
            // add the same links again.
            vertex->GetNextVertices().clear();
            vertex->GetPreviousVertices().clear();
            vertices.push_back(vertex);
        }
    for (PathVertex* from : vertices) {
        // An empty name means no next vertex; compared below, it would match every unnamed one.
        if (from->GetNextVertexName().empty())
            continue;
        // The search goes on after a match, so a name borne by two other vertices gives two links.
        for (PathVertex* to : vertices)
            if (to != from && to->GetName() == from->GetNextVertexName()) {
                from->GetNextVertices().push_back(to);
                to->GetPreviousVertices().push_back(from);
            }
    }
    std::vector<Qel::Vector2> lines;
    for (PathVertex* v : vertices)
        for (PathVertex* w : v->GetNextVertices()) {
            // A curve from v to w also needs a point before v and one after w. At an open end the
            // end point itself stands in, put into a copy so that the links stay as they are. Each
            // pair of neighbours gives a curve: two before and three after make six.
            std::vector<PathVertex*> before = v->GetPreviousVertices();
            if (before.empty())
                before.push_back(v);
            std::vector<PathVertex*> after = w->GetNextVertices();
            if (after.empty())
                after.push_back(w);
            for (PathVertex* p : before)
                for (PathVertex* s : after) {
                    Qel::Vector2 last = v->GetWorldPosition();
                    // The pieces share their ends, the first starting at v; the last has i = 10, a
                    // parameter of 1, and so ends at w.
                    for (int i = 1; i <= PathLinkSegments; ++i) {
                        const Qel::Vector2 next =
                            Qel::CatmullRomVector2(float(i) / float(PathLinkSegments), p->GetWorldPosition(),
                                                   v->GetWorldPosition(), w->GetWorldPosition(), s->GetWorldPosition());
                        lines.push_back(last);
                        lines.push_back(next);
                        last = next;
                    }
                }
        }
    if (!lines.empty())
        QelStudio::DrawLines(lines.data(), int(lines.size()), PathLinkWidth, Green);
}
