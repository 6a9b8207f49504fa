#include "src/Game/Screens/ComixScreen.h"

#include "src/Game/PelamiraAppListener.h"

#include "QelEngine/Common/Button.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

namespace {

// Every scene whose name contains "Scene", depth first, parents before their children.
void CollectScenes(const Qel::Actor& actor, std::vector<Qel::Scene*>& found)
{
    const Qel::ActorCollection& children = actor.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        Qel::Actor* child = children.Get(i);
        if (auto* scene = Qel::DynamicCast<Qel::Scene>(child); scene && scene->GetName().find("Scene") != std::string::npos)
            found.push_back(scene);
        CollectScenes(*child, found);
    }
}

} // namespace

ComixScreen::ComixScreen(const std::string& sceneFile, int32_t slideCount, int32_t next)
    : m_slideCount(slideCount), m_next(next)
{
    Qel::LoadActorInto(*this, Qel::FileSystem::CombinePath(kSceneFolder, sceneFile));
    SetModal(true);
    PlayMarker("Show");
    // The slides' timeline is posed on the first slide from the start; unposed, every caption
    // would show its own colour at once.
    if (Qel::Actor* slides = GetChild("Slides", true); slides && slides->GetMarkers().Find("Slide01"))
        slides->PlayMarker("Slide01");
    std::vector<Qel::Scene*> scenes;
    CollectScenes(*this, scenes);
    for (Qel::Scene* scene : scenes)
        AddParallaxScene(scene);
    CollectParallaxLayers();
}

bool ComixScreen::IsOver() const
{
    return m_finished && !IsPlaying();
}

void ComixScreen::Finish()
{
    PlayMarker("Hide");
    m_finished = true;
}

void ComixScreen::OnButtonClicked(Qel::Button* button)
{
    if (!button)
        return;
    const std::string& name = button->GetName();
    if (name == "SkipAllBtn") {
        Finish();
    } else if (name == "Next") {
        ++m_currentSlide;
        if (m_currentSlide > m_slideCount) {
            // Once hiding, further presses only count: the hide is not restarted.
            if (!m_finished)
                Finish();
            return;
        }
        Qel::Actor* slides = GetChild("Slides", true);
        const std::string marker = Qel::Sprintf("Slide0%d", m_currentSlide);
        // A missing slide marker shows nothing new.
        if (slides->GetMarkers().Find(marker))
            slides->PlayMarker(marker);
    }
}

Qel::Actor* ComixScreen::CreateFollowUp() const
{
    if (m_next == ScreenFactory::kCutSceneThenStageMap)
        return ScreenFactory::CreateMapScreen(true);
    if (m_next == ScreenFactory::kCutSceneThenFinalCredits) {
        if (Qel::Scene* credits = ScreenFactory::CreateFinalCreditsScreen())
            return credits;
        // Without the credits the game goes back to the main menu.
        return ScreenFactory::CreateMenuScreen();
    }
    return nullptr;
}

void ComixScreen::Update(int32_t timeMs)
{
    if (m_next != ScreenFactory::kCutScenePolled && IsOver() && !m_followUpPosted) {
        m_followUpPosted = true;
        PostScreenCommand(CreateFollowUp());
        QueueForDeletion();
    }
    ParallaxScreen::Update(timeMs);
}

