#include "src/Game/LevelList.h"

#include "src/Common/GameVariables.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>

namespace {

struct LevelList {
    std::vector<std::string> names;
    // The story's numbered files that are not there, in the list where they belong.
    std::vector<std::string> missing;
    int firstStoryLevel = 0;
};

LevelList& List()
{
    static LevelList list;
    return list;
}

// The index of the normalised path, or -1. The bundles match names without regard to (ASCII)
// case, so a name in another case is the same level; a name in its own case comes first.
int LevelIndex(const std::string& name)
{
    const std::vector<std::string>& names = List().names;
    const std::string normalised = Qel::FileSystem::NormalizePath(name);
    const auto found = std::lower_bound(names.begin(), names.end(), normalised);
    if (found != names.end() && *found == normalised)
        return static_cast<int>(found - names.begin());
    const std::string lower = Qel::ToLower(normalised);
    for (size_t i = 0; i < names.size(); ++i) {
        if (Qel::ToLower(names[i]) == lower)
            return static_cast<int>(i);
    }
    return -1;
}

// A level file's name cut round its number: "Data/Levels/Level" 7 2 ".vql" for
// "Data/Levels/Level07.vql". False for a name with no number before its extension.
struct NumberedName {
    std::string head;
    int number = 0;
    size_t digits = 0;
    std::string tail;

    bool Read(const std::string& name)
    {
        const size_t dot = name.find_last_of('.');
        size_t start = dot;
        while (start > 0 && start != std::string::npos && name[start - 1] >= '0' && name[start - 1] <= '9')
            --start;
        if (dot == std::string::npos || start == dot || dot - start > 6)
            return false;
        head = name.substr(0, start);
        digits = dot - start;
        number = std::stoi(name.substr(start, digits));
        tail = name.substr(dot);
        return true;
    }
    bool SameSeries(const NumberedName& other) const
    {
        return head == other.head && digits == other.digits && tail == other.tail;
    }
    std::string Name(int n) const { return head + Qel::Sprintf("%0*d", int(digits), n) + tail; }
};

// The story's levels are numbered files from its first one on: a number missing between two that
// are there is a level file missing. Its name goes into the list where the file belongs, so that
// the story does not shift onto the next level, and it is logged.
void AddMissingStoryLevels(LevelList& list)
{
    NumberedName first;
    if (!first.Read(list.names[size_t(list.firstStoryLevel)]))
        return;
    std::vector<std::string> missing;
    int expected = first.number + 1;
    const int last = first.number + kStoryLevelCount - 1;
    for (size_t i = size_t(list.firstStoryLevel) + 1; i < list.names.size() && expected <= last; ++i) {
        NumberedName next;
        if (!next.Read(list.names[i]) || !next.SameSeries(first) || next.number < expected)
            break;
        for (; expected < next.number && expected <= last; ++expected)
            missing.push_back(first.Name(expected));
        expected = next.number + 1;
    }
    for (const std::string& name : missing) {
        Qel::Error("Level file missing: " + name + "\n");
        list.names.insert(std::lower_bound(list.names.begin(), list.names.end(), name), name);
    }
    list.missing = std::move(missing);
}

} // namespace

void ScanLevelFiles()
{
    std::vector<std::string> files;
    Qel::BundleSystem::Instance().ListFiles(files, "", Qel::KindFile, true);
    BuildLevelList(files);
}

void BuildLevelList(const std::vector<std::string>& files)
{
    LevelList& list = List();
    list.names.clear();
    list.firstStoryLevel = 0;
    for (const std::string& file : files) {
        if (Qel::ToLower(Qel::FileSystem::GetExtension(file)) == "vql")
            list.names.push_back(Qel::FileSystem::NormalizePath(file));
    }
    if (list.names.empty())
        QEL_PANIC("No level files (*.vql) found!");
    std::sort(list.names.begin(), list.names.end());
    list.names.erase(std::unique(list.names.begin(), list.names.end()), list.names.end());

    // A story that starts nowhere is a broken "Config.cfg", not a missing level: say which.
    const int first = LevelIndex(g_vars.FirstStoryLevel);
    if (first < 0)
        QEL_PANIC(Qel::Sprintf("Level not found: %s (FirstStoryLevel in \"Config.cfg\")", Qel::ShownInMessage(g_vars.FirstStoryLevel).c_str()));
    list.firstStoryLevel = first;
    AddMissingStoryLevels(list);
}

bool IsLevelFileMissing(int index)
{
    const std::vector<std::string>& missing = List().missing;
    return std::find(missing.begin(), missing.end(), GetLevelName(index)) != missing.end();
}

void ClearLevelList()
{
    List() = LevelList();
}

int GetLevelCount()
{
    return static_cast<int>(List().names.size());
}

const std::string& GetLevelName(int index)
{
    const std::vector<std::string>& names = List().names;
    QEL_ASSERT(index >= 0 && static_cast<size_t>(index) < names.size());
    return names[static_cast<size_t>(index)];
}

int FindLevelIndexOrNone(const std::string& name)
{
    return LevelIndex(name);
}

int FindLevelIndex(const std::string& name)
{
    const int index = LevelIndex(name);
    if (index < 0)
        QEL_PANIC(Qel::Sprintf("Level not found: %s", Qel::ShownInMessage(name).c_str()));
    return index;
}

int WrapLevelIndex(int index)
{
    const int count = GetLevelCount();
    QEL_ASSERT(count > 0);
    const int wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

int GetFirstStoryLevel()
{
    return List().firstStoryLevel;
}

int StoryIndexToLevelIndex(int storyIndex)
{
    return WrapLevelIndex(storyIndex % GetLevelCount() + GetFirstStoryLevel());
}

int LevelIndexToStoryIndex(int levelIndex)
{
    return WrapLevelIndex(levelIndex % GetLevelCount() - GetFirstStoryLevel());
}
