#pragma once
// Helpers shared by the game's code and the editor's: reading white-space separated tokens and
// the numbers written in them.
//
// Numbers are read with the "C" conventions whatever the process locale is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The standard white-space set: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Skips white space, copies the following run of other characters into token and moves the
// cursor behind it. False, with an empty token, when the text ends first.
bool ReadToken(std::string_view& cursor, std::string& token);

// The whole token as a number, or nothing: a sign, digits, a fraction and an exponent are
// accepted; trailing characters, an infinity, a NaN or a value outside the type's range are not.
std::optional<float> ParseFloatToken(std::string_view token);
std::optional<int32_t> ParseIntToken(std::string_view token);
