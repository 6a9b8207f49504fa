#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The engine starts helper threads (CPU sampler, preloader); fork-and-run death tests are not safe
    // with threads, so every death test re-executes the test program instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
