/*
 * Turns the shown object into grid rows and turns edits of those rows back into changes of the
 * object. ShowProperties empties the grid, remembers the object and the level window that holds
 * it, and appends rows whose labels serve later as the keys of an edit. An edit arrives in
 * OnPropertyChanged before the grid stores it, is converted to a PropertyValue, applied by its
 * label and pushed on the level's history, or vetoed with a reason. The remembered addresses let
 * ShownLeftItsLevel notice an item that is gone without reading it, so that test has to come
 * before the shown object is used again. Hooks should be set before rows are shown, because the
 * row builders read them.
 */
#include "Editor/Window/Properties/PropertyEditor.h"

#include "Editor/Common/GameObject.h"
#include "Editor/Common/ModifyAction.h"
#include "Editor/Common/ProgressChainElement.h"
#include "Editor/Common/PropertyApplier.h"
#include "Editor/Common/PropertyRows.h"
#include "Editor/Common/TextEscaping.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/ProjectPaths.h"
#include "Editor/Window/Properties/wxColorProperty.h"
#include "Editor/Window/Properties/wxIntAabb2Property.h"
#include "Editor/Window/Properties/wxQelNumberProperty.h"
#include "Editor/Window/Properties/wxQelEditEnumProperty.h"
#include "Editor/Window/Properties/wxQelFileProperty.h"
#include "Editor/Window/Properties/wxRangeProperty.h"
#include "Editor/Window/Properties/wxVector2Property.h"

#include "src/Common/Debris.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/Pixels.h"
#include "src/Common/SoundManager.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"

#include <wx/propgrid/advprops.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>

namespace {

// Both stand in the choice lists as plain text beside real names and numbers, and when picked they
// reach PropertyApplier as that same text.
constexpr const char* kClear = "[clear]";
constexpr const char* kUndefined = "Undefined";

// Escapes newlines so that a text of several lines fits a one-line row. The choice lists escape
// their entries with the same function, so a current value still matches its own entry.
wxString Text(const std::string& text)
{
    return wxString::FromUTF8(EscapeNewlines(text));
}

wxPGProperty* TextRow(const wxString& label, const std::string& value)
{
    return new wxStringProperty(label, wxPG_LABEL, Text(value));
}

wxPGProperty* LongTextRow(const wxString& label, const std::string& value)
{
    return new wxLongStringProperty(label, wxPG_LABEL, Text(value));
}

wxPGProperty* BoolRow(const wxString& label, bool value)
{
    return new wxBoolProperty(label, wxPG_LABEL, value);
}

// An enumeration row of the entries, a hidden one only when it is the current value.
wxPGProperty* EnumRow(const wxString& label, std::span<const PropertyRowChoice> choices, int current)
{
    // The two arrays run in parallel: the label at an index belongs to the value at that index, so
    // an entry is added to both or to neither.
    wxArrayString labels;
    wxArrayInt values;
    for (const PropertyRowChoice& choice : choices) {
        // With a current value of 3, a hidden entry of value 3 stays and a hidden one of value 5
        // is dropped. Without the exception the row would have no label for the value the object
        // holds.
        if (choice.hidden && choice.value != current)
            continue;
        labels.Add(choice.label);
        values.Add(choice.value);
    }
    return new wxEnumProperty(label, wxPG_LABEL, labels, values, current);
}

// A row with a list that also takes typed text, so the current value need not be among the
// choices. The current value is escaped here but the choices are not: callers escape those that
// can hold a newline.
wxPGProperty* EditChoiceRow(const wxString& label, const std::vector<std::string>& choices, const std::string& current)
{
    wxArrayString labels;
    for (const std::string& choice : choices)
        labels.Add(wxString::FromUTF8(choice));
    auto* row = new wxQelEditEnumProperty(label, wxPG_LABEL, labels);
    row->SetValue(Text(current));
    return row;
}

} // namespace

