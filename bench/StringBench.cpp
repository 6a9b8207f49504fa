// Formatting and UTF conversion throughput: short Sprintf results stay off the heap, long ones
// take one heap block.

#include "QelEngine/Common/StringUtils.h"
#include "BenchQuick.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Calls body once per iteration with the index and averages the elapsed time, so loop overhead and
// the destruction of each call's temporary strings count too. body must return something that adds
// to a size_t.
template <class F>
void Measure(const char* name, int fullIterations, F&& body)
{
    const int iterations = Bench::Scaled(fullIterations, 10);
    size_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
        sink += body(i);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / iterations;
    // Printing the summed sizes keeps every result in use, so the optimiser cannot drop the calls
    // as dead code.
    std::printf("%-34s %9.1f ns/op  (%zu)\n", name, ns, sink);
}

} // namespace

int main()
{
    const std::string big(5000, 'x');
    // Mixes UTF-8 sequences of one, two, three and four bytes, so the conversions meet each
    // length.
    const std::string text = "Pelamira \xE2\x80\x94 caf\xC3\xA9 \xF0\x9F\x90\x9F under the sea, level 12";
    Measure("Sprintf short (\"%s %d %.3f\")", 1000000,
            [](int i) { return Qel::Sprintf("%s %d %.3f", "frame", i, i * 0.5).size(); });
    // big is built once beforehand, so its construction stays out of the timing.
    Measure("Sprintf 5000 characters", 100000, [&](int) { return Qel::Sprintf("%s", big.c_str()).size(); });
    Measure("ToString(float)", 1000000, [](int i) { return Qel::ToString(static_cast<float>(i) * 0.37f).size(); });
    Measure("ToString(int)", 1000000, [](int i) { return Qel::ToString(i).size(); });
    Measure("Utf8ToWide + WideToUtf8 (48 bytes)", 1000000,
            [&](int) { return Qel::WideToUtf8(Qel::Utf8ToWide(text)).size(); });
    return 0;
}
