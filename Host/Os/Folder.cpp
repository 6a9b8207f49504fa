/*
 * Works on host folders through POSIX calls: lists, makes and removes them, finds the user's data
 * folder, checks who else can write to a chain of folders, and matches names without regard to
 * case. Failures are reported by a false or empty result, with the reason left in the last file
 * error, mostly through Fail. Removal of a folder's contents goes through open descriptors instead
 * of joined paths, so that a name is resolved in the folder being emptied and not again from the
 * root.
 */
#include "Host/Os/Folder.h"

#include "Host/Os/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host::Os {

namespace {

// Copies errno, so it must run before another call can change it. The constant false lets callers
// write a test as "call == 0 || Fail()".
bool Fail()
{
    SetLastFileError(errno);
    return false;
}

// Removes everything inside the open folder fd, then closes it. Links are unlinked, never
// followed: sub-folders are opened relative to their parent with O_NOFOLLOW.
bool RemoveContents(int fd)
{
    // On success the stream takes over fd and closedir closes it, so fd stays usable for the
    // relative calls in the loop.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return Fail();
    }
    bool ok = true;
    // readdir returns null both at the end and on an error; only an errno zeroed before the read
    // tells them apart.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = Fail();
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A failed nested call has already recorded its own error, so Fail runs only when
            // openat failed.
            if (child < 0 || !RemoveContents(child)) {
                if (child < 0)
                    Fail();
                ok = false;
                break;
            }
            // The child was emptied just above; AT_REMOVEDIR refuses a folder that still has
            // entries.
            if (::unlinkat(fd, name, AT_REMOVEDIR) != 0) {
                ok = Fail();
                break;
            }
        } else if (::unlinkat(fd, name, 0) != 0) {
            ok = Fail();
            break;
        }
        errno = 0;
    }
    // After a break the error is already recorded, so errno is looked at only when readdir ended
    // the loop.
    if (ok && errno != 0)
        ok = Fail();
    ::closedir(dir);
    return ok;
}

// An empty folder yields the bare name, not "/name", which would turn a relative path into an
// absolute one.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

// Adds to entries without clearing it; after a read error the entries found so far stay in it.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return Fail();
    const int fd = ::dirfd(dir);
    bool ok = true;
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            errno = 0;
            continue;
        }
        FolderEntry item;
        item.name = name;
        item.isHidden = name[0] == '.';
        // The entry's type comes with its name on most file systems; only links (and entries
        // of unknown type) need a look at what they are.
        struct stat info;
        if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
            item.isFolder = entry->d_type == DT_DIR;
        } else if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            // isLink is taken from the entry itself, then info is overwritten with the link's
            // target for isFolder. When the first look fails, the entry is still listed, with both
            // flags false.
            item.isLink = S_ISLNK(info.st_mode);
            if (item.isLink && ::fstatat(fd, name, &info, 0) != 0)
                info.st_mode = 0; // a dangling link
            item.isFolder = S_ISDIR(info.st_mode);
        }
        entries.push_back(std::move(item));
        errno = 0;
    }
    if (errno != 0)
        ok = Fail();
    ::closedir(dir);
    return ok;
}

bool MakeFolder(const std::string& path, unsigned permissions)
{
    if (::mkdir(path.c_str(), static_cast<mode_t>(permissions)) == 0)
        return true;
    // Kept aside because PathKind may change errno before it is recorded.
    const int error = errno;
    if (error == EEXIST && PathKind(path) == Kind::Folder)
        return true;
    SetLastFileError(error);
    return false;
}

// Works from the top down by recursion: "a/b/c/" loses its last slash, "a/b" is made first, then
// "c" in it. An existing folder ends the recursion. Folders made before a failure remain.
bool MakeFolders(const std::string& path, unsigned permissions)
{
    if (path.empty() || PathKind(path) == Kind::Folder)
        return true;
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    const size_t slash = path.rfind('/', end - 1);
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), permissions))
        return false;
    return MakeFolder(path.substr(0, end), permissions);
}

bool RemoveFolder(const std::string& path)
{
    if (IsSymbolicLink(path)) {
        SetLastFileError(ENOTDIR);
        return false;
    }
    return ::rmdir(path.c_str()) == 0 || Fail();
}

// Stops at the first failure, and what was removed by then stays removed.
bool RemoveTree(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link reports the same error here as in RemoveFolder.
        SetLastFileError(errno == ELOOP ? ENOTDIR : errno);
        return false;
    }
    if (!RemoveContents(fd))
        return false;
    return RemoveFolder(path);
}