PropertyEditor::PropertyEditor(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPropertyGrid(parent, id, wxDefaultPosition, size, long(wxPG_SPLITTER_AUTO_CENTER) | long(wxNO_BORDER),
                     "wxPropertyGrid")
{
    // Needed before any row asks for the spin editor, as AddFloatRow and AddIntRow do:
    // wxPGEditor_SpinCtrl is not registered by default.
    wxPropertyGridInterface::RegisterAdditionalEditors();
    // The grid's own refusals (a text that is no number, a file outside the project) go to the
    // status line through DoShowPropertyError, never into a message box.
    SetValidationFailureBehavior(wxPG_VFB_BEEP | wxPG_VFB_SHOW_MESSAGE);
    // The changing event comes before the grid stores the new value. That is why the handler can
    // still veto the edit, and why the row's own value is the old one there.
    Bind(wxEVT_PG_CHANGING, &PropertyEditor::OnPropertyChanged, this);
    Bind(wxEVT_KEY_DOWN, &PropertyEditor::OnKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, &PropertyEditor::OnCharHook, this);
    // Once the rows are let go of, shownLevel is null and ShownLeftItsLevel returns at its first
    // test, so later idle events cost next to nothing.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (ShownLeftItsLevel())
            ShowProperties(nullptr);
    });
}

void PropertyEditor::OnKeyDown(wxKeyEvent& event)
{
    // Skipped first, so that the grid sees the key on each way out of this handler.
    event.Skip();
    // Without a selected row the grid takes any key to select its first row, a shortcut too (a
    // rebuild, as after an undo, leaves none): the first row is selected before it looks, so that the
    // shortcut goes on to the menus.
    if (GetSelection() || !(event.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT)))
        return;
    // An empty grid has no first row, hence the end test. The false argument selects the row
    // without moving the keyboard focus into its editor.
    wxPropertyGridIterator first = GetIterator(wxPG_ITERATE_VISIBLE);
    if (!first.AtEnd())
        SelectProperty(*first, false);
}

void PropertyEditor::OnCharHook(wxKeyEvent& event)
{
    // Tab in a row's editor ends the edit as Shift+Tab does. The grid would hand the focus to a
    // window beside it, and the pane has none: the key did nothing, and the text went unchecked
    // until the row was left some other way.
    if (event.GetKeyCode() == WXK_TAB && event.GetModifiers() == wxMOD_NONE && IsEditorFocused()) {
        // Taking the focus out of the editor ends the edit. The event is not skipped on this path,
        // so the Tab goes no further; Shift+Tab carries a modifier and takes the normal way below.
        UnfocusEditor();
        return;
    }
    event.Skip();
}

// Rows ------------------------------------------------------------------------------------------

wxPGProperty* PropertyEditor::AddFloatRow(const wxString& label, float value, float step)
{
    // The spin attributes belong to the editor, so the editor is chosen first. The motion
    // attribute lets the value be changed by dragging on the spin button, and the step is what one
    // click adds or takes away.
    wxPGProperty* row = new wxQelFloatProperty(label, wxPG_LABEL, double(value));
    row->SetEditor(wxPGEditor_SpinCtrl);
    row->SetAttribute(wxPG_ATTR_SPINCTRL_MOTION, wxVariant(1L));
    row->SetAttribute(wxPG_ATTR_SPINCTRL_STEP, wxVariant(double(step)));
    return row;
}

wxPGProperty* PropertyEditor::AddIntRow(const wxString& label, int value, int step)
{
    wxPGProperty* row = new wxQelIntProperty(label, wxPG_LABEL, long(value));
    row->SetEditor(wxPGEditor_SpinCtrl);
    row->SetAttribute(wxPG_ATTR_SPINCTRL_MOTION, wxVariant(1L));
    row->SetAttribute(wxPG_ATTR_SPINCTRL_STEP, wxVariant(long(step)));
    return row;
}

// The project folder is read as the row is built; a row already in the grid keeps the folder it
// was given until the rows are rebuilt.
wxPGProperty* PropertyEditor::AddFileRow(const wxString& label, const std::string& path,
                                         const wxString& wildcard) const
{
    auto* row = new wxQelFileProperty(label, wxPG_LABEL);
    row->SetAttribute(wxPG_FILE_SHOW_RELATIVE_PATH, wxString::FromUTF8(hooks.projectFolder));
    row->SetAttribute(wxPG_FILE_WILDCARD, wildcard);
    row->SetValue(wxString::FromUTF8(path));
    return row;
}

