/*
 * Writes objects as text, pretty or compact. The Begin, End and Write methods append to m_pending,
 * and Emit passes it to the stream once it is large enough or no context is open. The context
 * stack checks that each End matches its Begin. WriteProperty relies on the buffer: it writes a
 * field first and cuts it off again if the default would read the same.
 */
#include "QelEngine/Common/OTextArchive.h"

#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/StringUtils.h"

#include <charconv>
#include <string_view>

namespace Qel {

namespace {

// Room enough for the 32-bit values written here: the longest, -2147483648, has 11 characters.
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

void OTextArchive::WriteProperty(const PropertyInfo& property, const Object& object, const Object* defaults)
{
    if (!defaults) {
        OArchive::WriteProperty(property, object, defaults);
        return;
    }
    if (property.IsEqual(defaults, &object))
        return;
    // The field is written, and taken back when its text tells a reader no more than the default
    // does. A value without floats writes the text of its value alone: unequal values, unequal
    // texts. Nothing reaches the stream before the field is decided.
    const size_t start = m_pending.size();
    const size_t floats = m_floatsWritten;
    // While this is set Emit does not flush; text already in the stream could not be taken back.
    m_comparing = true;
    BeginField(property.GetName());
    const size_t valueStart = m_pending.size();
    property.Write(&object, *this);
    const size_t valueEnd = m_pending.size();
    bool left = false;
    if (m_floatsWritten != floats) {
        // The default's text first: making it may move what is pending.
        const std::string& defaultText = DefaultText(property, *defaults);
        const std::string_view text = std::string_view(m_pending).substr(valueStart, valueEnd - valueStart);
        // The cheap comparison of texts comes first; the value is parsed back only when they
        // differ, since different texts can still read as equal values.
        left = text == defaultText || ReadsBackAsDefault(property, *defaults, text);
    }
    m_comparing = false;
    if (left) {
        m_pending.resize(start);
        // Closes the context directly, because EndField would also append a separator after the
        // removed field.
        Pop(FieldContext, FieldContext);
        return;
    }
    EndField();
}

// The text is made once for each class and property and then reused, so the defaults of one class
// must hold the same values at every call. WriteProperty calls this with m_comparing set, which
// keeps start valid while the default is written.
const std::string& OTextArchive::DefaultText(const PropertyInfo& property, const Object& defaults)
{
    const auto [entry, added] = m_defaultTexts.try_emplace({defaults.GetClassInfo(), &property});
    if (added) {
        // Written at the end of what is pending, as the object's value was, and taken from there.
        const size_t start = m_pending.size();
        property.Write(&defaults, *this);
        entry->second.assign(m_pending, start);
        m_pending.resize(start);
    }
    return entry->second;
}

bool OTextArchive::ReadsBackAsDefault(const PropertyInfo& property, const Object& defaults, std::string_view text)
{
    if (!m_readBack) {
        m_readBack = std::make_unique<MemoryStream>(0, MemoryStream::AutoResize);
        m_reader = std::make_unique<ITextArchive>(*m_readBack, std::string());
    }
    // The reader lets go of the stream while it takes the new text.
    m_reader->GetLexer().ReleaseStream();
    // Without this the tail of a longer earlier text would stay behind a shorter one.
    m_readBack->SetSize(0);
    m_readBack->Seek(0, Stream::FromStart);
    m_readBack->Write(text.data(), static_cast<int32_t>(text.size()));
    m_readBack->Seek(0, Stream::FromStart);
    return property.IsEqualToRead(&defaults, *m_reader);
}

std::string OTextArchive::ValueText(const PropertyInfo& property, const Object& object, int32_t flags)
{
    MemoryStream stream(0, MemoryStream::AutoResize);
    {
        // The inner scope destroys the archive, and so flushes it, before the stream's data is
        // read.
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

// The alternative serves EndCollection, which is not told which kind of list was opened; the other
// callers pass one context twice. A wrong or surplus End panics.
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
    // A negative indent counts as none; cast to size_t it would be a huge length.
    m_pending.append(static_cast<size_t>(m_indent > 0 ? m_indent : 0), '\t');
}

void OTextArchive::AppendNewLine()
{
    m_pending += (m_flags & CrLf) ? "\r\n" : "\n";
}

// Bytes other than the six escaped here pass through unchanged.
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

// The End methods that emit pop their context first, so closing the outermost one finds the stack
// empty and flushes.
void OTextArchive::Emit()
{
    if (!m_comparing && (m_contexts.empty() || m_pending.size() >= FlushSize))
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

// Pushes before asking IsPretty, while EndCollection asks before popping: both see the same
// contexts, and the indent rises and falls in pairs.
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

// In compact form the space goes before each item, so the integers 1 and 2 come out as [ 1 2 ].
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
    // WriteProperty compares this count before and after a value to learn whether it holds floats.
    ++m_floatsWritten;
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

// Takes four bits at a time from the top and keeps leading zeros: 255 becomes 0x000000FF.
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
