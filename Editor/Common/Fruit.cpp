/*
 * Gives each of the five fruit kinds its own actor from the items scene.
 */
#include "Editor/Common/Fruit.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"

void Fruit::Register()
{
    // GameObject hides the "Action" rows, so the fruits have to ask for them here.
    PropertyRows::For<Fruit>().Show("Action");
}

// Like the four constructors below, it sets nothing but the actor; the stored values keep
// GameObject's defaults.
FruitSpeedBurst::FruitSpeedBurst()
{
    UseSceneActor(ObjectVisuals::Items, "SpeedBurstFruit");
}

FruitSuperGlow::FruitSuperGlow()
{
    UseSceneActor(ObjectVisuals::Items, "SuperGlowFruit");
}

FruitPyraBlast::FruitPyraBlast()
{
    UseSceneActor(ObjectVisuals::Items, "PyraBlastFruit");
}

FruitFortune::FruitFortune()
{
    UseSceneActor(ObjectVisuals::Items, "FortuneFruit");
}

FruitSticky::FruitSticky()
{
    UseSceneActor(ObjectVisuals::Items, "StickyFruit");
}

QEL_REGISTER_CLASS(Fruit);
QEL_REGISTER_CLASS(FruitSpeedBurst);
QEL_REGISTER_CLASS(FruitSuperGlow);
QEL_REGISTER_CLASS(FruitPyraBlast);
QEL_REGISTER_CLASS(FruitFortune);
QEL_REGISTER_CLASS(FruitSticky);