wxPGProperty* PropertyEditor::AddObjectNameChoice(const wxString& label, const std::string& current,
                                                  bool withClear) const
{
    std::vector<std::string> names;
    if (EditorWindow* window = ActiveWindow()) {
        for (const auto& entry : window->GetDocument().GetObjects()) {
            // An empty entry of the list counts as nameless and is passed over by the next test.
            // Names used by several objects are offered once.
            const std::string& name = entry.item ? entry.item->GetName() : std::string();
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = EscapeNewlines(name);
    // Added after the sort, so that it stays last whatever the names are. Without an active window
    // it is the sole choice.
    if (withClear)
        names.push_back(kClear);
    return EditChoiceRow(label, names, current);
}

wxPGProperty* PropertyEditor::AddSoundPresetChoice(const wxString& label, const std::string& current) const
{
    std::vector<std::string> presets;
    if (hooks.soundPresets)
        presets = hooks.soundPresets();
    else
        presets = g_soundManager.GetPresetNames();
    for (std::string& preset : presets)
        preset = EscapeNewlines(preset);
    return EditChoiceRow(label, presets, current);
}

wxPGProperty* PropertyEditor::AddGoalIconChoice(const wxString& label, const std::string& current)
{
    // A copy of the list, so the escaping below changes what the row shows and not what goalIcons
    // holds.
    std::vector<std::string> icons = goalIcons.Get();
    for (std::string& icon : icons)
        icon = EscapeNewlines(icon);
    return EditChoiceRow(label, icons, current);
}

// Offers the object's own Order, the one after the highest Order of the other chain elements, and
// no Order at all. With others at 1, 2 and 5 the next is 6: an element at 3 gets 3, 6 and
// Undefined, one without an Order gets 6 and Undefined. The shown element is left out of the
// search, or its own Order would push the next one up; this relies on ShowProperties setting the
// shown object before it builds rows.
wxPGProperty* PropertyEditor::AddOrderChoice(const wxString& label, int order) const
{
    int next = 1;
    if (EditorWindow* window = ActiveWindow())
        for (const auto& entry : window->GetDocument().GetObjects())
            if (const auto* element = Qel::DynamicCast<const ProgressChainElement>(entry.item);
                element && element != shown)
                // The highest Order has no next one: it is offered again rather than wrapped round.
                next = std::max(next, element->GetOrder() < std::numeric_limits<int>::max() ? element->GetOrder() + 1
                                                                                             : element->GetOrder());
    std::vector<std::string> choices;
    // The own Order and the next one are listed smaller first, and once when they are equal. With
    // others up to 5 and an own Order of 9 the list reads 6, 9, Undefined.
    if (order > 0 && order != next)
        choices.push_back(std::to_string(std::min(order, next)));
    choices.push_back(std::to_string(order > 0 && order != next ? std::max(order, next) : next));
    choices.push_back(kUndefined);
    return EditChoiceRow(label, choices, order > 0 ? std::to_string(order) : kUndefined);
}

void PropertyEditor::ShowProperties(Qel::Object* object)
{
    // A refusal told of the rows shown so far is over, but for that of a text left in one of them:
    // the designer has left the row, and it stays told until the next edit is taken.
    if (!toldTextLeft)
        Say(std::string());
    // Takes or refuses a text left in the rows going (CommitChangesFromEditor).
    Clear();
    // Set only after Clear: committing a text left in the old rows runs OnPropertyChanged, which
    // writes into the shown object and so must still find the old one. The status line is likewise
    // blanked before Clear, or the refusal of such a text would be wiped as soon as it was told.
    shown = object;
    // Null for an object outside the active level, such as a tool's preview. The two typed
    // pointers below then stay null as well, and the object does not count as having left a level.
    shownLevel = object ? LevelWindowOf(*object) : nullptr;
    shownGameObject = shownLevel ? Qel::DynamicCast<GameObject>(object) : nullptr;
    shownLayerOrGraphic = shownLevel && !shownGameObject ? object : nullptr;
    if (object) {
        Append(new wxPropertyCategory(wxString::FromUTF8(object->GetClassInfo()->GetName())));
        if (auto* gameObject = Qel::DynamicCast<GameObject>(object))
            AppendGameObjectRows(*gameObject);
        if (auto* layer = Qel::DynamicCast<Layer>(object))
            AppendLayerRows(*layer);
        if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(object))
            AppendGraphicRows(*graphic);
    }
    Refresh(true);
}

void PropertyEditor::AppendGameObjectRows(GameObject& object)
{
    // A category other than the object's own starts at its first shown row.
    std::string_view category;
    for (const PropertyRows::Entry& entry : PropertyRows::Of(*object.GetClassInfo())) {
        if (!entry.shown)
            continue;
        const std::string_view rowCategory = entry.row->category ? entry.row->category : "";
        // Compared with the category of the shown row before, not with all earlier ones: rows in
        // the order A, B, A get the caption A twice. The order of the declared rows therefore
        // decides the grouping. A row without a category counts as having an empty one, which is
        // also the starting value, so such rows at the top stay under the class name.
        if (rowCategory != category) {
            category = rowCategory;
            Append(new wxPropertyCategory(wxString::FromUTF8(category.data(), category.size())));
        }
        if (wxPGProperty* row = AddKeyRow(object, *entry.row))
            Append(row);
    }
}

wxPGProperty* PropertyEditor::AddKeyRow(GameObject& object, const PropertyRow& row)
{
    const PropertyValue value = PropertyRows::ValueOf(object, row);
    const wxString label = wxString::FromUTF8(row.label);
    // The value holds one type at a time, so at most one of these pointers is set. A kind whose
    // pointer is null gets no row, which covers both a key the object lacks and a value of a type
    // that does not fit the kind.
    const auto* number = std::get_if<double>(&value);
    const auto* whole = std::get_if<int64_t>(&value);
    const auto* flag = std::get_if<bool>(&value);
    const auto* text = std::get_if<std::string>(&value);
    const auto* vector = std::get_if<Qel::Vector2>(&value);
    const auto* colour = std::get_if<Qel::Color>(&value);
    switch (row.kind) {
    case PropertyRowKind::Float:
        return number ? AddFloatRow(label, float(*number), row.step) : nullptr;
    case PropertyRowKind::Int:
        return whole ? AddIntRow(label, int(*whole), int(row.step)) : nullptr;
    case PropertyRowKind::Enumeration:
        return whole ? EnumRow(label, row.choices, int(*whole)) : nullptr;
    case PropertyRowKind::Order:
        return whole ? AddOrderChoice(label, int(*whole)) : nullptr;
    case PropertyRowKind::Bool:
        return flag ? BoolRow(label, *flag) : nullptr;
    case PropertyRowKind::Text:
        return text ? TextRow(label, *text) : nullptr;
    case PropertyRowKind::LongText:
    case PropertyRowKind::GoalText:
        return text ? LongTextRow(label, *text) : nullptr;
    case PropertyRowKind::ObjectName:
    case PropertyRowKind::ObjectNameOrClear:
        return text ? AddObjectNameChoice(label, *text, row.kind == PropertyRowKind::ObjectNameOrClear) : nullptr;
    case PropertyRowKind::SoundPreset:
        return text ? AddSoundPresetChoice(label, *text) : nullptr;
    case PropertyRowKind::GoalIcon:
        return text ? AddGoalIconChoice(label, *text) : nullptr;
    case PropertyRowKind::Color:
        return colour ? new wxColorProperty(label, wxPG_LABEL, *colour) : nullptr;
    case PropertyRowKind::Vector:
        return vector ? new wxVector2Property(label, wxPG_LABEL, *vector) : nullptr;
    }
    // Reached only by a kind the switch does not name, since each case returns.
    return nullptr;
}

void PropertyEditor::AppendLayerRows(Layer& layer)
{
    Append(TextRow("Name", layer.GetName()));
    // The main layer has no rows for speed and scale, and it alone gets the row for the objects'
    // color further down.
    if (!layer.IsMain()) {
        Append(AddFloatRow("Speed factor", layer.GetSpeedFactor(), 0.1f));
        Append(AddFloatRow("Global scale", layer.GetGlobalScale(), 0.1f));
    }
    // Shown in pixels, while the layer keeps game units. An edit hands the typed number on
    // unconverted, so PropertyApplier receives pixels under this label.
    Append(new wxQelFloatProperty("Tile size", wxPG_LABEL, double(Pixels::FromGameUnits(layer.GetTileSize()))));
    Append(new wxIntAabb2Property("Tile layer size", wxPG_LABEL, layer.GetGridExtent()));
    Append(new wxColorProperty("Color", wxPG_LABEL, layer.GetColor()));
    if (layer.IsMain())
        Append(new wxColorProperty("Objects color", wxPG_LABEL, layer.GetObjectsColor()));
    Append(new wxPropertyCategory("Debris"));
    // A layer without debris keeps the bare category with no rows under it.
    if (Debris* debris = layer.GetDebris()) {
        Append(AddIntRow("Count", debris->GetCount(), 1));
        Append(AddFileRow("Image", debris->GetTexturePath(), "Image files (*.png)|*.png"));
        Append(new wxRangeProperty("Speed", wxPG_LABEL, debris->GetSpeed()));
        Append(new wxRangeProperty("Scale", wxPG_LABEL, debris->GetScale()));
        Append(new wxRangeProperty("Spin", wxPG_LABEL, debris->GetSpin()));
        Append(new wxRangeProperty("Alpha", wxPG_LABEL, debris->GetAlpha()));
    }
}

void PropertyEditor::AppendGraphicRows(Qel::Graphic& graphic)
{
    // The two circle kinds are tested before the common rows and return early: they have their own
    // radius and color rows and get no Rotation, Scale or Size.
    if (auto* glow = Qel::DynamicCast<GradientCircle>(&graphic)) {
        Append(AddFloatRow("Radius", glow->GetRadiusInWorldUnits(), 1.0f));
        Append(new wxColorProperty("Inner color", wxPG_LABEL, glow->GetInnerColor()));
        Append(new wxColorProperty("Outer color", wxPG_LABEL, glow->GetOuterColor()));
        return;
    }
    if (auto* occluder = Qel::DynamicCast<OcclusionCircle>(&graphic)) {
        Append(AddFloatRow("Radius", occluder->GetRadius(), 1.0f));
        Append(AddFloatRow("OcclusionRadius", occluder->GetOcclusionRadius(), 1.0f));
        Append(new wxColorProperty("Color", wxPG_LABEL, occluder->GetColor()));
        Append(TextRow("Ignore layers", occluder->GetIgnoreLayers()));
        return;
    }
    Append(new wxColorProperty("Color", wxPG_LABEL, graphic.GetColor()));
    Append(AddFloatRow("Rotation", graphic.GetRotation(), 10.0f));
    // Converted for display like a layer's tile size; an edited value leaves the row in the same
    // converted form.
    Append(new wxVector2Property("Scale", wxPG_LABEL, Pixels::FromGameUnits(graphic.GetScale())));
    if (Qel::DynamicCast<Qel::Image>(&graphic))
        Append(new wxVector2Property("Size", wxPG_LABEL, graphic.GetSize()));
}

// Edits -----------------------------------------------------------------------------------------

PropertyValue PropertyEditor::ToPropertyValue(const wxVariant& value)
{
    if (value.IsNull())
        return {};
    // The variant names its type as text. The plain types are matched by that name, the pane's own
    // value types by helpers that give null for a variant of another type.
    const wxString type = value.GetType();
    if (type == "double")
        return value.GetDouble();
    // Both whole number types end up as int64_t, the type AddKeyRow looks for, so an undo record
    // does not depend on which of the two the row used.
    if (type == "long")
        return int64_t(value.GetLong());
    // A whole number row holds a number from the integer range's ends on as this type.
    if (type == "longlong")
        return int64_t(value.GetLongLong().GetValue());
    if (type == "bool")
        return value.GetBool();
    // A text keeps the escaped newlines of its row; nothing is unescaped here, so PropertyApplier
    // and the undo record both receive the escaped form.
    if (type == "string")
        return value.GetString().utf8_string();
    if (const Qel::Vector2* vector = Vector2FromVariant(value))
        return *vector;
    if (const Qel::Color* colour = ColorFromVariant(value))
        return *colour;
    if (const Range* range = RangeFromVariant(value))
        return *range;
    if (const Qel::IntAabb2* cells = IntAabb2FromVariant(value))
        return *cells;
    return {};
}

// Writes the value and nothing more: no history step and no redraw. OnPropertyChanged calls
// PropertyApplier itself because it also needs the converted value for the record.
std::string PropertyEditor::ApplyProperty(Qel::Object* object, const wxString& label, const wxVariant& value)
{
    return PropertyApplier::Apply(object, label.utf8_string(), ToPropertyValue(value));
}

// Reads the object's class, so the object must be alive; for one that may be gone,
// ShownLeftItsLevel is the test to use.
EditorWindow* PropertyEditor::LevelWindowOf(Qel::Object& object) const
{
    EditorWindow* window = ActiveWindow();
    if (!window)
        return nullptr;
    const LevelDocument& level = window->GetDocument();
    if (auto* gameObject = Qel::DynamicCast<GameObject>(&object))
        return level.GetObjects().IndexOf(gameObject) >= 0 ? window : nullptr;
    for (size_t i = 0; i < level.GetLayerCount(); ++i) {
        Layer* layer = level.GetLayer(i);
        if (!layer)
            continue;
        if (layer == &object)
            return window;
        // Only direct children of a layer's level graphics count as held by the level. A graphic
        // nested deeper gives null, and its edits are then not recorded.
        if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(&object);
            graphic && layer->GetLevelGraphics() && layer->GetLevelGraphics()->GetChildren().IndexOf(graphic) >= 0)
            return window;
    }
    return nullptr;
}

