#include "Editor/Window/Properties/wxDynamicEditEnumProperty.h"

#include "Editor/Window/Properties/wxDynamicComboBoxEditor.h"

#include <wx/propgrid/propgrid.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxDynamicEditEnumProperty, wxQelEditEnumProperty);

const wxPGEditor* wxDynamicEditEnumProperty::DoGetEditorClass() const
{
    return RegisterDynamicComboBoxEditor();
}

wxDynamicEditEnumProperty::wxDynamicEditEnumProperty(const wxString& label, const wxString& name)
    : wxQelEditEnumProperty(label, name)
{
    RegisterDynamicComboBoxEditor();
}

void wxDynamicEditEnumProperty::SetChoicesProvider(ChoicesProvider provider_, void* userData_)
{
    provider = provider_;
    userData = userData_;
}

void wxDynamicEditEnumProperty::RefillChoices()
{
    if (!provider)
        return;
    if (m_choices.IsOk())
        m_choices.Clear();
    provider(m_choices, userData);
}

void wxDynamicEditEnumProperty::OnSetValue()
{
    // A picked entry arrives as its index: the row keeps the entry's text.
    if (m_value.IsType(wxPG_VARIANT_TYPE_LONG)) {
        const long index = m_value.GetLong();
        if (m_choices.IsOk() && index >= 0 && size_t(index) < m_choices.GetCount())
            m_value = m_choices.GetLabel(unsigned(index));
    }
    wxQelEditEnumProperty::OnSetValue();
    // The grid's choice row turns the text of an entry back into the entry's number.
    const int entry = GetIndex();
    if (m_value.IsType(wxPG_VARIANT_TYPE_LONG) && m_choices.IsOk() && entry >= 0 &&
        size_t(entry) < m_choices.GetCount())
        m_value = m_choices.GetLabel(unsigned(entry));
}
