#include "QelEngine/Common/OTextArchive.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/StringUtils.h"

#include <charconv>

namespace Qel {

namespace {

template <class T>
void AppendNumber(std::string& out, T value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

} // namespace

OTextArchive::OTextArchive(Stream& stream, int32_t flags) : m_flags(flags), m_stream(stream)
{
}

bool OTextArchive::IsDefaultValue(const PropertyInfo& property, const Object& object, const Object& defaults)
{
    if (!(m_flags & DefaultsByText))
        return OArchive::IsDefaultValue(property, object, defaults);
    return ValueText(property, object, m_flags) == ValueText(property, defaults, m_flags);
}

std::string OTextArchive::ValueText(const PropertyInfo& property, const Object& object, int32_t flags)
{
    MemoryStream stream(0, MemoryStream::AutoResize);
    {
        OTextArchive archive(stream, flags);
        property.Write(&object, archive);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

void OTextArchive::Push(Context context)
{
    m_contexts.push_back(context);
    if (context == CompactList)
        ++m_compactLists;
}

void OTextArchive::Pop(Context context, Context alternative)
{
    if (m_contexts.empty() || (m_contexts.back() != context && m_contexts.back() != alternative))
        QEL_PANIC("Mismatch archive context");
    if (m_contexts.back() == CompactList)
        --m_compactLists;
    m_contexts.pop_back();
}

void OTextArchive::AppendTabs()
{
    m_pending.append(static_cast<size_t>(m_indent > 0 ? m_indent : 0), '\t');
}

void OTextArchive::AppendNewLine()
{
    m_pending += (m_flags & CrLf) ? "\r\n" : "\n";
}

void OTextArchive::AppendQuoted(const std::string& text)
{
    m_pending.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': m_pending += "\\\""; break;
        case '\'': m_pending += "\\'"; break;
        case '\\': m_pending += "\\\\"; break;
        case '\t': m_pending += "\\t"; break;
        case '\n': m_pending += "\\n"; break;
        case '\r': m_pending += "\\r"; break;
        default: m_pending.push_back(c);
        }
    }
    m_pending.push_back('"');
}

OTextArchive::~OTextArchive()
{
    Flush(); // nothing is pending once every Begin has had its End
}

void OTextArchive::Flush()
{
    if (!m_pending.empty())
        m_stream.Write(m_pending.data(), static_cast<int32_t>(m_pending.size()));
    m_pending.clear();
}

void OTextArchive::Emit()
{
    if (m_contexts.empty() || m_pending.size() >= FlushSize)
        Flush();
}

void OTextArchive::BeginObject(const std::string& className)
{
    Push(ObjectContext);
    if (IsPretty()) {
        AppendTabs();
        AppendQuoted(className);
        m_pending += " {";
        AppendNewLine();
        ++m_indent;
    } else {
        AppendQuoted(className);
        m_pending += " { ";
    }
    Emit();
}

void OTextArchive::EndObject()
{
    if (IsPretty()) {
        --m_indent;
        AppendTabs();
        m_pending += '}';
        AppendNewLine();
    } else {
        m_pending += '}';
    }
    Pop(ObjectContext, ObjectContext);
    Emit();
}

void OTextArchive::BeginCollection(bool multiLine)
{
    Push(multiLine ? MultiLineList : CompactList);
    m_pending += '[';
    if (IsPretty()) {
        AppendNewLine();
        ++m_indent;
    }
    Emit();
}

void OTextArchive::EndCollection()
{
    if (IsPretty()) {
        --m_indent;
        AppendTabs();
        m_pending += ']';
    } else {
        m_pending += " ]";
    }
    Pop(MultiLineList, CompactList);
    Emit();
}

void OTextArchive::BeginItem()
{
    Push(ItemContext);
    if (!IsPretty()) {
        m_pending += ' ';
        Emit();
    }
}

void OTextArchive::EndItem()
{
    Pop(ItemContext, ItemContext);
}

void OTextArchive::BeginField(const std::string& name)
{
    Push(FieldContext);
    if (IsPretty())
        AppendTabs();
    m_pending += name;
    m_pending += ' ';
    Emit();
}

void OTextArchive::EndField()
{
    if (IsPretty())
        AppendNewLine();
    else
        m_pending += ' ';
    Pop(FieldContext, FieldContext);
    Emit();
}

void OTextArchive::WriteFloat(float value)
{
    if (m_flags & ExactFloats) {
        char text[ExactFloatTextCapacity];
        m_pending.append(text, FormatFloatReadingBack(value, text));
    } else {
        char text[FloatTextCapacity];
        m_pending.append(text, FormatFloat(value, text));
    }
    Emit();
}

void OTextArchive::WriteInt(int32_t value)
{
    AppendNumber(m_pending, value);
    Emit();
}

void OTextArchive::WriteUnsigned(uint32_t value)
{
    AppendNumber(m_pending, value);
    Emit();
}

void OTextArchive::WriteHex(uint32_t value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    char text[10] = {'0', 'x'};
    for (int i = 0; i < 8; ++i)
        text[2 + i] = Digits[(value >> (28 - 4 * i)) & 0xF];
    m_pending.append(text, sizeof text);
    Emit();
}

void OTextArchive::WriteBool(bool value)
{
    m_pending += value ? "true" : "false";
    Emit();
}

void OTextArchive::WriteString(const std::string& value)
{
    AppendQuoted(value);
    Emit();
}

} // namespace Qel
