#pragma once
// The sorted list of every level file the mounted bundles hold, and the story numbering over it:
// the story starts at the level that the tuning variable FirstStoryLevel names and runs on through
// the list, wrapping at its end. The in-game screen, the map and the menus go between story
// indices and list indices through these helpers.

#include <string>
#include <vector>

// The story: five stages of ten levels.
inline constexpr int kStageCount = 5;
inline constexpr int kLevelsPerStage = 10;
inline constexpr int kStoryLevelCount = kStageCount * kLevelsPerStage;

// Lists every ".vql" file of the mounted bundles (any case of the extension) and builds the list
// from them. No level file at all, or a FirstStoryLevel that is not among them, ends the program.
void ScanLevelFiles();
// The same from given file paths: normalised, filtered by extension, sorted by their bytes.
void BuildLevelList(const std::vector<std::string>& files);
// Back to no levels, as before the scan.
void ClearLevelList();
// Whether the level is one of the story's numbered files that is not there: a number missing
// between two level files of the story (Level04 between Level03 and Level05) keeps its place in
// the list, so that the story does not shift onto another level, and was logged at the build.
bool IsLevelFileMissing(int index);

int GetLevelCount();
// The normalised path of the level at the index; an index outside the list is an assertion.
const std::string& GetLevelName(int index);
// The index of the level of that path, normalised and matched as the bundles match names (a name
// in another case is the same level); a path not in the list ends the program with
// "Level not found: %s".
int FindLevelIndex(const std::string& name);
// The same, giving -1 for a path not in the list.
int FindLevelIndexOrNone(const std::string& name);
// Any index brought into 0..count-1, counting round the list.
int WrapLevelIndex(int index);
int GetFirstStoryLevel();
int StoryIndexToLevelIndex(int storyIndex);
int LevelIndexToStoryIndex(int levelIndex);
