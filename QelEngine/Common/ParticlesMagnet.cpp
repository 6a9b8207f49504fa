/*
 * Registers a magnet's two settings as animatable properties and describes them for editing; the
 * pull itself is applied by the emitter's simulation step.
 */
#include "QelEngine/Common/ParticlesMagnet.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"

namespace Qel {

void ParticlesMagnet::Register()
{
    // Being animatable, both values may change while particles are alive, which alters the pull
    // during their flight.
    AddAnimatableProperty<ParticlesMagnet, float>("Attenuation", &ParticlesMagnet::GetAttenuation,
                                                  &ParticlesMagnet::SetAttenuation);
    AddAnimatableProperty<ParticlesMagnet, float>("Strength", &ParticlesMagnet::GetStrength,
                                                  &ParticlesMagnet::SetStrength);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Float", "Strength", "Step 0.01")
            .Property("Float", "Attenuation", "Step 0.01")
            .Text();
    });
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::ParticlesMagnet);
