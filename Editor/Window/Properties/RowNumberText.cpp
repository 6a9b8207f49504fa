#include "Editor/Window/Properties/RowNumberText.h"

#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace {

std::string_view Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return std::string_view(text).substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The number after an optional '+': from_chars takes only a '-'.
std::string_view WithoutPlus(std::string_view number)
{
    if (number.size() > 1 && number[0] == '+' && number[1] != '-' && number[1] != '+')
        number.remove_prefix(1);
    return number;
}

// Whether a decimal number that no double holds is too large rather than too small: the power of
// ten of its first digit that is not zero, with its exponent.
bool TooLarge(std::string_view number)
{
    if (!number.empty() && (number[0] == '-' || number[0] == '+'))
        number.remove_prefix(1);
    long long power = 0;
    bool seenDigit = false, seenPoint = false;
    size_t i = 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            seenPoint = true;
        } else if (!seenDigit && c == '0') {
            if (seenPoint)
                --power;
        } else if (!seenDigit) {
            seenDigit = true;
            if (seenPoint)
                --power;
        } else if (!seenPoint) {
            ++power;
        }
    }
    if (i + 1 < number.size()) {
        long long exponent = 0;
        const std::string_view digits = WithoutPlus(number.substr(i + 1));
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        if (error == std::errc::result_out_of_range)
            return digits[0] != '-';
        // Far beyond any double either way; the sum stays within its type.
        power += std::clamp(exponent, -100000LL, 100000LL);
    }
    return seenDigit && power > 0;
}

wxString WithoutTrailingZeros(std::string_view text)
{
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    return wxString::FromUTF8(text.data(), text.size());
}

} // namespace

wxString FloatText(float value)
{
    char buffer[Qel::ExactFloatTextCapacity];
    return WithoutTrailingZeros(std::string_view(buffer, Qel::FormatFloatReadingBack(value, buffer)));
}

wxString DecimalText(double value, int decimals)
{
    return WithoutTrailingZeros(wxString::FromCDouble(value, decimals).utf8_string());
}

std::string TypedText(const wxString& text)
{
    return std::string(Trimmed(text.utf8_string()));
}

bool ReadWholeNumber(const wxString& text, int64_t& value, std::string& why, int64_t low, int64_t high,
                     WholeNotation notation)
{
    const std::string typed = TypedText(text);
    std::string_view digits = typed;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
        digits.remove_prefix(1);
    int base = 10;
    if (notation == WholeNotation::Scanned && digits.size() > 1 && digits[0] == '0') {
        const bool hexadecimal = digits[1] == 'x' || digits[1] == 'X';
        base = hexadecimal ? 16 : 8;
        digits.remove_prefix(hexadecimal ? 2 : 1);
    }
    // The magnitude, read without a sign of its own: from_chars would take a second '-'.
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (digits.empty() || digits[0] == '-' || end != digits.data() + digits.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        why = "not a whole number";
        return false;
    }
    const uint64_t largest = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1u : 0u);
    if (error == std::errc::result_out_of_range || magnitude > largest) {
        why = "beyond the integer range";
        return false;
    }
    const int64_t read = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    if (read < low || read > high) {
        why = "not from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    value = read;
    return true;
}

bool ReadNumber(const wxString& text, double& value, std::string& why)
{
    const std::string typed = TypedText(text);
    const std::string_view number = WithoutPlus(typed);
    double read = 0.0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), read, std::chars_format::general);
    if (number.empty() || end != number.data() + number.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        why = "not a number";
        return false;
    }
    if (error == std::errc::result_out_of_range) {
        if (TooLarge(number)) {
            why = "beyond the float range";
            return false;
        }
        read = number[0] == '-' ? -0.0 : 0.0;
    }
    value = read;
    return true;
}

bool ReadFloat(const wxString& text, float& value, std::string& why)
{
    double read = 0.0;
    if (!ReadNumber(text, read, why))
        return false;
    if (std::isfinite(read) && std::fabs(read) > double(std::numeric_limits<float>::max())) {
        why = "beyond the float range";
        return false;
    }
    value = float(read);
    return true;
}
