#include "src/Game/Screens/GetAchievementDialog.h"

#include "src/Game/Achievements.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/InputEvent.h"

namespace {

// A node that cannot be hidden (no graphic) is a fault of the scene file.
void SetShown(Qel::Actor& node, bool shown)
{
    auto* graphic = Qel::DynamicCast<Qel::Graphic>(&node);
    QEL_ASSERT_MSG(graphic, "Not a graphic: " + node.GetName());
    graphic->SetVisible(shown);
}

} // namespace

GetAchievementDialog::GetAchievementDialog(int32_t achievementId, bool withOkButton) : m_withOkButton(withOkButton)
{
    Qel::LoadActorInto(*this, GameScreen::kSceneFolder, kSceneFile);
    SetModal(true);
    SetShown(*GetChild("Ok", true), withOkButton);
    SetShown(*GetChild("AnyKey", true), !withOkButton);
    PlayMarker("Show");
    GetChild("Description", true)->PlayMarker(GetAchievementName(achievementId));
}

void GetAchievementDialog::Close()
{
    PlayMarker("Hide");
    m_closed = true;
}

void GetAchievementDialog::OnInput(const Qel::InputEvent& event)
{
    if (!m_withOkButton && !m_closed && event.type == Qel::ButtonPressed && !IsPlaying())
        Close();
}

void GetAchievementDialog::OnButtonClicked(Qel::Button* /*button*/)
{
    // A second click while it hides changes nothing.
    if (!m_closed)
        Close();
}
