#pragma once
// Writes the text-archive syntax onto a stream: objects and multi-line lists one item a line,
// indented by tabs; inside a compact list everything goes on one line.

#include "QelEngine/Common/OArchive.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Qel {

class ClassInfo;
class ITextArchive;
class MemoryStream;
class Stream;

class OTextArchive : public OArchive {
public:
    enum Flags : int32_t {
        CrLf = 1,        // lines end with CR LF instead of LF
        ExactFloats = 2, // a float that five decimals cannot hold takes the digits that read it back
    };

    // The stream is not owned. The text reaches it whenever a value at the outermost level is
    // complete, and every few kilobytes in between.
    OTextArchive(Stream& stream, int32_t flags);
    ~OTextArchive() override;

    void BeginObject(const std::string& className) override;
    void EndObject() override;
    void BeginCollection(bool multiLine) override;
    void EndCollection() override;
    void BeginItem() override;
    void EndItem() override;
    void BeginField(const std::string& name) override;
    void EndField() override;
    void WriteFloat(float value) override;
    void WriteInt(int32_t value) override;
    void WriteUnsigned(uint32_t value) override;
    void WriteHex(uint32_t value) override;
    void WriteBool(bool value) override;
    void WriteString(const std::string& value) override;

    // A property is left out when its value is equal to the default's (OArchive), when its text
    // is the default's text, or when its text reads back as a value equal to the default's: what
    // the archive writes then reads back as a value that is left out or written as the same text
    // again. (Floats of 1e-6 and -1e-6 write "0.00000" and "-0.00000", which read back as values
    // equal to the default 0: they are left out both times. A position whose text reads back
    // within 0.001 of the default is left out, one whose text reads back farther is written both
    // times.)
    void WriteProperty(const PropertyInfo& property, const Object& object, const Object* defaults) override;
    // The text of the object's value of the property, as an archive of these flags writes it.
    static std::string ValueText(const PropertyInfo& property, const Object& object, int32_t flags);

    int GetIndent() const { return m_indent; }
    size_t GetContextDepth() const { return m_contexts.size(); }

private:
    enum Context : int32_t { ObjectContext = 0, MultiLineList = 1, CompactList = 2, ItemContext = 3, FieldContext = 4 };

    bool IsPretty() const { return m_compactLists == 0; }
    void Push(Context context);
    // Checks the innermost context (one of two codes) and pops it.
    void Pop(Context context, Context alternative);
    void AppendTabs();
    void AppendNewLine();
    void AppendQuoted(const std::string& text);
    void Flush();
    // Flushes at the outermost level or when enough is pending, unless texts are being compared.
    void Emit();
    // The text of a new object's value of the property, once for each class and property: a new
    // object of a class holds what every other new one does.
    const std::string& DefaultText(const PropertyInfo& property, const Object& defaults);
    // Whether the value's text, read back, is equal to the default's value.
    bool ReadsBackAsDefault(const PropertyInfo& property, const Object& defaults, std::string_view text);

    std::vector<int32_t> m_contexts;
    int m_indent = 0;
    int32_t m_flags;
    Stream& m_stream;
    int m_compactLists = 0;
    static constexpr size_t FlushSize = 16384;
    // The text not yet written to the stream: one call per flush, not per operation.
    std::string m_pending;
    // While set, what is written stays pending, to be compared and taken back.
    bool m_comparing = false;
    // The floats written so far: a value written without any reads back as itself.
    size_t m_floatsWritten = 0;
    // Where a value's text is read back from, and its reader, made on first need.
    std::unique_ptr<MemoryStream> m_readBack;
    std::unique_ptr<ITextArchive> m_reader;
    // DefaultText's, by class and property.
    struct PropertyOfClass {
        const ClassInfo* owner;
        const PropertyInfo* property;
        bool operator==(const PropertyOfClass&) const = default;
    };
    struct PropertyOfClassHash {
        size_t operator()(const PropertyOfClass& key) const
        {
            return std::hash<const void*>()(key.owner) * 31u ^ std::hash<const void*>()(key.property);
        }
    };
    std::unordered_map<PropertyOfClass, std::string, PropertyOfClassHash> m_defaultTexts;
};

} // namespace Qel
