#include "Editor/Shell/RecoveryFiles.h"

#include "Host/Os/File.h"
#include "Host/Os/Folder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

constexpr std::string_view kMarker = ".recovered";
constexpr std::string_view kExtension = ".vql";
constexpr std::string_view kUntitled = "Untitled-";
constexpr std::string_view kUserFolder = "VQEditor/Recovered";
// The user's folder is his alone; the files beside the levels are as the levels are.
constexpr unsigned kUserFolderPermissions = 0700;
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

// Writes the bytes to the first free recovery name of the level under the folder: the name, or
// empty with the reason in error. The bytes go to a new file of the folder once, which then takes
// the first name nothing is at.
std::string WriteUnder(const std::string& folder, const std::string& levelPath, const void* bytes, size_t size,
                       bool makeFolder, std::string& error)
{
    const std::string first = folder + "/" + NameFor(levelPath, 1);
    if (makeFolder && !Host::Os::MakeFolders(first.substr(0, first.rfind('/')), kUserFolderPermissions)) {
        error = ErrorText();
        return std::string();
    }
    Host::Os::AtomicFileWriter writer;
    if (!writer.Begin(first, kFilePermissions) || !writer.Write(bytes, int64_t(size))) {
        error = ErrorText();
        return std::string();
    }
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string name = NameFor(levelPath, n);
        if (writer.CommitAsNew(folder + "/" + name))
            return name;
        if (Host::Os::LastFileError() != EEXIST) {
            error = ErrorText();
            return std::string();
        }
    }
    error = "no recovery name is free";
    return std::string();
}

// Adds the recovery files under the folder.
void FindUnder(const std::string& folder, std::vector<RecoveryFiles::File>& found)
{
    std::error_code error;
    const std::filesystem::path root(folder);
    for (std::filesystem::recursive_directory_iterator it(
             root, std::filesystem::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (it->symlink_status(entryError).type() != std::filesystem::file_type::regular ||
            RecoverySuffix(it->path().filename().string()) == 0)
            continue;
        const std::filesystem::file_time_type time = it->last_write_time(entryError);
        found.push_back({folder, it->path().lexically_relative(root).generic_string(),
                         entryError ? std::filesystem::file_time_type() : time});
    }
}

} // namespace

RecoveryFiles::RecoveryFiles(std::string projectFolder)
    : projectFolder(std::move(projectFolder)), userFolder(UserFolderFor(this->projectFolder))
{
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
    written.file = WriteUnder(projectFolder, levelPath, bytes, size, false, written.notBeside);
    if (!written.file.empty())
        return written;
    if (userFolder.empty()) {
        written.notInUserFolder = "the user has no data folder (neither XDG_DATA_HOME nor HOME names one)";
        return written;
    }
    const std::string name = WriteUnder(userFolder, levelPath, bytes, size, true, written.notInUserFolder);
    if (!name.empty())
        written.file = Shown({userFolder, name, {}});
    return written;
}

std::vector<RecoveryFiles::File> RecoveryFiles::Find() const
{
    std::vector<File> found;
    FindUnder(projectFolder, found);
    // A user's folder inside the project was searched with it.
    if (!userFolder.empty() &&
        std::filesystem::path(userFolder).lexically_relative(projectFolder).generic_string().rfind("..", 0) == 0)
        FindUnder(userFolder, found);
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
