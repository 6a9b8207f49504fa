// Throughput of the text archives on a generated level-shaped document of about 10 MB (nested
// objects, float lists, strings, hex colours): reading into reflected classes from memory and
// from a file, and writing; the same data as JSON parsed by RapidJSON into its DOM (copying and
// in situ) is the reference. The goal's figure is the time RapidJSON's in-place parse takes for
// the level over the time the text archive's read from memory takes for it, from each round's
// pair of runs, with its spread over the rounds.
//
// "--quick" reads a level of about 1 MB in three rounds: the program runs to its end in moments.
//
// The engine's operator new owns the C++ heap, so RapidJSON's blocks would be the only ones glibc
// serves, and glibc would trim and regrow its heap around every document. RapidJSON gets what it
// would get in a program of its own: its pool over a buffer reserved once, and glibc without
// trimming for the little it still takes from malloc (the parse stack).

#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/CollectionInfo.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/PlainBundle.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace Bench {

class Thing;
class Layer;

class ThingCollection : public Qel::Collection<ThingCollection, Thing> {
};
class LayerCollection : public Qel::Collection<LayerCollection, Layer> {
};

template <class C, class T, class M>
void Field(const char* name, M C::*member)
{
    Qel::AddProperty<C, T>(name, [member](const C& c) { return c.*member; },
                           [member](C& c, const T& v) { c.*member = v; });
}

class Thing : public Qel::RTTIClass<Thing, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "Bench::Thing";
    static void Register()
    {
        Field<Thing, std::string>("Name", &Thing::name);
        Field<Thing, Qel::Vector2>("Position", &Thing::position);
        Field<Thing, Qel::Vector2>("Scale", &Thing::scale);
        Field<Thing, float>("Rotation", &Thing::rotation);
        Field<Thing, Qel::Color>("Color", &Thing::color);
        Field<Thing, Qel::EaseParameters>("Ease", &Thing::ease);
        Field<Thing, int>("Layer", &Thing::layer);
        Field<Thing, bool>("Visible", &Thing::visible);
        Qel::AddCollection<Thing>("Children", &Thing::children);
    }

    std::string name;
    Qel::Vector2 position;
    Qel::Vector2 scale{1.0f, 1.0f};
    float rotation = 0.0f;
    Qel::Color color{0xFFFFFFFFu};
    Qel::EaseParameters ease;
    int layer = 0;
    bool visible = true;
    ThingCollection children;
};

class Layer : public Qel::RTTIClass<Layer, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "Bench::Layer";
    static void Register()
    {
        Field<Layer, std::string>("Name", &Layer::name);
        Field<Layer, Qel::Vector2>("Parallax", &Layer::parallax);
        Field<Layer, Qel::Color>("Tint", &Layer::tint);
        Qel::AddCollection<Layer>("Objects", &Layer::objects);
    }

    std::string name;
    Qel::Vector2 parallax{1.0f, 1.0f};
    Qel::Color tint{0xFFFFFFFFu};
    ThingCollection objects;
};

class Level : public Qel::RTTIClass<Level, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "Bench::Level";
    static void Register()
    {
        Field<Level, std::string>("Name", &Level::name);
        Field<Level, std::string>("Music", &Level::music);
        Qel::AddCollection<Level>("Layers", &Level::layers);
    }

    std::string name;
    std::string music;
    LayerCollection layers;
};

} // namespace Bench

QEL_REGISTER_CLASS(Bench::Thing);
QEL_REGISTER_CLASS(Bench::Layer);
QEL_REGISTER_CLASS(Bench::Level);

