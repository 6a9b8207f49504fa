#pragma once
// An editable choice row whose list of choices is filled anew by a provider each time its combo
// box opens. The row stores the text of the chosen entry, or whatever text the user typed, as typed
// (wxQelEditEnumProperty).

#include "Editor/Window/Properties/wxQelEditEnumProperty.h"

class wxDynamicEditEnumProperty : public wxQelEditEnumProperty {
    WX_PG_DECLARE_PROPERTY_CLASS(wxDynamicEditEnumProperty)
public:
    // Fills the row's (emptied) choices; userData is what the row was given with the provider.
    using ChoicesProvider = void (*)(wxPGChoices& choices, void* userData);

    wxDynamicEditEnumProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL);

    // The provider and its data are borrowed and must outlive the row; a null provider leaves the
    // choices as they are.
    void SetChoicesProvider(ChoicesProvider provider, void* userData);

    // Empties the choices and lets the provider fill them, when there is a provider.
    void RefillChoices();

    void OnSetValue() override;

private:
    void* userData = nullptr;
    ChoicesProvider provider = nullptr;
};
