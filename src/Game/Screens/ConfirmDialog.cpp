/*
 * Closes in two steps: cancelling starts the hide animation and sets m_closing, then Update queues
 * the deletion once that animation stops.
 */
#include "src/Game/Screens/ConfirmDialog.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Button.h"

ConfirmDialog::ConfirmDialog()
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    GetChild("BtnOk", true);
    GetChild("btnCancel", true);
    SetModal(true);
    PlayMarker("Show");
}

void ConfirmDialog::Update(int32_t timeMs)
{
    // Without the m_closing test the dialog would delete itself as soon as "Show" had ended.
    if (m_closing && !IsPlaying() && !IsQueuedForDeletion())
        QueueForDeletion();
    Qel::Scene::Update(timeMs);
}

void ConfirmDialog::OnButtonClicked(Qel::Button* button)
{
    if (!button)
        return;
    if (button->GetName() == "btnCancel" && !m_closing) {
        PlayMarker("Hide");
        m_closing = true;
    } else if (button->GetName() == "BtnOk") {
        Qel::Application::Instance().quit = true;
    }
}
