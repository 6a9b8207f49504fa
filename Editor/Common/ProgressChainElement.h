#pragma once
// The base of the links of a level's progress chain, which the game opens in their order.

#include "Editor/Common/GameObject.h"

class ProgressChainElement : public Qel::RTTIClass<ProgressChainElement, GameObject> {
public:
    static constexpr std::string_view ClassName = "ProgressChainElement";
    static void Register();

    ProgressChainElement();

    int GetOrder() const { return m_order; }
    void SetOrder(int order) { m_order = order; }

private:
    int m_order;
};
