#pragma once
// Folders of the host: listing, creation, removal, the current folder and the per-user data folder.

#include <string>
#include <vector>

namespace Host::Os {

struct FolderEntry {
    std::string name;
    bool isFolder = false; // a folder, or a symbolic link to one
    bool isLink = false;
    bool isHidden = false; // the name starts with a dot
};

// The entries of a folder except "." and "..", in the order the system gives them.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries);

// Creates one folder (mode 0755 before the umask); an existing folder counts as success.
bool MakeFolder(const std::string& path, unsigned permissions = 0755);
// Creates a folder and every missing folder above it with the given permissions.
bool MakeFolders(const std::string& path, unsigned permissions);
// Removes an empty folder.
bool RemoveFolder(const std::string& path);
// Removes a folder and everything inside. Symbolic links are removed themselves, never followed;
// a path that is itself a link is refused.
bool RemoveTree(const std::string& path);

std::string CurrentFolder();
bool SetCurrentFolder(const std::string& path);

// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither gives an absolute path.
std::string UserDataFolder();

// Finds root + "/" + relative on disk, matching each component of relative without regard to
// ASCII case when the exact name is missing. The components that match nothing are kept as
// given, so the result also names a file to be created. An exact match is preferred; among
// several case-insensitive matches the first in byte order wins.
std::string ResolveCaseInsensitive(const std::string& root, const std::string& relative);

} // namespace Host::Os
