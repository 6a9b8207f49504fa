/*
 * Fills a modal results scene once, in the constructor, then waits for a button. A click starts
 * the hide animation and stores the result that the owner polls. Reshow clears the result and
 * plays the scene in again without refilling its texts.
 */
#include "src/Game/Screens/LevelCompleteDialog.h"

#include "src/Common/GameUtils.h"
#include "src/Game/LevelProgress.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/StringUtils.h"

LevelCompleteDialog::LevelCompleteDialog(const LevelResults& results)
{
    Qel::LoadActorInto(*this, GameScreen::kSceneFolder, kSceneFile);
    SetModal(true);
    SetTextByName(*this, "NumberLevel", Qel::Sprintf("%d", results.levelNumber));
    SetTextByName(*this, "NumbersScore", FormatThousands(results.score));
    SetTextByName(*this, "HighScoreNumbers", FormatThousands(results.bestScore));
    SetTextByName(*this, "Coins", Qel::Sprintf("%d", results.coins));
    // The count picks the marker by name: 2 stars play "Star2".
    GetChild("Stars", true)->PlayMarker(Qel::Sprintf("Star%d", results.stars));
    GetChild("HighScoreStars", true)->PlayMarker(Qel::Sprintf("Star%d", results.bestStars));
    PlayMarker("Show");
}

void LevelCompleteDialog::Reshow()
{
    m_result = Open;
    PlayMarker("Show");
}

void LevelCompleteDialog::OnButtonClicked(Qel::Button* button)
{
    const std::string& name = button->GetName();
    const Result result = name == "BtnContinue" ? Continue
                          : name == "BtnReplay" ? Replay
                          : name == "BtnSelect" ? Select
                                                : Open;
    // Open also stands for "no match", so a button with another name leaves the dialog as it is.
    if (result == Open)
        return;
    PlayMarker("Hide");
    m_result = result;
}
