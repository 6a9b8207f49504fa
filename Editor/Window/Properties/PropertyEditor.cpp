#include "Editor/Window/Properties/PropertyEditor.h"

#include "Editor/Common/AreaTrigger.h"
#include "Editor/Common/BossDrUrchin.h"
#include "Editor/Common/BossScout.h"
#include "Editor/Common/BossSwimmer.h"
#include "Editor/Common/Bubble.h"
#include "Editor/Common/Catcher.h"
#include "Editor/Common/Coin.h"
#include "Editor/Common/Creature.h"
#include "Editor/Common/Crusher.h"
#include "Editor/Common/DragonFish.h"
#include "Editor/Common/ElectricEel.h"
#include "Editor/Common/FishSchool.h"
#include "Editor/Common/FriendsHouse.h"
#include "Editor/Common/Fruit.h"
#include "Editor/Common/Geyser.h"
#include "Editor/Common/Hive.h"
#include "Editor/Common/Jellyfish.h"
#include "Editor/Common/Light.h"
#include "Editor/Common/LostLure.h"
#include "Editor/Common/ModifyAction.h"
#include "Editor/Common/PathVertex.h"
#include "Editor/Common/ProgressChainElement.h"
#include "Editor/Common/PropertyApplier.h"
#include "Editor/Common/SeaHog.h"
#include "Editor/Common/SeaSerpent.h"
#include "Editor/Common/Tentacle.h"
#include "Editor/Common/TextEscaping.h"
#include "Editor/Common/ToxicJunk.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/ProjectPaths.h"
#include "Editor/Window/Properties/wxColorProperty.h"
#include "Editor/Window/Properties/wxIntAabb2Property.h"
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
#include <wx/validate.h>

#include <algorithm>
#include <memory>

namespace {

// Lets every text through to the row, which refuses what it cannot read through the grid's error
// message (the status line), never through a message box of its own.
class TextPassesValidator : public wxValidator {
public:
    wxObject* Clone() const override { return new TextPassesValidator; }
    bool Validate(wxWindow* /*parent*/) override { return true; }
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }
};

// A number row whose refusals go to the status line.
wxPGProperty* NumberRow(wxPGProperty* row)
{
    row->SetValidator(TextPassesValidator());
    return row;
}

constexpr const char* kClear = "[clear]";
constexpr const char* kUndefined = "Undefined";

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

struct Choice {
    const char* label;
    int value;
    bool hidden;
};

// An enumeration row of the entries, a hidden one only when it is the current value.
wxPGProperty* EnumRow(const wxString& label, std::span<const Choice> choices, int current)
{
    wxArrayString labels;
    wxArrayInt values;
    for (const Choice& choice : choices) {
        if (choice.hidden && choice.value != current)
            continue;
        labels.Add(choice.label);
        values.Add(choice.value);
    }
    return new wxEnumProperty(label, wxPG_LABEL, labels, values, current);
}

wxPGProperty* EditChoiceRow(const wxString& label, const std::vector<std::string>& choices, const std::string& current)
{
    wxArrayString labels;
    for (const std::string& choice : choices)
        labels.Add(wxString::FromUTF8(choice));
    auto* row = new wxEditEnumProperty(label, wxPG_LABEL, labels, wxArrayInt(), wxString());
    row->SetValue(Text(current));
    return row;
}

constexpr Choice crusherVisuals[] = {
    {"None", 0, true},         {"Test", 1, true},         {"HammerFish", 2, false},  {"CoralBarb 1", 3, false},
    {"CoralBarb 2", 12, false}, {"CoralBarb 3", 13, false}, {"Crystal 1", 4, false},   {"Crystal 2", 5, false},
    {"Crystal 3", 6, false},   {"Crystal 4", 7, false},   {"Crystal 5", 8, false},   {"Crystal 6", 9, false},
    {"Crystal 7", 10, false},  {"CrystalLarge", 11, false},
};
constexpr Choice coinSizes[] = {{"Small", 0, false}, {"Medium", 1, false}, {"Large", 2, false}};
constexpr Choice fishSchoolVisuals[] = {{"Firefly", 0, false}, {"EyeFish", 1, false}};
constexpr Choice toxicJunkVisuals[] = {
    {"Barrel 1", 0, false}, {"Barrel 2", 1, false}, {"Wheel 1", 2, false}, {"Wheel 2", 3, false}};

} // namespace

