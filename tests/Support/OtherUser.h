#pragma once
// A user of the test's own, whom no other program runs for, with a home of his own in the system's
// temporary folder (the test run's own temporary folder is the test's alone). A limit of a user's
// threads (ulimit -u) counts the threads of all his programs together, so a test sets it for him
// alone. Only root runs a program as another user (Possible).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Support/ChildProcess.h"

namespace QelTest {

class OtherUser {
public:
    OtherUser() : id(uid_t(200000 + ::getpid() % 100000))
    {
        std::string pattern = "/tmp/qeluser-XXXXXX";
        if (!::mkdtemp(pattern.data()) || ::chown(pattern.c_str(), id, id) != 0)
            ADD_FAILURE() << "the home of user " << id << " could not be made";
        home = pattern;
    }
    ~OtherUser()
    {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    static bool Possible() { return ::geteuid() == 0; }

    uid_t Id() const { return id; }
    const std::string& Home() const { return home; }
    // The words that start the program after them as this user, for a shell's command.
    std::string Starter() const
    {
        return "setpriv --reuid=" + std::to_string(id) + " --regid=" + std::to_string(id) + " --clear-groups";
    }
    // Whether he may start the program in the folder and read the file there (a checkout in a
    // home of its own is out of his reach).
    bool Reaches(const std::string& folder, const std::string& program, const std::string& file) const
    {
        const std::string test = "cd \"$0\" && exec " + Starter() + " test -x \"$1\" -a -r \"$2\"";
        const ChildResult reach = RunChild({"/bin/sh", "-c", test, folder, program, file});
        return reach.exited && reach.code == 0;
    }

private:
    uid_t id;
    std::string home;
};

} // namespace QelTest
