#pragma once
// The demo data of the game's folder (PELAMIRA_GAME_DIR), copied into a fresh folder and mounted on
// the engine's bundle system for the scope's lifetime, as the game mounts its folder, with the
// folders' attributes loaded. The copy goes at the end, so the mount that stays behind (mounts are
// never undone) holds nothing.

#include "QelEngine/Common/TempFolder.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/DirectoryAttributes.h"
#include "QelEngine/Common/PlainBundle.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace GameTest {

class DemoData {
public:
    // What the data build puts into the game's folder (the program and "contents.dat" aside).
    static constexpr const char* Roots[] = {"Config.cfg", "Dictionary.txt", "Data", "Editor", "Fonts", "Logos", "Shell", "Skin"};

    DemoData()
    {
        namespace fs = std::filesystem;
        for (const char* root : Roots) {
            const fs::path from = fs::path(PELAMIRA_GAME_DIR) / root;
            if (fs::exists(from))
                fs::copy(from, fs::path(m_folder.Path()) / root, fs::copy_options::recursive);
        }
        Qel::BundleSystem::Instance().MountPlainBundle(m_folder.Path());
        // As the game does at start: textures load with the options of the data's ".attributes"
        // (the tile sheets keep their pixels for the collision).
        Qel::DirectoryAttributes::Instance().LoadAll();
    }
    ~DemoData() { Qel::DirectoryAttributes::Instance().Clear(); }
    DemoData(const DemoData&) = delete;
    DemoData& operator=(const DemoData&) = delete;

    // The bundle path of a file of the data (the copy is mounted at the root).
    std::string Path(const std::string& file) const { return file; }
    // Its path on disk.
    std::string HostPath(const std::string& file) const { return m_folder / file; }
    std::string Read(const std::string& file) const { return m_folder.Read(file); }

    // The data's files ending in one of the extensions (all with none), relative, '/' separated,
    // sorted.
    std::vector<std::string> Files(const std::vector<std::string>& extensions) const
    {
        namespace fs = std::filesystem;
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_folder.Path())) {
            if (!entry.is_regular_file())
                continue;
            const std::string name = fs::relative(entry.path(), m_folder.Path()).generic_string();
            if (extensions.empty() || std::any_of(extensions.begin(), extensions.end(),
                                                  [&](const std::string& e) { return name.ends_with(e); }))
                files.push_back(name);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The folder attributes of the data alone (the engine's own table is left as it is).
    const Qel::DirectoryAttributes& Attributes() const
    {
        if (!m_attributesLoaded) {
            Qel::PlainBundle bundle(m_folder.Path());
            m_attributes.LoadAll(bundle);
            m_attributesLoaded = true;
        }
        return m_attributes;
    }

private:
    QelTest::TempFolder m_folder;
    mutable Qel::DirectoryAttributes m_attributes;
    mutable bool m_attributesLoaded = false;
};

} // namespace GameTest
