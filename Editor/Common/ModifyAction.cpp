#include "Editor/Common/ModifyAction.h"

#include "Editor/Common/GameObject.h"
#include "Editor/Common/PropertyApplier.h"

#include "src/Common/Layer.h"
#include "src/Common/TileGrid.h"

#include <utility>

namespace {
// The layer row whose edit may drop tiles.
constexpr const char* kTileLayerSize = "Tile layer size";
} // namespace

ModifyAction::Before::Before(const Qel::Object& object, const std::string& label)
{
    if (const auto* gameObject = Qel::DynamicCast<const GameObject>(&object)) {
        keys.emplace(*gameObject);
    } else if (const auto* layer = Qel::DynamicCast<const Layer>(&object); layer && label == kTileLayerSize) {
        cells = layer->GetGridExtent();
        if (const TileGrid* tiles = layer->GetGrid())
            grid = std::make_unique<TileGrid>(*tiles);
    }
}

ModifyAction::Before::Before(Before&&) noexcept = default;
ModifyAction::Before& ModifyAction::Before::operator=(Before&&) noexcept = default;
ModifyAction::Before::~Before() = default;

ModifyAction::ModifyAction(ActionListener& window, ActionListener& pane, Qel::Object* target, std::string label,
                           PropertyValue oldValue, PropertyValue newValue)
    : m_window(window), m_pane(pane), m_target(target), m_label(std::move(label)), m_oldValue(std::move(oldValue)),
      m_newValue(std::move(newValue))
{
}

ModifyAction::ModifyAction(ActionListener& window, ActionListener& pane, Qel::Object* target, std::string label,
                           PropertyValue oldValue, PropertyValue newValue, Before before)
    : ModifyAction(window, pane, target, std::move(label), std::move(oldValue), std::move(newValue))
{
    // The rectangle the layer had, whatever the pane showed when the edit was made.
    if (before.cells)
        m_oldValue = *before.cells;
    // Keys that did not change tell nothing of the edit: the row's value is written back then.
    if (before.keys && *before.keys != KeySnapshot(*target)) {
        m_keysBefore = std::move(before.keys);
        m_keysAfter.emplace(*target);
    }
    // Tiles that the new rectangle still holds stay where they were: only a cut needs them kept.
    const auto* layer = Qel::DynamicCast<const Layer>(target);
    if (layer && before.cells && before.grid && layer->GetGridExtent().Intersection(*before.cells) != *before.cells) {
        m_cellsBefore = before.cells;
        m_gridBefore = std::move(before.grid);
    }
}

ModifyAction::~ModifyAction() = default;

void ModifyAction::Undo()
{
    if (m_keysBefore) {
        m_keysBefore->Restore(*m_target);
        Notify();
        return;
    }
    if (m_gridBefore) {
        // The old rectangle, then its tiles as they were.
        auto& layer = static_cast<Layer&>(*m_target);
        (void)layer.SetTileLayerRect(*m_cellsBefore);
        if (TileGrid* tiles = layer.GetGrid())
            tiles->CopyRect(*m_gridBefore, 0, 0, m_gridBefore->GetWidth(), m_gridBefore->GetHeight(), 0, 0);
        Notify();
        return;
    }
    ApplyValue(m_oldValue);
}

void ModifyAction::Redo()
{
    if (m_keysAfter) {
        m_keysAfter->Restore(*m_target);
        Notify();
        return;
    }
    ApplyValue(m_newValue);
}

void ModifyAction::NotifyEdited(ActionListener& window, const Qel::Object& target)
{
    if (Qel::DynamicCast<const Layer>(&target))
        window.OnLayersChanged();
    else
        window.OnValuesChanged();
}

void ModifyAction::ApplyValue(const PropertyValue& value)
{
    // Both values were taken by the object once, so neither is refused now.
    PropertyApplier::Apply(m_target, m_label, value);
    Notify();
}

void ModifyAction::Notify()
{
    NotifyEdited(m_window, *m_target);
    m_pane.OnValuesChanged();
}
