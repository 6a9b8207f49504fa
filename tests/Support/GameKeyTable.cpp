// Writes the game's table of level-file keys: every game object class the game registers and can
// make, with its keys in the order it writes them, their types and the defaults of a new instance
// (src/Common/KeyTable.h); and the game's placeable classes by rank (src/Common/PlaceableClasses.h),
// a line each of rank, tab, name, tab and the class's bases from its own up to GameObject, separated
// by spaces. The editor's tests compare their own classes with both. The objects are made with the
// scene libraries the game's tests read (Support/SceneLibraries.h).
//
// GameKeyTable <key table file> <placeable classes file>

#include "Support/SceneLibraries.h"

#include "src/Common/KeyTable.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Game/GameObject.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Platforms/Win32/Win32EntryPoint.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool WriteFile(const char* path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "GameKeyTable: cannot write %s\n", path);
        return false;
    }
    return true;
}

int WriteTables(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: GameKeyTable <key table file> <placeable classes file>\n");
        return 2;
    }
    // Object constructors load their scenes from the libraries.
    QelTest::TempFolder libraries;
    GameTest::WriteSceneLibraries(libraries);
    Qel::BundleSystem::Instance().MountPlainBundle(libraries.Path());
    KeyTable table;
    for (const auto& [name, info] : Qel::ClassRegistry::Instance().GetClasses()) {
        if (info->IsAbstract() || !info->IsKindOf(&GameObject::StaticClassInfo()))
            continue;
        const KeyTable rows = DescribeKeys(*info);
        table.insert(table.end(), rows.begin(), rows.end());
    }
    std::string placeable;
    for (const PlaceableClass* declared : PlaceableClass::All()) {
        placeable += std::to_string(declared->GetRank()) + '\t' + std::string(declared->GetName()) + '\t';
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(std::string(declared->GetName()));
        for (const Qel::ClassInfo* base = info ? info->GetBase() : nullptr; base; base = base->GetBase()) {
            placeable += base->GetName();
            if (base == &GameObject::StaticClassInfo())
                break;
            placeable += ' ';
        }
        placeable += '\n';
    }
    return WriteFile(argv[1], FormatKeyTable(table)) && WriteFile(argv[2], placeable) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return Qel::Win32::RunProgram(argc, argv, &WriteTables);
}
