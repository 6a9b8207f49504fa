/*
 * Runs a modal screen from its opening animation to its own deletion. The children must be loaded
 * before the parallax scene can be looked up by name, and that scene added before its layers are
 * collected.
 */
#include "src/Game/Screens/ParallaxOverlay.h"

#include "src/Common/GameUtils.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/Log.h"

ParallaxOverlay::ParallaxOverlay(const char* sceneFile, const char* parallaxScene)
{
    Qel::LoadActorInto(*this, "Shell", sceneFile);
    SetModal(true);
    PlayMarker("Show");
    auto* scene = Qel::DynamicCast<Qel::Scene>(GetChild(parallaxScene, true));
    QEL_ASSERT_MSG(scene, std::string("Not a scene: ") + parallaxScene);
    AddParallaxScene(scene);
    CollectParallaxLayers();
}

void ParallaxOverlay::Update(int32_t timeMs)
{
    if (m_closing && !IsPlaying() && !IsQueuedForDeletion())
        QueueForDeletion();
    ParallaxScreen::Update(timeMs);
}

void ParallaxOverlay::OnButtonClicked(Qel::Button* button)
{
    // Once closing, further clicks are ignored, so "Hide" is not started again and the deletion is
    // not put off.
    if (!button || m_closing)
        return;
    if (button->GetName() == "btnClose") {
        PlayMarker("Hide");
        m_closing = true;
    }
}

void ParallaxOverlay::ApplyParallaxProgress(float progress)
{
    for (Qel::Scene* scene : GetParallaxScenes())
        SetAnimationBetweenMarkers(*scene, "Left", "Right", progress);
}
