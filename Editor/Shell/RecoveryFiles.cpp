#include "Editor/Shell/RecoveryFiles.h"

#include "Host/Os/File.h"
#include "Host/Os/Folder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <deque>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

constexpr std::string_view kMarker = ".recovered";
constexpr std::string_view kExtension = ".vql";
constexpr std::string_view kUntitled = "Untitled-";
constexpr std::string_view kUserFolder = "VQEditor/Recovered";
// The files beside the levels are as the levels are; the user's folder is his alone.
constexpr unsigned kFilePermissions = 0644;
// How many names are tried before the folder counts as full.
constexpr int kMostTries = 10000;

// The length of the recovery suffix (".recovered.vql" or ".recovered-N.vql") the name ends with;
// 0 when it ends with none.
size_t RecoverySuffix(std::string_view name)
{
    if (name.size() < kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension)
        return 0;
    std::string_view stem = name.substr(0, name.size() - kExtension.size());
    size_t digits = 0;
    while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[stem.size() - 1 - digits])))
        ++digits;
    if (digits > 0) {
        if (digits == stem.size() || stem[stem.size() - 1 - digits] != '-')
            return 0;
        stem.remove_suffix(digits + 1);
    }
    if (stem.size() <= kMarker.size() || stem.substr(stem.size() - kMarker.size()) != kMarker)
        return 0;
    return name.size() - (stem.size() - kMarker.size());
}

// N of a name ending ".recovered-N.vql", 1 of one ending ".recovered.vql".
int NumberOf(std::string_view name)
{
    const std::string_view suffix = name.substr(name.size() - RecoverySuffix(name));
    if (suffix.size() <= kMarker.size() + kExtension.size())
        return 1;
    const std::string_view digits =
        suffix.substr(kMarker.size() + 1, suffix.size() - kMarker.size() - 1 - kExtension.size());
    int number = 1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() ? number : INT_MAX;
}

// The n-th recovery name of the level (empty path: a level without a file).
std::string NameFor(const std::string& levelPath, int n)
{
    if (levelPath.empty())
        return std::string(kUntitled) + std::to_string(n) + std::string(kMarker) + std::string(kExtension);
    std::string stem = levelPath;
    const size_t dot = stem.rfind('.');
    const size_t slash = stem.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        stem.erase(dot);
    return stem + std::string(kMarker) + (n == 1 ? std::string() : "-" + std::to_string(n)) + std::string(kExtension);
}

std::string ErrorText()
{
    return Host::Os::FileErrorText(Host::Os::LastFileError());
}

// The folder part of a path relative to a folder; empty for a name of the folder itself.
std::string FolderPartOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// What a write under a folder gave: the name taken (empty when none), else why not; and why its
// folder did not sync.
struct WrittenUnder {
    std::string name;
    std::string error;
    std::string notSynced;
};

// Writes the bytes to the first free recovery name of the level under the folder. The bytes go to
// a new file of the level's folder once, under a short temporary name (a level's name may leave no
// room for a longer one), which then takes the first name nothing is at.
WrittenUnder WriteUnder(const std::string& folder, const std::string& levelPath, const void* bytes, size_t size)
{
    WrittenUnder result;
    const std::string first = folder + "/" + NameFor(levelPath, 1);
    Host::Os::AtomicFileWriter writer;
    if (!writer.BeginNew(first.substr(0, first.rfind('/')), kFilePermissions) || !writer.Write(bytes, int64_t(size))) {
        result.error = ErrorText();
        return result;
    }
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string name = NameFor(levelPath, n);
        if (writer.CommitAsNew(folder + "/" + name)) {
            result.name = name;
            if (writer.FolderSyncError() != 0)
                result.notSynced = Host::Os::FileErrorText(writer.FolderSyncError());
            return result;
        }
        if (Host::Os::LastFileError() != EEXIST) {
            result.error = ErrorText();
            return result;
        }
    }
    result.error = "no recovery name is free";
    return result;
}

// A search for the recovery files under a folder, which the files found are relative to.
struct Search {
    std::filesystem::path root;
    // Whether links to folders are followed.
    bool followLinks;
    // The folders searched already, by their real paths.
    std::set<std::string>& visited;
    std::vector<RecoveryFiles::File>& found;
    // The links to folders met, searched once every real folder under the root was.
    std::deque<std::filesystem::path> links;
};

// Whether the folder is searched now: each once, however many ways lead to it, so that a loop of
// links ends.
bool Visit(Search& search, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    return !error && search.visited.insert(real.string()).second;
}

// Adds the recovery files in the folder and in the real folders under it, in the order of their
// names, and keeps the links to folders for later: a folder found both ways is named by its own
// path.
void FindIn(Search& search, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        std::error_code entryError;
        const fs::file_type type = entry.symlink_status(entryError).type();
        if (type == fs::file_type::regular) {
            if (RecoverySuffix(entry.path().filename().string()) == 0)
                continue;
            const fs::file_time_type time = entry.last_write_time(entryError);
            search.found.push_back({search.root.string(), entry.path().lexically_relative(search.root).generic_string(),
                                    entryError ? fs::file_time_type() : time});
        } else if (type == fs::file_type::directory) {
            if (Visit(search, entry.path()))
                FindIn(search, entry.path());
        } else if (search.followLinks && type == fs::file_type::symlink && fs::is_directory(entry.path(), entryError)) {
            search.links.push_back(entry.path());
        }
    }
}

