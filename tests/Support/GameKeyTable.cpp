// Writes the game's table of level-file keys: every game object class the game registers and can
// make, with its keys in the order it writes them, their types and the defaults of a new instance
// (src/Common/KeyTable.h). The editor's tests compare their own classes with it.
//
// GameKeyTable <folder holding Data/*.scene> <output file>

#include "src/Common/KeyTable.h"
#include "src/Game/GameObject.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Platforms/Win32/Win32EntryPoint.h"

#include <cstdio>
#include <fstream>

namespace {

int WriteTable(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: GameKeyTable <scene library folder> <output file>\n");
        return 2;
    }
    // Object constructors load their scenes from the libraries.
    Qel::BundleSystem::Instance().MountPlainBundle(argv[1]);
    KeyTable table;
    for (const auto& [name, info] : Qel::ClassRegistry::Instance().GetClasses()) {
        if (info->IsAbstract() || !info->IsKindOf(&GameObject::StaticClassInfo()))
            continue;
        const KeyTable rows = DescribeKeys(*info);
        table.insert(table.end(), rows.begin(), rows.end());
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << FormatKeyTable(table);
    out.close();
    if (!out) {
        std::fprintf(stderr, "GameKeyTable: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return Qel::Win32::RunProgram(argc, argv, &WriteTable);
}