PropertyEditor::PropertyEditor(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPropertyGrid(parent, id, wxDefaultPosition, size, long(wxPG_SPLITTER_AUTO_CENTER) | long(wxNO_BORDER),
                     "wxPropertyGrid")
{
    wxPropertyGridInterface::RegisterAdditionalEditors();
    // The grid's own refusals (a text that is no number, a file outside the project) go to the
    // status line through DoShowPropertyError, never into a message box.
    SetValidationFailureBehavior(wxPG_VFB_BEEP | wxPG_VFB_SHOW_MESSAGE);
    Bind(wxEVT_PG_CHANGING, &PropertyEditor::OnPropertyChanged, this);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (ShownLeftItsLevel())
            ShowProperties(nullptr);
    });
}

// Rows ------------------------------------------------------------------------------------------

wxPGProperty* PropertyEditor::AddFloatRow(const wxString& label, float value, float step)
{
    wxPGProperty* row = NumberRow(new wxFloatProperty(label, wxPG_LABEL, double(value)));
    row->SetEditor(wxPGEditor_SpinCtrl);
    row->SetAttribute(wxPG_ATTR_SPINCTRL_MOTION, wxVariant(1L));
    row->SetAttribute(wxPG_ATTR_SPINCTRL_STEP, wxVariant(double(step)));
    return row;
}

wxPGProperty* PropertyEditor::AddIntRow(const wxString& label, int value, int step)
{
    wxPGProperty* row = NumberRow(new wxIntProperty(label, wxPG_LABEL, long(value)));
    row->SetEditor(wxPGEditor_SpinCtrl);
    row->SetAttribute(wxPG_ATTR_SPINCTRL_MOTION, wxVariant(1L));
    row->SetAttribute(wxPG_ATTR_SPINCTRL_STEP, wxVariant(long(step)));
    return row;
}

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
            const std::string& name = entry.item ? entry.item->GetName() : std::string();
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = EscapeNewlines(name);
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
    std::vector<std::string> icons = goalIcons.Get();
    for (std::string& icon : icons)
        icon = EscapeNewlines(icon);
    return EditChoiceRow(label, icons, current);
}

wxPGProperty* PropertyEditor::AddOrderChoice(const wxString& label, int order) const
{
    int next = 1;
    if (EditorWindow* window = ActiveWindow())
        for (const auto& entry : window->GetDocument().GetObjects())
            if (const auto* element = Qel::DynamicCast<const ProgressChainElement>(entry.item);
                element && element != shown)
                next = std::max(next, element->GetOrder() + 1);
    std::vector<std::string> choices;
    if (order > 0 && order != next)
        choices.push_back(std::to_string(std::min(order, next)));
    choices.push_back(std::to_string(order > 0 && order != next ? std::max(order, next) : next));
    choices.push_back(kUndefined);
    return EditChoiceRow(label, choices, order > 0 ? std::to_string(order) : kUndefined);
}

void PropertyEditor::ShowProperties(Qel::Object* object)
{
    Clear();
    shown = object;
    shownLevel = object ? LevelWindowOf(*object) : nullptr;
    shownGameObject = shownLevel ? Qel::DynamicCast<GameObject>(object) : nullptr;
    shownLayerOrGraphic = shownLevel && !shownGameObject ? object : nullptr;
    if (object) {
        Append(new wxPropertyCategory(wxString::FromUTF8(object->GetClassInfo()->GetName())));
        if (auto* gameObject = Qel::DynamicCast<GameObject>(object)) {
            AppendGameObjectRows(*gameObject);
            if (Qel::DynamicCast<Creature>(object) || Qel::DynamicCast<FriendsHouse>(object) ||
                Qel::DynamicCast<AreaTrigger>(object) || Qel::DynamicCast<Coin>(object) ||
                Qel::DynamicCast<Fruit>(object) || Qel::DynamicCast<BossDrUrchin>(object))
                AppendActionRows(*gameObject);
        }
        if (auto* layer = Qel::DynamicCast<Layer>(object))
            AppendLayerRows(*layer);
        if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(object))
            AppendGraphicRows(*graphic);
    }
    Refresh(true);
}

