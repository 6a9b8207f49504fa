// Playing a 640x480 Theora clip into a movie texture: frames per second of decoding, converting
// and uploading, on the caller's thread and with the decoding thread ahead of it, against the
// same decode with libtheora alone (no conversion, no upload), measured in a process of its own
// so that neither side's heap state weighs on the other. libtheora allocates with malloc in both:
// glibc's trimming and mapping thresholds are fixed up front so that recreating decoders for
// each pass costs both sides the same.

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/YCbCrConversion.h"
#include "QelEngine/Common/TheoraDecoder.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Platforms/Win32/Win32MovieTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"
#include "tests/QelEngine/Common/TempFolder.h"
#include "tests/Support/TheoraClip.h"

#include "Host/Gpu/Device.h"

#include "BenchSupport.h"
#include "BenchQuick.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qel;

namespace {

constexpr int Width = 640, Height = 480;
constexpr int Frames = 120;
const int Rounds = Bench::Scaled(3, 1);

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Moving gradients, a moving disc and some grain: content a real clip would have.
std::vector<uint8_t> MakeClip()
{
    QelTest::ClipOptions options;
    options.width = Width;
    options.height = Height;
    options.frames = Frames;
    options.quality = 40;
    return QelTest::EncodeTheoraClip(options, [](int f, int x, int y) {
        const int cx = 100 + f * 4, cy = 240;
        const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 80 * 80;
        const uint32_t grain = uint32_t(x * 7919 + y * 104729 + f * 1299709) * 2654435761u >> 28;
        return QelTest::YCbCr{uint8_t(disc ? 200 : 40 + (x + y + f * 3) % 160 + grain),
                              uint8_t(128 + (x - f) % 64 - 32), uint8_t(disc ? 200 : 128 + y % 48 - 24)};
    });
}

// The reference: libogg and libtheora straight, frames decoded and their buffers fetched.
double DecodeWithLibtheoraAlone(const std::vector<uint8_t>& clip, int& frames)
{
    double best = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        const double start = Now();
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        ogg_stream_state stream;
        bool streamReady = false;
        th_info info;
        th_comment comment;
        th_info_init(&info);
        th_comment_init(&comment);
        th_setup_info* setup = nullptr;
        th_dec_ctx* decoder = nullptr;
        frames = 0;
        size_t position = 0;
        ogg_page page;
        ogg_packet packet;
        for (;;) {
            if (ogg_sync_pageout(&sync, &page) != 1) {
                if (position >= clip.size())
                    break;
                const size_t n = std::min<size_t>(4096, clip.size() - position);
                std::memcpy(ogg_sync_buffer(&sync, long(n)), clip.data() + position, n);
                ogg_sync_wrote(&sync, long(n));
                position += n;
                continue;
            }
            if (!streamReady) {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                streamReady = true;
            }
            ogg_stream_pagein(&stream, &page);
            while (ogg_stream_packetout(&stream, &packet) == 1) {
                if (!decoder) {
                    if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                        continue;
                    decoder = th_decode_alloc(&info, setup);
                    int level = 0;
                    th_decode_ctl(decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
                }
                ogg_int64_t granule;
                if (th_decode_packetin(decoder, &packet, &granule) >= 0) {
                    th_ycbcr_buffer buffer;
                    th_decode_ycbcr_out(decoder, buffer);
                    ++frames;
                }
            }
        }
        th_decode_free(decoder);
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (streamReady)
            ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
        best = std::min(best, Now() - start);
    }
    return best;
}

class NoHost final : public Host::Gpu::SurfaceHost {
public:
    Host::Gpu::Size ClientSize() const override { return {64, 64}; }
    void ShowFrame(const uint32_t*, int, int) override {}
};

struct Playback {
    double seconds = 1e9;
    double mainSeconds = 1e9; // the calling thread's time inside Update
    int frames = 0;
};

// Plays the whole clip with one frame's time per update, as fast as frames come: decoding ahead,
// each update first waits until the decoding thread has the next frame ready (a game never
// waits; here the wait measures how fast the two threads together deliver frames).
Playback Play(const std::string& file, Win32::MovieTexture::Decoding decoding)
{
    Playback best;
    for (int round = 0; round < Rounds; ++round) {
        const double start = Now();
        Win32::MovieTexture movie(file, false, decoding);
        double inUpdate = 0.0;
        while (!movie.IsFinished()) {
            movie.WaitForDecoder(1);
            const double before = Now();
            movie.Update(40);
            inUpdate += Now() - before;
        }
        const double seconds = Now() - start;
        // The last update of a movie that ends uploads its last frame once more: not a frame.
        if (seconds < best.seconds)
            best = {seconds, inUpdate, std::min(movie.GetFramesUploaded(), Frames)};
    }
    return best;
}

// The engine's decoder through the bundle system, without conversion or upload.
double DecodeOnly(const std::string& file)
{
    double best = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        const double start = Now();
        FileStream stream(file, 5);
        TheoraDecoder decoder(stream);
        int frames = 0;
        while (decoder.DecodeNextFrame())
            ++frames;
        best = std::min(best, (Now() - start) / std::max(frames, 1));
    }
    return best;
}

