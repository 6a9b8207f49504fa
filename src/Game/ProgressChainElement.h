#pragma once
// A goal of the level's progress chain: the friends' houses and the exits the player reaches one
// after another, by Order from 1. The level points the HUD at the current one and moves on to
// the next Order once it is completed.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

class ProgressChainElement : public SerializableClass<ProgressChainElement, GameObject> {
public:
    static constexpr std::string_view ClassName = "ProgressChainElement";
    static void Register();

    // Level-file property: the place in the chain, 1 for the first.
    int GetOrder() const { return m_order; }
    void SetOrder(int order) { m_order = order; }

    void Fields(StateIo& io);

    // The player is done with it.
    virtual bool IsCompleted() const { return false; }
    // Shows the element's HUD icon at a point of the logical screen with that alpha.
    virtual void ShowHudIcon(float /*screenX*/, float /*screenY*/, float /*alpha*/) {}

private:
    int32_t m_order = 0;
};
