#include "Editor/Window/Properties/wxQelEditEnumProperty.h"

wxPG_IMPLEMENT_PROPERTY_CLASS(wxQelEditEnumProperty, wxEditEnumProperty, ComboBox)

wxQelEditEnumProperty::wxQelEditEnumProperty(const wxString& label, const wxString& name, const wxArrayString& labels,
                                             const wxString& value)
    : wxEditEnumProperty(label, name, labels, wxArrayInt(), value)
{
}

bool wxQelEditEnumProperty::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const
{
    if (variant.IsType(wxPG_VARIANT_TYPE_STRING) && variant.GetString() == text)
        return false;
    variant = text;
    return true;
}

void wxQelEditEnumProperty::OnSetValue()
{
    // A picked entry arrives as its index; one past the list is left to the grid.
    if (m_value.IsType(wxPG_VARIANT_TYPE_LONG)) {
        const long index = m_value.GetLong();
        if (!m_choices.IsOk() || index < 0 || size_t(index) >= m_choices.GetCount()) {
            wxEditEnumProperty::OnSetValue();
            return;
        }
        m_value = m_choices.GetLabel(unsigned(index));
    }
    if (!m_value.IsType(wxPG_VARIANT_TYPE_STRING)) {
        wxEditEnumProperty::OnSetValue();
        return;
    }
    // The entry shown is the one of exactly this text, if any.
    int entry = -1;
    for (unsigned i = 0; m_choices.IsOk() && i < m_choices.GetCount() && entry < 0; ++i)
        if (m_choices.GetLabel(i) == m_value.GetString())
            entry = int(i);
    SetIndex(entry);
}
