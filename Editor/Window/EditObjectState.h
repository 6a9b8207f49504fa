#pragma once
// The level window's plain tool: a click selects the object or level graphic under the mouse
// (Ctrl adds to the selection), a press on empty space drags a box that selects what it covers, a
// graphic pressed or an object pressed and moved more than three pixels is dragged, Delete and the
// popup menu's "Delete" remove the selection, "Restore size" gives graphics their natural size.
// The main frame's Cut, Copy and Paste act through it. The selection is drawn in green.

#include "Editor/Common/SelectionTool.h"
#include "Editor/Window/EditorState.h"

#include "QelEngine/Common/MemoryStream.h"

#include <memory>
#include <string>

class wxMenu;

class EditObjectState : public EditorState {
public:
    // The popup menu's commands.
    enum { CommandDelete = 0, CommandRestoreSize = 1 };

    explicit EditObjectState(EditorWindow& window);
    ~EditObjectState() override;

    void OnMouseDown(wxMouseEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnMotion(wxMouseEvent& event) override;
    void OnKeyDown(wxKeyEvent& event) override;
    void OnMenuCommand(wxCommandEvent& event) override;
    void Draw() override;

    SelectionTool& GetTool() { return tool; }
    bool HasSelection() const { return tool.HasSelection(); }
    // The clipboard's words for the selection; null with nothing selected.
    std::unique_ptr<Qel::MemoryStream> CopySelection() const { return tool.CopySelection(); }
    // Copies, then deletes, the selection; null with nothing selected.
    std::unique_ptr<Qel::MemoryStream> CutSelection();
    bool Paste(Qel::Stream& clipboard, std::string& error);

private:
    void StartDrag();
    void DrawSelection();
    void DrawPathLinks();

    SelectionTool tool;
    std::unique_ptr<wxMenu> menu;
};
