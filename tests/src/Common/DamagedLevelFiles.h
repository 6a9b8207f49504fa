#pragma once
// A small intact level file and copies of it damaged in one place each, for the level-file
// reader's tests and the game's: cut short in each section, a bad class, field, record or tile-grid
// block, a missing graphics scene or main layer. Each comes with the pattern of the error it must
// give, which names the file and the line.
//
// The intact file: a front layer with an image at pixels (512, -256), the main layer with a 2 x 2
// grid, and one object of the class given, named "pebble".

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace LevelFiles {

struct DamagedFile {
    const char* what;
    std::string text;
    // A pattern the whole message matches, with its line ends taken for blanks.
    std::string message;
};

inline bool Matches(std::string message, const std::string& pattern)
{
    std::replace(message.begin(), message.end(), '\n', ' ');
    return std::regex_match(message, std::regex(pattern));
}

inline std::string IntactFile(const std::string& objectClass)
{
    return "\"Qel::Scene\" {\n"                  // 1
           "\tName \"LayerGraphics\"\n"          // 2
           "\tActors [\n"                        // 3
           "\t\t\"Qel::Scene\" {\n"              // 4
           "\t\t\tActors [\n"                    // 5
           "\t\t\t\t\"Qel::Image\" {\n"          // 6
           "\t\t\t\t\tName \"Kelp\"\n"           // 7
           "\t\t\t\t\tPosition [ 512 -256 ]\n"   // 8
           "\t\t\t\t}\n"                         // 9
           "\t\t\t]\n"                           // 10
           "\t\t}\n"                             // 11
           "\t\t\"Qel::Scene\" {\n"              // 12
           "\t\t}\n"                             // 13
           "\t]\n"                               // 14
           "}\n"                                 // 15
           "[\n"                                 // 16
           "\"Layer\" {\n"                       // 17
           "\tName \"Front\"\n"                  // 18
           "\tSpeedFactor 0.5\n"                 // 19
           "}\n"                                 // 20
           "\"Layer\" {\n"                       // 21
           "\tName \"Main\"\n"                   // 22
           "\tMain true\n"                       // 23
           "\tHasTileLayer true\n"               // 24
           "}\n"                                 // 25
           "2 x 2 x 1.000000 (ofs 0 x 0)\n"      // 26
           "10F\n"                               // 27
           "\n"                                  // 28
           "\n"                                  // 29
           "\n"                                  // 30
           "1\n"                                 // 31
           "0\n"                                 // 32
           "0\n"                                 // 33
           "0\n"                                 // 34
           "][\n"                                // 35
           "\t\"" +
           objectClass +
           "\" {\n"                              // 36
           "\t\tName \"pebble\"\n"               // 37
           "\t}\n"                               // 38
           "]";                                  // 39
}

// The intact file with the first occurrence of a piece replaced.
inline std::string Replaced(const std::string& text, const std::string& piece, const std::string& by)
{
    std::string changed = text;
    const size_t at = changed.find(piece);
    if (at != std::string::npos)
        changed.replace(at, piece.size(), by);
    return changed;
}

// The intact file up to the end of the first occurrence of a piece.
inline std::string CutAfter(const std::string& text, const std::string& piece)
{
    const size_t at = text.find(piece);
    return at == std::string::npos ? text : text.substr(0, at + piece.size());
}

// file: the name the reader is given, as it shows in messages.
inline std::vector<DamagedFile> DamagedFiles(const std::string& file, const std::string& objectClass)
{
    const std::string intact = IntactFile(objectClass);
    const std::string in = "\\s+File: " + file;
    // A syntax error names the file after the line, or says it stands at the end of the data.
    const std::string syntaxAtEnd = "Syntax error at the end of the file\\..*File: " + file;
    return {
        // Cut short in each section.
        {"cut inside the graphics scene", CutAfter(intact, "Name \"Kelp\"\n"),
         "Unknown field or collection:  in Qel::Image" + in + ", at the end"},
        {"cut before the layer list", CutAfter(intact, "\t]\n}\n"), syntaxAtEnd},
        {"cut inside a layer record", CutAfter(intact, "Name \"Main\"\n"),
         "Unknown field or collection:  in Layer" + in + ", at the end"},
        {"cut inside the tile-grid block", CutAfter(intact, "\n\n\n1\n0\n"),
         "The data ends where the tile grid's corner line 3 of 4 was expected" + in + ", at the end"},
        {"cut before the object list", CutAfter(intact, "0\n0\n0\n]"), syntaxAtEnd},
        {"cut inside an object", CutAfter(intact, "Name \"pebble\"\n"),
         "Unknown field or collection:  in " + objectClass + in + ", at the end"},
        // Classes.
        {"a graphics scene that is no scene", Replaced(intact, "\"Qel::Scene\" {\n\tName", "\"Qel::Image\" {\n\tName"),
         "Class name mismatch: the level's graphics are a Qel::Image, not a Qel::Scene" + in + ", line 1"},
        {"an object of an unregistered class", Replaced(intact, objectClass, "Nobody"),
         "Unregistered class: Nobody" + in + ", line 36"},
        {"an object that has no place in a level", Replaced(intact, objectClass, "Qel::Image"),
         "ReadCollectionFromArchive failed: invalid collection item class Qel::Image" + in + ", line 36"},
        // An item of a scene's list is named by the line its class name stands on.
        {"a graphic of an unregistered class", Replaced(intact, "Qel::Image", "Qel::Picture"),
         "Unregistered class: Qel::Picture" + in + ", line 6"},
        {"a layer among the graphics", Replaced(intact, "\t\t\"Qel::Scene\" {\n\t\t}\n", "\t\t\"Layer\" {\n\t\t}\n"),
         "A layer is read from a level's layer list only" + in + ", line 12"},
        {"a layer record of another class",
         Replaced(intact, "\"Layer\" {\n\tName \"Front\"", "\"Scene\" {\n\tName \"Front\""),
         "Layer class name mismatch" + in + ", line 17"},
        // Fields.
        {"an unknown field of a graphic", Replaced(intact, "Name \"Kelp\"", "Texture \"Kelp\""),
         "Unknown field or collection: Texture in Qel::Image" + in + ", line 7"},
        {"an unknown field of a layer", Replaced(intact, "SpeedFactor 0.5", "Depth 0.5"),
         "Unknown field or collection: Depth in Layer" + in + ", line 19"},
        {"an unknown field of an object", Replaced(intact, "Name \"pebble\"", "Weight 3"),
         "Unknown field or collection: Weight in " + objectClass + in + ", line 37"},
        {"a value of the wrong form", Replaced(intact, "SpeedFactor 0.5", "SpeedFactor fast"),
         "Syntax error on line 19\\..*Couldn't find expected floating-point expression.*File: " + file},
        // Tile grids.
        {"a grid of no cells", Replaced(intact, "2 x 2 x 1.000000", "2 x 0 x 1.000000"),
         "A tile grid of 0 x 0 cells or of at least 1 x 1 was expected, not 2 x 0" + in + ", line 26"},
        {"a grid larger than its data", Replaced(intact, "2 x 2 x 1.000000", "4000 x 4000 x 1.000000"),
         "The tile grid of 4000 x 4000 cells has a code line and a corner line for each cell, but the data ends "
         "before them" + in + ", line 26"},
        {"a corner past the last tileset", Replaced(intact, "1\n0\n0\n0\n", "1\n100\n0\n0\n"),
         "A tile grid's corner line with a tileset number from 0 to FF was expected, not \"100\"" + in + ", line 32"},
        // How the parts fit, told once the layer list is read: the line is where that list ends.
        {"fewer graphics scenes than layers", Replaced(intact, "\t\t\"Qel::Scene\" {\n\t\t}\n", ""),
         "Index out of bounds: the level's graphics have no scene for layer 2 of 2" + in + ", line 33"},
        {"no main layer", Replaced(intact, "\tMain true\n", ""), "Level must have a main layer!" + in + ", line 34"},
    };
}

} // namespace LevelFiles
