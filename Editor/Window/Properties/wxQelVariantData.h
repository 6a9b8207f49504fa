#pragma once
// The engine's small value types inside the property grid's wxVariant. Each type has its own
// variant data, told apart by its type name ("Vector2", "Color", ...), and a pair of conversions:
// <Type>ToVariant wraps a copy of a value in new variant data, <Type>FromVariant gives the address
// of the value a variant holds, or null for a variant of another type.
//
// Two variants are equal only when they share the very same variant data: a row's value compared
// with a copy of itself is unchanged, while every newly made value counts as a change, even when
// its components are the same.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/Matrix32.h"
#include "QelEngine/Common/RandomPair.h"
#include "QelEngine/Common/Range.h"
#include "QelEngine/Common/SkinningWeights.h"
#include "QelEngine/Common/Vector2.h"

#include <wx/variant.h>

#include <ostream>
#include <string>
#include <utility>

// Text typed into a row that the row cannot read as its value: the reason the row refuses it, on
// its way from the row's text conversion to its validation, which turns it into the grid's message.
struct wxQelRefusal {
    std::string reason;
};

// The type name of each value type inside a variant.
template <class T>
struct wxQelVariantTypeName;
template <> struct wxQelVariantTypeName<Qel::Matrix32> { static constexpr const char* value = "Matrix32"; };
template <> struct wxQelVariantTypeName<Qel::Vector2> { static constexpr const char* value = "Vector2"; };
template <> struct wxQelVariantTypeName<Qel::IntVector2> { static constexpr const char* value = "IntVector2"; };
template <> struct wxQelVariantTypeName<Qel::Aabb2> { static constexpr const char* value = "Aabb2"; };
template <> struct wxQelVariantTypeName<Qel::IntAabb2> { static constexpr const char* value = "IntAabb2"; };
template <> struct wxQelVariantTypeName<Qel::Color> { static constexpr const char* value = "Color"; };
template <> struct wxQelVariantTypeName<Qel::RandomPair> { static constexpr const char* value = "RandomPair"; };
template <> struct wxQelVariantTypeName<Range> { static constexpr const char* value = "Range"; };
template <> struct wxQelVariantTypeName<Qel::SkinningWeights> {
    static constexpr const char* value = "SkinningWeights";
};
template <> struct wxQelVariantTypeName<wxQelRefusal> { static constexpr const char* value = "Refusal"; };

// Variant data holding one value of type T. Values never pass through the text and stream forms.
template <class T>
class wxQelVariantData : public wxVariantData {
public:
    wxQelVariantData() = default;
    explicit wxQelVariantData(const T& value_) : value(value_) {}

    const T& GetValue() const { return value; }

    bool Eq(wxVariantData& other) const override { return &other == this; }
    bool Write(std::ostream& /*stream*/) const override { return true; }
    bool Read(std::istream& /*stream*/) override { return false; }
    bool Write(wxString& /*text*/) const override { return false; }
    bool Read(wxString& /*text*/) override { return false; }
    wxString GetType() const override { return wxQelVariantTypeName<T>::value; }
    wxVariantData* Clone() const override { return new wxQelVariantData(value); }

private:
    T value{};
};

using wxMatrix32VariantData = wxQelVariantData<Qel::Matrix32>;
using wxVector2VariantData = wxQelVariantData<Qel::Vector2>;
using wxIntVector2VariantData = wxQelVariantData<Qel::IntVector2>;
using wxAabb2VariantData = wxQelVariantData<Qel::Aabb2>;
using wxIntAabb2VariantData = wxQelVariantData<Qel::IntAabb2>;
using wxColorVariantData = wxQelVariantData<Qel::Color>;
using wxRandomPairVariantData = wxQelVariantData<Qel::RandomPair>;
using wxRangeVariantData = wxQelVariantData<Range>;
using wxSkinningWeightsVariantData = wxQelVariantData<Qel::SkinningWeights>;

// A variant with an empty name whose new variant data holds a copy of the value.
template <class T>
wxVariant wxQelToVariant(const T& value)
{
    return wxVariant(new wxQelVariantData<T>(value), wxString());
}

// The value inside the variant, valid while the variant holds that data; null for another type.
template <class T>
const T* wxQelFromVariant(const wxVariant& variant)
{
    const auto* data = dynamic_cast<const wxQelVariantData<T>*>(variant.GetData());
    return data ? &data->GetValue() : nullptr;
}

inline wxVariant Matrix32ToVariant(const Qel::Matrix32& value) { return wxQelToVariant(value); }
inline wxVariant Vector2ToVariant(const Qel::Vector2& value) { return wxQelToVariant(value); }
inline wxVariant IntVector2ToVariant(const Qel::IntVector2& value) { return wxQelToVariant(value); }
inline wxVariant Aabb2ToVariant(const Qel::Aabb2& value) { return wxQelToVariant(value); }
inline wxVariant IntAabb2ToVariant(const Qel::IntAabb2& value) { return wxQelToVariant(value); }
inline wxVariant ColorToVariant(const Qel::Color& value) { return wxQelToVariant(value); }
inline wxVariant RandomPairToVariant(const Qel::RandomPair& value) { return wxQelToVariant(value); }
inline wxVariant RangeToVariant(const Range& value) { return wxQelToVariant(value); }
inline wxVariant SkinningWeightsToVariant(const Qel::SkinningWeights& value) { return wxQelToVariant(value); }

inline const Qel::Matrix32* Matrix32FromVariant(const wxVariant& v) { return wxQelFromVariant<Qel::Matrix32>(v); }
inline const Qel::Vector2* Vector2FromVariant(const wxVariant& v) { return wxQelFromVariant<Qel::Vector2>(v); }
inline const Qel::IntVector2* IntVector2FromVariant(const wxVariant& v) { return wxQelFromVariant<Qel::IntVector2>(v); }
inline const Qel::Aabb2* Aabb2FromVariant(const wxVariant& v) { return wxQelFromVariant<Qel::Aabb2>(v); }
inline const Qel::IntAabb2* IntAabb2FromVariant(const wxVariant& v) { return wxQelFromVariant<Qel::IntAabb2>(v); }
inline const Qel::Color* ColorFromVariant(const wxVariant& v) { return wxQelFromVariant<Qel::Color>(v); }
inline const Qel::RandomPair* RandomPairFromVariant(const wxVariant& v) { return wxQelFromVariant<Qel::RandomPair>(v); }
inline const Range* RangeFromVariant(const wxVariant& v) { return wxQelFromVariant<Range>(v); }
inline const Qel::SkinningWeights* SkinningWeightsFromVariant(const wxVariant& v)
{
    return wxQelFromVariant<Qel::SkinningWeights>(v);
}

// A row's refusal of a text, as a value for its validation to report (RowRefusal.h).
inline wxVariant RefusalToVariant(std::string reason) { return wxQelToVariant(wxQelRefusal{std::move(reason)}); }
inline const wxQelRefusal* RefusalFromVariant(const wxVariant& v) { return wxQelFromVariant<wxQelRefusal>(v); }
