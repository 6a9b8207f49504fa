#pragma once
// The game's placeable classes as the game's build writes them (GameKeyTable): a line each of rank,
// tab, name, tab and the class's bases from its own up to GameObject, separated by spaces.

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace EditorTest {

struct GamePlacement {
    int rank = 0;
    std::vector<std::string> bases;
};

inline std::string ReadGameFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the game's " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// By class name.
inline std::map<std::string, GamePlacement> GamePlacements()
{
    std::istringstream lines(ReadGameFile(PELAMIRA_GAME_PLACEABLE_CLASSES));
    std::map<std::string, GamePlacement> placements;
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        const size_t second = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        size_t digits = 0;
        const int rank = tab == std::string::npos ? 0 : std::stoi(line.substr(0, tab), &digits);
        if (second == std::string::npos || digits != tab || second == tab + 1)
            throw std::runtime_error("not a placeable class: " + line);
        GamePlacement& placement = placements[line.substr(tab + 1, second - tab - 1)];
        placement.rank = rank;
        std::istringstream bases(line.substr(second + 1));
        for (std::string base; bases >> base;)
            placement.bases.push_back(base);
    }
    return placements;
}

} // namespace EditorTest
