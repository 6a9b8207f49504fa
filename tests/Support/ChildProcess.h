#pragma once
// Runs a program as a child process (no shell) and collects its exit, its standard output and
// standard error. For tests of whole programs: start-up, crashes, exit codes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace QelTest {

struct ChildResult {
    bool exited = false; // ended by exit (else by a signal)
    int code = -1;       // exit code, or the signal number
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments and the extra environment entries ("NAME=value") on top of this
// process's environment. Standard input is empty.
inline ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {})
{
    ChildResult result;
    std::string pattern = (std::filesystem::temp_directory_path() / "qelchild-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return result;
    const std::string outPath = pattern + "/out", errPath = pattern + "/err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The extra entries replace those of the same name.
    std::vector<std::string> envStrings(extraEnv.begin(), extraEnv.end());
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || extra.compare(0, name.size(), name) == 0;
        if (!replaced)
            envStrings.push_back(entry);
    }
    std::vector<char*> env;
    for (std::string& e : envStrings)
        env.push_back(e.data());
    env.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
        }
        result.exited = WIFEXITED(status);
        result.code = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);

    const auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}

} // namespace QelTest
