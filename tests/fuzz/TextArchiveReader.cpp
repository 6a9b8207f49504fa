// Feeds arbitrary bytes to the text-archive reader. A syntax or content error is the expected
// outcome for bad input (the fatal path throws here instead of ending the process); a crash, a
// hang or a leak is a failure. Whatever reads successfully must write, read back and write again
// to the same bytes. The input's bytes are also taken as float bit patterns (infinities, NaNs and
// denormals among them), written in an object and read back.

#include "FuzzFatal.h"

#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/CollectionInfo.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace Fuzz {

enum class Kind : int32_t { A, B };

class Item;

class ItemCollection : public Qel::Collection<ItemCollection, Item> {
};

class Item : public Qel::RTTIClass<Item, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "Fuzz::Item";
    static void Register()
    {
        using Qel::AddProperty;
        AddProperty<Item, std::string>("Name", [](const Item& i) { return i.name; },
                                       [](Item& i, const std::string& v) { i.name = v; });
        AddProperty<Item, int>("Count", [](const Item& i) { return i.count; }, [](Item& i, int v) { i.count = v; });
        AddProperty<Item, unsigned int>("Flags", [](const Item& i) { return i.flags; },
                                        [](Item& i, unsigned int v) { i.flags = v; });
        AddProperty<Item, bool>("On", [](const Item& i) { return i.on; }, [](Item& i, bool v) { i.on = v; });
        AddProperty<Item, float>("Angle", [](const Item& i) { return i.angle; }, [](Item& i, float v) { i.angle = v; });
        AddProperty<Item, wchar_t>("Char", [](const Item& i) { return i.c; }, [](Item& i, wchar_t v) { i.c = v; });
        AddProperty<Item, Kind>("Kind", [](const Item& i) { return i.kind; }, [](Item& i, Kind v) { i.kind = v; });
        AddProperty<Item, Qel::Color>("Color", [](const Item& i) { return i.color; },
                                      [](Item& i, Qel::Color v) { i.color = v; });
        AddProperty<Item, Qel::Vector2>("Position", [](const Item& i) { return i.position; },
                                        [](Item& i, const Qel::Vector2& v) { i.position = v; });
        AddProperty<Item, Qel::EaseParameters>("Ease", [](const Item& i) { return i.ease; },
                                               [](Item& i, const Qel::EaseParameters& v) { i.ease = v; });
        AddProperty<Item, int>("Locked", [](const Item&) { return 0; }, nullptr);
        Item::StaticClassInfo().AddProperty(new Qel::ClassPropertyInfo<Item, float>(
            "Old", [](const Item&) { return 0.0f; }, [](Item&, float) {}, Qel::PropertyInfo::Legacy));
        Qel::AddCollection<Item>("Items", &Item::items);
    }

    std::string name;
    int count = 0;
    unsigned int flags = 0;
    bool on = false;
    float angle = 0.0f;
    wchar_t c = 0;
    Kind kind = Kind::A;
    Qel::Color color{0xFFFFFFFFu};
    Qel::Vector2 position;
    Qel::EaseParameters ease;
    ItemCollection items;
};

class Special : public Qel::RTTIClass<Special, Item> {
public:
    static constexpr std::string_view ClassName = "Fuzz::Special";
};

class Stranger : public Qel::RTTIClass<Stranger, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "Fuzz::Stranger";
};

std::string WriteText(const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    object.Write(out);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

std::unique_ptr<Qel::Object> ReadText(const std::string& text)
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive in(stream, "rewritten");
    return std::unique_ptr<Qel::Object>(Qel::ReadObject(in));
}

// What a written float reads back as: 0 for NaN, the largest float for an infinity, else the
// value to five decimals.
bool ReadsBackAs(float written, float read)
{
    if (std::isnan(written))
        return read == 0.0f;
    if (std::isinf(written))
        return read == std::copysign(std::numeric_limits<float>::max(), written);
    return std::fabs(read - written) <= 0.000005f + std::fabs(written) * 1e-7f;
}

void CheckFloats(const uint8_t* data, size_t size)
{
    float values[6] = {};
    std::memcpy(values, data, std::min(size, sizeof values));
    Item item;
    item.angle = values[0];
    item.position = {values[1], values[2]};
    item.ease = {values[3], values[4], values[5]};
    const std::string text = WriteText(item);
    std::unique_ptr<Qel::Object> object;
    try {
        object = ReadText(text);
    } catch (const FatalError&) {
        std::abort(); // what the writer wrote must read back
    }
    const Item* copy = Qel::DynamicCast<Item>(object.get());
    if (!copy || !ReadsBackAs(values[0], copy->angle) || !ReadsBackAs(values[3], copy->ease.x) ||
        !ReadsBackAs(values[4], copy->ease.y) || !ReadsBackAs(values[5], copy->ease.z))
        std::abort();
    // A position within a thousandth of the default counts as the default and is not written, nor
    // is one whose text reads back within it (NaN reads back as 0).
    const bool positionWritten = text.find("\tPosition ") != std::string::npos;
    const auto nearDefault = [](float v) { return std::isnan(v) || std::fabs(v) < 0.001f + 0.000005f; };
    if (positionWritten ? !ReadsBackAs(values[1], copy->position.x) || !ReadsBackAs(values[2], copy->position.y)
                        : copy->position.x != 0.0f || copy->position.y != 0.0f || !nearDefault(values[1]) ||
                              !nearDefault(values[2]))
        std::abort();
}

} // namespace Fuzz

QEL_REGISTER_CLASS(Fuzz::Item);
QEL_REGISTER_CLASS(Fuzz::Special);
QEL_REGISTER_CLASS(Fuzz::Stranger);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    // A tiny window puts window boundaries inside every kind of token; the whole input as one
    // window takes the token readers' fast ways.
    const int32_t window = size > 0 ? data[size - 1] % 20 : 1;
    Qel::Detail::SetLexerWindowSize(window < 16 ? window + 1 : 0);
    Fuzz::CheckFloats(data, size);

    Qel::MemoryStream stream(data, static_cast<int32_t>(size), 0);
    Qel::ITextArchive in(stream, "fuzz");
    std::string first;
    try {
        // Several objects may follow one another in one stream.
        for (int i = 0; i < 4 && !in.GetLexer().IsEof(); ++i) {
            std::unique_ptr<Qel::Object> object(Qel::ReadObject(in));
            first = Fuzz::WriteText(*object);
        }
    } catch (const Fuzz::FatalError&) {
        return 0;
    }
    if (first.empty())
        return 0;
    // Out-of-range literals read as infinities, which write as the largest float, so there is
    // no exception for them.
    try {
        if (Fuzz::WriteText(*Fuzz::ReadText(first)) != first)
            std::abort();
    } catch (const Fuzz::FatalError&) {
        std::abort(); // what the writer wrote must read back
    }
    return 0;
}
