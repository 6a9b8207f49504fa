#pragma once
// Writes the text-archive syntax onto a stream: objects and multi-line lists one item a line,
// indented by tabs; inside a compact list everything goes on one line.

#include "QelEngine/Common/OArchive.h"

#include <vector>

namespace Qel {

class Stream;

class OTextArchive : public OArchive {
public:
    enum Flags : int32_t {
        CrLf = 1,        // lines end with CR LF instead of LF
        ExactFloats = 2, // a float that five decimals cannot hold takes the digits that read it back
        // A property is left out when, and only when, its text is the text of the default's value:
        // what a file holds then reads back as a value that writes the same text (a float of
        // 1e-45 writes "0.00000", which reads back as the default 0; -0 writes "-0.00000").
        DefaultsByText = 4,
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

    // Equal values (OArchive), or with DefaultsByText values of the same text.
    bool IsDefaultValue(const PropertyInfo& property, const Object& object, const Object& defaults) override;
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
    // Flushes at the outermost level or when enough is pending.
    void Emit();

    std::vector<int32_t> m_contexts;
    int m_indent = 0;
    int32_t m_flags;
    Stream& m_stream;
    int m_compactLists = 0;
    static constexpr size_t FlushSize = 16384;
    // The text not yet written to the stream: one call per flush, not per operation.
    std::string m_pending;
};

} // namespace Qel
