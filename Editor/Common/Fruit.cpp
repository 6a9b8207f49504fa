#include "Editor/Common/Fruit.h"

#include "Editor/Common/ObjectVisuals.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/PlaceableClasses.h"

void Fruit::Register()
{
    PropertyRows::For<Fruit>().Show("Action");
}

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
PELAMIRA_PLACEABLE_CLASS(FruitSpeedBurst, 550);
QEL_REGISTER_CLASS(FruitSuperGlow);
PELAMIRA_PLACEABLE_CLASS(FruitSuperGlow, 560);
QEL_REGISTER_CLASS(FruitPyraBlast);
PELAMIRA_PLACEABLE_CLASS(FruitPyraBlast, 570);
QEL_REGISTER_CLASS(FruitFortune);
PELAMIRA_PLACEABLE_CLASS(FruitFortune, 580);
QEL_REGISTER_CLASS(FruitSticky);
PELAMIRA_PLACEABLE_CLASS(FruitSticky, 590);