double ConvertOnly(const std::string& file)
{
    FileStream stream(file, 5);
    TheoraDecoder decoder(stream);
    decoder.DecodeNextFrame();
    std::vector<uint32_t> pixels(size_t(Width * Height));
    const double start = Now();
    const int Repeats = Bench::Scaled(200, 2);
    bool converted = true;
    for (int i = 0; i < Repeats; ++i)
        converted = ConvertYCbCrToArgb(decoder.GetFrame(), reinterpret_cast<uint8_t*>(pixels.data()), Width * 4) && converted;
    const double seconds = (Now() - start) / Repeats;
    if (!converted) {
        std::fprintf(stderr, "MovieBench: the clip's first frame can't be converted\n");
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main()
{
    // Same thresholds for both processes: no trimming and no fresh mappings per decoder.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    Bench::CreateDefaultHeap();
    const std::vector<uint8_t> clip = MakeClip();

    // The reference runs first, alone in a child process.
    int channel[2];
    if (pipe(channel) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        int frames = 0;
        const double seconds = DecodeWithLibtheoraAlone(clip, frames);
        const double result[2] = {seconds, double(frames)};
        (void)!write(channel[1], result, sizeof result);
        _exit(0);
    }
    double reference[2] = {0, 0};
    (void)!read(channel[0], reference, sizeof reference);
    waitpid(child, nullptr, 0);

    Bench::Window window(64, 64);
    NoHost host;
    DX8Renderer renderer;
    Bench::StartRenderer(window, renderer, host);
    QelTest::TempFolder folder;
    folder.Write("clip.ogv", QelTest::AsString(clip));
    BundleSystem::Instance().MountPlainBundle(folder.Path());

    const Playback caller = Play("clip.ogv", Win32::MovieTexture::Decoding::OnCaller);
    const Playback ahead = Play("clip.ogv", Win32::MovieTexture::Decoding::Ahead);
    const double decode = DecodeOnly("clip.ogv");
    const double convert = ConvertOnly("clip.ogv");

    const double referenceFps = reference[1] / reference[0];
    const double callerFps = caller.frames / caller.seconds;
    const double aheadFps = ahead.frames / ahead.seconds;
    std::printf("%dx%d Theora clip, %d frames, %zu kB; best of %d passes\n", Width, Height, Frames, clip.size() / 1024,
                Rounds);
    std::printf("  libtheora alone (decode only, own process)  %7.1f frames/s\n", referenceFps);
    std::printf("  movie texture, decoding on the caller       %7.1f frames/s (%.2fx libtheora alone), "
                "decode + convert + upload\n",
                callerFps, callerFps / referenceFps);
    std::printf("  movie texture, decoding ahead               %7.1f frames/s (%.2fx libtheora alone), "
                "game thread %.2f ms per frame\n",
                aheadFps, aheadFps / referenceFps, 1000.0 * ahead.mainSeconds / ahead.frames);
    std::printf("  the engine's decoder alone                  %7.2f ms per frame (libtheora alone %.2f ms)\n",
                1000.0 * decode, 1000.0 * reference[0] / reference[1]);
    std::printf("  Y'CbCr to ARGB conversion alone             %7.2f ms per frame\n", 1000.0 * convert);
    if (caller.frames != Frames || ahead.frames != Frames || int(reference[1]) != Frames)
        std::printf("  (frames shown: %d on the caller, %d ahead, %d alone)\n", caller.frames, ahead.frames,
                    int(reference[1]));
    RendererSubsystem::Set(nullptr);
    renderer.DestroyAllRenderContexts();
    GameRenderWindowSubsystem::Set(nullptr);
    return 0;
}