void PropertyEditor::AppendGameObjectRows(GameObject& object)
{
    Append(TextRow("Name", object.GetName()));
    Append(new wxVector2Property("Position", wxPG_LABEL, object.GetPosition()));
    if (auto* creature = Qel::DynamicCast<Creature>(&object)) {
        Append(AddFloatRow("Radius", creature->GetRadius(), 0.05f));
        if (!Qel::DynamicCast<SeaHog>(&object) && !Qel::DynamicCast<Hive>(&object))
            Append(AddFloatRow("Speed", creature->GetSpeed(), 0.1f));
        Append(BoolRow("Instant kill", creature->GetInstantKill()));
    }
    if (auto* catcher = Qel::DynamicCast<Catcher>(&object))
        Append(AddIntRow("Max friends", catcher->GetMaxFriends(), 1));
    if (auto* bubble = Qel::DynamicCast<Bubble>(&object))
        Append(AddIntRow("Max friends", bubble->GetMaxFriends(), 1));
    if (auto* dragonFish = Qel::DynamicCast<DragonFish>(&object)) {
        Append(AddIntRow("Max friends", dragonFish->GetMaxFriends(), 1));
        Append(AddObjectNameChoice("Path vertex", dragonFish->GetPathVertex(), false));
    }
    if (auto* house = Qel::DynamicCast<FriendsHouse>(&object)) {
        Append(AddIntRow("Friends count", house->GetCount(), 1));
        Append(BoolRow("Take all friends", house->GetTakeAllFriends()));
        Append(AddObjectNameChoice("Bubble wall", house->GetBubbleWallName(), false));
    }
    if (auto* element = Qel::DynamicCast<ProgressChainElement>(&object))
        Append(AddOrderChoice("Order", element->GetOrder()));
    if (auto* light = Qel::DynamicCast<Light>(&object)) {
        Append(BoolRow("Enabled", light->GetEnabled()));
        Append(new wxColorProperty("Color", wxPG_LABEL, light->GetColor()));
        Append(AddFloatRow("Radius", light->GetRadius(), 1.0f));
        Append(AddFloatRow("Turn On/Off time", light->GetEnableTime(), 0.1f));
    }
    if (auto* trigger = Qel::DynamicCast<AreaTrigger>(&object)) {
        Append(BoolRow("Enabled", trigger->GetEnabled()));
        Append(new wxVector2Property("Size", wxPG_LABEL, trigger->GetSize()));
        Append(AddIntRow("Secret Area score", trigger->GetSecretAreaScore(), 100));
    }
    if (auto* crusher = Qel::DynamicCast<Crusher>(&object)) {
        Append(EnumRow("Visual", crusherVisuals, int(crusher->GetVisualKind())));
        Append(AddSoundPresetChoice("Sound preset", crusher->GetSoundPreset()));
        Append(BoolRow("Enabled", crusher->GetEnabled()));
        Append(BoolRow("Horizontal", crusher->GetHorizontal()));
        Append(BoolRow("Initially closed", crusher->GetInitiallyClosed()));
        Append(AddFloatRow("Distance", crusher->GetDistance(), 0.1f));
        Append(AddFloatRow("Initial delay", crusher->GetInitialDelay(), 0.1f));
        Append(AddFloatRow("Forward delay", crusher->GetForwardDelay(), 0.1f));
        Append(AddFloatRow("Back delay", crusher->GetBackDelay(), 0.1f));
        Append(AddFloatRow("Forward speed", crusher->GetForwardSpeed(), 0.1f));
        Append(AddFloatRow("Backward speed", crusher->GetBackwardSpeed(), 0.1f));
    }
    if (auto* geyser = Qel::DynamicCast<Geyser>(&object)) {
        Append(BoolRow("Enabled", geyser->GetEnabled()));
        Append(AddFloatRow("Direction", geyser->GetDirection(), 10.0f));
        Append(AddFloatRow("Initial delay", geyser->GetInitialDelay(), 0.1f));
        Append(AddFloatRow("Idle time", geyser->GetIdleTime(), 0.1f));
        Append(AddFloatRow("Eruption time", geyser->GetEruptionTime(), 0.1f));
    }
    if (auto* tentacle = Qel::DynamicCast<Tentacle>(&object)) {
        Append(AddFloatRow("Scale", tentacle->GetScale(), 0.1f));
        Append(AddFloatRow("Rotation", tentacle->GetRotation(), 10.0f));
        Append(AddFloatRow("Amplitude", tentacle->GetAmplitude(), 0.1f));
    }
    if (auto* eel = Qel::DynamicCast<ElectricEel>(&object)) {
        Append(AddFloatRow("Rotation", eel->GetRotation(), 10.0f));
        Append(AddFloatRow("Speed", eel->GetSpeed(), 0.1f));
        Append(AddFloatRow("Scale", eel->GetScale(), 0.1f));
    }
    if (auto* serpent = Qel::DynamicCast<SeaSerpent>(&object)) {
        Append(AddFloatRow("Rotation", serpent->GetRotation(), 10.0f));
        Append(AddIntRow("Parts count", serpent->GetPartsCount(), 1));
    }
    if (auto* jellyfish = Qel::DynamicCast<Jellyfish>(&object)) {
        Append(AddFloatRow("Scale", jellyfish->GetScale(), 0.1f));
        Append(AddFloatRow("UpSpeed", jellyfish->GetUpSpeed(), 0.1f));
        Append(AddFloatRow("DownSpeed", jellyfish->GetDownSpeed(), 0.1f));
        Append(AddFloatRow("Distance", jellyfish->GetDistance(), 0.1f));
        Append(AddFloatRow("AnimationSpeed", jellyfish->GetAnimationSpeed(), 0.1f));
        Append(AddFloatRow("InitialDelay", jellyfish->GetInitialDelay(), 0.1f));
    }
    if (auto* hog = Qel::DynamicCast<SeaHog>(&object)) {
        Append(AddFloatRow("Attack distance", hog->GetAttackDistance(), 0.1f));
        Append(AddFloatRow("Attack velocity", hog->GetAttackVelocity(), 0.1f));
        Append(AddFloatRow("Return velocity", hog->GetReturnVelocity(), 0.1f));
        Append(AddFloatRow("Rotation", hog->GetRotation(), 10.0f));
    }
    if (auto* coin = Qel::DynamicCast<Coin>(&object)) {
        Append(EnumRow("Size", coinSizes, int(coin->GetSize())));
        Append(BoolRow("Ignored by swimmer", coin->GetIgnoredBySwimmer()));
    }
    if (auto* vertex = Qel::DynamicCast<PathVertex>(&object))
        Append(AddObjectNameChoice("Next vertex", vertex->GetNextVertexName(), false));
    if (auto* swimmer = Qel::DynamicCast<BossSwimmer>(&object))
        Append(AddObjectNameChoice("Path vertex", swimmer->GetPathVertex(), false));
    if (auto* scout = Qel::DynamicCast<BossScout>(&object))
        Append(BoolRow("Final", scout->GetFinal()));
    if (auto* urchin = Qel::DynamicCast<BossDrUrchin>(&object)) {
        Append(LongTextRow("Weaken message", urchin->GetWeakenMessage()));
        Append(LongTextRow("Vulnerable message", urchin->GetVulnerableMessage()));
    }
    if (auto* school = Qel::DynamicCast<FishSchool>(&object)) {
        Append(AddIntRow("Count", school->GetCount(), 1));
        Append(EnumRow("Visual", fishSchoolVisuals, int(school->GetVisualKind())));
    }
    if (auto* junk = Qel::DynamicCast<ToxicJunk>(&object)) {
        Append(EnumRow("Visual", toxicJunkVisuals, int(junk->GetVisualKind())));
        Append(AddFloatRow("Rotation", junk->GetRotation(), 10.0f));
        Append(AddFloatRow("Scale", junk->GetScale(), 0.1f));
    }
    if (auto* lure = Qel::DynamicCast<LostLure>(&object))
        Append(AddFloatRow("Scale", lure->GetScale(), 0.1f));
    if (auto* hive = Qel::DynamicCast<Hive>(&object)) {
        Append(AddIntRow("Health", hive->GetHealth(), 1));
        Append(AddFloatRow("Reload time", hive->GetReloadTime(), 0.1f));
        Append(LongTextRow("Spawn description", hive->GetSpawnDescription()));
    }
}

