// Replays seeded allocation workloads through the engine heap (operator new), the C library's
// malloc (as glibc ships it, and with trimming off) and mimalloc, and prints ns per operation
// (median of several runs), the peak resident memory of each and how far it grew from the start.
//
// Each allocator serves a program of its own, built from this file: HeapBenchEngine (the engine's
// memory manager and the little of the platform layer it uses, nothing else of the engine),
// HeapBenchGlibc (nothing but the C library's allocator linked in) and HeapBenchMimalloc.
// HeapBench is the driver: every workload and allocator runs in a fresh child process, so that
// neither peak memory nor a replaced malloc leaks from one into another. It fails when a program
// that is there does not run to its end; "--quick" runs a twentieth of each workload once.

#if HEAP_BENCH_ENGINE
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"

#include "Host/Os/Process.h"
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if HEAP_BENCH_MIMALLOC
#include <mimalloc.h>
#endif

#if HEAP_BENCH_ENGINE
// What the memory manager calls of the engine's log and of the platform layer, for this program
// without the rest of either: messages go to standard error, fatal ones end the process, and the
// program's path is not asked for (the manager reserves the game's address space).
namespace Qel {
void Error(const char* text)
{
    std::fprintf(stderr, "Error: %s", text);
}
void Error(const std::string& text)
{
    Error(text.c_str());
}
void Warning(const char* text)
{
    std::fprintf(stderr, "Warning: %s", text);
}
void Warning(const std::string& text)
{
    Warning(text.c_str());
}
void AssertionFailed(const char* file, int line, const char* text)
{
    std::fprintf(stderr, "Assertion failed in file \"%s\", line %d:\n  %s\n", file, line, text);
    std::abort();
}
void Panic(const char* file, int line, const char* text)
{
    std::fprintf(stderr, "Panic error in file \"%s\", line %d:\n  %s\n", file, line, text);
    std::abort();
}
void StartTrackingMemoryLeaks() {}
std::string Sprintf(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}
} // namespace Qel

size_t Host::Os::ProgramPath(char*, size_t)
{
    return 0;
}

// Nor does the program start as a program on the engine's entry point does.
void Qel::Win32::ProgramStart::EndIfStarting(const char*)
{
}
void Qel::Win32::ProgramStart::EndWithoutMemorySystem(const char* what)
{
    Qel::Panic(__FILE__, __LINE__, what);
}
#endif

namespace {

struct Allocator {
    void* (*allocate)(size_t);
    void (*release)(void*);
    void* (*reallocate)(void*, size_t);
};

#if HEAP_BENCH_ENGINE
const Allocator g_allocator = {[](size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); },
                               [](void* p, size_t n) { return Qel::MemoryManager::Reallocate(p, n); }};
#elif HEAP_BENCH_MIMALLOC
const Allocator g_allocator = {[](size_t n) { return mi_malloc(n); }, [](void* p) { mi_free(p); },
                               [](void* p, size_t n) { return mi_realloc(p, n); }};
#else
const Allocator g_allocator = {[](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); },
                               [](void* p, size_t n) { return std::realloc(p, n); }};
#endif

volatile unsigned g_sink;

inline void Touch(void* p, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(p);
    std::memset(bytes, 0x5A, std::min<size_t>(size, 64));
    bytes[size - 1] = 1;
}

inline void Read(void* p)
{
    g_sink = g_sink + *static_cast<unsigned char*>(p);
}

// Random slot replaced by a block of 16 to 512 bytes; returns the operations done.
uint64_t Churn(const Allocator& a, unsigned seed, int live, int rounds)
{
    std::mt19937 random(seed);
    std::vector<std::pair<void*, size_t>> slots(live);
    for (auto& [p, size] : slots) {
        size = 16 + random() % 497;
        p = a.allocate(size);
        Touch(p, size);
    }
    for (int i = 0; i < rounds; ++i) {
        auto& [p, size] = slots[random() % live];
        Read(p);
        a.release(p);
        size = 16 + random() % 497;
        p = a.allocate(size);
        Touch(p, size);
    }
    for (auto& [p, size] : slots)
        a.release(p);
    return 2ull * (live + rounds);
}

uint64_t SmallChurn(const Allocator& a, int divisor)
{
    return Churn(a, 1, 10000, 1000000 / divisor);
}

