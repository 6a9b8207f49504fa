// Decoding PNG files into memory textures against libpng's simplified API decoding the same files
// into the same layout (blue, green, red, with alpha when the file has alpha or transparency).
// The set: every colour type and bit depth, with and without transparency, plain and interlaced, at
// three sizes (icons, sprites, backgrounds); folders named on the command line add the PNG files
// found in them. Speed is file megabytes decoded per second, the best of the passes.
//
// Each side runs in a child process of its own each round, so that neither side's heap state
// weighs on the other; the sides take turns to go first. A child's first pass only warms up: in a
// forked process it would pay for copying every page of the parent's heaps it writes to.
// libpng allocates with malloc on both sides (the engine's operator new owns only the C++ heap):
// glibc's trimming and mapping thresholds are fixed up front, so that neither side pays for
// returning memory to the system and faulting it in again for every file.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/PyraSources/Common/MemoryTexture.h"
#include "tests/Support/PngSet.h"
#include "BenchQuick.h"

#include <png.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Qel;

namespace {

const int Rounds = Bench::Scaled(5, 1);
const int PassesPerProcess = Bench::Scaled(3, 1);

struct File {
    std::vector<uint8_t> bytes;
    int kind = 0; // colour type, for the breakdown
};

struct Set {
    std::string name;
    std::vector<File> files;
    size_t bytes = 0;
};

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool DecodeWithEngine(const File& file)
{
    MemoryTexture image;
    return image.TryLoad(file.bytes.data(), file.bytes.size(), ImagePNG).empty();
}

bool DecodeWithSimplifiedApi(const File& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.bytes.data(), file.bytes.size()))
        return false;
    image.format = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    void* pixels = std::malloc(PNG_IMAGE_SIZE(image));
    const bool ok = pixels && png_image_finish_read(&image, nullptr, pixels, 0, nullptr);
    std::free(pixels);
    png_image_free(&image);
    return ok;
}

// Seconds for each set and, for the first set, for each colour type.
constexpr int Kinds = 7;
struct Pass {
    std::vector<double> sets;
    double kinds[Kinds] = {};
};

template <typename Decode>
Pass Run(const std::vector<Set>& sets, Decode decode)
{
    Pass pass;
    for (size_t s = 0; s < sets.size(); ++s) {
        double total = 0;
        for (const File& file : sets[s].files) {
            const double start = Now();
            decode(file);
            const double seconds = Now() - start;
            total += seconds;
            if (s == 0)
                pass.kinds[file.kind] += seconds;
        }
        pass.sets.push_back(total);
    }
    return pass;
}

void KeepBest(Pass& best, const Pass& round)
{
    if (best.sets.empty()) {
        best = round;
        return;
    }
    for (size_t i = 0; i < best.sets.size(); ++i)
        best.sets[i] = std::min(best.sets[i], round.sets[i]);
    for (int k = 0; k < Kinds; ++k)
        best.kinds[k] = std::min(best.kinds[k], round.kinds[k]);
}

// One side's pass, in a child process of its own.
template <typename Decode>
Pass RunAlone(const std::vector<Set>& sets, Decode decode)
{
    int channel[2];
    if (pipe(channel) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        // A pass to warm up (first touches of copied pages, caches), then the best of a few.
        Run(sets, decode);
        Pass pass;
        for (int i = 0; i < PassesPerProcess; ++i)
            KeepBest(pass, Run(sets, decode));
        (void)!write(channel[1], pass.sets.data(), pass.sets.size() * sizeof(double));
        (void)!write(channel[1], pass.kinds, sizeof pass.kinds);
        _exit(0);
    }
    Pass pass;
    pass.sets.resize(sets.size());
    (void)!read(channel[0], pass.sets.data(), pass.sets.size() * sizeof(double));
    (void)!read(channel[0], pass.kinds, sizeof pass.kinds);
    waitpid(child, nullptr, 0);
    close(channel[0]);
    close(channel[1]);
    return pass;
}

