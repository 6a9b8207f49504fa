#include "Editor/Window/Properties/RowRefusal.h"

#include "Editor/Common/PropertyApplier.h"
#include "Editor/Window/Properties/RowNumberText.h"
#include "Editor/Window/Properties/wxQelVariantData.h"

namespace {

// The row's label, after its parent's when it is a part of a composed row.
std::string RowLabel(const wxPGProperty& row)
{
    std::string label = row.GetLabel().utf8_string();
    const wxPGProperty* parent = row.GetParent();
    if (parent && parent->HasFlag(wxPG_PROP_AGGREGATE))
        label = RowLabel(*parent) + " " + label;
    return label;
}

} // namespace

wxVariant RefuseText(const wxPGProperty& row, const wxString& text, const std::string& why)
{
    const std::string typed = TypedText(text);
    return RefusalToVariant(PropertyApplier::Refusal(RowLabel(row), typed.empty() ? "an empty text" : typed, why));
}

bool ReportRefusal(const wxVariant& value, wxPGValidationInfo& validationInfo)
{
    const wxQelRefusal* refusal = RefusalFromVariant(value);
    if (!refusal)
        return false;
    validationInfo.SetFailureMessage(wxString::FromUTF8(refusal->reason));
    return true;
}
