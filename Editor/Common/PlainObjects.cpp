/*
 * Each constructor picks the look of its object, and the macros at the end register each class and
 * make it placeable. Most looks are an actor named within the Characters or Items scene; Landmark
 * alone builds its look from an image.
 */
#include "Editor/Common/PlainObjects.h"

#include "Editor/Common/ObjectVisuals.h"
#include "src/Common/PlaceableClasses.h"

#include "QelEngine/Common/Graphic.h"

Avatar::Avatar()
{
    UseSceneActor(ObjectVisuals::Characters, "Avatar");
}

AnglerFish::AnglerFish()
{
    // AnglerFish and Shell take the game units call, unlike Avatar and BossFighter, whose actors
    // come from the same Characters scene.
    UseSceneActorInGameUnits(ObjectVisuals::Characters, "AnglerFish");
}

Shell::Shell()
{
    UseSceneActorInGameUnits(ObjectVisuals::Characters, "Shell");
}

BossFighter::BossFighter()
{
    // The actor's name differs from the class's, so it is spelled out rather than taken from
    // ClassName.
    UseSceneActor(ObjectVisuals::Characters, "FighterEnemy");
}

BubbleWall::BubbleWall()
{
    UseSceneActor(ObjectVisuals::Items, "BubbleWall");
}

Landmark::Landmark()
{
    Qel::Graphic* visual = CreateImageVisual(ObjectVisuals::TargetImage);
    // Half the width and half the height, a quarter of the area at scale 1.
    visual->SetScale({0.5f, 0.5f});
    SetVisual(visual);
}

PlantSpeedBurst::PlantSpeedBurst()
{
    // The plants' actor names lack the "Plant" that their class names begin with.
    UseSceneActor(ObjectVisuals::Items, "SpeedBurst");
}

PlantSuperGlow::PlantSuperGlow()
{
    UseSceneActor(ObjectVisuals::Items, "SuperGlow");
}

PlantPyraBlast::PlantPyraBlast()
{
    UseSceneActor(ObjectVisuals::Items, "PyraBlast");
}

PlantFortune::PlantFortune()
{
    UseSceneActor(ObjectVisuals::Items, "Fortune");
}

PlantSticky::PlantSticky()
{
    UseSceneActor(ObjectVisuals::Items, "Sticky");
}

// Each class takes both macros. The numbers of the placeable classes rise down the list, no two
// are equal, and the gaps leave room for others between them.
QEL_REGISTER_CLASS(Avatar);
PELAMIRA_PLACEABLE_CLASS(Avatar, 10);
QEL_REGISTER_CLASS(AnglerFish);
PELAMIRA_PLACEABLE_CLASS(AnglerFish, 60);
QEL_REGISTER_CLASS(Shell);
PELAMIRA_PLACEABLE_CLASS(Shell, 80);
QEL_REGISTER_CLASS(BossFighter);
PELAMIRA_PLACEABLE_CLASS(BossFighter, 210);
QEL_REGISTER_CLASS(BubbleWall);
PELAMIRA_PLACEABLE_CLASS(BubbleWall, 380);
QEL_REGISTER_CLASS(Landmark);
PELAMIRA_PLACEABLE_CLASS(Landmark, 480);
QEL_REGISTER_CLASS(PlantSpeedBurst);
PELAMIRA_PLACEABLE_CLASS(PlantSpeedBurst, 500);
QEL_REGISTER_CLASS(PlantSuperGlow);
PELAMIRA_PLACEABLE_CLASS(PlantSuperGlow, 510);
QEL_REGISTER_CLASS(PlantPyraBlast);
PELAMIRA_PLACEABLE_CLASS(PlantPyraBlast, 520);
QEL_REGISTER_CLASS(PlantFortune);
PELAMIRA_PLACEABLE_CLASS(PlantFortune, 530);
QEL_REGISTER_CLASS(PlantSticky);
PELAMIRA_PLACEABLE_CLASS(PlantSticky, 540);
