/*
 * Checks the named mutex through the lock file behind it and through who can take it. One test
 * derives the file's path from an awkward name, then opens the mutex and looks at the modes on
 * disk. The others fork children that open the same name and report through their exit status
 * whether they got the lock, so the parent waits for each child before judging.
 */
#include "Host/Os/NamedMutex.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

using namespace Host::Os;

TEST(HostNamedMutex, LockFileNameIsSafeAndPrivate)
{
    const std::string path = NamedMutex::LockFilePath("../../etc/passwd\n*");
    ASSERT_FALSE(path.empty());
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(file.find(".."), std::string::npos);
    // Each character of "../../" becomes an underscore, six in all, as do the later slash, the
    // newline and the star; rfind from position 0 tests for a prefix.
    EXPECT_EQ(file.rfind("qel-______etc_passwd__-", 0), 0u) << file;
    EXPECT_NE(NamedMutex::LockFilePath("a/b"), NamedMutex::LockFilePath("a_b")); // the hash keeps them apart
    EXPECT_EQ(NamedMutex::LockFilePath(std::string(300, 'x')).size() < 200, true);

    auto mutex = NamedMutex::Open("../../etc/passwd\n*");
    ASSERT_NE(mutex, nullptr);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    struct stat folder;
    ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 077, 0u);
}

TEST(HostNamedMutex, RecursiveInTheProcessExclusiveAcrossProcesses)
{
    // Test processes run side by side: each uses names of its own.
    const std::string name = "qel-host-test-cross-process-" + std::to_string(getpid());
    auto mutex = NamedMutex::Open(name);
    ASSERT_NE(mutex, nullptr);
    EXPECT_FALSE(mutex->Unlock()); // not held
    ASSERT_EQ(mutex->Lock(), LockResult::Acquired);
    ASSERT_EQ(mutex->TryLock(), LockResult::Acquired);

    auto tryInChild = [&name] {
        pid_t pid = fork();
        if (pid == 0) {
            auto other = NamedMutex::Open(name);
            // _exit ends the child without running the test framework's exit handlers or flushing
            // output buffers copied from the parent.
            _exit(other && other->TryLock() == LockResult::Acquired ? 0 : 3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WEXITSTATUS(status) == 0;
    };
    LockResult elsewhere = LockResult::Failed;
    // Recursion belongs to the holding thread: another thread of this process finds the mutex
    // busy. The join makes the result ready to read.
    std::thread([&] { elsewhere = mutex->TryLock(); }).join();
    EXPECT_EQ(elsewhere, LockResult::Busy);
    EXPECT_FALSE(tryInChild());
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_FALSE(tryInChild()); // still held once
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_TRUE(tryInChild());
}

TEST(HostNamedMutex, ReleasedWhenTheHolderProcessEnds)
{
    const std::string name = "qel-host-test-holder-dies-" + std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
        auto m = NamedMutex::Open(name);
        // No Unlock and no destructor runs here, so only the end of the process can release the
        // lock.
        _exit(m && m->Lock() == LockResult::Acquired ? 0 : 3); // ends holding it
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto mutex = NamedMutex::Open(name);
    EXPECT_EQ(mutex->TryLock(), LockResult::Acquired);
    mutex->Unlock();
}
