#pragma once
// Reads the values of one line of text the way the C library's scanf conversions do, for the
// line formats of the tile-grid block and the tileset list: white space skipped before each
// value, a conversion that does not match stops the reading and leaves the cursor where it was.
// Numbers follow the "C" conventions whatever the process locale is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class LineScanner {
public:
    explicit LineScanner(std::string_view line) : m_text(line) {}

    void SkipSpace();
    // White space, then exactly these characters ("%d x %d": Int, Literal("x"), Int).
    bool Literal(std::string_view text);
    // "%d": an optional sign and decimal digits; a value outside the int range does not convert.
    bool Int(int& out);
    // "%f": an optional sign, digits, a fraction and an exponent (or "inf", "nan").
    bool Float(float& out);
    // "%X" as an unsigned long of 64 bits: an optional sign and "0x", hexadecimal digits; a value
    // too large is held at the maximum, a negative one wraps.
    bool Hex(uint64_t& out);
    // "%Ns": a run of other characters than white space, at most maxLength of them; a longer run
    // does not convert.
    bool Word(std::string& out, size_t maxLength);
    // "%N[^c]": one or more characters up to the stop character (not consumed), at most
    // maxLength of them kept.
    bool Until(char stop, std::string& out, size_t maxLength);

private:
    // White space, then a decimal number of type T with an optional sign.
    template <typename T>
    bool Number(T& out);

    std::string_view m_text;
    size_t m_at = 0;
};
