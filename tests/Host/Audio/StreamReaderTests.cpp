/*
 * Fills a one-second ring from a three-second file until Fill has no more to do, then plays, seeks
 * and finishes, checking after each step how long the reader says its next refill can wait.
 */
#include "Host/Audio/StreamReader.h"

#include "Support/AudioFiles.h"

#include <gtest/gtest.h>

using namespace Host::Audio;

namespace {

// The worker sleeps as long as SecondsUntilRefill says; a wrong answer starves a playing voice
// (too long) or wakes the worker for nothing (too short).
TEST(StreamReaderSchedule, TheRingWantsFillingOnceAQuarterOfItIsPlayed)
{
    TestAudio::TempFolder folder;
    const std::string path = folder.Write("long.wav", TestAudio::WavBytes(32000, 1, std::vector<int16_t>(3 * 32000, 100)));
    std::unique_ptr<Decoder> decoder;
    ASSERT_EQ(OpenDecoder({}, path, decoder), Result::Ok);
    constexpr int kCapacity = 32000;
    StreamReader reader(std::move(decoder), std::make_shared<Memory>(MemoryHooks{}), kCapacity);
    ASSERT_TRUE(reader.Valid());
    EXPECT_EQ(reader.SecondsUntilRefill(), 0.0) << "an empty ring wants filling at once";

    std::vector<int16_t> scratch;
    int rounds = 0;
    while (reader.Fill(scratch))
        ASSERT_LT(++rounds, 100);
    EXPECT_GT(rounds, 1) << "one round tops the ring up chunk after chunk";
    EXPECT_TRUE(reader.Decoded(kCapacity * 7 / 8)) << "topped up to within an eighth";
    // Holding between 28000 and 32000 frames, the ring reaches its refill mark of 24000 after 4000
    // to 8000 more are played: 0.125 to 0.25 s at 32000 Hz.
    const double full = reader.SecondsUntilRefill();
    EXPECT_GT(full, 0.125);
    EXPECT_LE(full, 0.25) << "a quarter of a second of a one-second ring";

    reader.Drop(kCapacity / 8);
    EXPECT_NEAR(reader.SecondsUntilRefill(), full - 0.125, 1e-9) << "playing brings the refill nearer";
    // With the 4000 frames dropped before, 12000 are gone, so the ring is below the mark however
    // full it was.
    reader.Drop(kCapacity / 4);
    EXPECT_EQ(reader.SecondsUntilRefill(), 0.0);
    reader.Seek(0);
    EXPECT_EQ(reader.SecondsUntilRefill(), 0.0) << "a seek is decoded at once";
    reader.Finish();
    EXPECT_LT(reader.SecondsUntilRefill(), 0.0) << "a finished stream is never refilled";
}

} // namespace