void PropertyEditor::AppendActionRows(GameObject& object)
{
    std::string text;
    std::string icon;
    object.GetGoal(text, icon);
    Append(new wxPropertyCategory("Action"));
    Append(LongTextRow("Goal", text));
    Append(AddGoalIconChoice("Goal icon", icon));
    Append(AddObjectNameChoice("Goal target", object.GetGoalTarget(), true));
    Append(AddObjectNameChoice("Target", object.GetTarget(), false));
    Append(BoolRow("Save game", object.GetSaveOnTrigger()));
}

void PropertyEditor::AppendLayerRows(Layer& layer)
{
    Append(TextRow("Name", layer.GetName()));
    if (!layer.IsMain()) {
        Append(AddFloatRow("Speed factor", layer.GetSpeedFactor(), 0.1f));
        Append(AddFloatRow("Global scale", layer.GetGlobalScale(), 0.1f));
    }
    Append(NumberRow(new wxFloatProperty("Tile size", wxPG_LABEL, double(Pixels::FromGameUnits(layer.GetTileSize())))));
    Append(new wxIntAabb2Property("Tile layer size", wxPG_LABEL, layer.GetGridExtent()));
    Append(new wxColorProperty("Color", wxPG_LABEL, layer.GetColor()));
    if (layer.IsMain())
        Append(new wxColorProperty("Objects color", wxPG_LABEL, layer.GetObjectsColor()));
    Append(new wxPropertyCategory("Debris"));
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
    Append(new wxVector2Property("Scale", wxPG_LABEL, Pixels::FromGameUnits(graphic.GetScale())));
    if (Qel::DynamicCast<Qel::Image>(&graphic))
        Append(new wxVector2Property("Size", wxPG_LABEL, graphic.GetSize()));
}

