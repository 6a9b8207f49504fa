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

// Whether the folder base, and every folder of the relative path under it, is the user's own: a
// folder owned by the user the process runs as, which no other user can write to (a folder its
// group can write to is, when that group is the user's own and holds nobody else). The base may
// be reached through a symbolic link; no folder under it may be one. With make, the folders of
// the relative path that are missing are made, for the user alone (0700), and so is the base and
// the folders above it when the base is missing. False with why naming
// the first folder that is not the user's own and what it is ("PATH is a symbolic link", "PATH is
// not a folder", "PATH belongs to another user", "PATH can be written by other users"), or the
// system's text of the error met (a missing folder without make: "No such file or directory").
bool OwnFolders(const std::string& base, const std::string& relative, bool make, std::string& why);

// Finds root + "/" + relative on disk, matching each component of relative without regard to
// ASCII case when the exact name is missing. The components that match nothing are kept as
// given, so the result also names a file to be created. An exact match is preferred; among
// several case-insensitive matches the first in byte order wins.
std::string ResolveCaseInsensitive(const std::string& root, const std::string& relative);

} // namespace Host::Os
