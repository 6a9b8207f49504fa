#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The engine starts helper threads (CPU sampler, preloader); fork-and-run death tests are not safe
    // with threads, so every death test re-executes the test program instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The paths the build gives the tests are relative to the folder of the test program, where
    // CTest runs it too: run by hand from anywhere, it finds the same files. (The re-executed death
    // tests start from the folder the program was started in, which GoogleTest noted above.)
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        std::filesystem::current_path(program.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "cannot change to the test program's folder: %s\n", error.message().c_str());
        return 1;
    }
    // Every temporary folder the tests make lives in one folder of this run, removed at the end of a
    // passing run: a death test's child ends without running destructors, and its folders would
    // otherwise stay behind. The child inherits the folder through the environment.
    std::string runFolder;
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
        runFolder = (std::filesystem::temp_directory_path(error) / "qelrun-XXXXXX").string();
        if (error || !::mkdtemp(runFolder.data())) {
            std::fprintf(stderr, "cannot make the run's temporary folder %s\n", runFolder.c_str());
            return 1;
        }
        ::setenv("TMPDIR", runFolder.c_str(), 1);
    }
    const int result = RUN_ALL_TESTS();
    // A failed run keeps the folder: tests leave the pictures and files they compared in it.
    if (!runFolder.empty() && result == 0)
        std::filesystem::remove_all(runFolder, error);
    else if (!runFolder.empty())
        std::fprintf(stderr, "The run's temporary files are kept in %s\n", runFolder.c_str());
    return result;
}
