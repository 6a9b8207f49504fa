#pragma once
// The Properties pane: a grid that shows and edits one object at a time, a game object of the
// open level, a layer or a level graphic. A game object shows the rows its class declares for its
// level-file keys (PropertyRows: labels, kinds, steps and choices come from the keys headers); a
// layer's and a level graphic's rows are decided here. An edit reaches the object at once and, for
// an object of the active level, becomes one step of that level's history.
//
// An edit the object cannot take (PropertyApplier), and a text the row cannot read (RowRefusal.h),
// is refused before the grid takes it: the row and the object keep their values and the status
// line says why, until the next edit is taken or other rows are shown. A text left in its row as
// the designer goes elsewhere is taken or refused all the same, whichever way the row is left; its
// refusal stays told until the next edit is taken. An object outside the active level (a placing
// tool's preview) takes edits as tool settings, which are not recorded.

#include "Editor/Common/Action.h"
#include "Editor/Common/GoalIconList.h"
#include "Editor/Common/PropertyValue.h"

#include <wx/propgrid/propgrid.h>

#include <functional>
#include <string>
#include <vector>

namespace Qel {
class Graphic;
class Object;
} // namespace Qel

class EditorWindow;
class GameObject;
class Layer;
struct PropertyRow;

class PropertyEditor : public wxPropertyGrid, public ActionListener {
public:
    // What the pane asks of the program around it; every hook may be left empty.
    struct Hooks {
        // The level window of the active document, or null.
        std::function<EditorWindow*()> activeWindow;
        // Shows a text in the status line; an empty text when what was told is over (an edit
        // taken, other rows shown but for the refusal of a text left in its row).
        std::function<void(const std::string&)> status;
        // The sound presets' names (the shared sound manager's when empty).
        std::function<std::vector<std::string>()> soundPresets;
        // The folder the file rows' paths are relative to.
        std::string projectFolder;
    };

    PropertyEditor(wxWindow* parent, wxWindowID id = wxID_ANY, const wxSize& size = wxDefaultSize);

    void SetHooks(Hooks hooks) { this->hooks = std::move(hooks); }

    // Rebuilds the grid for the object (null: an empty grid) and shows it from now on.
    void ShowProperties(Qel::Object* object);
    Qel::Object* GetShownObject() const { return shown; }

    // Writes a row's value into the object by the row's label; the reason when it is refused.
    static std::string ApplyProperty(Qel::Object* object, const wxString& label, const wxVariant& value);
    // A row's value as the undo records keep it, and back.
    static PropertyValue ToPropertyValue(const wxVariant& value);

    // Row builders: each returns a new row for the grid's Append.
    static wxPGProperty* AddFloatRow(const wxString& label, float value, float step);
    static wxPGProperty* AddIntRow(const wxString& label, int value, int step);
    wxPGProperty* AddFileRow(const wxString& label, const std::string& path, const wxString& wildcard) const;
    wxPGProperty* AddObjectNameChoice(const wxString& label, const std::string& current, bool withClear) const;
    wxPGProperty* AddSoundPresetChoice(const wxString& label, const std::string& current) const;
    wxPGProperty* AddGoalIconChoice(const wxString& label, const std::string& current);

    // Ends the edit of the chosen row: a text typed into its editor is taken, or refused with its
    // reason, through the same check as Enter, on every road out of the row. The grid itself
    // commits without the check on some of them (a click on another row's label or on a category,
    // a row collapsed, the rows rebuilt as the level window or another pane shows something else)
    // and would drop a text the row cannot take there without a word.
    bool CommitChangesFromEditor(wxUint32 flags = 0) override;

    // The shown object changed elsewhere (undo, redo): the rows show it anew.
    void OnValuesChanged() override;
    // Whether the shown item was in the active level when it was shown and has left it since
    // (an undo took it out); the pane then lets go of it at its next idle time. Only addresses
    // are compared: the item may be gone.
    bool ShownLeftItsLevel() const;

protected:
    // The grid's messages (a file row's refusal) go to the status line.
    void DoShowPropertyError(wxPGProperty* property, const wxString& message) override;
    // The pane itself says when a refusal is over (an edit taken, other rows shown): the grid would
    // blank the status line as the next edit is taken, over what the pane says then, and as soon as
    // it has told a refusal of a text left in a row for another.
    void DoHidePropertyError(wxPGProperty* property) override;

private:
    void OnPropertyChanged(wxPropertyGridEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // The rows of the keys the object's class declares (PropertyRows).
    void AppendGameObjectRows(GameObject& object);
    // The row of one key, showing the object's value; null when the object lacks the key.
    wxPGProperty* AddKeyRow(GameObject& object, const PropertyRow& row);
    void AppendLayerRows(Layer& layer);
    void AppendGraphicRows(Qel::Graphic& graphic);
    wxPGProperty* AddOrderChoice(const wxString& label, int order) const;
    // The window whose level holds the object, when that is the active one; else null.
    EditorWindow* LevelWindowOf(Qel::Object& object) const;
    EditorWindow* ActiveWindow() const { return hooks.activeWindow ? hooks.activeWindow() : nullptr; }
    void Say(const std::string& text);

    Hooks hooks;
    Qel::Object* shown = nullptr;
    // The level window whose level held the shown item when it was shown, and the item as what
    // the level holds it as, taken while it was alive.
    EditorWindow* shownLevel = nullptr;
    GameObject* shownGameObject = nullptr;
    Qel::Object* shownLayerOrGraphic = nullptr;
    GoalIconList goalIcons;
    // Whether the text in the chosen row's editor is being committed as the row is left, and
    // whether what the status line tells is the refusal of a text so left.
    bool leavingText = false;
    bool toldTextLeft = false;
};