std::string CurrentFolder()
{
    // With a null buffer getcwd allocates one of the needed size, which has to be freed here.
    char* path = ::getcwd(nullptr, 0);
    if (!path) {
        Fail();
        return {};
    }
    std::string result = path;
    std::free(path);
    return result;
}

bool SetCurrentFolder(const std::string& path)
{
    return ::chdir(path.c_str()) == 0 || Fail();
}

std::string UserDataFolder()
{
    // A relative value counts as unset, so "data" falls through to HOME. The folder returned need
    // not exist.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return Join(home, ".local/share");
    SetLastFileError(ENOENT);
    return {};
}

namespace {

// Whether the group can only hold the user: the user's own group of his name, without other
// members.
bool IsUsersOwnGroup(gid_t group, uid_t user)
{
    // The group has to be the account's primary one; an unknown account or group counts as shared.
    const passwd* account = ::getpwuid(user);
    if (!account || account->pw_gid != group)
        return false;
    const std::string name = account->pw_name;
    const struct group* entry = ::getgrgid(group);
    if (!entry || name != entry->gr_name)
        return false;
    for (char** member = entry->gr_mem; member && *member; ++member)
        if (name != *member)
            return false;
    return true;
}

// Why the folder described is not the user's own; empty when it is.
std::string WhyNotOwn(const std::string& path, const struct stat& info)
{
    const uid_t user = ::geteuid();
    if (S_ISLNK(info.st_mode))
        return path + " is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return path + " is not a folder";
    if (info.st_uid != user)
        return path + " belongs to another user";
    // Mode 0775 passes only with the user's own group, 0755 with any group, and 0777 is refused
    // whatever the group.
    if ((info.st_mode & S_IWOTH) || ((info.st_mode & S_IWGRP) && !IsUsersOwnGroup(info.st_gid, user)))
        return path + " can be written by other users";
    return std::string();
}

} // namespace

bool OwnFolders(const std::string& base, const std::string& relative, bool make, std::string& why)
{
    why.clear();
    struct stat info;
    // stat follows links, so a linked base is judged by the folder it leads to.
    int error = ::stat(base.c_str(), &info) == 0 ? 0 : errno;
    // A base just made is looked at again, because info must describe it for WhyNotOwn.
    if (error == ENOENT && make)
        error = !MakeFolders(base, 0700) ? LastFileError() : ::stat(base.c_str(), &info) == 0 ? 0 : errno;
    if (error != 0) {
        SetLastFileError(error);
        why = FileErrorText(error);
        return false;
    }
    why = WhyNotOwn(base, info);
    std::string path = base;
    size_t start = 0;
    // Goes down one component at a time and stops at the first refusal, so nothing is made below a
    // folder that failed the check.
    while (why.empty() && start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        path = Join(path, part);
        // lstat shows a link as a link, which WhyNotOwn then refuses. A folder made by another
        // process meanwhile gets the same check.
        if (::lstat(path.c_str(), &info) != 0) {
            // Made for the user alone, or there already when another process made it meanwhile.
            if (errno != ENOENT || !make || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ||
                ::lstat(path.c_str(), &info) != 0) {
                why = FileErrorText(errno);
                return Fail();
            }
        }
        why = WhyNotOwn(path, info);
    }
    if (why.empty())
        return true;
    // One code covers every refusal by WhyNotOwn; the exact reason is only in why.
    SetLastFileError(EACCES);
    return false;
}

std::string ResolveCaseInsensitive(const std::string& root, const std::string& relative)
{
    // The lookups below may fail as a matter of course, so the caller's last error is put back at
    // the end.
    const int savedError = LastFileError();
    std::string current = root;
    size_t start = 0;
    bool matching = true;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        std::string found = part;
        // A link counts as an exact match even when its target is missing.
        if (matching && PathKind(Join(current, part)) == Kind::None && !IsSymbolicLink(Join(current, part))) {
            std::vector<FolderEntry> entries;
            std::string best;
            if (ListFolder(current.empty() ? "." : current, entries)) {
                for (const FolderEntry& entry : entries) {
                    // With "Data" and "data" on disk, "DATA" gives "Data", since 'D' (0x44) sorts
                    // before 'd' (0x64), whatever order the folder lists them in.
                    if (::strcasecmp(entry.name.c_str(), part.c_str()) == 0 && (best.empty() || entry.name < best))
                        best = entry.name;
                }
            }
            if (best.empty())
                matching = false; // the rest cannot exist either
            else
                found = best;
        }
        current = Join(current, found);
    }
    SetLastFileError(savedError);
    return current;
}

} // namespace Host::Os