// Log-uniform sizes from 16 bytes to 64 KiB, 1M operations (over divisor) over 4096 slots.
uint64_t Mixed(const Allocator& a, unsigned seed, int divisor)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> exponent(4.0, 16.0);
    std::vector<std::pair<void*, size_t>> slots(4096, {nullptr, 0});
    uint64_t ops = 0;
    for (int i = 0; i < 1000000 / divisor; ++i) {
        auto& [p, size] = slots[random() % slots.size()];
        if (p) {
            Read(p);
            a.release(p);
            p = nullptr;
        } else {
            size = static_cast<size_t>(std::exp2(exponent(random)));
            p = a.allocate(size);
            Touch(p, size);
        }
        ++ops;
    }
    for (auto& [p, size] : slots) {
        if (p)
            a.release(p);
    }
    return ops;
}

// Strings growing by appends and vectors growing by doubling, interleaved, through realloc.
uint64_t Growth(const Allocator& a, unsigned seed, int divisor)
{
    std::mt19937 random(seed);
    uint64_t ops = 0;
    for (int round = 0; round < std::max(1, 20 / divisor); ++round) {
        struct Buffer {
            void* p;
            size_t size;
            size_t limit;
            bool doubling;
        };
        std::vector<Buffer> buffers(1000);
        for (Buffer& b : buffers) {
            b.doubling = random() % 2;
            b.size = 16;
            b.limit = b.doubling ? 65536 : 1024 + random() % 4096;
            b.p = a.allocate(b.size);
            Touch(b.p, b.size);
            ++ops;
        }
        bool growing = true;
        while (growing) {
            growing = false;
            for (Buffer& b : buffers) {
                if (b.size >= b.limit)
                    continue;
                growing = true;
                const size_t newSize = b.doubling ? b.size * 2 : b.size + 8 + random() % 57;
                b.p = a.reallocate(b.p, newSize);
                static_cast<unsigned char*>(b.p)[newSize - 1] = 1;
                b.size = newSize;
                ++ops;
            }
        }
        for (Buffer& b : buffers) {
            a.release(b.p);
            ++ops;
        }
    }
    return ops;
}

// Many small objects made at once and freed at once, as a level load and unload.
uint64_t Burst(const Allocator& a, int divisor)
{
    std::mt19937 random(4);
    std::vector<void*> objects(200000 / divisor);
    uint64_t ops = 0;
    for (int round = 0; round < 5; ++round) {
        for (void*& p : objects) {
            const size_t size = 16 + random() % 113;
            p = a.allocate(size);
            Touch(p, size);
        }
        for (void* p : objects)
            a.release(p);
        ops += 2 * objects.size();
    }
    return ops;
}

uint64_t OneMixed(const Allocator& a, int divisor)
{
    return Mixed(a, 2, divisor);
}

uint64_t OneGrowth(const Allocator& a, int divisor)
{
    return Growth(a, 3, divisor);
}

// One workload on each of Threads threads at once, each with a seed of its own from firstSeed on;
// the operations of all.
template <int Threads>
uint64_t OnThreads(const Allocator& a, unsigned firstSeed, int divisor, uint64_t (*work)(const Allocator&, unsigned, int))
{
    std::vector<std::thread> threads;
    std::vector<uint64_t> ops(Threads);
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&a, &ops, t, firstSeed, divisor, work] { ops[t] = work(a, firstSeed + t, divisor); });
    for (std::thread& thread : threads)
        thread.join();
    uint64_t total = 0;
    for (uint64_t n : ops)
        total += n;
    return total;
}

template <int Threads>
uint64_t ThreadedChurn(const Allocator& a, int divisor)
{
    return OnThreads<Threads>(a, 10, divisor, [](const Allocator& each, unsigned seed, int share) {
        return Churn(each, seed, 10000, 500000 / share);
    });
}

uint64_t FourMixed(const Allocator& a, int divisor)
{
    return OnThreads<4>(a, 30, divisor, &Mixed);
}

uint64_t FourGrowth(const Allocator& a, int divisor)
{
    return OnThreads<4>(a, 40, divisor, &Growth);
}

