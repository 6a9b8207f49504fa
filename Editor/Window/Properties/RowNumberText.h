#pragma once
// Numbers as the property rows show them and read them back. A row shows a float as the level file
// writes it (five decimals, or the digits that read back as the very same float), without trailing
// zeros, so that text left as it is reads back as the value it shows, untouched. Text typed into a
// row is read whole, blanks at its ends aside, whatever the locale: a text that is not a number of
// the row's kind, or that no value of the row can hold, is refused with the reason.

#include <wx/string.h>

#include <cstdint>
#include <limits>
#include <string>

// The text of the float, as the level file writes it, without trailing zeros or point.
wxString FloatText(float value);
// The number with that many decimals at most, without trailing zeros or point.
wxString DecimalText(double value, int decimals);

// How a whole number is written.
enum class WholeNotation {
    Decimal, // decimal digits only: a leading zero is a digit as any other, "010" is ten, "0x10" no number
    Scanned, // as the C scanning pattern "%i" reads it: "0x10" is sixteen, "010" eight, "08" no number
};

// A whole number with an optional sign, from low to high; false with the reason ("not a whole
// number", "beyond the integer range", "not from LOW to HIGH") otherwise.
bool ReadWholeNumber(const wxString& text, int64_t& value, std::string& why,
                     int64_t low = std::numeric_limits<int64_t>::min(),
                     int64_t high = std::numeric_limits<int64_t>::max(),
                     WholeNotation notation = WholeNotation::Decimal);
// A decimal number with an optional sign, fraction and exponent, "inf" and "nan" included (the
// object tells why it refuses those); false with the reason ("not a number", "beyond the float
// range") otherwise. A number too small to tell from zero reads as zero.
bool ReadNumber(const wxString& text, double& value, std::string& why);
// The same, for a float: a number beyond the float range is refused too.
bool ReadFloat(const wxString& text, float& value, std::string& why);

// How a typed text reads in a refusal: as typed, blanks at its ends aside.
std::string TypedText(const wxString& text);
