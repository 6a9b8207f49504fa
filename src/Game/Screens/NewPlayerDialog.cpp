/*
 * Collects a player name and hands it on when the dialog closes. Each typed text is checked for
 * glyphs and width, and committing the edit turns its text into m_name, or empties m_name if the
 * name cannot be used. Accept and Cancel both end in Hide, so m_name alone tells the outcome
 * afterwards.
 */
#include "src/Game/Screens/NewPlayerDialog.h"

#include "src/Game/GameData.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Edit.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/Font.h"
#include "QelEngine/PyraSources/Common/FontSystem.h"

NewPlayerDialog::NewPlayerDialog()
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    QEL_ASSERT_MSG(Qel::DynamicCast<Qel::Edit>(GetChild(kNameEdit, true)),
                   std::string("Not an edit: ") + kNameEdit);
    auto* ok = Qel::DynamicCast<Qel::Button>(GetChild("btnOk", true));
    QEL_ASSERT_MSG(ok, "Not a button: btnOk");
    GetChild("btnCancel", true);
    ok->SetEnabled(false);
    Show();
}

void NewPlayerDialog::Accept()
{
    // RETURN and START get here without the button, so its disabled state is not enough to hold
    // back an empty name.
    if (!m_name.empty())
        Hide();
}

void NewPlayerDialog::Cancel()
{
    m_name.clear();
    Hide();
}

void NewPlayerDialog::OnButtonClicked(Qel::Button* button)
{
    if (!button || IsClosing())
        return;
    if (button->GetName() == "btnOk")
        Accept();
    else if (button->GetName() == "btnCancel")
        Cancel();
}

void NewPlayerDialog::OnInput(const Qel::InputEvent& event)
{
    if (!IsClosing()) {
        if (event.IsButtonPressed("KEYBOARD", "RETURN") || event.IsButtonPressed("JOYSTICK", "START"))
            Accept();
        else if (event.IsButtonPressed("KEYBOARD", "ESCAPE") || event.IsButtonPressed("JOYSTICK", "BACK"))
            Cancel();
    }
    Window::OnInput(event);
}

void NewPlayerDialog::OnEditCommitted(Qel::Edit* edit)
{
    if (!edit || IsClosing())
        return;
    m_name = Qel::Trim(edit->GetText());
    const GameData& data = GetGameData();
    // Names are compared after trimming and with regard to case: "Bob " clashes with an existing
    // "Bob", while "bob" does not.
    for (int i = 0; i < data.GetProfileCount(); ++i) {
        if (data.GetProfile(i).name == m_name) {
            m_name.clear();
            break;
        }
    }
    if (auto* ok = Qel::DynamicCast<Qel::Button>(GetChild("btnOk", true)))
        ok->SetEnabled(!m_name.empty());
}

bool NewPlayerDialog::OnEditCharTyped(Qel::Edit* /*edit*/, const std::u16string& proposedText)
{
    Qel::FontSystem& fonts = Qel::FontSubsystem::Get();
    const Qel::Font& font = fonts.GetFont(kNameFont);
    for (char16_t code : proposedText) {
        if (!font.HasChar(code))
            return false;
    }
    // Measures the whole proposed text, not just the new character, and the limit itself is
    // refused: 179.5 passes, 180 does not.
    return fonts.MeasureText(proposedText, &font, kNameFontSize).x < kMaxNameWidth;
}

void NewPlayerDialog::OnClosed()
{
    if (!m_name.empty()) {
        GameData& data = GetGameData();
        // Nothing is saved when the profile was not added; the list opens again in either case, as
        // it does after cancelling.
        if (data.AddProfile(m_name, true))
            ScreenFactory::SaveGameDataOrTell();
    }
    PostScreenCommand(ScreenFactory::CreateChoosePlayerDialog());
}

QEL_REGISTER_CLASS(NewPlayerDialog);
