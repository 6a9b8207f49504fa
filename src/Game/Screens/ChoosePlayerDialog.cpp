/*
 * Shows the stored profiles as a list of slots and applies the player's choice to GameData.
 * Refresh rebuilds the slots from GameData and is called again after a selection or deletion.
 * Buttons and keys lead to SelectSlot, a deletion or Close. Close records the result and starts
 * hiding, and OnClosed reads that result to decide whether the menu's player name is refreshed.
 */
#include "src/Game/Screens/ChoosePlayerDialog.h"

#include "src/Game/GameData.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/ScreenFactory.h"
#include "src/Game/Screens/MenuScreen.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

namespace {

constexpr const char* kSlotName = "Player0%d";

} // namespace

ChoosePlayerDialog::ChoosePlayerDialog()
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    Refresh();
    Show();
}

void ChoosePlayerDialog::Refresh()
{
    Qel::Actor* selection = GetChild("Selection", true);
    // Cleared first: when no slot turns out to be current, the marker hides below and "btnDelete"
    // finds nothing to delete.
    m_selectedSlot = -1;
    const GameData& data = GetGameData();
    for (int i = 0; i < kSlotCount; ++i) {
        // Slots count from 0 but scene names from 1, so i = 2 looks up "Player03" and is marked
        // with "03".
        const std::string name = Qel::Sprintf(kSlotName, i + 1);
        auto* slot = Qel::DynamicCast<Qel::Button>(GetChild(name, true));
        QEL_ASSERT_MSG(slot, "Not a button: " + name);
        if (i < data.GetProfileCount()) {
            slot->SetVisible(true);
            slot->SetText(data.GetProfile(i).name);
            if (i == data.GetCurrentIndex()) {
                m_selectedSlot = i;
                selection->PlayMarker(Qel::Sprintf("0%d", i + 1));
            }
        } else {
            slot->SetVisible(false);
        }
    }
    if (m_selectedSlot < 0)
        selection->PlayMarker("Hidden");
}

void ChoosePlayerDialog::SelectSlot(int slot)
{
    GameData& data = GetGameData();
    // A slot past the last profile is refused, so the current index stays within the stored
    // profiles.
    if (slot < 0 || slot >= data.GetProfileCount())
        return;
    data.SetCurrentProfile(slot);
    ScreenFactory::SaveGameDataOrTell();
    Refresh();
}

void ChoosePlayerDialog::Close(int32_t result)
{
    // The first result stands: ESCAPE pressed while the list hides after "btnNew" must not turn
    // NewPlayer into Closed.
    if (IsClosing())
        return;
    m_result = result;
    Hide();
}

void ChoosePlayerDialog::OnButtonClicked(Qel::Button* button)
{
    if (!button)
        return;
    const std::string& name = button->GetName();
    GameData& data = GetGameData();
    if (name == "btnOk") {
        ScreenFactory::SaveGameDataOrTell();
        Close(Closed);
    } else if (name == "btnNew") {
        // The name dialog comes in front at once while the list hides behind it, so that a name
        // typed straight after the click finds its field.
        if (data.GetProfileCount() < GameData::kMaxProfiles && !IsClosing()) {
            Close(NewPlayer);
            PostScreenCommand(ScreenFactory::CreateNewPlayerDialog());
        }
    } else if (name == "btnDelete") {
        if (m_selectedSlot >= 0 && m_selectedSlot < data.GetProfileCount()) {
            data.DeleteProfile(m_selectedSlot);
            ScreenFactory::SaveGameDataOrTell();
            Refresh();
        }
    } else {
        for (int i = 0; i < kSlotCount; ++i) {
            if (name == Qel::Sprintf(kSlotName, i + 1)) {
                SelectSlot(i);
                break;
            }
        }
    }
}

void ChoosePlayerDialog::OnInput(const Qel::InputEvent& event)
{
    // RETURN is ignored while the list hides, whereas ESCAPE then still saves the data and Close
    // does nothing more.
    if ((event.IsButtonPressed("KEYBOARD", "RETURN") && !IsClosing()) || event.IsButtonPressed("KEYBOARD", "ESCAPE") ||
        event.IsButtonPressed("JOYSTICK", "START") || event.IsButtonPressed("JOYSTICK", "BACK")) {
        ScreenFactory::SaveGameDataOrTell();
        Close(Closed);
    }
    Window::OnInput(event);
}

void ChoosePlayerDialog::OnClosed()
{
    if (m_result != NewPlayer)
        if (MenuScreen* menu = MenuScreen::Instance())
            menu->RefreshPlayerName();
}

QEL_REGISTER_CLASS(ChoosePlayerDialog);
