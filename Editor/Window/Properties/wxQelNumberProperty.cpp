/*
 * Turns typed text into whole or floating numbers for the grid's rows. StringToValue either stores
 * the number read or puts a refusal with its reason into the variant; ValidateValue then reports
 * that refusal or hands the number to the grid's own check.
 */
#include "Editor/Window/Properties/wxQelNumberProperty.h"

#include "Editor/Window/Properties/RowRefusal.h"

#include <limits>

wxPG_IMPLEMENT_PROPERTY_CLASS(wxQelIntProperty, wxIntProperty, TextCtrl)

wxQelIntProperty::wxQelIntProperty(const wxString& label, const wxString& name, long value)
    : wxIntProperty(label, name, value)
{
}

bool wxQelIntProperty::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const
{
    // A row with bounds (a colour's part) refuses a number outside them as it refuses any other.
    const wxVariant low = GetAttribute(wxPG_ATTR_MIN);
    const wxVariant high = GetAttribute(wxPG_ATTR_MAX);
    int64_t number = 0;
    std::string why;
    // A missing bound leaves that side open to the whole int64_t range. With Min 0 and Max 255,
    // 256 is refused.
    if (!ReadWholeNumber(text, number, why,
                         low.IsNull() ? std::numeric_limits<int64_t>::min() : int64_t(low.GetLong()),
                         high.IsNull() ? std::numeric_limits<int64_t>::max() : int64_t(high.GetLong()), notation)) {
        // Returns true although nothing was read: false would mean no change, and the text would
        // vanish without its reason.
        variant = RefuseText(*this, text, why);
        return true;
    }
    // A number past the long's range travels as the grid's long long, for the object to refuse.
    wxVariant read;
    // Where long has 32 bits, 3000000000 takes the wxLongLong branch instead of being cut short.
    if (number >= std::numeric_limits<long>::min() && number <= std::numeric_limits<long>::max())
        read = wxVariant(long(number));
    else
        read = wxVariant(wxLongLong(number));
    // Another spelling of the held number is no edit: with Scanned notation, "0x10" on a row
    // holding 16 returns false.
    if (variant.GetType() == read.GetType() && variant == read)
        return false;
    variant = read;
    return true;
}

bool wxQelIntProperty::ValidateValue(wxVariant& value, wxPGValidationInfo& validationInfo) const
{
    // Comes first because a refusal holds a reason, not a number the base check could test.
    if (ReportRefusal(value, validationInfo))
        return false;
    return wxIntProperty::ValidateValue(value, validationInfo);
}

wxPG_IMPLEMENT_PROPERTY_CLASS(wxQelFloatProperty, wxFloatProperty, TextCtrl)

wxQelFloatProperty::wxQelFloatProperty(const wxString& label, const wxString& name, double value)
    : wxFloatProperty(label, name, value)
{
}

wxString wxQelFloatProperty::ValueToString(wxVariant& value, int /*argFlags*/) const
{
    // A variant without a double, such as a refusal, shows as empty text.
    if (value.GetType() != "double")
        return wxString();
    // The objects and the level file hold floats.
    return FloatText(float(value.GetDouble()));
}

bool wxQelFloatProperty::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const
{
    double number = 0.0;
    std::string why;
    if (!ReadNumber(text, number, why)) {
        variant = RefuseText(*this, text, why);
        return true;
    }
    if (variant.GetType() == "double" && variant.GetDouble() == number)
        return false;
    variant = number;
    return true;
}

bool wxQelFloatProperty::ValidateValue(wxVariant& value, wxPGValidationInfo& validationInfo) const
{
    if (ReportRefusal(value, validationInfo))
        return false;
    return wxFloatProperty::ValidateValue(value, validationInfo);
}