namespace {

// Like the engine's entry point, the benchmark serves its allocations from the "Common" heap,
// set up before any other static constructor.
struct CommonHeap {
    CommonHeap()
    {
        Qel::MemoryManager::CreateHeap(3, 0x12C00000, "Common", 4,
                                       Qel::HeapFlagMayReduce | Qel::HeapFlagBestFit | Qel::HeapFlagQuiet, 20);
    }
};
__attribute__((init_priority(101))) CommonHeap g_commonHeap;

// Processor time of this thread, which does all the work: steadier than the wall clock on a
// shared machine.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::unique_ptr<Bench::Level> MakeLevel(size_t targetBytes)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-5000.0f, 5000.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto level = std::make_unique<Bench::Level>();
    level->name = "Reef \"Deep\" 3";
    level->music = "Music/Reef.ogg";
    size_t estimate = 0;
    for (int l = 0; estimate < targetBytes; ++l) {
        auto* layer = new Bench::Layer;
        layer->name = "Layer " + std::to_string(l);
        layer->parallax = {unit(random), unit(random)};
        layer->tint = Qel::Color(random());
        for (int i = 0; i < 500; ++i) {
            auto* thing = new Bench::Thing;
            thing->name = "Object_" + std::to_string(i) + " in layer " + std::to_string(l);
            thing->position = {coordinate(random), coordinate(random)};
            thing->scale = {0.5f + unit(random), 0.5f + unit(random)};
            thing->rotation = unit(random) * 360.0f;
            thing->color = Qel::Color(random());
            thing->ease = {unit(random), unit(random), unit(random)};
            thing->layer = static_cast<int>(random() % 7);
            thing->visible = random() % 4 != 0;
            for (int c = 0; c < static_cast<int>(random() % 3); ++c) {
                auto* child = new Bench::Thing;
                child->name = "Part";
                child->position = {coordinate(random), coordinate(random)};
                child->color = Qel::Color(random());
                thing->children.Add(child);
            }
            layer->objects.Add(thing);
            estimate += 330;
        }
        level->layers.Add(layer);
    }
    return level;
}

