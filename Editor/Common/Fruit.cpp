#include "Editor/Common/Fruit.h"

FruitSpeedBurst::FruitSpeedBurst()
{
    UsePlaceholderVisual();
}

FruitSuperGlow::FruitSuperGlow()
{
    UsePlaceholderVisual();
}

FruitPyraBlast::FruitPyraBlast()
{
    UsePlaceholderVisual();
}

FruitFortune::FruitFortune()
{
    UsePlaceholderVisual();
}

FruitSticky::FruitSticky()
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(Fruit);
QEL_REGISTER_CLASS(FruitSpeedBurst);
QEL_REGISTER_CLASS(FruitSuperGlow);
QEL_REGISTER_CLASS(FruitPyraBlast);
QEL_REGISTER_CLASS(FruitFortune);
QEL_REGISTER_CLASS(FruitSticky);
