#include "Editor/Window/Properties/wxSkinningWeightsProperty.h"

namespace {

using Weights = Qel::SkinningWeights;
using Component = wxQelComponent<Weights>;

template <int Entry>
constexpr Component Bone(const char* label)
{
    return {label, Component::Integer, [](const Weights& w) { return double(w.entries[Entry].bone); },
            [](Weights& w, double c) { w.entries[Entry].bone = int32_t(c); }};
}
template <int Entry>
constexpr Component Weight(const char* label)
{
    return {label, Component::Float, [](const Weights& w) { return double(w.entries[Entry].weight); },
            [](Weights& w, double c) { w.entries[Entry].weight = float(c); }};
}

constexpr Component components[] = {
    Bone<0>("Bone A"),     Bone<1>("Bone B"),     Bone<2>("Bone C"),     Bone<3>("Bone D"),
    Weight<0>("Weight A"), Weight<1>("Weight B"), Weight<2>("Weight C"), Weight<3>("Weight D"),
};

} // namespace

wxPG_IMPLEMENT_PROPERTY_CLASS(wxSkinningWeightsProperty, wxPGProperty, TextCtrl)

wxSkinningWeightsProperty::wxSkinningWeightsProperty(const wxString& label, const wxString& name,
                                                     const Qel::SkinningWeights& value)
    : wxQelValueProperty(label, name, value, components)
{
    AddComponentRows(value);
    for (unsigned i = 4; i < 8; ++i)
        SetChildStep(i, wxVariant(0.1));
}
