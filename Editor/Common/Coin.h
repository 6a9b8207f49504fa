#pragma once
// A coin.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/CoinKeys.h"

class Coin : public Qel::RTTIClass<Coin, GameObject> {
public:
    static constexpr std::string_view ClassName = "Coin";
    static void Register();

    Coin();

    CoinSize GetSize() const { return m_size; }
    void SetSize(CoinSize value) { m_size = value; }
    bool GetIgnoredBySwimmer() const { return m_ignoredBySwimmer; }
    void SetIgnoredBySwimmer(bool value) { m_ignoredBySwimmer = value; }

private:
    CoinSize m_size;
    bool m_ignoredBySwimmer;
};
