/*
 * Keeps a file row's value relative to its base folder. Typed text passes through StringToValue
 * unchanged, ValidateValue converts or refuses it, and OnSetValue converts values that reach the
 * row without validation.
 */
#include "Editor/Window/Properties/wxQelFileProperty.h"

#include "Editor/Window/ProjectPaths.h"

#include <wx/propgrid/propgrid.h>

wxPG_IMPLEMENT_PROPERTY_CLASS(wxQelFileProperty, wxFileProperty, TextCtrlAndButton)

wxQelFileProperty::wxQelFileProperty(const wxString& label, const wxString& name, const wxString& value)
    : wxFileProperty(label, name, value)
{
}

void wxQelFileProperty::OnSetValue()
{
    // A value set by code that cannot be converted stays as it is: only an edit can be refused.
    std::string converted;
    std::string message;
    if (MakeDataRelativePath(converted, message, m_value.GetString().utf8_string(), m_basePath.utf8_string()))
        m_value = wxString::FromUTF8(converted);
    wxFileProperty::OnSetValue();
}

bool wxQelFileProperty::ValidateValue(wxVariant& value, wxPGValidationInfo& validationInfo) const
{
    std::string converted;
    std::string message;
    // The reason from the conversion becomes the grid's failure message.
    if (!MakeDataRelativePath(converted, message, value.GetString().utf8_string(), m_basePath.utf8_string())) {
        validationInfo.SetFailureMessage(wxString::FromUTF8(message));
        return false;
    }
    // Written back into the caller's variant, so the converted path goes on instead of the typed
    // one.
    value = wxString::FromUTF8(converted);
    return true;
}

bool wxQelFileProperty::StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/) const
{
    // No conversion here, since this step has no way to report a failure message.
    variant = text;
    return true;
}

wxString wxQelFileProperty::ValueToString(wxVariant& value, int /*argFlags*/) const
{
    return value.GetString();
}
