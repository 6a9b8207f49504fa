#include "Host/Audio/Mixer.h"
#include "Host/Audio/Resampler.h"

#include "Support/AudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace Host::Audio;

namespace {

const double kPi = std::acos(-1.0);

// A logarithmic sweep from 20 Hz to 20 kHz (or to 0.4535 of the rate, where that is lower: the
// same share of the band as 20 kHz at 44.1 kHz), as interleaved stereo: the sweep on the left,
// the sweep turned over at half level on the right. It fades in on its first frequency and out
// on its last, 10 ms each, so that what is measured is the band, not the clicks of a sudden
// start and end; the last frequency plays 10 ms at full level before the fade.
std::vector<int16_t> Sweep(int rate, double seconds)
{
    const double f0 = 20.0, f1 = std::min(20000.0, 0.4535 * rate), edge = 0.01;
    const double sweep = seconds - 3 * edge;
    const auto frames = static_cast<int>(seconds * rate);
    std::vector<int16_t> samples;
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = f0 * std::pow(f1 / f0, std::clamp((t - edge) / sweep, 0.0, 1.0));
        const double fade = std::sin(0.5 * kPi * std::min({1.0, t / edge, (seconds - t) / edge}));
        const double value = 0.5 * std::sin(phase) * fade * fade;
        phase += 2 * kPi * f / rate;
        samples.push_back(static_cast<int16_t>(std::lrint(value * 32767.0)));
        samples.push_back(static_cast<int16_t>(std::lrint(-0.5 * value * 32767.0)));
    }
    return samples;
}

double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 200 && term > 1e-17 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The reference: the same samples band-limited at the lower Nyquist frequency by a long filter
// (512 lobes, Kaiser window for about -130 dB), evaluated at every output instant. The instants
// repeat their offsets from whole source frames, so each offset's taps are computed once.
// Interleaved stereo, as the samples.
std::vector<double> Reference(const std::vector<int16_t>& samples, int rate, int outFrames)
{
    const double scale = std::max(1.0, rate / 48000.0);
    const double cutoff = 0.5 / scale;
    const int half = static_cast<int>(256 * scale);
    const double beta = 13.0;
    const double norm = BesselI0(beta);
    const auto frames = static_cast<int64_t>(samples.size() / 2);
    std::vector<std::vector<double>> taps(48000);
    std::vector<double> out(2 * static_cast<size_t>(outFrames));
    for (int n = 0; n < outFrames; ++n) {
        const int64_t position = static_cast<int64_t>(n) * rate; // in 1/48000 of a source frame
        const int64_t whole = position / 48000;
        const auto offset = static_cast<size_t>(position % 48000);
        std::vector<double>& h = taps[offset];
        if (h.empty()) {
            double weight = 0.0;
            for (int k = -half + 1; k <= half; ++k) {
                const double d = static_cast<double>(offset) / 48000.0 - k;
                const double x = d / half;
                const double arg = 2.0 * cutoff * d;
                const double value = x <= -1.0 || x >= 1.0 ? 0.0
                                                            : 2.0 * cutoff * (arg == 0.0 ? 1.0 : std::sin(kPi * arg) / (kPi * arg)) *
                                                                  BesselI0(beta * std::sqrt(1.0 - x * x)) / norm;
                h.push_back(value);
                weight += value;
            }
            for (double& value : h)
                value /= weight;
        }
        double left = 0.0, right = 0.0;
        for (int k = -half + 1; k <= half; ++k) {
            const int64_t at = whole + k;
            if (at >= 0 && at < frames) {
                left += h[static_cast<size_t>(k + half - 1)] * samples[static_cast<size_t>(2 * at)];
                right += h[static_cast<size_t>(k + half - 1)] * samples[static_cast<size_t>(2 * at + 1)];
            }
        }
        out[2 * static_cast<size_t>(n)] = left / 32768.0;
        out[2 * static_cast<size_t>(n) + 1] = right / 32768.0;
    }
    return out;
}

std::vector<float> Play(Mixer& mixer, const std::string& path, bool stream, int frames)
{
    std::shared_ptr<Sound> sound;
    EXPECT_EQ(mixer.CreateSound(path, stream, sound), Result::Ok);
    Voice voice;
    EXPECT_EQ(mixer.Start(sound, voice), Result::Ok);
    EXPECT_EQ(mixer.SetPaused(voice, false), Result::Ok);
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    mixer.Render(out.data(), frames);
    std::vector<Voice> ended;
    mixer.Update([&](Voice v) { ended.push_back(v); });
    EXPECT_EQ(ended, std::vector<Voice>{voice}) << path << (stream ? " streamed" : " loaded") << " ends with its data";
    return out;
}

