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
    // The visual takes the size's entry of "CoinScale": the last beyond the list, the first below
    // it, 0 when the list is empty.
    void SetSize(CoinSize value);
    bool GetIgnoredBySwimmer() const { return m_ignoredBySwimmer; }
    void SetIgnoredBySwimmer(bool value) { m_ignoredBySwimmer = value; }

private:
    CoinSize m_size;
    bool m_ignoredBySwimmer;
};
