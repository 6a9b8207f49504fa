#pragma once
// The level's exit, the last link of the progress chain.

#include "Editor/Common/ProgressChainElement.h"

class Exit : public Qel::RTTIClass<Exit, ProgressChainElement> {
public:
    static constexpr std::string_view ClassName = "Exit";
    Exit();
};
