#pragma once
// Asks for a new player's name. Only characters the name font draws can be typed, and only while
// the name stays narrow enough for the profile list; a name that is empty once trimmed or that
// another player has cannot be confirmed. Opened from the profile list it adds the player and
// returns to the list; the menu instead keeps it and reads the name once it has closed.

#include "src/Game/Screens/Window.h"

#include <string>

namespace Qel {
class Edit;
} // namespace Qel

class NewPlayerDialog : public Qel::RTTIClass<NewPlayerDialog, Window> {
public:
    static constexpr std::string_view ClassName = "NewPlayerDialog";
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "ProfileNew.scene";
    static constexpr const char* kNameEdit = "editName";
    static constexpr const char* kNameFont = "Kabel_36";
    static constexpr float kNameFontSize = 29.0f;
    // A name as wide as this or wider does not fit a slot of the profile list.
    static constexpr float kMaxNameWidth = 180.0f;

    NewPlayerDialog();

    // The accepted name; empty while none is, and after cancelling.
    std::string GetName() const { return m_name; }

    void OnButtonClicked(Qel::Button* button) override;
    void OnInput(const Qel::InputEvent& event) override;
    void OnEditCommitted(Qel::Edit* edit) override;
    bool OnEditCharTyped(Qel::Edit* edit, const std::u16string& proposedText) override;

protected:
    // Adds the player (when a name was accepted) and opens the profile list again.
    void OnClosed() override;

private:
    void Accept();
    void Cancel();

    std::string m_name;
};