void PropertyEditor::OnValuesChanged()
{
    // An undo may just have removed the shown object, so its address is checked before
    // ShowProperties reads its class and values.
    ShowProperties(ShownLeftItsLevel() ? nullptr : shown);
}

bool PropertyEditor::ShownLeftItsLevel() const
{
    if (!shownLevel)
        return false;
    // Another active window counts as having left. This test must stay ahead of the next use of
    // shownLevel: the window may have been closed, and equality with the active one shows that it
    // still exists.
    if (shownLevel != ActiveWindow())
        return true;
    const LevelDocument& level = shownLevel->GetDocument();
    // Looks for the pointer cast when the object was shown. Casting it now would read an object
    // that may already be gone.
    if (shownGameObject)
        return level.GetObjects().IndexOf(shownGameObject) < 0;
    for (size_t i = 0; i < level.GetLayerCount(); ++i) {
        Layer* layer = level.GetLayer(i);
        if (!layer)
            continue;
        if (layer == shownLayerOrGraphic)
            return false;
        // Compares plain addresses in a loop because the item is kept as an Object pointer; a
        // search by Graphic pointer, as in LevelWindowOf, would need a cast that reads the item.
        if (Qel::Scene* graphics = layer->GetLevelGraphics())
            for (const auto& entry : graphics->GetChildren())
                if (entry.item == shownLayerOrGraphic)
                    return false;
    }
    return true;
}

