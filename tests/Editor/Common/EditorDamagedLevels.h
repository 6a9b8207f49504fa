#pragma once
// The damaged level files the editor refuses, each with the pattern its whole message matches: the
// reader's table (DamagedLevelFiles.h) with an editor's object, and the damage that reaches past
// the level reader into the engine's scene reading or that only the editor refuses.

#include "tests/src/Common/DamagedLevelFiles.h"

#include <string>
#include <utility>
#include <vector>

namespace EditorTest {

struct DamagedLevel {
    std::string what;
    std::string text;
    std::string message;
};

// file: the level's path under the project, as messages name it.
inline std::vector<DamagedLevel> EditorDamagedLevels(const std::string& file)
{
    using LevelFiles::CutAfter;
    using LevelFiles::Replaced;
    const std::string intact = LevelFiles::IntactFile("Coin");
    const std::string in = "\\s+File: " + file;
    // The picture of the front layer, from its class to its position.
    const std::string picture = "\"Qel::Image\" {\n\t\t\t\t\tName \"Kelp\"\n\t\t\t\t\tPosition [ 512 -256 ]\n";

    std::vector<DamagedLevel> levels;
    for (LevelFiles::DamagedFile& damaged : LevelFiles::DamagedFiles(file, "Coin"))
        levels.push_back({damaged.what, std::move(damaged.text), std::move(damaged.message)});
    const std::vector<DamagedLevel> more = {
        // Cut short where no section ends.
        {"cut inside a quoted name", CutAfter(intact, "Name \"Ke"), "Syntax error at the end of the file\\..*" + in},
        {"cut inside a tile grid's header", CutAfter(intact, "2 x 2 x 1.0"),
         "The tile grid of 2 x 2 cells has a code line and a corner line for each cell, but the data ends before "
         "them" + in + ", line 26"},
        // Pictures: children in one, which holds none.
        {"a picture holding actors",
         Replaced(intact, picture, picture + "\t\t\t\t\tActors [\n\t\t\t\t\t\t\"Qel::Image\" {\n\t\t\t\t\t\t}\n\t\t\t\t\t]\n"),
         "Owner actor isn't a container: the Qel::Image \".*\" cannot hold a Qel::Image" + in + ", line 10"},
        {"a level graphic that is no graphic", Replaced(intact, picture, "\"Qel::FolderBegin\" {\n"),
         "Level graphics must be graphics: layer 1 holds a Qel::FolderBegin" + in},
        // Huge counts and numbers beyond what they stand for.
        {"a grid of more cells than any level has", Replaced(intact, "2 x 2 x 1.000000", "5000 x 5000 x 1.000000"),
         "A tile grid of at most 16777216 cells was expected, not 5000 x 5000" + in + ", line 26"},
        {"a grid whose cell count passes the integers",
         Replaced(intact, "2 x 2 x 1.000000", "2147483647 x 2147483647 x 1.000000"),
         "A tile grid of at most 16777216 cells was expected, not 2147483647 x 2147483647" + in + ", line 26"},
        {"a cell size that is no number", Replaced(intact, "2 x 2 x 1.000000", "2 x 2 x nan"),
         "A tile grid's cell size of at least 1e-06 was expected, not nan" + in + ", line 26"},
        {"an infinite cell size", Replaced(intact, "2 x 2 x 1.000000", "2 x 2 x inf"),
         "A tile grid's cell size of at least 1e-06 was expected, not inf" + in + ", line 26"},
        {"a number beyond the float range", Replaced(intact, "SpeedFactor 0.5", "SpeedFactor " + std::string(40, '9')),
         "Syntax error on line 19\\..*Number out of range.*" + in},
        {"a tileset number past a byte", Replaced(intact, "1\n0\n0\n0\n", "1\nFFFFFFFFFFFFFFFFFFFFF\n0\n0\n"),
         "A tile grid's corner line with a tileset number from 0 to FF was expected, not "
         "\"FFFFFFFFFFFFFFFFFFFFF\"" + in + ", line 32"},
    };
    levels.insert(levels.end(), more.begin(), more.end());
    return levels;
}

} // namespace EditorTest
