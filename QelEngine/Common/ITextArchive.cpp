/*
 * Reads the text form of an archive by turning each call into requests to a lexer. Objects are a
 * quoted class name with fields in braces, lists stand in square brackets, and both share one
 * depth counter with a limit. PeekClass remembers the class it found last, so that a run of
 * objects of one class, and the BeginObjectOf that follows a peek, can match the name in the text
 * without a registry look-up or a string copy. SkipValue steps over a value of unknown type by its
 * first character.
 */
#include "QelEngine/Common/ITextArchive.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

namespace Qel {

ITextArchive::ITextArchive(Stream& stream, const std::string& name) : m_lexer(stream, name), m_name(name)
{
}

std::string ITextArchive::PeekClassName()
{
    // The blanks before it go, so that a message about the name names the line it stands on.
    m_lexer.SkipWhitespace();
    return m_lexer.PeekString();
}

const ClassInfo* ITextArchive::PeekClass()
{
    // The remembered pointer is used just while the registry's generation is unchanged, so a class
    // is not taken from an older state of the registry.
    const uint64_t generation = ClassRegistry::Instance().GetGeneration();
    if (m_lastClass && m_lastClassGeneration == generation && m_lexer.PeekQuoted(m_lastClass->GetName()))
        return m_lastClass;
    const ClassInfo* info = ClassRegistry::Instance().FindClass(m_lexer.PeekString());
    // A name with a quote, a backslash or a line break may be written differently in the text than
    // in memory, so it is not remembered and takes the full look-up each time. An unknown class
    // clears the memory as well.
    const bool plain = info && info->GetName().find_first_of("\"'\\\n") == std::string::npos;
    m_lastClass = plain ? info : nullptr;
    m_lastClassGeneration = generation;
    return info;
}

std::string ITextArchive::PeekFieldName()
{
    return m_lexer.PeekIdentifier();
}

void ITextArchive::Nest()
{
    // The count goes up before the test, so exactly MaxNesting levels are accepted. The limit also
    // bounds the recursion of SkipValue.
    if (++m_depth > MaxNesting)
        m_lexer.SyntaxError(Sprintf("Objects and lists nested deeper than %d levels", MaxNesting));
}

std::string ITextArchive::BeginObject()
{
    std::string name = m_lexer.ReadString();
    m_lexer.Expect('{');
    Nest();
    return name;
}

void ITextArchive::BeginObjectOf(const ClassInfo& info)
{
    // The short path needs the same class and registry generation as the last PeekClass. If the
    // quoted name does not match, the full read below takes it and the assertion compares it.
    const bool known = &info == m_lastClass && m_lastClassGeneration == ClassRegistry::Instance().GetGeneration();
    if (known && m_lexer.ReadQuoted(info.GetName())) {
        m_lexer.Expect('{');
        Nest();
        return;
    }
    m_lexer.ReadString(m_string);
    m_lexer.Expect('{');
    Nest();
    QEL_ASSERT_MSG(m_string == info.GetName(), "Class name mismatch");
}

void ITextArchive::EndObject()
{
    m_lexer.Expect('}');
    --m_depth;
}

void ITextArchive::BeginCollection()
{
    m_lexer.Expect('[');
    Nest();
}

void ITextArchive::EndCollection()
{
    m_lexer.Expect(']');
    --m_depth;
}

bool ITextArchive::IsObjectEnd()
{
    return m_lexer.PeekChar() == '}';
}

bool ITextArchive::IsCollectionEnd()
{
    return m_lexer.PeekChar() == ']';
}

void ITextArchive::SkipValue()
{
    // For "A" { B [1 2] } the string is read, the brace makes it an object, B is taken as a field
    // name, and the list is skipped through two nested calls for 1 and 2.
    const char next = m_lexer.PeekChar();
    if (next == '[') {
        BeginCollection();
        while (!IsCollectionEnd())
            SkipValue();
        EndCollection();
        return;
    }
    if (next == '"' || next == '\'') {
        // A string, or the class name of an object.
        m_lexer.ReadString(m_string);
        // Without a brace the string was the whole value.
        if (m_lexer.PeekChar() != '{')
            return;
        m_lexer.Expect('{');
        Nest();
        std::string_view name;
        // The loop stops at the closing brace and leaves it for EndObject, which also lowers the
        // depth that Nest raised.
        while (m_lexer.ReadIdentifierUnless('}', name)) {
            if (name.empty())
                m_lexer.SyntaxError("Field name expected");
            SkipValue();
        }
        EndObject();
        return;
    }
    // A number, hex or bool: a sign begins only a number.
    if (next == '-' || next == '+') {
        m_lexer.ReadFloat();
        return;
    }
    // An empty identifier means no value stands here. Without the error the list loop above would
    // keep calling without moving forward.
    if (m_lexer.ReadIdentifier().empty())
        m_lexer.SyntaxError("Value expected");
}

std::string ITextArchive::ReadFieldName()
{
    return m_lexer.ReadIdentifier();
}

void ITextArchive::ExpectFieldName(std::string_view name)
{
    std::string_view read;
    // At the end of the object no name stands: the end is left for EndObject.
    if (!m_lexer.ReadIdentifierUnless('}', read, Lexer::IsIdentifier(name) ? name : std::string_view()))
        read = {};
    // The name taken as the lexer's guess is the expected one itself: no bytes to compare.
    if (read.data() == name.data() && read.size() == name.size())
        return;
    // The bytes still have to be compared when the name did not come back as the guess itself, for
    // instance because the expected name is no identifier and no guess was given.
    if (read != name)
        FailFieldName(read, name);
}

float ITextArchive::ReadFloat()
{
    return m_lexer.ReadFloat();
}

int32_t ITextArchive::ReadInt()
{
    return m_lexer.ReadInt();
}

uint32_t ITextArchive::ReadUnsigned()
{
    return m_lexer.ReadUnsigned();
}

uint32_t ITextArchive::ReadHex()
{
    return m_lexer.ReadHex();
}

bool ITextArchive::ReadBool()
{
    return m_lexer.ReadBool();
}

std::string ITextArchive::ReadString()
{
    return m_lexer.ReadString();
}

const std::string& ITextArchive::ReadStringInPlace()
{
    // BeginObjectOf and SkipValue write to the same string, so the reference does not outlast them
    // either.
    m_lexer.ReadString(m_string);
    return m_string;
}

void ITextArchive::ReadIntPair(int32_t& x, int32_t& y)
{
    // The qualified calls bind to this class without virtual dispatch, and the values are read
    // straight from the lexer with no item calls between them.
    ITextArchive::BeginCollection();
    x = m_lexer.ReadInt();
    y = m_lexer.ReadInt();
    ITextArchive::EndCollection();
}

void ITextArchive::ReadVector3(float& x, float& y, float& z)
{
    ITextArchive::BeginCollection();
    x = m_lexer.ReadFloat();
    y = m_lexer.ReadFloat();
    z = m_lexer.ReadFloat();
    ITextArchive::EndCollection();
}

void ITextArchive::ReadFloatPair(float& x, float& y)
{
    ITextArchive::BeginCollection();
    x = m_lexer.ReadFloat();
    y = m_lexer.ReadFloat();
    ITextArchive::EndCollection();
}

std::string ITextArchive::GetName()
{
    return m_name;
}

std::string ITextArchive::DescribeError(const std::string& message)
{
    // A negative line number is reported as the end of the file.
    const int line = m_lexer.GetLineNumber();
    // Put together without Sprintf's limit: a message may quote a long name from the file.
    if (line < 0)
        return message + "\n File: " + m_name + ", at the end";
    return message + "\n File: " + m_name + ", line " + std::to_string(line);
}

} // namespace Qel
