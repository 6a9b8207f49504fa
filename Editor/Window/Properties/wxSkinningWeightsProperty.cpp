/*
 * Edits four bone and weight pairs as eight child rows. The table lists the four bones before the
 * four weights, and the constructor relies on that order when it sets steps by index.
 */
#include "Editor/Window/Properties/wxSkinningWeightsProperty.h"

namespace {

using Weights = Qel::SkinningWeights;
using SkinningWeightsComponent = wxQelComponent<Weights>;

// The entry is a template argument, not a parameter, so the accessors need no capture.
template <int Entry>
constexpr SkinningWeightsComponent Bone(const char* label)
{
    // The cast back drops a fraction: 2.9 is stored as bone 2.
    return {label, SkinningWeightsComponent::Integer, [](const Weights& w) { return double(w.entries[Entry].bone); },
            [](Weights& w, double c) { w.entries[Entry].bone = int32_t(c); }};
}
template <int Entry>
constexpr SkinningWeightsComponent Weight(const char* label)
{
    return {label, SkinningWeightsComponent::Float, [](const Weights& w) { return double(w.entries[Entry].weight); },
            [](Weights& w, double c) { w.entries[Entry].weight = float(c); }};
}

constexpr SkinningWeightsComponent skinningWeightsComponents[] = {
    Bone<0>("Bone A"),     Bone<1>("Bone B"),     Bone<2>("Bone C"),     Bone<3>("Bone D"),
    Weight<0>("Weight A"), Weight<1>("Weight B"), Weight<2>("Weight C"), Weight<3>("Weight D"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxSkinningWeightsProperty, wxPGProperty, TextCtrl)

wxSkinningWeightsProperty::wxSkinningWeightsProperty(const wxString& label, const wxString& name,
                                                     const Qel::SkinningWeights& value)
    : wxQelValueProperty(label, name, value, skinningWeightsComponents)
{
    AddComponentRows(value);
    // Children 4 to 7 are the weights; Weight C, for one, is 4 + 2 = 6.
    for (unsigned i = 4; i < 8; ++i)
        SetChildStep(i, wxVariant(0.1));
}
