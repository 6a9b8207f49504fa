#pragma once
// Reads the text-archive syntax from a stream.

#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/Lexer.h"

namespace Qel {

class Stream;

class ITextArchive : public IArchive {
public:
    // Objects and lists may nest this deep; deeper input is a syntax error, not a stack overflow.
    static constexpr int MaxNesting = 256;

    // The stream is not owned; name is used in messages.
    ITextArchive(Stream& stream, const std::string& name);

    std::string PeekClassName() override;
    std::string PeekFieldName() override;
    // The class of the last object peeked is compared in place first.
    const ClassInfo* PeekClass() override;
    std::string BeginObject() override;
    void BeginObjectOf(const ClassInfo& info) override;
    void EndObject() override;
    void BeginCollection() override;
    void EndCollection() override;
    void BeginItem() override {}
    void EndItem() override {}
    bool IsObjectEnd() override;
    bool IsCollectionEnd() override;
    std::string ReadFieldName() override;
    // The name read is compared where the lexer holds it, with no copy of its own.
    void ExpectFieldName(std::string_view name) override;
    bool ReadFieldNameOrEnd(std::string_view& name, std::string_view guess) override
    {
        return m_lexer.ReadIdentifierUnless('}', name, guess);
    }
    void EndField() override {}
    float ReadFloat() override;
    int32_t ReadInt() override;
    uint32_t ReadUnsigned() override;
    uint32_t ReadHex() override;
    bool ReadBool() override;
    std::string ReadString() override;
    const std::string& ReadStringInPlace() override;
    std::string GetName() override;
    std::string DescribeError(const std::string& message) override;
    // The lists of value types without a call per item (items need nothing here).
    void ReadIntPair(int32_t& x, int32_t& y) override;
    void ReadVector3(float& x, float& y, float& z) override;
    void ReadFloatPair(float& x, float& y) override;

    // Reads past the next value, whatever its form (a number, hex, bool or string token, a list
    // or an object), without taking it; damage is a syntax error as reading the value would give.
    void SkipValue();

    Lexer& GetLexer() { return m_lexer; }

private:
    void Nest();

    Lexer m_lexer;
    std::string m_name;
    std::string m_string; // of ReadStringInPlace
    int m_depth = 0;
    // The class PeekClass found last, while the registry's generation stays the same; null when
    // its name is not one that the lexer can compare in place.
    const ClassInfo* m_lastClass = nullptr;
    uint64_t m_lastClassGeneration = 0;
};

} // namespace Qel
