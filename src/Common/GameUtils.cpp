#include "src/Common/GameUtils.h"

#include <charconv>
#include <cmath>

bool ReadToken(std::string_view& cursor, std::string& token)
{
    size_t start = 0;
    while (start < cursor.size() && IsSpace(cursor[start]))
        ++start;
    size_t end = start;
    while (end < cursor.size() && !IsSpace(cursor[end]))
        ++end;
    token.assign(cursor.substr(start, end - start));
    cursor.remove_prefix(end);
    return !token.empty();
}

namespace {

// from_chars takes no plus sign; a sign followed by another sign is no number either.
std::string_view WithoutPlus(std::string_view token)
{
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+')
        token.remove_prefix(1);
    return token;
}

} // namespace

std::optional<float> ParseFloatToken(std::string_view token)
{
    token = WithoutPlus(token);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int32_t> ParseIntToken(std::string_view token)
{
    token = WithoutPlus(token);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}
