// Stream throughput: the lexer's byte-at-a-time reading with look-ahead through virtual calls,
// served from the file stream's buffer; block reads; byte writes; archive name lookups.

#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/PackedDirectory.h"
#include "QelEngine/Common/PlainBundle.h"
#include "BenchQuick.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Runs each stream or directory workload once and divides its wall time by the number of bytes or
// lookups. The body returns a total that is printed, which keeps its work from being optimised
// away. main writes one temporary text file that the file stream readers share, while the memory
// stream scans the same text without the disk.
template <class F>
void Measure(const char* name, double units, const char* unit, F&& body)
{
    const auto start = std::chrono::steady_clock::now();
    const size_t sink = body();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / units;
    std::printf("%-44s %8.2f ns/%s  (%zu)\n", name, ns, unit, sink);
}

size_t LexerScan(Qel::Stream& s)
{
    size_t sum = 0;
    while (!s.IsEof()) {
        const char c = s.PeekChar();
        s.ReadChar();
        if (c == '\n') { // look ahead two bytes and come back, as the lexer does at line ends
            s.ReadChar();
            s.ReadChar();
            // Cancels the two look-ahead reads, so the scan resumes just after the newline and
            // sums each byte once. This relies on two bytes following every newline: with 8 << 20
            // bytes the last newline is at 8388600, with seven bytes after it.
            s.Seek(-2, Qel::Stream::FromCurrent);
        }
        sum += static_cast<unsigned char>(c);
    }
    return sum;
}

} // namespace

int main()
{
    // The game's own heap, which becomes the default heap.
    if (!Qel::MemoryManager::CreateHeap(1, 96u << 20, "Common", 16, Qel::HeapFlagBestFit, 10))
        return 1;
    // A writable array, because mkdtemp fills in the X's in place.
    char folder[] = "/tmp/qelbench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const int Size = Bench::Scaled(8 << 20, 64 << 10);
    std::string text(Size, 'a');
    for (int i = 0; i < Size; i += 40)
        text[static_cast<size_t>(i)] = '\n';
    // The temporary ofstream closes at the end of this statement, so the text is flushed before a
    // stream opens the file.
    std::ofstream(std::string(folder) + "/data.txt", std::ios::binary) << text;
    Qel::PlainBundle bundle(folder);

    {
        Qel::FileStream s("data.txt", 5, bundle);
        Measure("FileStream lexer scan (peek, read, seek back)", Size, "byte", [&] { return LexerScan(s); });
    }
    {
        Qel::MemoryStream s(text.data(), Size, 0);
        Measure("MemoryStream lexer scan", Size, "byte", [&] { return LexerScan(s); });
    }
    {
        Qel::FileStream s("data.txt", 5, bundle);
        std::string block(65536, '\0');
        Measure("FileStream 64 KB block reads", Size, "byte", [&] {
            size_t total = 0;
            while (const int32_t n = s.Read(block.data(), 65536, true))
                total += static_cast<size_t>(n);
            return total;
        });
    }
    {
        Measure("FileStream byte writes (16 KB buffer)", Size, "byte", [&] {
            // Opened inside the timed body, so opening and destroying the stream count towards the
            // cost per byte.
            Qel::FileStream s("out.bin", 98, bundle);
            for (int i = 0; i < Size; ++i)
                s.WriteByte(static_cast<uint8_t>(i));
            return static_cast<size_t>(s.GetSize());
        });
    }
    {
        Qel::PackedDirectory directory;
        const int names = Bench::Scaled(20000, 1000);
        for (int i = 0; i < names; ++i) {
            Qel::PackedEntry e;
            e.dataOffset = 20;
            // 7919 is prime and doesn't divide 20000, so each name is added once but out of order:
            // 0, 7919, 15838, then 3757.
            e.nameOffset = directory.AddName("Data/Textures/Tile" + std::to_string(i * 7919 % names) + ".png");
            directory.Store(e);
        }
        const int lookups = Bench::Scaled(200000, 1000);
        const std::string title = "Archive lookup among " + std::to_string(names) + " names";
        Measure(title.c_str(), lookups, "lookup", [&] {
            size_t found = 0;
            for (int i = 0; i < lookups; ++i)
                found += directory.Find("data/textures/TILE" + std::to_string(i % names) + ".PNG").has_value();
            return found;
        });
    }
    std::filesystem::remove_all(folder);
    return 0;
}
