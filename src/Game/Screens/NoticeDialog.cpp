/*
 * Shows problem messages in one shared dialog. PostNotice looks up s_open and either adds a line
 * to that dialog or creates and posts a new one; SaveGameDataOrTell uses this path when a save
 * fails.
 */
#include "src/Game/Screens/NoticeDialog.h"

#include "src/Common/GameUtils.h"
#include "src/Game/GameData.h"
#include "src/Game/PelamiraAppListener.h"
#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>

NoticeDialog* NoticeDialog::s_open = nullptr;

NoticeDialog::NoticeDialog()
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    GetChildGraphic(*this, "Message");
    GetChildGraphic(*this, "BtnOk");
    Show();
    s_open = this;
}

NoticeDialog::~NoticeDialog()
{
    // A closed notice may be destroyed after a newer one has opened, and must not clear the newer
    // one's pointer.
    if (s_open == this)
        s_open = nullptr;
}

void NoticeDialog::AddLine(const std::string& text, const std::string& detail)
{
    std::string line = Qel::ExpandText(text);
    if (!detail.empty())
        line += " " + detail;
    // Compares the finished line, so the same text with another detail counts as a new one.
    if (std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end())
        return;
    m_lines.push_back(line);
    // Rebuilt from all the lines, with a break before each but the first: "A" and "B" give "A\nB".
    std::string message;
    for (const std::string& each : m_lines)
        message += (message.empty() ? "" : "\n") + each;
    SetTextByName(*this, "Message", message);
}

void NoticeDialog::Close()
{
    // Given up before hiding, so that a notice posted during the closing animation opens a dialog
    // of its own instead of joining one that is vanishing.
    if (s_open == this)
        s_open = nullptr;
    Hide();
}

void NoticeDialog::OnButtonClicked(Qel::Button* button)
{
    if (button && button->GetName() == "BtnOk")
        Close();
}

void NoticeDialog::OnInput(const Qel::InputEvent& event)
{
    if (event.IsButtonPressed("KEYBOARD", "ESCAPE") || event.IsButtonPressed("KEYBOARD", "RETURN") ||
        event.IsButtonPressed("JOYSTICK", "START") || event.IsButtonPressed("JOYSTICK", "BACK"))
        Close();
    Window::OnInput(event);
}

namespace ScreenFactory {

void PostNotice(const std::string& text, const std::string& detail)
{
    if (NoticeDialog* open = NoticeDialog::Open()) {
        open->AddLine(text, detail);
        return;
    }
    auto* notice = new NoticeDialog;
    notice->AddLine(text, detail);
    GetAppListener().PostScreenInFront(notice);
}

bool SaveGameDataOrTell()
{
    if (GetGameData().Save())
        return true;
    const std::string path = GetGameData().GetStoragePath();
    PostNotice(kNoticeNotSaved, path.empty() ? path : "(" + path + ")");
    return false;
}

} // namespace ScreenFactory

QEL_REGISTER_CLASS(NoticeDialog);
