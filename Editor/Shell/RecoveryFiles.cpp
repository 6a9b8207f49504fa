#include "Editor/Shell/RecoveryFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kMarker = ".recovered";
constexpr std::string_view kExtension = ".vql";
constexpr std::string_view kUntitled = "Untitled-";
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

} // namespace

bool RecoveryFiles::Exists(const std::string& path) const
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(projectFolder) / path, error) || error;
}

std::string RecoveryFiles::FreePathFor(const std::string& levelPath) const
{
    if (levelPath.empty()) {
        for (int n = 1; n <= kMostTries; ++n) {
            const std::string path = std::string(kUntitled) + std::to_string(n) + std::string(kMarker) +
                                     std::string(kExtension);
            if (!Exists(path))
                return path;
        }
        return std::string();
    }
    std::string stem = levelPath;
    const size_t dot = stem.rfind('.');
    const size_t slash = stem.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        stem.erase(dot);
    stem += kMarker;
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string path = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + std::string(kExtension);
        if (!Exists(path))
            return path;
    }
    return std::string();
}

std::vector<std::string> RecoveryFiles::Find() const
{
    std::vector<std::string> found;
    std::error_code error;
    const std::filesystem::path root(projectFolder);
    for (std::filesystem::recursive_directory_iterator it(
             root, std::filesystem::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && RecoverySuffix(it->path().filename().string()) > 0)
            found.push_back(it->path().lexically_relative(root).generic_string());
    }
    std::sort(found.begin(), found.end());
    return found;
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