void PropertyEditor::OnPropertyChanged(wxPropertyGridEvent& event)
{
    wxPGProperty* row = event.GetProperty();
    if (!row || !shown)
        return;
    // An item that left its level is let go of, never written into.
    if (ShownLeftItsLevel()) {
        event.Veto();
        event.SetValidationFailureBehavior(wxPG_VFB_BEEP);
        // Rebuilding the rows here would delete the row whose event is still being handled, so it
        // waits until the event is over. The test is repeated then, because other rows may be
        // shown by that time.
        CallAfter([this] {
            if (ShownLeftItsLevel())
                ShowProperties(nullptr);
        });
        return;
    }
    wxVariant newValue = event.GetValue();
    wxVariant oldValue = row->GetValue();
    if (newValue.IsNull())
        return;

    // A picked entry of a choice row may arrive as its index.
    if (auto* choice = dynamic_cast<wxEditEnumProperty*>(row)) {
        // With the entries 3, 6 and Undefined, an index of 1 becomes the text 6. The old value is
        // converted too, so the undo record holds texts on both sides. A negative index turns into
        // a huge unsigned number and fails the range test like any other index past the end, which
        // leaves the value as it was.
        const wxPGChoices& choices = choice->GetChoices();
        for (wxVariant* value : {&newValue, &oldValue})
            if (value->GetType() == "long" && choices.IsOk() && size_t(value->GetLong()) < choices.GetCount())
                *value = choices.GetLabel(unsigned(value->GetLong()));
    }
    // The converted path goes to the object and the history. With the project folder /p, a chosen
    // /p/Data/a.png is applied as Data\a.png.
    if (dynamic_cast<wxQelFileProperty*>(row)) {
        std::string converted;
        std::string message;
        if (!MakeDataRelativePath(converted, message, newValue.GetString().utf8_string(), hooks.projectFolder)) {
            event.Veto();
            // Beep alone, without the show-message flag, for this event: otherwise the grid would
            // report a message of its own over the reason told on the next line.
            event.SetValidationFailureBehavior(wxPG_VFB_BEEP);
            Say(message);
            return;
        }
        newValue = wxString::FromUTF8(converted);
    }

    const std::string label = row->GetLabel().utf8_string();
    const PropertyValue applied = ToPropertyValue(newValue);
    // Made before the value is applied, since it has to see the object as it was; a refused edit
    // simply drops it. The label must be the one given to PropertyApplier, so that both speak of
    // the same property.
    ModifyAction::Before before(*shown, label);
    // An empty answer means the value was taken. In the other case the veto makes the row keep its
    // old value, in step with the object.
    const std::string refusal = PropertyApplier::Apply(shown, label, applied);
    if (!refusal.empty()) {
        event.Veto();
        event.SetValidationFailureBehavior(wxPG_VFB_BEEP);
        Say(refusal);
        return;
    }
    Say(std::string());
    // The level window follows the change; the pane goes on showing what was typed.
    if (EditorWindow* active = ActiveWindow()) {
        if (Qel::DynamicCast<Layer>(shown)) {
            active->GetActionListener().OnLayersChanged();
        } else {
            active->UpdateSceneBounds();
            active->Refresh(false);
        }
    }
    // Only an object of the active level is recorded, on that level's own history: anything else
    // (a placing tool's preview) takes the edit as a setting of its tool.
    if (EditorWindow* window = LevelWindowOf(*shown))
        window->GetUndoStack().Push(std::make_unique<ModifyAction>(window->GetActionListener(), *this, shown, label,
                                                                   ToPropertyValue(oldValue), applied,
                                                                   std::move(before)));
}

