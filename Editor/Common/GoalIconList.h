#pragma once
// The names of the in-game screen's goal icons, which a goal may name: the children of "Type"
// under "Goal" in the screen's scene "Shell\GameScreen.scene", in their order, unnamed ones left
// out. Read once, on first use, and kept.

#include <string>
#include <vector>

namespace Qel {
class Actor;
}

class GoalIconList {
public:
    static constexpr const char* Folder = "Shell";
    static constexpr const char* File = "GameScreen.scene";

    // The names; empty, after one warning, when the scene is missing or has no "Goal" with a
    // "Type" in it.
    const std::vector<std::string>& Get();
    bool IsBuilt() const { return built; }
    // Builds the list from the screen's scene, loaded or not.
    void BuildFrom(const Qel::Actor& screen);

private:
    std::vector<std::string> names;
    bool built = false;
};