// Sweeps at common rates against the reference: the error stays far below the signal, the
// length is the source's duration at 48 kHz, a stream plays exactly what the loaded sound plays,
// and 48 kHz passes through unchanged.
TEST(Resampler, SweepsMatchABandLimitedReference)
{
    struct Case { int rate; double maxRmsDb; double maxPeak; };
    const Case cases[] = {
        {22050, -57.0, 5e-3},
        {44100, -57.0, 5e-3},
        {44110, -57.0, 5e-3}, // 4800 phases: a grid of them, interpolated
        {48000, 0.0, 0.0},    // exact: checked against the samples themselves
        {96000, -90.0, 2e-4},
    };
    TestAudio::TempFolder folder;
    Mixer mixer(4);
    for (const Case& c : cases) {
        const double seconds = 1.0;
        const auto samples = Sweep(c.rate, seconds);
        const auto frames = static_cast<int64_t>(samples.size() / 2);
        const auto outFrames = static_cast<int>((frames * 48000 + c.rate - 1) / c.rate);
        const std::string path = folder.Write("sweep" + std::to_string(c.rate) + ".wav", TestAudio::WavBytes(c.rate, 2, samples));

        const auto loaded = Play(mixer, path, false, outFrames + 100);
        const auto streamed = Play(mixer, path, true, outFrames + 100);
        ASSERT_EQ(loaded.size(), streamed.size());
        for (size_t i = 0; i < loaded.size(); ++i)
            ASSERT_EQ(loaded[i], streamed[i]) << c.rate << " Hz, sample " << i << ": a stream plays what the loaded sound plays";
        for (size_t i = 2 * static_cast<size_t>(outFrames); i < loaded.size(); ++i)
            ASSERT_EQ(loaded[i], 0.0f) << c.rate << " Hz: silence after the end, sample " << i;

        if (c.rate == 48000) {
            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ(loaded[i], samples[i] * (1.0f / 32768.0f)) << "48 kHz passes through, sample " << i;
            continue;
        }
        double errorSquares = 0.0, signalSquares = 0.0, peak = 0.0;
        const auto expected = Reference(samples, c.rate, outFrames);
        for (size_t i = 0; i < expected.size(); ++i) {
            const double error = loaded[i] - expected[i];
            errorSquares += error * error;
            signalSquares += expected[i] * expected[i];
            peak = std::max(peak, std::abs(error));
        }
        const double rmsDb = 10.0 * std::log10(errorSquares / signalSquares);
        std::printf("  %6d Hz sweep: error %7.1f dB below the signal (RMS), peak error %.2e of full scale\n", c.rate,
                    -rmsDb, peak);
        EXPECT_LE(rmsDb, c.maxRmsDb) << c.rate << " Hz";
        EXPECT_LE(peak, c.maxPeak) << c.rate << " Hz";
    }
}

// Tones at the edges of the band: 20 kHz at 44.1 kHz keeps its level (within 0.1 dB, RMS);
// 30 kHz at 96 kHz, above what 48 kHz can carry, is removed instead of folding down to 18 kHz.
TEST(Resampler, KeepsTheTopOfTheBandAndRemovesWhatLiesAbove)
{
    struct Case { int rate; double frequency; double minLevel, maxLevel; };
    const Case cases[] = {
        {44100, 20000.0, 0.5 * std::pow(10.0, -0.1 / 20.0), 0.5 * std::pow(10.0, 0.1 / 20.0)},
        {96000, 30000.0, 0.0, 1e-3},
    };
    TestAudio::TempFolder folder;
    Mixer mixer(2);
    for (const Case& c : cases) {
        const std::vector<int16_t> samples = TestAudio::MonoSamples(c.rate / 4, [&](int i) {
            return static_cast<int16_t>(std::lrint(0.5 * 32767.0 * std::sin(2 * kPi * c.frequency * i / c.rate)));
        });
        const std::string path = folder.Write("tone" + std::to_string(c.rate) + ".wav", TestAudio::WavBytes(c.rate, 1, samples));
        const auto out = Play(mixer, path, false, 12000);
        double squares = 0.0;
        for (size_t i = 2 * 2000; i < 2 * 10000; ++i)
            squares += static_cast<double>(out[i]) * out[i];
        const double level = std::sqrt(2.0 * squares / (2 * 8000)); // the amplitude of a sine
        std::printf("  %6d Hz, a %g Hz tone: level %.2f dB of the source\n", c.rate, c.frequency, 20 * std::log10(level / 0.5));
        EXPECT_GE(level, c.minLevel) << c.rate << " Hz";
        EXPECT_LE(level, c.maxLevel) << c.rate << " Hz";
    }
}

// Rate tables are exact ratios: the position after a second of output is exactly a second of
// source, and every phase of every table passes a constant through.
TEST(Resampler, RatiosAreExactAndConstantsPassThrough)
{
    auto memory = std::make_shared<Memory>(MemoryHooks{});
    for (int rate : {8000, 11025, 22050, 44100, 44099, 48000, 88200, 96000, 192000, 384000}) {
        const auto resampler = Resampler::Create(rate, 48000, memory);
        ASSERT_NE(resampler, nullptr) << rate;
        EXPECT_EQ(resampler->PassThrough(), rate == 48000);
        EXPECT_EQ(static_cast<int64_t>(resampler->Down()) * 48000, static_cast<int64_t>(resampler->Up()) * rate) << rate;

        std::vector<float> window(static_cast<size_t>(Resampler::MaxSpan(48000, 480)), 0.25f);
        std::vector<float> out(2 * 480, 0.0f);
        int64_t at = 0, total = 0;
        uint32_t phase = 0;
        for (int block = 0; block < 100; ++block) {
            ASSERT_LE(resampler->Span(phase, 480), static_cast<int64_t>(window.size())) << rate;
            std::fill(out.begin(), out.end(), 0.0f);
            at = 0;
            resampler->Mix(window.data(), nullptr, at, phase, 480, 1.0f, 0.5f, out.data());
            total += at;
            for (int n = 0; n < 480; ++n) {
                ASSERT_NEAR(out[2 * n], 0.25f, 1e-6) << rate << " block " << block << " frame " << n;
                ASSERT_NEAR(out[2 * n + 1], 0.125f, 1e-6) << rate;
            }
        }
        EXPECT_EQ(total, rate) << "48000 output frames move on exactly one second of source";
        EXPECT_EQ(phase, 0u);
    }
    EXPECT_EQ(Resampler::Create(384001, 48000, memory), nullptr);
    EXPECT_EQ(Resampler::Create(0, 48000, memory), nullptr);
}

} // namespace
