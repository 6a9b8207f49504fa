#pragma once
// The common part of the rows that edit one of the engine's value types: the row holds the whole
// value in its variant (wxQelVariantData.h) and shows one private child row per component. The
// grid treats the row as an aggregate: its text is the children's texts joined by "; ", text typed
// on it gives each component its part, and a change of any child is one change of the whole value.
// A part left as the row shows it keeps its component exactly; a text without a readable part for
// every component is refused with the reason (RowRefusal.h).

#include "Editor/Window/Properties/RowNumberText.h"
#include "Editor/Window/Properties/RowRefusal.h"
#include "Editor/Window/Properties/wxQelNumberProperty.h"
#include "Editor/Window/Properties/wxQelVariantData.h"

#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>

// One component of a value type and the child row that edits it.
template <class T>
struct wxQelComponent {
    enum Kind {
        Float,      // a float row (wxFloatProperty)
        Integer,    // an integer row (wxIntProperty)
        ColourByte, // an integer row 0..255 that takes the low 8 bits of what it is given, its number
                    // typed as the C scanning pattern "%i" reads it ("0x10", "010")
    };
    // The numbers a ColourByte row takes, typed on it or on its parent.
    static constexpr int64_t ByteLow = 0, ByteHigh = 255;
    const char* label;
    Kind kind;
    double (*get)(const T& value);
    void (*set)(T& value, double component);
};

// A float or integer component reached from the value through the member pointers of Path, as
// FloatComponent<Qel::Aabb2, &Qel::Aabb2::min, &Qel::Vector2::x>("Left").
template <class T, auto... Path>
constexpr wxQelComponent<T> FloatComponent(const char* label)
{
    return {label, wxQelComponent<T>::Float, [](const T& value) { return double((value .* ... .* Path)); },
            [](T& value, double component) { (value .* ... .* Path) = float(component); }};
}
template <class T, auto... Path>
constexpr wxQelComponent<T> IntegerComponent(const char* label)
{
    return {label, wxQelComponent<T>::Integer, [](const T& value) { return double((value .* ... .* Path)); },
            [](T& value, double component) { (value .* ... .* Path) = int32_t(component); }};
}

template <class T>
class wxQelValueProperty : public wxPGProperty {
public:
    using Component = wxQelComponent<T>;

    // A new value with child childIndex's component replaced by childValue.
    wxVariant ChildChanged(wxVariant& thisValue, int childIndex, wxVariant& childValue) const override
    {
        const T* current = wxQelFromVariant<T>(thisValue);
        if (!current || childIndex < 0 || size_t(childIndex) >= componentList.size())
            return thisValue;
        T value = *current;
        const Component& component = componentList[size_t(childIndex)];
        switch (component.kind) {
        case Component::Float:
            component.set(value, double(float(childValue.GetDouble())));
            break;
        case Component::Integer:
            component.set(value, double(int32_t(childValue.GetLong())));
            break;
        case Component::ColourByte:
            component.set(value, double(childValue.GetLong() & 0xFF));
            break;
        }
        return wxQelToVariant(value);
    }

    // The components from their parts of the text, in order, separated by ';'.
    bool StringToValue(wxVariant& variant, const wxString& text, int /*argFlags*/ = 0) const override
    {
        const T* current = wxQelFromVariant<T>(variant);
        if (!current)
            current = wxQelFromVariant<T>(m_value);
        if (!current)
            return false;
        const wxArrayString parts = wxSplit(text, ';', '\0');
        if (parts.size() != componentList.size()) {
            variant = RefuseText(*this, text, "not " + std::to_string(componentList.size()) + " parts separated by \";\"");
            return true;
        }
        T value = *current;
        bool changed = false;
        for (size_t i = 0; i < componentList.size(); ++i) {
            const Component& component = componentList[i];
            const double held = component.get(*current);
            // A part as the row shows it is the component as it is.
            if (parts[i].Strip(wxString::both) == ComponentText(component, held))
                continue;
            double read = 0.0;
            std::string why;
            if (!ReadComponent(component, parts[i], read, why)) {
                variant = RefuseText(*this, text, std::string(component.label) + " is " + why);
                return true;
            }
            component.set(value, read);
            changed = changed || component.get(value) != held;
        }
        if (!changed)
            return false;
        variant = wxQelToVariant(value);
        return true;
    }