Set Generated(int w, int h, const char* what)
{
    Set set;
    set.name = std::to_string(w) + "x" + std::to_string(h) + " " + what;
    size_t matching = 0, total = 0;
    for (QelTest::PngFile& png : QelTest::MakePngSet(w, h, uint32_t(w * 31 + h))) {
        MemoryTexture image;
        if (image.TryLoad(png.file.data(), png.file.size(), ImagePNG).empty() &&
            image.GetLevelSize(0) == int(png.expected.size()) &&
            std::equal(png.expected.begin(), png.expected.end(), image.GetLevelData(0)))
            ++matching;
        ++total;
        set.bytes += png.file.size();
        set.files.push_back({std::move(png.file), png.colourType});
    }
    if (matching != total)
        std::printf("  %s: only %zu of %zu files decode to their expected pixels\n", set.name.c_str(), matching,
                    total);
    return set;
}

// The PNG files under a folder that both decoders take.
Set Found(const std::string& folder)
{
    Set set;
    set.name = folder;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->path().extension() != ".png")
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        File file;
        file.bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (file.bytes.size() < 8 || !DecodeWithEngine(file) || !DecodeWithSimplifiedApi(file))
            continue;
        set.bytes += file.bytes.size();
        set.files.push_back(std::move(file));
    }
    return set;
}

const char* KindName(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return "grey";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey+alpha";
    case PNG_COLOR_TYPE_RGB: return "rgb";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "rgba";
    default: return "palette";
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Same thresholds for both processes: no trimming and no fresh mappings per file.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // As the engine's entry point does: the default heap for everything that follows.
    MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4, HeapFlagMayReduce | HeapFlagBestFit | HeapFlagQuiet, 20);

    std::vector<Set> sets;
    sets.push_back(Generated(640, 480, "backgrounds"));
    sets.push_back(Generated(128, 128, "sprites"));
    sets.push_back(Generated(24, 24, "icons"));
    for (int i = 1; i < argc; ++i)
        sets.push_back(Found(argv[i]));

    Pass engine, simplified;
    for (int round = 0; round < Rounds; ++round) {
        // Each side in a process of its own, taking turns to go first.
        if (round % 2 == 0)
            KeepBest(simplified, RunAlone(sets, DecodeWithSimplifiedApi));
        KeepBest(engine, RunAlone(sets, DecodeWithEngine));
        if (round % 2 == 1)
            KeepBest(simplified, RunAlone(sets, DecodeWithSimplifiedApi));
    }

    std::printf("PNG decoding, file MB/s, best of %d rounds of %d passes: memory texture | simplified API | ratio\n",
                Rounds, PassesPerProcess);
    double engineTotal = 0, simplifiedTotal = 0;
    size_t bytesTotal = 0;
    for (size_t s = 0; s < sets.size(); ++s) {
        const double mb = double(sets[s].bytes) / 1e6;
        std::printf("  %-36s %5zu files %8.2f MB  %8.1f | %8.1f | %.2fx\n", sets[s].name.c_str(),
                    sets[s].files.size(), mb, mb / engine.sets[s], mb / simplified.sets[s],
                    simplified.sets[s] / engine.sets[s]);
        engineTotal += engine.sets[s];
        simplifiedTotal += simplified.sets[s];
        bytesTotal += sets[s].bytes;
    }
    std::printf("  %-36s %25.1f | %8.1f | %.2fx\n", "all", double(bytesTotal) / 1e6 / engineTotal,
                double(bytesTotal) / 1e6 / simplifiedTotal, simplifiedTotal / engineTotal);
    std::printf("  %s by colour type (seconds per pass, ratio):\n", sets[0].name.c_str());
    for (int kind : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_GRAY_ALPHA,
                     PNG_COLOR_TYPE_RGB_ALPHA})
        std::printf("    %-12s %8.2f ms | %8.2f ms | %.2fx\n", KindName(kind), 1000 * engine.kinds[kind],
                    1000 * simplified.kinds[kind], simplified.kinds[kind] / engine.kinds[kind]);
    return 0;
}