std::string WriteText(const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    object.Write(out);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

void AppendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

void AppendJsonThing(std::string& out, const Bench::Thing& t)
{
    char buffer[256];
    out += "{\"class\":\"Bench::Thing\",\"Name\":";
    AppendJsonString(out, t.name);
    std::snprintf(buffer, sizeof buffer,
                  ",\"Position\":[%0.5f,%0.5f],\"Scale\":[%0.5f,%0.5f],\"Rotation\":%0.5f,\"Color\":\"0x%08X\","
                  "\"Ease\":[%0.5f,%0.5f,%0.5f],\"Layer\":%d,\"Visible\":%s",
                  t.position.x, t.position.y, t.scale.x, t.scale.y, t.rotation, t.color.value, t.ease.x, t.ease.y,
                  t.ease.z, t.layer, t.visible ? "true" : "false");
    out += buffer;
    if (!t.children.IsEmpty()) {
        out += ",\"Children\":[";
        bool first = true;
        for (const auto& entry : t.children) {
            if (!first)
                out += ',';
            first = false;
            AppendJsonThing(out, *entry.item);
        }
        out += ']';
    }
    out += '}';
}

std::string ToJson(const Bench::Level& level)
{
    std::string out = "{\"class\":\"Bench::Level\",\"Name\":";
    AppendJsonString(out, level.name);
    out += ",\"Music\":";
    AppendJsonString(out, level.music);
    out += ",\"Layers\":[";
    bool firstLayer = true;
    for (const auto& entry : level.layers) {
        const Bench::Layer& layer = *entry.item;
        if (!firstLayer)
            out += ',';
        firstLayer = false;
        char buffer[128];
        out += "{\"class\":\"Bench::Layer\",\"Name\":";
        AppendJsonString(out, layer.name);
        std::snprintf(buffer, sizeof buffer, ",\"Parallax\":[%0.5f,%0.5f],\"Tint\":\"0x%08X\",\"Objects\":[",
                      layer.parallax.x, layer.parallax.y, layer.tint.value);
        out += buffer;
        bool first = true;
        for (const auto& thing : layer.objects) {
            if (!first)
                out += ',';
            first = false;
            AppendJsonThing(out, *thing.item);
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

// One measured operation: prepare runs before each run, untimed.
struct Case {
    const char* name;
    size_t bytes;
    std::function<void()> run;
    std::function<void()> prepare;
    std::vector<double> seconds = {}; // each round's run
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
};

// Rounds of every case in turn, so that a busy moment of the machine hits all of them alike; the
// order turns round every other round, so that no case always runs after the same one. Processor
// time of each run.
void MeasureInRounds(std::vector<Case>& cases, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            Case& c = cases[round % 2 ? cases.size() - 1 - i : i];
            if (c.prepare)
                c.prepare();
            const double start = ThreadSeconds();
            c.run();
            c.seconds.push_back(ThreadSeconds() - start);
        }
    }
}

double MBPerSecond(const Case& c)
{
    return static_cast<double>(c.bytes) / (1024.0 * 1024.0) / c.Best();
}

// How many times as fast as the reference case one level is read, round by round: sorted ratios.
std::vector<double> RatiosPerLevel(const Case& reference, const Case& c)
{
    std::vector<double> ratios;
    for (size_t round = 0; round < c.seconds.size(); ++round)
        ratios.push_back(reference.seconds[round] / c.seconds[round]);
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const auto level = MakeLevel(quick ? 1u << 20 : 10u << 20);
    const std::string text = WriteText(*level);
    const std::string json = ToJson(*level);
    const size_t bytes = text.size();
    std::printf("document: %.1f MB of text archive, %.1f MB as JSON\n", bytes / 1048576.0, json.size() / 1048576.0);
    // RapidJSON's parse stack comes from malloc: glibc keeps what it frees.
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);

    // The file for the FileStream runs.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-archive-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "level.vql", std::ios::binary) << text;
    Qel::PlainBundle bundle(folder.string());

    // RapidJSON's DOM lives in its pool over one buffer reserved up front.
    using Pool = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
    std::vector<char> poolBuffer(8 * json.size());
    Pool pool(poolBuffer.data(), poolBuffer.size());
    const size_t reserved = pool.Capacity();
    const auto parse = [&](auto&& parseInto) {
        pool.Clear();
        rapidjson::Document document(&pool, 1 << 20);
        parseInto(document);
        if (document.HasParseError())
            std::abort();
    };
    std::string insitu;

    // The input in memory, as RapidJSON's is.
    Qel::MemoryStream input(text.data(), static_cast<int32_t>(bytes), 0);
    const auto rewind = [&] { input.Seek(0, Qel::Stream::FromStart); };
    // As for RapidJSON's DOM, making the objects is timed, freeing them is not.
    std::unique_ptr<Qel::Object> object;
    const auto freeObjects = [&] { object.reset(); };
    std::vector<Case> cases = {
        {"ReadObject, MemoryStream", bytes,
         [&] {
             Qel::ITextArchive in(input, "level.vql");
             object.reset(Qel::ReadObject(in));
         },
         [&] {
             freeObjects();
             rewind();
         }},
        {"ReadObject, FileStream", bytes,
         [&] {
             Qel::FileStream stream("level.vql", 5, bundle);
             Qel::ITextArchive in(stream, "level.vql");
             object.reset(Qel::ReadObject(in));
         },
         freeObjects},
        {"write (OTextArchive)", bytes, [&] { WriteText(*level); }, nullptr},
        {"RapidJSON DOM Parse (own pool)", json.size(),
         [&] { parse([&](rapidjson::Document& d) { d.Parse(json.data(), json.size()); }); }, nullptr},
        {"RapidJSON DOM ParseInsitu (own pool)", json.size(),
         [&] { parse([&](rapidjson::Document& d) { d.ParseInsitu(insitu.data()); }); }, [&] { insitu = json; }},
    };
    const int rounds = quick ? 3 : 15;
    MeasureInRounds(cases, rounds);
    freeObjects();
    if (pool.Capacity() != reserved)
        std::printf("note: RapidJSON's pool outgrew its reserved buffer\n");

    // The round trip must hold on the whole document.
    {
        Qel::MemoryStream stream(text.data(), static_cast<int32_t>(bytes), 0);
        Qel::ITextArchive in(stream, "level.vql");
        std::unique_ptr<Qel::Object> object(Qel::ReadObject(in));
        if (WriteText(*object) != text) {
            std::printf("round trip FAILED\n");
            return 1;
        }
    }
    std::filesystem::remove_all(folder);

    // MB/s of each form's own bytes, in the best round of each; the JSON form is the longer, so
    // the same level takes longer to parse there than the MB/s ratio shows: the last column
    // compares the time per level.
    std::printf("%-38s %9s %10s %12s %14s\n", "", "MB/s", "vs Parse", "vs Insitu", "level/s vs Parse");
    const Case& parseCase = cases[cases.size() - 2];
    const Case& insituCase = cases.back();
    const double rapidJson = MBPerSecond(parseCase);
    const double rapidJsonInsitu = MBPerSecond(insituCase);
    for (const Case& c : cases) {
        const double mbs = MBPerSecond(c);
        std::printf("%-38s %9.1f %9.2fx %11.2fx %13.2fx\n", c.name, mbs, mbs / rapidJson, mbs / rapidJsonInsitu,
                    parseCase.Best() / c.Best());
    }
    // The goal: the level read from memory against RapidJSON's in-place parse of the same level.
    const std::vector<double> ratios = RatiosPerLevel(insituCase, cases.front());
    std::printf("\ntext reading per level against the in-place parse of the same level: %.2fx (median of %zu rounds,\n"
                "each the pair of runs next to each other; %.2fx to %.2fx); goal >= 1.10x\n",
                ratios[ratios.size() / 2], ratios.size(), ratios.front(), ratios.back());
    return 0;
}