// Adds the recovery files under the folder, unless it was searched already.
void FindUnder(const std::string& folder, bool followLinks, std::set<std::string>& visited,
               std::vector<RecoveryFiles::File>& found)
{
    Search search{folder, followLinks, visited, found, {}};
    if (!Visit(search, folder))
        return;
    FindIn(search, folder);
    while (!search.links.empty()) {
        const std::filesystem::path link = search.links.front();
        search.links.pop_front();
        if (Visit(search, link))
            FindIn(search, link);
    }
}

} // namespace

RecoveryFiles::RecoveryFiles(std::string projectFolder)
    : projectFolder(std::move(projectFolder)), dataFolder(Host::Os::UserDataFolder())
{
    userFolder = UserFolderFor(this->projectFolder);
    if (!userFolder.empty())
        userRelative = userFolder.substr(std::min(userFolder.size(), dataFolder.size() + 1));
}

std::string RecoveryFiles::UserFolderFor(const std::string& projectFolder)
{
    const std::string data = Host::Os::UserDataFolder();
    if (data.empty())
        return std::string();
    const std::string project = std::filesystem::absolute(projectFolder).lexically_normal().generic_string();
    std::string folder = data + "/" + std::string(kUserFolder) + project;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

RecoveryFiles::Written RecoveryFiles::Write(const std::string& levelPath, const void* bytes, size_t size) const
{
    Written written;
    written.level = levelPath;
    written.name = levelPath.empty() ? std::string("Untitled") : levelPath;
    written.userFolder = userFolder;
    WrittenUnder beside = WriteUnder(projectFolder, levelPath, bytes, size);
    if (!beside.name.empty()) {
        written.file = beside.name;
        written.notSynced = beside.notSynced;
        written.path = PathOf({projectFolder, beside.name, {}});
        return written;
    }
    written.notBeside = beside.error;
    if (userFolder.empty()) {
        written.notInUserFolder = "the user has no data folder (neither XDG_DATA_HOME nor HOME names one)";
        return written;
    }
    // Only a folder no other user can change takes the level: one that another user can would
    // let him read it, put a file of his in its place, or lead the write elsewhere.
    const std::string levelFolder = FolderPartOf(NameFor(levelPath, 1));
    if (!Host::Os::OwnFolders(dataFolder, userRelative + (levelFolder.empty() ? "" : "/" + levelFolder), true,
                              written.notInUserFolder))
        return written;
    const WrittenUnder kept = WriteUnder(userFolder, levelPath, bytes, size);
    written.notInUserFolder = kept.error;
    if (!kept.name.empty()) {
        written.file = Shown({userFolder, kept.name, {}});
        written.notSynced = kept.notSynced;
        written.path = PathOf({userFolder, kept.name, {}});
    }
    return written;
}

std::vector<RecoveryFiles::File> RecoveryFiles::Find() const
{
    std::vector<File> found;
    std::set<std::string> visited;
    FindUnder(projectFolder, true, visited, found);
    // The user's folder is searched while it is his own, and never through a link.
    std::string notOwn;
    if (!userFolder.empty() && Host::Os::OwnFolders(dataFolder, userRelative, false, notOwn))
        FindUnder(userFolder, false, visited, found);
    std::stable_sort(found.begin(), found.end(), [](const File& a, const File& b) {
        if (a.time != b.time)
            return a.time > b.time;
        const std::string nameA = a.path.substr(a.path.rfind('/') + 1), nameB = b.path.substr(b.path.rfind('/') + 1);
        if (NumberOf(nameA) != NumberOf(nameB))
            return NumberOf(nameA) > NumberOf(nameB);
        return a.path < b.path;
    });
    return found;
}

std::string RecoveryFiles::Shown(const File& file) const
{
    return file.folder == projectFolder ? file.path : file.folder + "/" + file.path;
}

std::string RecoveryFiles::PathOf(const File& file)
{
    return file.folder + "/" + file.path;
}

std::string RecoveryFiles::LevelPathOf(const std::string& recoveryPath)
{
    const size_t suffix = RecoverySuffix(recoveryPath);
    if (suffix == 0)
        return recoveryPath;
    const std::string stem = recoveryPath.substr(0, recoveryPath.size() - suffix);
    // "Untitled-N" in the project folder itself stands for a level that had no file.
    const std::string_view number = std::string_view(stem).substr(std::min(stem.size(), kUntitled.size()));
    if (stem.rfind(kUntitled, 0) == 0 && !number.empty() &&
        std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::string();
    return stem + std::string(kExtension);
}
