#pragma once
// A row for the bone binding of a skinned graphic: the children "Bone A" to "Bone D", then
// "Weight A" to "Weight D", which step by 0.1.

#include "Editor/Window/Properties/wxQelValueProperty.h"

class wxSkinningWeightsProperty : public wxQelValueProperty<Qel::SkinningWeights> {
    WX_PG_DECLARE_PROPERTY_CLASS(wxSkinningWeightsProperty)
public:
    wxSkinningWeightsProperty(const wxString& label = wxPG_LABEL, const wxString& name = wxPG_LABEL,
                              const Qel::SkinningWeights& value = Qel::SkinningWeights());
};
