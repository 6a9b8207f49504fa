// Feeds arbitrary bytes to the text-archive reader. A syntax or content error is the expected
// outcome for bad input (the fatal path throws here instead of ending the process); a crash, a
// hang or a leak is a failure. Whatever reads successfully must write, read back and write again
// to the same bytes.

#include "QelEngine/Common/Collection.h"
#include "QelEngine/Common/CollectionInfo.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/PropertyInfo.h"

#include <cstdlib>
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

struct FatalError {
};

[[noreturn]] void ThrowOnFatal(const char*, const char*)
{
    throw FatalError{};
}

std::string WriteText(const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    object.Write(out);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

} // namespace Fuzz

QEL_REGISTER_CLASS(Fuzz::Item);
QEL_REGISTER_CLASS(Fuzz::Special);
QEL_REGISTER_CLASS(Fuzz::Stranger);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    // A tiny window puts window boundaries inside every kind of token.
    Qel::Detail::SetLexerWindowSize(size > 0 ? static_cast<int32_t>(1 + data[size - 1] % 16) : 1);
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
    if (first.empty() || first.find("inf") != std::string::npos)
        return 0; // infinities have no text form the reader accepts

    Qel::MemoryStream again(first.data(), static_cast<int32_t>(first.size()), 0);
    Qel::ITextArchive reread(again, "rewritten");
    try {
        std::unique_ptr<Qel::Object> copy(Qel::ReadObject(reread));
        if (Fuzz::WriteText(*copy) != first)
            std::abort();
    } catch (const Fuzz::FatalError&) {
        std::abort(); // what the writer wrote must read back
    }
    return 0;
}
