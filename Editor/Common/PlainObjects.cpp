#include "Editor/Common/PlainObjects.h"

Avatar::Avatar()
{
    UsePlaceholderVisual();
}

AnglerFish::AnglerFish()
{
    UsePlaceholderVisual();
}

Shell::Shell()
{
    UsePlaceholderVisual();
}

BossFighter::BossFighter()
{
    UsePlaceholderVisual();
}

BubbleWall::BubbleWall()
{
    UsePlaceholderVisual();
}

Landmark::Landmark()
{
    UsePlaceholderVisual();
}

PlantSpeedBurst::PlantSpeedBurst()
{
    UsePlaceholderVisual();
}

PlantSuperGlow::PlantSuperGlow()
{
    UsePlaceholderVisual();
}

PlantPyraBlast::PlantPyraBlast()
{
    UsePlaceholderVisual();
}

PlantFortune::PlantFortune()
{
    UsePlaceholderVisual();
}

PlantSticky::PlantSticky()
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(Avatar);
QEL_REGISTER_CLASS(AnglerFish);
QEL_REGISTER_CLASS(Shell);
QEL_REGISTER_CLASS(BossFighter);
QEL_REGISTER_CLASS(BubbleWall);
QEL_REGISTER_CLASS(Landmark);
QEL_REGISTER_CLASS(PlantSpeedBurst);
QEL_REGISTER_CLASS(PlantSuperGlow);
QEL_REGISTER_CLASS(PlantPyraBlast);
QEL_REGISTER_CLASS(PlantFortune);
QEL_REGISTER_CLASS(PlantSticky);
