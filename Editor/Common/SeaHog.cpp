#include "Editor/Common/SeaHog.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

#include "QelEngine/Common/Scene.h"

void SeaHog::Register()
{
    PropertyRows::Declare<SeaHog, SeaHogKeys>();
    // It moves at its own attack and return velocities: the creatures' speed stays in its files, the
    // pane does not show it.
    PropertyRows::For<SeaHog>().Hide("Speed");
}

SeaHog::SeaHog()
    : RTTIClass(0.35f), m_rotation(SeaHogKeys::Rotation), m_attackDistance(SeaHogKeys::AttackDistance),
      m_attackVelocity(SeaHogKeys::AttackVelocity), m_returnVelocity(SeaHogKeys::ReturnVelocity)
{
    // Its two cannons and its body, drawn cannon, body, cannon.
    auto* scene = new Qel::Scene();
    scene->SetHitTestMethod(Qel::HitTestMethod::Contents);
    for (const char* actor : {"SeaHogCannonTop", "SeaHog", "SeaHogCannonBottom"}) {
        if (Qel::Graphic* part = CloneSceneActor(ObjectVisuals::Characters, actor)) {
            part->SetPosition({0.0f, 0.0f});
            scene->GetChildren().Add(part);
        }
    }
    SetVisual(scene);
    SetRotation(m_rotation);
}

void SeaHog::SetRotation(float value)
{
    m_rotation = value;
    if (Qel::Graphic* visual = GetVisual())
        visual->SetRotation(value + 90.0f);
}

QEL_REGISTER_CLASS(SeaHog);
