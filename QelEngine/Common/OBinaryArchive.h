#pragma once
// Writes objects as 32-bit words in the machine's byte order, for copies that stay inside the
// program (the editor's clipboard); IBinaryArchive reads them back.
//
// Every value starts on a word: ints, unsigned and hex values, floats (their bits, NaN kept) and
// bools (all ones or 0) take one word; a text takes its length in bytes and then its bytes,
// zero-padded to a whole word. Class and field names are texts. Word 0 and one word written at
// every end of an object or of a list are end markers: each holds the index of the next one,
// and the last holds 0xFFFFFFFF. Nothing else marks the structure.

#include "QelEngine/Common/OArchive.h"

#include <cstdint>
#include <vector>

namespace Qel {

class Stream;

class OBinaryArchive : public OArchive {
public:
    static constexpr uint32_t OpenMarker = 0xFFFFFFFFu;

    OBinaryArchive();

    void BeginObject(const std::string& className) override;
    void EndObject() override;
    void BeginCollection(bool multiLine) override;
    void EndCollection() override;
    void BeginItem() override {}
    void EndItem() override {}
    void BeginField(const std::string& name) override;
    void EndField() override {}
    void WriteFloat(float value) override;
    void WriteInt(int32_t value) override;
    void WriteUnsigned(uint32_t value) override;
    void WriteHex(uint32_t value) override;
    void WriteBool(bool value) override;
    void WriteString(const std::string& value) override;

    const std::vector<uint32_t>& GetWords() const { return m_words; }
    // Hands every word written so far to the stream in one write; the words stay.
    void WriteToStream(Stream& stream) const;

private:
    // Patches the open marker to point here and opens a new one.
    void EndSegment();

    std::vector<uint32_t> m_words;
    uint32_t m_openMarker = 0;
};

} // namespace Qel
