#pragma once
// The profile list: up to four slots, one per player, the current one marked. A slot makes its
// player current, "btnNew" asks for a new player's name in front of the list, which closes behind
// it, "btnDelete" deletes the current player at once. Every change is saved as it is made.

#include "src/Game/Screens/Window.h"

class ChoosePlayerDialog : public Qel::RTTIClass<ChoosePlayerDialog, Window> {
public:
    static constexpr std::string_view ClassName = "ChoosePlayerDialog";
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "ProfileSelect.scene";
    static constexpr int kSlotCount = 4;

    enum Result : int32_t { Closed = 0, NewPlayer = 1 };

    ChoosePlayerDialog();

    // The slots show the profiles' names; "Selection" marks the current one, or hides.
    void Refresh();
    // Makes that slot's profile current; a slot without a profile does nothing.
    void SelectSlot(int slot);

    int32_t GetResult() const { return m_result; }
    int GetSelectedSlot() const { return m_selectedSlot; }

    void OnButtonClicked(Qel::Button* button) override;
    void OnInput(const Qel::InputEvent& event) override;

protected:
    // Shows the chosen player on the menu (unless the list closed for a new player's name).
    void OnClosed() override;

private:
    void Close(int32_t result);

    int32_t m_result = Closed;
    int m_selectedSlot = -1;
};
