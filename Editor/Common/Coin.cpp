#include "Editor/Common/Coin.h"

void Coin::Register()
{
    CoinKeys::Declare<Coin>();
}

Coin::Coin()
    : m_size(CoinKeys::Size), m_ignoredBySwimmer(CoinKeys::IgnoredBySwimmer)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(Coin);
