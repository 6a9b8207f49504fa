#pragma once
// The files an open level is written to when the editor ends before it was saved (an error nothing
// caught, a termination signal), and their way back at the next start. A level's recovery file
// lies beside it, "NAME.recovered.vql"; a level without a file goes into the project folder as
// "Untitled-N.recovered.vql". A level that cannot be written there (a folder that refuses it, a
// full disk) goes to the same path under the user's own folder for the project (UserFolderFor),
// which is used only while every folder from the user's data folder down is the user's own
// (Host::Os::OwnFolders): otherwise the level is told with the reason, and nothing in it is
// offered. Nothing at a name, a level, an earlier end's recovery file, a folder or a symbolic
// link (dangling or not), is ever written over or followed: "NAME.recovered-2.vql" and on are
// taken instead, and two editors ending at once take two names. Every level name the folder
// allows a recovery name for is written. Paths are relative to their folder, with '/' between
// folders.
//
// The search for the files reaches wherever they are written: the folder links inside the project
// are followed, wherever they lead, each folder once.

#include <filesystem>
#include <string>
#include <vector>

class RecoveryFiles {
public:
    // A recovery file: the folder it lies under (the project folder or the user's folder) and its
    // path relative to that folder.
    struct File {
        std::string folder;
        std::string path;
        std::filesystem::file_time_type time;
    };
    // What became of a level written.
    struct Written {
        // The level's path; empty for a level without a file.
        std::string level;
        // How the user is told of the level: its path, or what its window is called.
        std::string name;
        // The file, as Shown names it; empty when the level could not be written anywhere.
        std::string file;
        // Why the level is not beside itself (in the project folder, for a level without a file);
        // empty when it is.
        std::string notBeside;
        // The user's folder the level was written to, or tried, and why it is not there.
        std::string userFolder;
        std::string notInUserFolder;
        // Why the folder of the file written could not be synced: the file is written, but a
        // crash of the system may yet lose it. Empty when it was synced.
        std::string notSynced;
        // The file written, whole: its folder and the path the user is told of joined.
        std::string path;
    };

    explicit RecoveryFiles(std::string projectFolder);

    // The user's own folder for the recovery files of the project: "VQEditor/Recovered" in the
    // user's data folder ($XDG_DATA_HOME, else ~/.local/share), followed by the project folder's
    // own path. Empty when the user has no data folder.
    static std::string UserFolderFor(const std::string& projectFolder);

    // Writes the level's text to a new recovery file beside it, else to one in the user's folder
    // (its folders made when missing, for the user alone).
    Written Write(const std::string& levelPath, const void* bytes, size_t size) const;
    // Every recovery file under the project folder and in the user's folder, newest first. Only
    // files count: a link of a recovery file's name is not one.
    std::vector<File> Find() const;
    // The file as the user is told of it: relative to the project folder, or its whole path in the
    // user's folder.
    std::string Shown(const File& file) const;
    // The level a recovery file stands for; empty for a level that had no file.
    static std::string LevelPathOf(const std::string& recoveryPath);
    // The file, whole: its folder and its path joined.
    static std::string PathOf(const File& file);

private:
    std::string projectFolder;
    // The user's data folder, and the user's folder for the project relative to it.
    std::string dataFolder;
    std::string userRelative;
    std::string userFolder;
};