// Edits -----------------------------------------------------------------------------------------

PropertyValue PropertyEditor::ToPropertyValue(const wxVariant& value)
{
    if (value.IsNull())
        return {};
    const wxString type = value.GetType();
    if (type == "double")
        return value.GetDouble();
    if (type == "long")
        return int64_t(value.GetLong());
    if (type == "bool")
        return value.GetBool();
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

std::string PropertyEditor::ApplyProperty(Qel::Object* object, const wxString& label, const wxVariant& value)
{
    return PropertyApplier::Apply(object, label.utf8_string(), ToPropertyValue(value));
}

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
        if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(&object);
            graphic && layer->GetLevelGraphics() && layer->GetLevelGraphics()->GetChildren().IndexOf(graphic) >= 0)
            return window;
    }
    return nullptr;
}

void PropertyEditor::OnValuesChanged()
{
    ShowProperties(ShownLeftItsLevel() ? nullptr : shown);
}

bool PropertyEditor::ShownLeftItsLevel() const
{
    if (!shownLevel)
        return false;
    if (shownLevel != ActiveWindow())
        return true;
    const LevelDocument& level = shownLevel->GetDocument();
    if (shownGameObject)
        return level.GetObjects().IndexOf(shownGameObject) < 0;
    for (size_t i = 0; i < level.GetLayerCount(); ++i) {
        Layer* layer = level.GetLayer(i);
        if (!layer)
            continue;
        if (layer == shownLayerOrGraphic)
            return false;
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
        const wxPGChoices& choices = choice->GetChoices();
        for (wxVariant* value : {&newValue, &oldValue})
            if (value->GetType() == "long" && choices.IsOk() && size_t(value->GetLong()) < choices.GetCount())
                *value = choices.GetLabel(unsigned(value->GetLong()));
    }
    if (dynamic_cast<wxQelFileProperty*>(row)) {
        std::string converted;
        std::string message;
        if (!MakeDataRelativePath(converted, message, newValue.GetString().utf8_string(), hooks.projectFolder)) {
            event.Veto();
            event.SetValidationFailureBehavior(wxPG_VFB_BEEP);
            Say(message);
            return;
        }
        newValue = wxString::FromUTF8(converted);
    }

    const std::string label = row->GetLabel().utf8_string();
    const PropertyValue applied = ToPropertyValue(newValue);
    const std::string refusal = PropertyApplier::Apply(shown, label, applied);
    if (!refusal.empty()) {
        event.Veto();
        event.SetValidationFailureBehavior(wxPG_VFB_BEEP);
        Say(refusal);
        return;
    }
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
                                                                   ToPropertyValue(oldValue), applied));
}

void PropertyEditor::DoShowPropertyError(wxPGProperty* /*property*/, const wxString& message)
{
    Say(message.utf8_string());
}

void PropertyEditor::Say(const std::string& text) const
{
    if (hooks.status)
        hooks.status(text);
}