    bool ValidateValue(wxVariant& value, wxPGValidationInfo& validationInfo) const override
    {
        return !ReportRefusal(value, validationInfo);
    }

    // The children show the components of a value set from outside.
    void RefreshChildren() override
    {
        const T* value = wxQelFromVariant<T>(m_value);
        if (!value || GetChildCount() == 0)
            return;
        for (size_t i = 0; i < componentList.size() && i < GetChildCount(); ++i) {
            const double component = componentList[i].get(*value);
            if (componentList[i].kind == Component::Float)
                Item(unsigned(i))->SetValue(wxVariant(component));
            else
                Item(unsigned(i))->SetValue(wxVariant(long(component)));
        }
    }

protected:
    wxQelValueProperty(const wxString& label, const wxString& name, const T& value,
                       std::span<const Component> components_)
        : wxPGProperty(label, name), componentList(components_)
    {
        // A parent of private children and no plain row: the grid lays out, draws and steps
        // through the children of such a row only.
        SetParentalType(wxPG_PROP_AGGREGATE);
        SetValue(wxQelToVariant(value));
    }

    enum class ChildEditor {
        Spin, // the grid's spin control, whose value also follows a drag on its buttons
        Text, // the grid's text box
    };

    // The child row of each component in order, with the component's current value.
    void AddComponentRows(const T& value, ChildEditor editor = ChildEditor::Spin)
    {
        wxPropertyGridInterface::RegisterAdditionalEditors();
        for (const Component& component : componentList) {
            wxPGProperty* child = MakeChild(component, value);
            if (editor == ChildEditor::Spin) {
                child->SetAttribute(wxPG_ATTR_SPINCTRL_MOTION, wxVariant(1L));
                child->SetEditor(wxPGEditor_SpinCtrl);
            }
            AddPrivateChild(child);
        }
    }

    static wxPGProperty* MakeChild(const Component& component, const T& value)
    {
        const double current = component.get(value);
        if (component.kind == Component::Float)
            return new wxQelFloatProperty(component.label, component.label, current);
        auto* child = new wxQelIntProperty(component.label, component.label, long(current));
        if (component.kind == Component::ColourByte) {
            child->SetAttribute(wxPG_ATTR_MIN, wxVariant(long(Component::ByteLow)));
            child->SetAttribute(wxPG_ATTR_MAX, wxVariant(long(Component::ByteHigh)));
            child->SetNotation(WholeNotation::Scanned);
        }
        return child;
    }

    // The grid's "Step" on the child row at index.
    void SetChildStep(unsigned index, const wxVariant& step)
    {
        if (index < GetChildCount())
            Item(index)->SetAttribute(wxPG_ATTR_SPINCTRL_STEP, step);
    }

private:
    // The component's text as its child row shows it.
    static wxString ComponentText(const Component& component, double value)
    {
        if (component.kind == Component::Float)
            return FloatText(float(value));
        return wxString::Format("%ld", long(value));
    }
    // A part of a typed text as the component's value; false with the reason.
    static bool ReadComponent(const Component& component, const wxString& part, double& value, std::string& why)
    {
        if (component.kind == Component::Float) {
            float number = 0.0f;
            if (!ReadFloat(part, number, why))
                return false;
            value = double(number);
            return true;
        }
        int64_t number = 0;
        if (component.kind == Component::ColourByte) {
            if (!ReadWholeNumber(part, number, why, Component::ByteLow, Component::ByteHigh, WholeNotation::Scanned))
                return false;
        } else if (!ReadWholeNumber(part, number, why)) {
            return false;
        } else if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
            why = "beyond the integer range";
            return false;
        }
        value = double(number);
        return true;
    }

    std::span<const Component> componentList;
};
