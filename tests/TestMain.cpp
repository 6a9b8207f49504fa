#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
    return RUN_ALL_TESTS();
}
