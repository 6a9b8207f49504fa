#pragma once
// A lost friend placed as something to collect: it wanders like any freed friend and joins the
// avatar's train when touched, and the first time it joins it fires its trigger actions, so
// levels use it to drive their goals.

#include "src/Game/Creature.h"

class Stem : public SerializableClass<Stem, Creature> {
public:
    static constexpr std::string_view ClassName = "Stem";

    // A friend showing the character "Stem".
    Stem();

    void Fields(StateIo& /*io*/) {}

    void Spawn() override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void BecomeTriggerTarget(GameObject* trigger) override;
    void OnAvatarContact(Avatar& avatar) override;

private:
    bool m_drawnOnce = false;
};
