// Mixing cost: 16 voices (8 loaded sounds, 8 streams, all at 44.1 kHz, so every voice goes
// through the band-limited resampler) rendered offline for 60 seconds of audio, next to the cost
// of only decoding the streams' Ogg Vorbis data with libvorbisfile; then the same voices played in
// real time through the audio device, where the threads' waking up counts too.

#include "Host/Audio/Mixer.h"
#include "tests/Support/AudioFiles.h"
#include "BenchQuick.h"

#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kSeconds = Bench::Scaled(60, 1);
const int kFileSeconds = Bench::Scaled(10, 1);
constexpr int kFileRate = 44100;
constexpr int kSounds = 8;
const int kRealSeconds = Bench::Scaled(5, 1);

double CpuSeconds(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of this process's threads other than the calling one, split into those SDL started
// (the device's) and the rest (the stream worker). Linux only, from /proc.
struct ThreadTimes {
    double device = 0, others = 0;
};

ThreadTimes OtherThreads()
{
    ThreadTimes times;
    const long self = static_cast<long>(gettid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        if (std::stol(entry.path().filename().string()) == self)
            continue;
        std::ifstream comm(entry.path() / "comm"), stat(entry.path() / "schedstat");
        std::string name;
        double ns = 0;
        std::getline(comm, name);
        stat >> ns;
        (name.rfind("SDL", 0) == 0 ? times.device : times.others) += ns * 1e-9;
    }
    return times;
}

// Decodes `seconds` of the file, from its start again whenever it ends; returns CPU seconds.
double DecodeOnly(const std::string& path, int seconds)
{
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return -1;
    const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const vorbis_info* info = ov_info(&file, -1);
    long left = static_cast<long>(seconds) * info->rate * info->channels * 2;
    char buffer[8192];
    while (left > 0) {
        int section = 0;
        const long got = ov_read(&file, buffer, static_cast<int>(std::min<long>(left, sizeof buffer)), 0, 2, 1, &section);
        if (got == 0)
            ov_pcm_seek(&file, 0);
        else if (got > 0)
            left -= got;
    }
    const double used = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    ov_clear(&file);
    return used;
}

} // namespace

int main()
{
    TestAudio::TempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < kSounds; ++i)
        paths.push_back(folder.Write("tone" + std::to_string(i) + ".ogg",
                                     TestAudio::OggSineBytes(kFileRate, 2, 110.0 * (i + 1), kFileSeconds, 0.05f)));

    Host::Audio::Mixer mixer(16);
    const double loadStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    std::vector<std::shared_ptr<Host::Audio::Sound>> sounds;
    for (bool stream : {false, true}) {
        for (const auto& path : paths) {
            std::shared_ptr<Host::Audio::Sound> sound;
            if (mixer.CreateSound(path, stream, sound) != Host::Audio::Result::Ok) {
                std::fprintf(stderr, "cannot load %s\n", path.c_str());
                return 1;
            }
            sounds.push_back(sound);
        }
    }
    const double loadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - loadStart;
    for (size_t i = 0; i < sounds.size(); ++i) {
        Host::Audio::Voice voice;
        mixer.Start(sounds[i], voice);
        mixer.SetLoops(voice, -1);
        mixer.SetPan(voice, (static_cast<float>(i) - 7.5f) / 8.0f);
        mixer.SetVolume(voice, 0.9f);
        mixer.SetPaused(voice, false);
    }

    constexpr int kBlock = 1024;
    std::vector<float> out(2 * kBlock);
    const double wallStart = WallSeconds();
    const double renderStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (long done = 0; done < static_cast<long>(kSeconds) * Host::Audio::Mixer::kRate; done += kBlock)
        mixer.Render(out.data(), kBlock);
    const double wall = WallSeconds() - wallStart;
    const double renderCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - renderStart;
    const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;

    // In real time: the device's thread mixes and the worker decodes while this one sleeps. With no
    // sound hardware (or none wanted) the device is a silent one that keeps the same pace.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (mixer.StartDevice() != Host::Audio::Result::Ok) {
        std::fprintf(stderr, "no audio device\n");
        return 1;
    }
    const ThreadTimes realStart = OtherThreads();
    std::this_thread::sleep_for(std::chrono::seconds(kRealSeconds));
    const ThreadTimes realEnd = OtherThreads();
    mixer.StopDevice();
    const double realDevice = realEnd.device - realStart.device;
    const double realWorker = realEnd.others - realStart.others;

    double decodeCpu = 0;
    for (const auto& path : paths)
        decodeCpu += DecodeOnly(path, kSeconds);

    std::printf("16 voices (8 loaded, 8 streams of %d Hz stereo Ogg Vorbis, resampled), %d s rendered offline at 48 kHz\n", kFileRate,
                kSeconds);
    std::printf("  speed                         %8.1f x real time (%.3f s wall)\n", kSeconds / wall, wall);
    std::printf("  mixer thread                  %8.2f %% of one core\n", 100.0 * renderCpu / kSeconds);
    std::printf("  stream worker (decoding)      %8.2f %% of one core\n", 100.0 * (processCpu - renderCpu) / kSeconds);
    std::printf("  mixer thread + stream worker  %8.2f %% of one core\n", 100.0 * processCpu / kSeconds);
    std::printf("  decoding only, libvorbisfile  %8.2f %% of one core (8 x %d s of the same data)\n", 100.0 * decodeCpu / kSeconds, kSeconds);
    std::printf("  in real time through the device (%s driver), %d s:\n", std::getenv("SDL_AUDIODRIVER"), kRealSeconds);
    std::printf("    device thread                %8.2f %% of one core\n", 100.0 * realDevice / kRealSeconds);
    std::printf("    stream worker                %8.2f %% of one core\n", 100.0 * realWorker / kRealSeconds);
    std::printf("    device thread + worker       %8.2f %% of one core\n", 100.0 * (realDevice + realWorker) / kRealSeconds);
    std::printf("  loading the 8 sounds          %8.3f s CPU, %zu bytes in use\n", loadCpu, mixer.BytesInUse());
    return 0;
}
