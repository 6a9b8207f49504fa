/*
 * Reads an archive of 32-bit words that the constructor loads whole. Word 0 holds the index of the
 * first end marker and each marker holds the index of the next, so an end is recognised by
 * comparing m_position with m_segmentEnd. Calls must follow the order of the data, as an end
 * requested at another word fails. Numbers come from NextWord, and texts from TextAt, which shares
 * one buffer.
 */
#include "QelEngine/Common/IBinaryArchive.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/StringUtils.h"

#include <bit>
#include <cstring>

namespace Qel {

IBinaryArchive::IBinaryArchive(Stream& stream, const std::string& name) : m_name(name)
{
    const int64_t size = int64_t(stream.GetSize()) - int64_t(stream.GetPosition());
    if (size < 0 || size % 4 != 0)
        Fail("Stream size for IBinaryArchive must be multiple of 4!");
    m_words.resize(size_t(size / 4));
    if (size > 0 && stream.Read(m_words.data(), static_cast<int32_t>(size), true) != size)
        Fail("The archive could not be read whole");
    if (m_words.empty())
        Fail("An archive holds at least its first end marker");
    m_segmentEnd = m_words[0];
}

std::string IBinaryArchive::DescribeError(const std::string& message)
{
    std::string text = message + Sprintf(" (at word %zu of %zu)", m_position, m_words.size());
    if (!m_name.empty())
        text += "\n File: " + m_name;
    return text;
}

void IBinaryArchive::Fail(const std::string& message)
{
    QEL_FAIL_ARCHIVE_READ(DescribeError(message));
}

uint32_t IBinaryArchive::NextWord()
{
    if (m_position >= m_words.size())
        Fail("Unexpected end of the archive");
    return m_words[m_position++];
}

const std::string& IBinaryArchive::TextAt(bool advance)
{
    const size_t start = m_position;
    const uint32_t length = NextWord();
    // A text fills whole words: 5 bytes take (5 + 3) / 4 = 2.
    const size_t words = (size_t(length) + 3) / 4;
    // Comparing with the words left avoids an overflowing sum. The position goes back first, so
    // the message points at the length word.
    if (words > m_words.size() - m_position) {
        m_position = start;
        Fail(Sprintf("A text of %u bytes runs past the end of the archive", length));
    }
    m_text.assign(reinterpret_cast<const char*>(m_words.data() + m_position), length);
    // A peek returns to the length word. The next text read or peeked overwrites the returned
    // string.
    m_position = advance ? m_position + words : start;
    return m_text;
}

std::string IBinaryArchive::PeekClassName()
{
    return TextAt(false);
}

std::string IBinaryArchive::PeekFieldName()
{
    return TextAt(false);
}

std::string IBinaryArchive::BeginObject()
{
    // Objects count towards the limit; lists do not.
    if (m_depth >= MaxNesting)
        Fail(Sprintf("Objects nest deeper than %d", MaxNesting));
    ++m_depth;
    return TextAt(true);
}

void IBinaryArchive::EndSegment(const char* what)
{
    if (m_position != m_segmentEnd)
        Fail(Sprintf("The end of %s is not at its marker (word %u)", what, m_segmentEnd));
    // If the marker at word 9 holds 15, reading goes on at word 10 and the next end is expected at
    // word 15.
    m_segmentEnd = NextWord();
}

void IBinaryArchive::EndObject()
{
    EndSegment("an object");
    if (m_depth > 0)
        --m_depth;
}

void IBinaryArchive::EndCollection()
{
    EndSegment("a list");
}

std::string IBinaryArchive::ReadFieldName()
{
    return TextAt(true);
}

bool IBinaryArchive::ReadFieldNameOrEnd(std::string_view& name, std::string_view /*guess*/)
{
    if (IsObjectEnd())
        return false;
    name = TextAt(true);
    return true;
}

float IBinaryArchive::ReadFloat()
{
    // The word's bits are taken as the float; no numeric conversion happens.
    return std::bit_cast<float>(NextWord());
}

int32_t IBinaryArchive::ReadInt()
{
    return static_cast<int32_t>(NextWord());
}

uint32_t IBinaryArchive::ReadUnsigned()
{
    return NextWord();
}

uint32_t IBinaryArchive::ReadHex()
{
    return NextWord();
}

bool IBinaryArchive::ReadBool()
{
    return NextWord() != 0;
}

std::string IBinaryArchive::ReadString()
{
    return TextAt(true);
}

const std::string& IBinaryArchive::ReadStringInPlace()
{
    return TextAt(true);
}

} // namespace Qel
