/*
 * Starts programs from an argument vector and opens web addresses that way. OpenUrl passes on only
 * what IsWebAddress accepts, as a single argument to StartProcess. A good result means the program
 * started, not that it did its work, as its exit status is dropped.
 */
#include "Host/Os/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>

extern char** environ;

namespace Host::Os {

namespace {

// The prefix must be in lower case, as only the text is folded.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

int StartProcess(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    // An ended child stays a zombie until waited for; a detached thread does that without holding
    // up the caller.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return static_cast<int>(pid);
}

bool IsWebAddress(const std::string& url)
{
    size_t schemeLength = 0;
    if (StartsWithNoCase(url, "https://"))
        schemeLength = 8;
    else if (StartsWithNoCase(url, "http://"))
        schemeLength = 7;
    else
        return false;
    if (url.size() <= schemeLength)
        return false;
    for (char c : url) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and fall under the blank test.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool OpenUrl(const std::string& url, const std::string& opener)
{
    if (!IsWebAddress(url))
        return false;
    return StartProcess({opener, url}) > 0;
}

} // namespace Host::Os