// Four threads in a ring: each makes blocks of 16 to 512 bytes and hands them on in batches to the
// next, which frees them, so that every block is freed by another thread than the one that made it.
uint64_t RingFrees(const Allocator& a, int divisor)
{
    constexpr int Threads = 4;
    const int BlocksEach = 250000 / divisor;
    constexpr size_t Batch = 64;
    struct Mailbox {
        std::mutex lock;
        std::vector<std::vector<void*>> batches;
    };
    std::vector<Mailbox> mailboxes(Threads);
    std::atomic<int> freed{0};
    auto work = [&](int t) {
        std::mt19937 random(20 + t);
        std::vector<void*> batch, handed;
        std::vector<std::vector<void*>> taken;
        auto drain = [&] {
            {
                std::lock_guard<std::mutex> hold(mailboxes[t].lock);
                taken.swap(mailboxes[t].batches);
            }
            for (std::vector<void*>& blocks : taken) {
                for (void* p : blocks) {
                    Read(p);
                    a.release(p);
                }
                freed.fetch_add(int(blocks.size()), std::memory_order_relaxed);
            }
            taken.clear();
        };
        for (int i = 0; i < BlocksEach; ++i) {
            const size_t size = 16 + random() % 497;
            void* p = a.allocate(size);
            Touch(p, size);
            batch.push_back(p);
            if (batch.size() == Batch || i + 1 == BlocksEach) {
                {
                    std::lock_guard<std::mutex> hold(mailboxes[(t + 1) % Threads].lock);
                    mailboxes[(t + 1) % Threads].batches.push_back(std::move(batch));
                }
                batch = {};
                batch.reserve(Batch);
                drain();
            }
        }
        while (freed.load(std::memory_order_relaxed) < Threads * BlocksEach) {
            drain();
            std::this_thread::yield();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();
    return 2ull * Threads * BlocksEach;
}

struct Workload {
    const char* name;
    uint64_t (*run)(const Allocator&, int divisor); // the work over divisor
};

const Workload g_workloads[] = {
    {"small churn 16-512 B, 10k live", &SmallChurn},
    {"mixed sizes to 64 KiB, 1M ops", &OneMixed},
    {"string/vector growth (realloc)", &OneGrowth},
    {"level-load burst, freed at once", &Burst},
    {"small churn, 2 threads", &ThreadedChurn<2>},
    {"small churn, 4 threads", &ThreadedChurn<4>},
    {"4 threads freeing each other's blocks", &RingFrees},
    {"mixed sizes, 4 threads", &FourMixed},
    {"string/vector growth, 4 threads", &FourGrowth},
};

constexpr int Runs = 5;
// "--quick": one run of a twentieth of each workload in one round, so that the program runs to its
// end in moments; its figures are not judged.
constexpr int QuickDivisor = 20;

double Seconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// In the child: runs the workload several times and prints the median wall-clock and processor
// time per operation (the latter is steadier on a busy machine).
int RunChild(int workload, bool quick)
{
    // What the process holds before the workload: its program and libraries, and the allocator's
    // own set-up. The engine's program loads the platform's libraries with the engine, which the
    // rivals' programs do not, so the peaks compare fairly only next to this.
    long startKiB = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long pages = 0, resident = 0;
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) == 2)
            startKiB = resident * (::sysconf(_SC_PAGESIZE) / 1024);
        std::fclose(statm);
    }
    std::vector<double> wall, cpu;
    const int runs = quick ? 1 : Runs;
    for (int run = 0; run < runs; ++run) {
        const double wall0 = Seconds(CLOCK_MONOTONIC), cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const uint64_t ops = g_workloads[workload].run(g_allocator, quick ? QuickDivisor : 1);
        wall.push_back((Seconds(CLOCK_MONOTONIC) - wall0) * 1e9 / double(ops));
        cpu.push_back((Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1e9 / double(ops));
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%.2f %.2f %ld\n", wall[runs / 2], cpu[runs / 2], startKiB);
    return 0;
}

#if HEAP_BENCH_DRIVER

struct Result {
    bool ok = false;
    bool missing = false; // the rival's program is not built here
    double nsPerOp = 0;
    double cpuNsPerOp = 0;
    long peakKiB = 0;
    long startKiB = 0;
};

// One row of the table: a program and its extra argument.
struct Rival {
    std::string name;
    std::string program;
    const char* option;
};

Result RunInChild(const Rival& rival, int workload, bool quick)
{
    Result r;
    if (::access(rival.program.c_str(), X_OK) != 0) {
        r.missing = true;
        return r;
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        const std::string w = std::to_string(workload);
        const char* program = rival.program.c_str();
        ::execl(program, program, "--run", w.c_str(), rival.option, quick ? "--quick" : "", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char buffer[64] = {};
    ssize_t got = 0, n;
    while ((n = ::read(pipeEnds[0], buffer + got, sizeof(buffer) - 1 - size_t(got))) > 0)
        got += n;
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    char* rest = nullptr;
    r.nsPerOp = std::strtod(buffer, &rest);
    r.cpuNsPerOp = std::strtod(rest, &rest);
    r.startKiB = std::strtol(rest, nullptr, 10);
    r.peakKiB = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.nsPerOp > 0;
    return r;
}

template <class Field>
double Median(const std::vector<Result>& results, Field field)
{
    std::vector<double> values;
    for (const Result& r : results)
        values.push_back(double(field(r)));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int RunDriver(int argc, char** argv)
{
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    std::vector<Rival> rivals = {
        {"engine", (folder / "HeapBenchEngine").string(), ""},
        {"glibc", (folder / "HeapBenchGlibc").string(), ""},
        {"glibc, no trim", (folder / "HeapBenchGlibc").string(), "--no-trim"},
        {"mimalloc", (folder / "HeapBenchMimalloc").string(), ""},
    };
    int rounds = 3;
    bool quick = false;
    std::vector<int> workloads;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
            rounds = 1;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--workload") == 0 && i + 1 < argc) {
            workloads.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc) {
            // Another build of the engine's program in the first row, against which the others are compared.
            rivals[0].program = argv[++i];
        } else if (std::strcmp(argv[i], "--also") == 0 && i + 2 < argc) {
            // Another build of the engine's program (or any program of this file), for a side-by-side run.
            rivals.push_back({argv[i + 1], argv[i + 2], ""});
            i += 2;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--quick] [--rounds N] [--workload INDEX]... [--engine PROGRAM] [--also NAME PROGRAM]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (workloads.empty()) {
        for (int w = 0; w < int(std::size(g_workloads)); ++w)
            workloads.push_back(w);
    }
    std::printf("%d rounds, the allocators taking turns in each; every figure is the median over the rounds of\n"
                "a child process's median of %d runs, each ratio the median of the rounds' ratios. Growth: peak\n"
                "resident memory less the resident memory at the workload's start (the program, its libraries\n"
                "and the allocator's set-up).\n",
                rounds, Runs);
    bool failed = false;
    for (int w : workloads) {
        if (w < 0 || w >= int(std::size(g_workloads)))
            continue;
        std::vector<std::vector<Result>> results(rivals.size());
        for (int round = 0; round < rounds; ++round) {
            for (size_t r = 0; r < rivals.size(); ++r)
                results[r].push_back(RunInChild(rivals[r], w, quick));
        }
        std::printf("\n%-34s %9s %9s %9s %9s %9s   %s\n", g_workloads[w].name, "wall ns", "cpu ns", "start MiB",
                    "peak MiB", "grown MiB", "engine / this (wall, cpu; median of each round's)");
        std::vector<double> cpu(rivals.size(), 0), wall(rivals.size(), 0);
        for (size_t r = 0; r < rivals.size(); ++r) {
            std::printf("  %-32s", rivals[r].name.c_str());
            const std::vector<Result>& all = results[r];
            if (!std::all_of(all.begin(), all.end(), [](const Result& x) { return x.ok; })) {
                std::printf(" %9s\n", "-");
                // A program that is there but did not run to its end fails the benchmark.
                failed = failed || std::any_of(all.begin(), all.end(), [](const Result& x) { return !x.ok && !x.missing; });
                continue;
            }
            wall[r] = Median(all, [](const Result& x) { return x.nsPerOp; });
            cpu[r] = Median(all, [](const Result& x) { return x.cpuNsPerOp; });
            const double start = Median(all, [](const Result& x) { return x.startKiB; }) / 1024.0;
            const double peak = Median(all, [](const Result& x) { return x.peakKiB; }) / 1024.0;
            const double grown = Median(all, [](const Result& x) { return x.peakKiB - x.startKiB; }) / 1024.0;
            std::printf(" %9.1f %9.1f %9.1f %9.1f %9.1f", wall[r], cpu[r], start, peak, grown);
            if (r > 0 && wall[0] > 0) {
                // Ratios of the runs next to each other in time, whose machine load was alike.
                std::vector<Result> ratios;
                for (int round = 0; round < rounds; ++round)
                    ratios.push_back({true, false, results[0][round].nsPerOp / all[round].nsPerOp,
                                      results[0][round].cpuNsPerOp / all[round].cpuNsPerOp, 0, 0});
                std::printf("   %5.2f, %5.2f", Median(ratios, [](const Result& x) { return x.nsPerOp; }),
                            Median(ratios, [](const Result& x) { return x.cpuNsPerOp; }));
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return failed ? 1 : 0;
}

#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--run") == 0) {
        // glibc as shipped gives memory back above 128 KiB of free top; "--no-trim" keeps it.
        if (argc >= 4 && std::strcmp(argv[3], "--no-trim") == 0)
            ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
#if HEAP_BENCH_ENGINE
        // As the engine's entry point does: "Common" becomes the default heap.
        Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                       Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
#endif
        return RunChild(std::atoi(argv[2]), argc >= 5 && std::strcmp(argv[4], "--quick") == 0);
    }
#if HEAP_BENCH_DRIVER
    return RunDriver(argc, argv);
#else
    std::fprintf(stderr, "%s: run by HeapBench\n", argv[0]);
    return 1;
#endif
}
