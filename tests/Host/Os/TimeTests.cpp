#include "Host/Os/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Host::Os;

TEST(WaitOnWord, ASleeperWakesWhenTheWordChangesAndIsWoken)
{
    // The sleeper looks again after each wake, as a lock's waiter does; a word that no longer
    // holds the value it sleeps on returns at once.
    std::atomic<uint32_t> word{2};
    std::atomic<bool> awake{false};
    std::thread sleeper([&] {
        while (word.load() == 2)
            WaitOnWord(word, 2);
        awake = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(awake.load()) << "sleeps while the word holds 2";
    word.store(0);
    WakeOneOnWord(word);
    sleeper.join();
    EXPECT_TRUE(awake.load());

    const auto start = std::chrono::steady_clock::now();
    WaitOnWord(word, 2); // holds 0
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    WakeOneOnWord(word); // nobody sleeps: nothing happens
}