bool PropertyEditor::CommitChangesFromEditor(wxUint32 flags)
{
    // The grid keeps quiet about a row it has refused once as the row is left, which would leave the
    // reason for an earlier text in the status line rather than the reason for this one.
    if (wxPGProperty* row = GetSelection())
        row->ChangeFlag(wxPG_PROP_INVALID_VALUE, false);
    // Raised just for the call below, in which the changing event or the grid's own error may
    // reach Say. Say reads it to tell the refusal of a text left behind from other messages.
    leavingText = true;
    // Both flags are masked out whoever passes them, so the base class validates the text and
    // raises the changing event even while rows are being cleared. Other flags pass through
    // unchanged.
    const bool committed =
        wxPropertyGrid::CommitChangesFromEditor(flags & ~wxUint32(wxPG_SEL_NOVALIDATE | wxPG_SEL_FORCE));
    leavingText = false;
    return committed;
}

void PropertyEditor::DoShowPropertyError(wxPGProperty* /*property*/, const wxString& message)
{
    Say(message.utf8_string());
}

// Left empty on purpose of the override: the base class would otherwise clear the message when it
// sees fit, while here Say decides what is told.
void PropertyEditor::DoHidePropertyError(wxPGProperty* /*property*/) {}

void PropertyEditor::Say(const std::string& text)
{
    // Settled anew by each call: a refusal told while a row is being left sets it, an empty text
    // or a message told at another time clears it. While it is set, ShowProperties does not blank
    // the status line. It is kept up even when no status hook is there to show the text.
    toldTextLeft = leavingText && !text.empty();
    if (hooks.status)
        hooks.status(text);
}
