#pragma once
// What the benchmarks share: the engine's default heap, a window of a fixed size for the headless
// device, the renderer started on a host, the median of timings and pictures written as PNG files.
// Their data folders, tilesets, scene libraries and caves come from tests/Support/StageFolder.h.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"

#include "Host/Gpu/SurfaceHost.h"

#include "tests/QelEngine/PyraSources/SizedRenderWindow.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace Bench {

// The benchmark runs in its own folder, where the build's relative paths start.
inline void EnterProgramFolder()
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::current_path(self.parent_path());
}

// As the engine's entry point does: the default heap for everything that follows.
inline void CreateDefaultHeap()
{
    Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                   Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
}

using Window = Qel::Testing::SizedRenderWindow;

// A headless surface of a fixed size that keeps no frame: the device draws into its own target
// and the benchmark reads back what it needs.
class DiscardingHost final : public Host::Gpu::SurfaceHost {
public:
    DiscardingHost(int width, int height) : m_size{width, height} {}
    Host::Gpu::Size ClientSize() const override { return m_size; }
    bool TakesFrames() const override { return false; }
    void ShowFrame(const uint32_t*, int, int) override {}

private:
    Host::Gpu::Size m_size;
};

// Makes window the game's window and renderer, drawing into host, the process's renderer.
inline Qel::RenderContext* StartRenderer(Window& window, Qel::DX8Renderer& renderer, Host::Gpu::SurfaceHost& host)
{
    Qel::GameRenderWindowSubsystem::Set(&window);
    renderer.Initialize();
    Qel::RenderContext* context = renderer.CreateRenderContext(&host, false);
    renderer.SetRenderContext(context);
    Qel::RendererSubsystem::Set(&renderer);
    return context;
}

// Milliseconds on the steady clock.
inline double WallMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// With QEL_PERF_CONTROL naming the control pipe of a profiler started paused (perf record
// --control fifo:PIPE -D -1), the profile covers what lies between "enable" and "disable".
inline void Profiler(const char* command)
{
    if (const char* pipe = std::getenv("QEL_PERF_CONTROL"))
        if (FILE* control = std::fopen(pipe, "w")) {
            std::fprintf(control, "%s\n", command);
            std::fclose(control);
            // With QEL_PERF_ACK naming the profiler's answer pipe (--control fifo:PIPE,ACK), the
            // frame waits until the profiler has done it.
            if (const char* ack = std::getenv("QEL_PERF_ACK"))
                if (FILE* answer = std::fopen(ack, "r")) {
                    char line[16];
                    (void)std::fgets(line, sizeof line, answer);
                    std::fclose(answer);
                }
        }
}

// Processor time of the calling thread, in milliseconds.
inline double ThreadMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Processor time of the whole process, every thread of it, in milliseconds.
inline double ProcessMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// Page faults the calling thread has taken so far that needed no reading from the disk (a page
// brought into memory at its first touch).
inline long ThreadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The machine's load average over the last minute, to print beside figures taken on a shared
// machine; -1 where the system does not tell.
inline double LoadAverage()
{
    double load = -1.0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(file);
    }
    return load;
}

// An RGBA PNG of width x height pixels given as 0xAARRGGBB, row by row.
inline void WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb[size_t(y * width + x)];
            row[size_t(x) * 4 + 0] = uint8_t(p >> 16);
            row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(p);
            row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

} // namespace Bench
