/*
 * Plays the splash timeline part by part and hands over to the menu. Presses move playback to a
 * later marker; when playback stops, Update starts the hiding, and the base window calls OnClosed
 * after that has stopped too.
 */
#include "src/Game/Screens/SplashScreen.h"

#include "src/Game/PelamiraAppListener.h"
#include "src/Game/ScreenFactory.h"

#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/InputEvent.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Utils.h"

SplashScreen::SplashScreen()
{
    Qel::LoadActorInto(*this, kSceneFolder, kSceneFile);
    auto* logo = Qel::DynamicCast<Qel::Image>(GetChild(kLogoImage, true));
    QEL_ASSERT_MSG(logo, std::string("Not an image: ") + kLogoImage);
    m_hasLogo = Qel::PathExists(kLogoPng) || Qel::PathExists(kLogoDds);
    if (m_hasLogo) {
        logo->SetTexturePath("\\Logos\\logo.png");
        // The size is taken after the new texture is set, so that it fits that image.
        logo->SetSize(logo->GetContentBounds());
    }
    Show();
    // Must follow Show, which would otherwise start the timeline at "Show" again.
    if (!m_hasLogo)
        SkipToNextMarker();
}

void SplashScreen::SkipToNextMarker()
{
    const Qel::MarkerCollection& markers = GetMarkers();
    const auto count = static_cast<int32_t>(markers.GetCount());
    while (m_nextMarker < count) {
        const Qel::Marker* marker = markers.Get(static_cast<uint32_t>(m_nextMarker));
        ++m_nextMarker;
        // Marker frames are turned into milliseconds to compare with the time. Markers that
        // playback has already passed are used up without a jump.
        if (marker->frame * (1000 / FramesPerSecond) > GetTime()) {
            PlayFromFrame(marker->frame);
            return;
        }
    }
}

void SplashScreen::Update(int32_t timeMs)
{
    // Called on every update while stopped, which is harmless because Hide acts once.
    if (!IsPlaying())
        Hide();
    Window::Update(timeMs);
}

void SplashScreen::OnInput(const Qel::InputEvent& event)
{
    if (event.type == Qel::ButtonPressed && event.deviceType != "VIRTUAL")
        SkipToNextMarker();
    Window::OnInput(event);
}

void SplashScreen::OnClosed()
{
    // The cursor is set on the topmost actor, because the splash itself is queued for deletion
    // right after this.
    Qel::Actor* root = this;
    while (root->GetParent())
        root = root->GetParent();
    if (auto* rootGraphic = Qel::DynamicCast<Qel::Graphic>(root))
        rootGraphic->SetCursor(0, "Default");
    PostScreenCommand(ScreenFactory::CreateMenuScreen());
}

QEL_REGISTER_CLASS(SplashScreen);
