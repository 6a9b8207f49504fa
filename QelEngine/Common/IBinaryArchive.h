#pragma once
// Reads what OBinaryArchive wrote. The words are loaded whole at construction; the reader finds
// the ends of objects and lists by the chain of end markers, never by looking at data.
//
// Every read is checked against the end of the words and every end against its marker: a
// damaged archive (a size that is not whole words, a read past the end, a text longer than the
// words left, an end that is not at its marker, objects nested deeper than MaxNesting) is an
// archive error (ArchiveError.h), which a RecoverableArchiveErrors scope turns into an exception.

#include "QelEngine/Common/IArchive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qel {

class Stream;

class IBinaryArchive : public IArchive {
public:
    static constexpr int MaxNesting = 256;

    // Loads the stream from its position to its end; name stands for it in messages.
    IBinaryArchive(Stream& stream, const std::string& name);

    std::string PeekClassName() override;
    std::string PeekFieldName() override;
    std::string BeginObject() override;
    void EndObject() override;
    void BeginCollection() override {}
    void EndCollection() override;
    void BeginItem() override {}
    void EndItem() override {}
    bool IsObjectEnd() override { return m_position == m_segmentEnd; }
    bool IsCollectionEnd() override { return m_position == m_segmentEnd; }
    std::string ReadFieldName() override;
    bool ReadFieldNameOrEnd(std::string_view& name, std::string_view guess) override;
    void EndField() override {}
    float ReadFloat() override;
    int32_t ReadInt() override;
    uint32_t ReadUnsigned() override;
    uint32_t ReadHex() override;
    bool ReadBool() override;
    std::string ReadString() override;
    const std::string& ReadStringInPlace() override;
    std::string GetName() override { return m_name; }
    std::string DescribeError(const std::string& message) override;

    size_t GetWordCount() const { return m_words.size(); }
    // The word the next read takes.
    size_t GetPosition() const { return m_position; }

private:
    [[noreturn]] void Fail(const std::string& message);
    uint32_t NextWord();
    // The text at the position; the position moves behind it when advance is set.
    const std::string& TextAt(bool advance);
    // Steps over the end marker at the position and takes the index of the next one.
    void EndSegment(const char* what);

    std::vector<uint32_t> m_words;
    size_t m_position = 1;
    uint32_t m_segmentEnd = 0;
    int m_depth = 0;
    std::string m_name;
    std::string m_text;
};

} // namespace Qel
