/*
 * Appends every value to one growing word array and links the ends of objects and lists into a
 * forward chain of markers. Only those ends and the constructor touch the chain; items and field
 * ends leave no word behind.
 */
#include "QelEngine/Common/OBinaryArchive.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Stream.h"

#include <bit>
#include <cstring>
#include <limits>

namespace Qel {

OBinaryArchive::OBinaryArchive()
{
    m_words.push_back(OpenMarker);
}

// After the constructor, an object named "Ab" without fields fills words 1 and 2; its end stores 3
// in word 0 and opens word 3. The assertion keeps an index from looking like OpenMarker.
void OBinaryArchive::EndSegment()
{
    QEL_ASSERT(m_words.size() < std::numeric_limits<uint32_t>::max());
    const auto here = static_cast<uint32_t>(m_words.size());
    m_words[m_openMarker] = here;
    m_openMarker = here;
    m_words.push_back(OpenMarker);
}

void OBinaryArchive::BeginObject(const std::string& className)
{
    WriteString(className);
}

void OBinaryArchive::EndObject()
{
    EndSegment();
}

void OBinaryArchive::BeginCollection(bool)
{
}

void OBinaryArchive::EndCollection()
{
    EndSegment();
}

void OBinaryArchive::BeginField(const std::string& name)
{
    WriteString(name);
}

void OBinaryArchive::WriteFloat(float value)
{
    m_words.push_back(std::bit_cast<uint32_t>(value));
}

void OBinaryArchive::WriteInt(int32_t value)
{
    m_words.push_back(static_cast<uint32_t>(value));
}

void OBinaryArchive::WriteUnsigned(uint32_t value)
{
    m_words.push_back(value);
}

void OBinaryArchive::WriteHex(uint32_t value)
{
    m_words.push_back(value);
}

void OBinaryArchive::WriteBool(bool value)
{
    m_words.push_back(value ? 0xFFFFFFFFu : 0u);
}

void OBinaryArchive::WriteString(const std::string& value)
{
    QEL_ASSERT(value.size() <= std::numeric_limits<uint32_t>::max());
    m_words.push_back(static_cast<uint32_t>(value.size()));
    const size_t first = m_words.size();
    // Rounds up to whole words: 5 bytes take 2. An empty text adds none, so there is no word at
    // first to copy into.
    m_words.resize(first + (value.size() + 3) / 4, 0u);
    if (!value.empty())
        std::memcpy(&m_words[first], value.data(), value.size());
}

void OBinaryArchive::WriteToStream(Stream& stream) const
{
    const size_t bytes = m_words.size() * sizeof(uint32_t);
    QEL_ASSERT(bytes <= size_t(std::numeric_limits<int32_t>::max()));
    stream.Write(m_words.data(), static_cast<int32_t>(bytes));
}

} // namespace Qel
