// DataPacker: packs files of a folder into a packed bundle ("contents.dat") through the engine's own
// packed-bundle writer, so the game can mount it as it mounts a plain folder.
//
//   DataPacker --root FOLDER --out ARCHIVE PATH...
//
// Each PATH, relative to FOLDER, is a file or a folder (packed with everything under it). Files go
// in in sorted order and the archive is written from scratch, so the same files give the same
// archive bytes.

#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/PackedBundle.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The archive names of the files to pack: relative to the root, with '/' separators, sorted.
std::vector<std::string> Collect(const fs::path& root, const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        const fs::path full = root / path;
        if (fs::is_regular_file(full)) {
            names.push_back(fs::path(path).generic_string());
        } else if (fs::is_directory(full)) {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(full))
                if (entry.is_regular_file())
                    names.push_back(fs::relative(entry.path(), root).generic_string());
        } else {
            throw std::runtime_error(full.string() + ": no such file or folder");
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<char> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot be read");
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Pack(const fs::path& root, const std::string& archive, const std::vector<std::string>& names)
{
    // A new archive each time: packing into an old one would append.
    fs::remove(archive);
    Qel::PackedBundle bundle(archive, Qel::ModeReplace);
    for (const std::string& name : names) {
        const std::vector<char> bytes = ReadBytes(root / name);
        Qel::FileHandle* file = bundle.OpenFile(name, Qel::ModeReplace | Qel::ModeCreateFolders);
        if (!file)
            throw std::runtime_error(archive + ": cannot add " + name);
        const int32_t size = int32_t(bytes.size());
        const bool written = bundle.WriteFile(file, bytes.data(), size) == size;
        bundle.CloseFile(file);
        if (!written)
            throw std::runtime_error(archive + ": cannot write " + name);
    }
    if (!bundle.Commit())
        throw std::runtime_error(archive + ": cannot write the directory");
}

} // namespace

int GameMain(int argc, char** argv)
{
    std::string root;
    std::string out;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (option == "--out" && i + 1 < argc)
            out = argv[++i];
        else
            paths.push_back(option);
    }
    if (root.empty() || out.empty() || paths.empty()) {
        std::fprintf(stderr, "usage: DataPacker --root FOLDER --out ARCHIVE PATH...\n");
        return 1;
    }
    try {
        const std::vector<std::string> names = Collect(root, paths);
        for (const std::string& name : names)
            if (fs::file_size(fs::path(root) / name) > 0x7FFFFFFF)
                throw std::runtime_error(name + ": too large for a packed bundle");
        Pack(root, out, names);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "DataPacker: %s\n", error.what());
        return 1;
    }
}
