/*
 * Walks one cursor, m_at, over a line of text, each call taking up where the last success left it.
 * Int and Float share the Number template, while Hex gathers its digits itself to get wrapping and
 * saturation. A failed call leaves its output untouched, though white space already skipped stays
 * skipped.
 */
#include "src/Common/LineScanner.h"

#include "src/Common/GameUtils.h"

#include <charconv>

void LineScanner::SkipSpace()
{
    while (m_at < m_text.size() && IsSpace(m_text[m_at]))
        ++m_at;
}

bool LineScanner::Literal(std::string_view text)
{
    SkipSpace();
    // The cursor never passes the end, so substr cannot throw; at the end it gives an empty view,
    // which fails any non-empty literal.
    if (m_text.substr(m_at, text.size()) != text)
        return false;
    m_at += text.size();
    return true;
}

// from_chars takes a minus sign but no plus sign; a plus before anything but a minus is skipped.
template <typename T>
bool LineScanner::Number(T& out)
{
    SkipSpace();
    size_t at = m_at;
    if (at + 1 < m_text.size() && m_text[at] == '+' && m_text[at + 1] != '-')
        ++at;
    // Parsed into a local so that a value out of range leaves out as it was.
    T value{};
    const auto [end, error] = std::from_chars(m_text.data() + at, m_text.data() + m_text.size(), value);
    if (error != std::errc())
        return false;
    m_at = size_t(end - m_text.data());
    out = value;
    return true;
}

bool LineScanner::Int(int& out)
{
    return Number(out);
}

bool LineScanner::Float(float& out)
{
    return Number(out);
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool LineScanner::Hex(uint64_t& out)
{
    SkipSpace();
    size_t at = m_at;
    bool negative = false;
    if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-'))
        negative = m_text[at++] == '-';
    // "0x" counts as a prefix only with a digit behind it; "0xg" is the number 0.
    if (at + 2 < m_text.size() && m_text[at] == '0' && (m_text[at + 1] == 'x' || m_text[at + 1] == 'X') &&
        HexDigit(m_text[at + 2]) >= 0)
        at += 2;
    uint64_t value = 0;
    bool saturated = false;
    const size_t first = at;
    for (int digit; at < m_text.size() && (digit = HexDigit(m_text[at])) >= 0; ++at) {
        // Tested before the shift, which would drop the top four bits; once set it stays set while
        // the remaining digits are consumed.
        saturated |= value > (UINT64_MAX >> 4);
        value = value << 4 | uint64_t(digit);
    }
    if (at == first)
        return false;
    m_at = at;
    // Saturation wins over the sign; otherwise "-1" gives 0xFFFFFFFFFFFFFFFF.
    out = saturated ? UINT64_MAX : negative ? uint64_t(0) - value : value;
    return true;
}

bool LineScanner::Word(std::string& out, size_t maxLength)
{
    SkipSpace();
    size_t end = m_at;
    while (end < m_text.size() && !IsSpace(m_text[end]))
        ++end;
    if (end == m_at || end - m_at > maxLength)
        return false;
    out.assign(m_text.substr(m_at, end - m_at));
    m_at = end;
    return true;
}

bool LineScanner::Until(char stop, std::string& out, size_t maxLength)
{
    // Leading white space is kept here, as part of the text.
    size_t end = m_at;
    while (end < m_text.size() && m_text[end] != stop)
        ++end;
    if (end == m_at)
        return false;
    // Only the copy is cut: "abcdef;" with stop ';' and maxLength 3 stores "abc" and leaves the
    // cursor on ';'.
    out.assign(m_text.substr(m_at, std::min(end - m_at, maxLength)));
    m_at = end;
    return true;
}
