#pragma once
// The grid's "AdvSpinCtrl" editor: the grid's text box with a narrow spin button beside it, one
// per component (two on the rows of pairs: vectors, random pairs and ranges, one on the others).
// A click on a button's upper or lower half steps that component once up or down. Holding the
// left button on it and dragging up or down steps once for every 10 pixels of travel; the
// pointer wraps from one edge of the screen to the other where the system lets a program move it,
// and elsewhere the drag ends at the edge. Shift makes each step ten. The value changes through
// the text box, which the grid reads back and commits like a typed value.

#include <wx/propgrid/editors.h>

class wxPGProperty;

class wxAdvSpinCtrlEditor : public wxPGTextCtrlEditor {
    wxDECLARE_DYNAMIC_CLASS(wxAdvSpinCtrlEditor);

public:
    static constexpr const char* Name = "AdvSpinCtrl";
    // The ids of the buttons, from the first component's on.
    static constexpr int FirstButtonId = 13;
    static constexpr int ButtonWidth = 18;
    static constexpr int PixelsPerStep = 10;

    wxString GetName() const override;
    // The text box and, as the secondary control, a panel holding the buttons at the row's right.
    wxPGWindowList CreateControls(wxPropertyGrid* propgrid, wxPGProperty* property, const wxPoint& pos,
                                  const wxSize& size) const override;
    // True when a button's step changed the text; other events go to the text box's editor.
    bool OnEvent(wxPropertyGrid* propgrid, wxPGProperty* property, wxWindow* primary, wxEvent& event) const override;

    // The row's text after steps (negative: down) of the component, from the current text (the
    // committed value, for a pair); false, and no result, when the text is no number.
    static bool StepText(wxPGProperty& property, int component, long steps, const wxString& text, wxString& result);
};

// Registers the editor with the grid the first time, and gives the grid's instance every time.
wxPGEditor* RegisterAdvSpinCtrlEditor();
