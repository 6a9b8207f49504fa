// Replays seeded allocation workloads through the engine heap (operator new), the C library's
// malloc and mimalloc, and prints ns per operation (median of several runs) and the peak
// resident memory of each. Every workload and allocator runs in a fresh child process so that
// peak memory is its own.

#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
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

namespace {

// The C library's own allocator, looked up in the C library itself: mimalloc, linked into this
// program, takes over the process's malloc (and its __libc_ aliases).
struct CLibrary {
    void* (*malloc)(size_t);
    void (*free)(void*);
    void* (*realloc)(void*, size_t);
};

const CLibrary& C()
{
    static const CLibrary c = [] {
        void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        CLibrary r{};
        if (libc) {
            r.malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(libc, "malloc"));
            r.free = reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"));
            r.realloc = reinterpret_cast<void* (*)(void*, size_t)>(dlsym(libc, "realloc"));
        }
        if (!r.malloc || !r.free || !r.realloc) {
            std::fprintf(stderr, "the C library's allocator was not found\n");
            std::exit(1);
        }
        return r;
    }();
    return c;
}

struct Allocator {
    const char* name;
    void* (*allocate)(size_t);
    void (*release)(void*);
    void* (*reallocate)(void*, size_t);
};

const Allocator g_allocators[] = {
    {"engine", [](size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); },
     [](void* p, size_t n) { return Qel::MemoryManager::Reallocate(p, n); }},
    {"glibc", [](size_t n) { return C().malloc(n); }, [](void* p) { C().free(p); },
     [](void* p, size_t n) { return C().realloc(p, n); }},
#if HEAP_BENCH_MIMALLOC
    {"mimalloc", [](size_t n) { return mi_malloc(n); }, [](void* p) { mi_free(p); },
     [](void* p, size_t n) { return mi_realloc(p, n); }},
#endif
};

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

uint64_t SmallChurn(const Allocator& a)
{
    return Churn(a, 1, 10000, 1000000);
}

// Log-uniform sizes from 16 bytes to 64 KiB, 1M operations over 4096 slots.
uint64_t Mixed(const Allocator& a)
{
    std::mt19937 random(2);
    std::uniform_real_distribution<double> exponent(4.0, 16.0);
    std::vector<std::pair<void*, size_t>> slots(4096, {nullptr, 0});
    uint64_t ops = 0;
    for (int i = 0; i < 1000000; ++i) {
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
uint64_t Growth(const Allocator& a)
{
    std::mt19937 random(3);
    uint64_t ops = 0;
    for (int round = 0; round < 20; ++round) {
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
uint64_t Burst(const Allocator& a)
{
    std::mt19937 random(4);
    std::vector<void*> objects(200000);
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

template <int Threads>
uint64_t ThreadedChurn(const Allocator& a)
{
    std::vector<std::thread> threads;
    std::vector<uint64_t> ops(Threads);
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&a, &ops, t] { ops[t] = Churn(a, 10 + t, 10000, 500000); });
    for (std::thread& thread : threads)
        thread.join();
    uint64_t total = 0;
    for (uint64_t n : ops)
        total += n;
    return total;
}

struct Workload {
    const char* name;
    uint64_t (*run)(const Allocator&);
};

const Workload g_workloads[] = {
    {"small churn 16-512 B, 10k live", &SmallChurn},
    {"mixed sizes to 64 KiB, 1M ops", &Mixed},
    {"string/vector growth (realloc)", &Growth},
    {"level-load burst, freed at once", &Burst},
    {"small churn, 2 threads", &ThreadedChurn<2>},
    {"small churn, 4 threads", &ThreadedChurn<4>},
};

constexpr int Runs = 5;

double Seconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// In the child: runs the workload several times and prints the median wall-clock and processor
// time per operation (the latter is steadier on a busy machine).
int RunChild(int workload, int allocator)
{
#if HEAP_BENCH_MIMALLOC
    if (allocator == 1 && reinterpret_cast<void*>(C().malloc) == reinterpret_cast<void*>(&mi_malloc))
        return 1;
#endif
    std::vector<double> wall, cpu;
    for (int run = 0; run < Runs; ++run) {
        const double wall0 = Seconds(CLOCK_MONOTONIC), cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const uint64_t ops = g_workloads[workload].run(g_allocators[allocator]);
        wall.push_back((Seconds(CLOCK_MONOTONIC) - wall0) * 1e9 / double(ops));
        cpu.push_back((Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1e9 / double(ops));
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%.2f %.2f\n", wall[Runs / 2], cpu[Runs / 2]);
    return 0;
}

struct Result {
    double nsPerOp = 0;
    double cpuNsPerOp = 0;
    long peakKiB = 0;
};

Result RunInChild(const char* self, int workload, int allocator)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        const std::string w = std::to_string(workload), a = std::to_string(allocator);
        ::execl(self, self, "--run", w.c_str(), a.c_str(), static_cast<char*>(nullptr));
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
    Result r;
    char* rest = nullptr;
    r.nsPerOp = std::strtod(buffer, &rest);
    r.cpuNsPerOp = std::strtod(rest, nullptr);
    r.peakKiB = usage.ru_maxrss;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    // As the engine's entry point does: "Common" becomes the default heap.
    Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                   Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0)
        return RunChild(std::atoi(argv[2]), std::atoi(argv[3]));

    const int allocators = int(std::size(g_allocators));
    std::printf("median of %d runs; wall ns/op | processor ns/op | peak resident MiB\n", Runs);
    std::printf("%-34s", "workload");
    for (const Allocator& a : g_allocators)
        std::printf(" %26s", a.name);
    std::printf("  engine/glibc (wall, cpu)\n");
    for (int w = 0; w < int(std::size(g_workloads)); ++w) {
        std::printf("%-34s", g_workloads[w].name);
        std::vector<Result> results;
        for (int a = 0; a < allocators; ++a) {
            results.push_back(RunInChild(argv[0], w, a));
            const Result& r = results.back();
            std::printf(" %8.1f | %6.1f | %6.1f", r.nsPerOp, r.cpuNsPerOp, r.peakKiB / 1024.0);
            std::fflush(stdout);
        }
        std::printf("  %5.2f, %5.2f\n", results[0].nsPerOp / results[1].nsPerOp,
                    results[0].cpuNsPerOp / results[1].cpuNsPerOp);
    }
    return 0;
}
