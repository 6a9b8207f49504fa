// The rows of the engine's value types outside a grid: variants equal only by identity, the child
// rows of each row with their steps, one component replaced per child change, children refreshed
// from a new value, and the colour row's text.

#include "Editor/Window/Properties/wxAabb2Property.h"
#include "Editor/Window/Properties/wxColorProperty.h"
#include "Editor/Window/Properties/wxIntAabb2Property.h"
#include "Editor/Window/Properties/wxIntVector2Property.h"
#include "Editor/Window/Properties/wxMatrix32Property.h"
#include "Editor/Window/Properties/wxRandomPairProperty.h"
#include "Editor/Window/Properties/wxRangeProperty.h"
#include "Editor/Window/Properties/wxSkinningWeightsProperty.h"
#include "Editor/Window/Properties/wxVector2Property.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fixture for property rows that stand outside a grid. The helpers walk a row's children by index
// and return plain strings, so one comparison checks both the content and the order of the
// children.
class ValuePropertyGlTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no row is built when the
    // toolkit did not start.
    void SetUp() override { ASSERT_TRUE(EditorWindowTest::Toolkit::Start()) << "no X display"; }

    static std::vector<std::string> ChildLabels(const wxPGProperty& row)
    {
        std::vector<std::string> labels;
        for (unsigned i = 0; i < row.GetChildCount(); ++i)
            labels.push_back(row.Item(i)->GetLabel().utf8_string());
        return labels;
    }
    static std::vector<std::string> ChildClasses(const wxPGProperty& row)
    {
        std::vector<std::string> classes;
        for (unsigned i = 0; i < row.GetChildCount(); ++i)
            classes.push_back(wxString(row.Item(i)->GetClassInfo()->GetClassName()).utf8_string());
        return classes;
    }
    // Gives each child's text as that child formats its own value, not as the parent row composes
    // it. ValueToString takes a non-const reference, hence the local copy of the value.
    static std::vector<std::string> ChildTexts(const wxPGProperty& row)
    {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < row.GetChildCount(); ++i) {
            wxVariant value = row.Item(i)->GetValue();
            texts.push_back(row.Item(i)->ValueToString(value).utf8_string());
        }
        return texts;
    }
    // Gives each child's step as the variant's type name followed by its text, so that a
    // whole-number step ("long 1") and a floating-point one ("double 1") do not compare equal. A
    // child without the attribute gives "none".
    static std::vector<std::string> ChildSteps(const wxPGProperty& row)
    {
        std::vector<std::string> steps;
        for (unsigned i = 0; i < row.GetChildCount(); ++i) {
            const wxVariant step = row.Item(i)->GetAttribute(wxPG_ATTR_SPINCTRL_STEP);
            steps.push_back(step.IsNull() ? "none"
                                          : step.GetType().utf8_string() + " " + step.MakeString().utf8_string());
        }
        return steps;
    }
    // The row's value after child index took value.
    template <class T>
    static T AfterChild(const wxPGProperty& row, int index, wxVariant value)
    {
        // ChildChanged gets a copy of the row's value and its result is not stored back. Several
        // calls on one row therefore all start from the value the row was built with.
        wxVariant rowValue = row.GetValue();
        const wxVariant changed = row.ChildChanged(rowValue, index, value);
        // The pointer is null when ChildChanged returned another type. The value is copied out on
        // return, because the variant it was read from is a local.
        const T* result = wxQelFromVariant<T>(changed);
        EXPECT_NE(result, nullptr);
        // These variants compare by identity, so a component written into the shared data in place
        // would leave the two equal and fail here.
        EXPECT_FALSE(changed == rowValue) << "a changed value is new variant data";
        // The default value lets the test go on to the caller's own comparison after the null has
        // been reported, instead of dereferencing it.
        return result ? *result : T();
    }
};

TEST_F(ValuePropertyGlTest, VariantsAreEqualOnlyWhenTheyShareTheirData)
{
    const wxVariant a = Vector2ToVariant({1.0f, 2.0f});
    const wxVariant b = Vector2ToVariant({1.0f, 2.0f});
    // Copying a wxVariant shares its reference-counted data. That makes the copy equal to a, while
    // b holds the same numbers in data of its own and is not equal.
    const wxVariant copyOfA = a;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == copyOfA);
    EXPECT_TRUE(a.GetName().empty());

    // A variant of another type gives no value, and the type names tell the types apart.
    EXPECT_EQ(Vector2FromVariant(a), Vector2FromVariant(copyOfA));
    // The getters return pointers, so the line above compares addresses: both variants lead to one
    // stored value. Asking for the wrong type gives null, for another engine type as well as for a
    // built-in long.
    EXPECT_EQ(RangeFromVariant(a), nullptr);
    EXPECT_EQ(ColorFromVariant(wxVariant(5L)), nullptr);
    const std::vector<std::pair<wxVariant, const char*>> names = {
        {Matrix32ToVariant({}), "Matrix32"},     {Vector2ToVariant({}), "Vector2"},
        {IntVector2ToVariant({}), "IntVector2"}, {Aabb2ToVariant({}), "Aabb2"},
        {IntAabb2ToVariant({}), "IntAabb2"},     {ColorToVariant({}), "Color"},
        {RandomPairToVariant({}), "RandomPair"}, {RangeToVariant({}), "Range"},
        {SkinningWeightsToVariant({}), "SkinningWeights"},
    };
    for (const auto& [variant, name] : names)
        EXPECT_EQ(variant.GetType(), name);

    // A new skinning-weights data holds four empty pairs.
    const wxSkinningWeightsVariantData weights;
    for (const Qel::SkinningWeights::Entry& entry : weights.GetValue().entries) {
        EXPECT_EQ(entry.bone, 0);
        EXPECT_EQ(entry.weight, 0.0f);
    }
}

TEST_F(ValuePropertyGlTest, EachRowHasItsChildRowsInOrderWithTheirSteps)
{
    // One row with what its children should show; the four lists run parallel, in child order. The
    // unique_ptr makes a Case impossible to copy, so the table below is a plain array initialised
    // in place.
    struct Case {
        std::unique_ptr<wxPGProperty> row;
        std::vector<std::string> labels;
        std::vector<std::string> classes;
        std::vector<std::string> texts;
        std::vector<std::string> steps;
    };
    // The grid's number rows, refusing with the reason what they cannot read.
    const std::string f = "wxQelFloatProperty", i = "wxQelIntProperty";
    // Filling the first and the last entry shows how the entries map to children: the bones are
    // children 0 to 3 and the weights children 4 to 7. Entry 3 thus appears as "7" at child 3 and
    // "0.25" at child 7.
    Qel::SkinningWeights weights;
    weights.entries[0] = {3, 0.5f};
    weights.entries[3] = {7, 0.25f};
    // The colour row lists alpha last although it is the top byte: 0x80FF2001 gives red 0xFF =
    // 255, green 0x20 = 32, blue 1 and alpha 0x80 = 128.
    Case cases[] = {
        {std::make_unique<wxVector2Property>("p", "p", Qel::Vector2(1.5f, -2.0f)), {"X", "Y"}, {f, f},
         {"1.5", "-2"}, {"double 1", "double 1"}},
        {std::make_unique<wxIntVector2Property>("p", "p", Qel::IntVector2(4, -9)), {"X", "Y"}, {i, i}, {"4", "-9"},
         {"none", "none"}},
        {std::make_unique<wxAabb2Property>("p", "p", Qel::Aabb2(0, 0, 10, 20)), {"Left", "Top", "Right", "Bottom"},
         {f, f, f, f}, {"0", "0", "10", "20"}, {"double 1", "double 1", "double 1", "double 1"}},
        {std::make_unique<wxIntAabb2Property>("p", "p", Qel::IntAabb2(-1, 2, 30, 40)),
         {"Left", "Top", "Right", "Bottom"}, {i, i, i, i}, {"-1", "2", "30", "40"},
         {"long 1", "long 1", "long 1", "long 1"}},
        {std::make_unique<wxColorProperty>("p", "p", Qel::Color(0x80FF2001u)), {"Red", "Green", "Blue", "Alpha"},
         {i, i, i, i}, {"255", "32", "1", "128"}, {"none", "none", "none", "none"}},
        {std::make_unique<wxRandomPairProperty>("p", "p", Qel::RandomPair(3.0f, 0.5f)), {"median", "variation"},
         {f, f}, {"3", "0.5"}, {"double 1", "double 1"}},
        {std::make_unique<wxRangeProperty>("p", "p", Range(-1.0f, 4.0f)), {"min", "max"}, {f, f}, {"-1", "4"},
         {"double 1", "double 1"}},
        {std::make_unique<wxMatrix32Property>("p", "p", Qel::Matrix32(1, 2, 3, 4, 5, 6)),
         {"XBasis.X", "XBasis.Y", "YBasis.X", "YBasis.Y", "Translation.X", "Translation.Y"}, {f, f, f, f, f, f},
         {"1", "2", "3", "4", "5", "6"}, {"none", "none", "none", "none", "none", "none"}},
        {std::make_unique<wxSkinningWeightsProperty>("p", "p", weights),
         {"Bone A", "Bone B", "Bone C", "Bone D", "Weight A", "Weight B", "Weight C", "Weight D"},
         {i, i, i, i, f, f, f, f},
         {"3", "0", "0", "7", "0.5", "0", "0", "0.25"},
         {"none", "none", "none", "none", "double 0.1", "double 0.1", "double 0.1", "double 0.1"}},
    };
    for (const Case& c : cases) {
        // The rows are all named "p", so the class name is what tells a failing case apart.
        SCOPED_TRACE(c.row->GetClassInfo()->GetClassName());
        // The flag marks the children as parts of the row's single value, not as independent
        // properties.
        EXPECT_TRUE(c.row->HasFlag(wxPG_PROP_AGGREGATE));
        EXPECT_EQ(ChildLabels(*c.row), c.labels);
        EXPECT_EQ(ChildClasses(*c.row), c.classes);
        EXPECT_EQ(ChildTexts(*c.row), c.texts);
        EXPECT_EQ(ChildSteps(*c.row), c.steps);
        // The expected editor depends on the row's class, found by cast, so the table needs no
        // column for it.
        const bool colour = dynamic_cast<wxColorProperty*>(c.row.get()) != nullptr;
        // The pairs step each component from their own row.
        const bool pair = dynamic_cast<wxVector2Property*>(c.row.get()) || dynamic_cast<wxRangeProperty*>(c.row.get()) ||
                          dynamic_cast<wxRandomPairProperty*>(c.row.get());
        EXPECT_EQ(c.row->GetEditorClass()->GetName(), pair ? "AdvSpinCtrl" : colour ? "TextCtrlAndButton" : "TextCtrl");
        for (unsigned k = 0; k < c.row->GetChildCount(); ++k) {
            const wxPGProperty& child = *c.row->Item(k);
            EXPECT_EQ(child.GetName(), child.GetLabel());
            if (colour) {
                // Components 0..255, typed or stepped by the drag-spin buttons.
                EXPECT_EQ(child.GetEditorClass()->GetName(), "AdvSpinCtrl");
                EXPECT_EQ(child.GetAttribute(wxPG_ATTR_MIN).GetLong(), 0);
                EXPECT_EQ(child.GetAttribute(wxPG_ATTR_MAX).GetLong(), 255);
            } else {
                EXPECT_EQ(child.GetEditorClass()->GetName(), "SpinCtrl");
                // The motion attribute lets the value be changed by dragging the spin button with
                // the mouse.
                EXPECT_EQ(child.GetAttribute(wxPG_ATTR_SPINCTRL_MOTION).GetLong(), 1);
            }
        }
    }
}

// wxCreateDynamicObject finds a class by its name in the wxWidgets class registry and builds it
// with the default constructor. This covers the registration and the child rows made without a
// label, name or value.
TEST_F(ValuePropertyGlTest, TheRegistryMakesEveryRowWithItsChildren)
{
    const std::pair<const char*, unsigned> rows[] = {
        {"wxVector2Property", 2},    {"wxIntVector2Property", 2}, {"wxAabb2Property", 4},
        {"wxIntAabb2Property", 4},   {"wxColorProperty", 4},      {"wxRandomPairProperty", 2},
        {"wxRangeProperty", 2},      {"wxMatrix32Property", 6},   {"wxSkinningWeightsProperty", 8},
    };
    for (const auto& [name, children] : rows) {
        std::unique_ptr<wxObject> made(wxCreateDynamicObject(name));
        // An unknown name gives a null object and a class that is no property fails the cast; both
        // end as null at the assertion below, which names the class.
        auto* row = dynamic_cast<wxPGProperty*>(made.get());
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->GetChildCount(), children) << name;
    }
}

TEST_F(ValuePropertyGlTest, SetStepWritesTheRowsAndTheChildrensStep)
{
    wxVector2Property vector("v", "v", {});
    vector.SetStep({0.5f, 2.0f});
    EXPECT_EQ(ChildSteps(vector), (std::vector<std::string>{"double 0.5", "double 2"}));
    // The step is kept twice: split into numbers on the children, and whole, as a Vector2 variant,
    // on the row itself, whose own editor steps both components.
    const Qel::Vector2* own = Vector2FromVariant(vector.GetAttribute(wxPG_ATTR_SPINCTRL_STEP));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(*own, Qel::Vector2(0.5f, 2.0f));
    EXPECT_EQ(vector.GetStep(), Qel::Vector2(0.5f, 2.0f));

    wxIntVector2Property intVector("v", "v", {});
    intVector.SetStep(3, 4);
    EXPECT_EQ(ChildSteps(intVector), (std::vector<std::string>{"long 3", "long 4"}));
    // The integer vector passes its steps to the children and keeps none on its own row.
    EXPECT_TRUE(intVector.GetAttribute(wxPG_ATTR_SPINCTRL_STEP).IsNull());

    wxAabb2Property box("b", "b", {});
    box.SetStep(0.25f);
    // A box takes a single step, which goes to all four sides.
    EXPECT_EQ(ChildSteps(box), std::vector<std::string>(4, "double 0.25"));

    wxIntAabb2Property intBox("b", "b", {});
    intBox.SetStep(8);
    EXPECT_EQ(ChildSteps(intBox), std::vector<std::string>(4, "long 8"));

    wxRangeProperty range("r", "r", {});
    range.SetStep({0.1f, 5.0f});
    ASSERT_NE(RangeFromVariant(range.GetAttribute(wxPG_ATTR_SPINCTRL_STEP)), nullptr);
    EXPECT_EQ(*RangeFromVariant(range.GetAttribute(wxPG_ATTR_SPINCTRL_STEP)), Range(0.1f, 5.0f));
    // 5 is exact in a float, whereas 0.1f widened to double is about 0.10000000149, so the first
    // child's text would depend on the formatting precision.
    EXPECT_EQ(ChildSteps(range)[1], "double 5");

    wxRandomPairProperty pair("r", "r", {});
    pair.SetStep({2.0f, 3.0f});
    ASSERT_NE(RandomPairFromVariant(pair.GetAttribute(wxPG_ATTR_SPINCTRL_STEP)), nullptr);
    EXPECT_EQ(ChildSteps(pair), (std::vector<std::string>{"double 2", "double 3"}));
}

TEST_F(ValuePropertyGlTest, AChildChangeReplacesOnlyItsComponent)
{
    wxColorProperty red("c", "c", Qel::Color(0xFFFF0000u));
    // Child 3 is alpha, the top byte: 128 is 0x80, so 0xFFFF0000 becomes 0x80FF0000.
    EXPECT_EQ(AfterChild<Qel::Color>(red, 3, wxVariant(128L)).value, 0x80FF0000u);
    // 0x1A5 is cut to 0xA5 before it goes into the blue byte. Without the mask its ninth bit would
    // spill into green and give 0xFFFF01A5.
    EXPECT_EQ(AfterChild<Qel::Color>(red, 2, wxVariant(0x1A5L)).value, 0xFFFF00A5u) << "the low 8 bits";
    EXPECT_EQ(AfterChild<Qel::Color>(red, 1, wxVariant(7L)).value, 0xFFFF0700u);
    EXPECT_EQ(AfterChild<Qel::Color>(red, 0, wxVariant(0L)).value, 0xFF000000u);

    wxVector2Property vector("v", "v", {1.0f, 2.0f});
    EXPECT_EQ(AfterChild<Qel::Vector2>(vector, 1, wxVariant(7.25)), Qel::Vector2(1.0f, 7.25f));

    wxIntAabb2Property box("b", "b", {1, 2, 3, 4});
    EXPECT_EQ(AfterChild<Qel::IntAabb2>(box, 2, wxVariant(-30L)), Qel::IntAabb2(1, 2, -30, 4));

    wxMatrix32Property matrix("m", "m", {});
    // A default matrix is the identity, 1 0 0 1 0 0, and index 5 is the Y of the translation.
    EXPECT_EQ(AfterChild<Qel::Matrix32>(matrix, 5, wxVariant(9.0)), Qel::Matrix32(1, 0, 0, 1, 0, 9));

    wxSkinningWeightsProperty weights("w", "w", {});
    const Qel::SkinningWeights bone = AfterChild<Qel::SkinningWeights>(weights, 2, wxVariant(5L));
    EXPECT_EQ(bone.entries[2].bone, 5);
    EXPECT_EQ(bone.entries[2].weight, 0.0f);
    // Index 6 is 4 + 2, the weight of entry 2. Its bone is still 0 because the call above did not
    // alter the row.
    const Qel::SkinningWeights weight = AfterChild<Qel::SkinningWeights>(weights, 6, wxVariant(0.75));
    EXPECT_EQ(weight.entries[2].weight, 0.75f);
    EXPECT_EQ(weight.entries[2].bone, 0);

    wxRangeProperty range("r", "r", {1.0f, 2.0f});
    EXPECT_EQ(AfterChild<Range>(range, 0, wxVariant(-1.5)), Range(-1.5f, 2.0f));
}

TEST_F(ValuePropertyGlTest, AValueSetFromOutsideRefreshesTheChildren)
{
    wxAabb2Property box("b", "b", {});
    box.SetValue(Aabb2ToVariant({0, 0, 10, 20}));
    EXPECT_EQ(ChildTexts(box), (std::vector<std::string>{"0", "0", "10", "20"}));

    wxColorProperty colour("c", "c", {});
    // Red is the second byte from the top, so the children read 0x20 = 32, 0x30 = 48, 0x40 = 64
    // and, last, alpha 0x10 = 16.
    colour.SetValue(ColorToVariant(Qel::Color(0x10203040u)));
    EXPECT_EQ(ChildTexts(colour), (std::vector<std::string>{"32", "48", "64", "16"}));
}

TEST_F(ValuePropertyGlTest, TheRowsTextIsItsChildrensTexts)
{
    wxRangeProperty range("r", "r", {0.5f, 8.0f});
    wxVariant rangeValue = range.GetValue();
    EXPECT_EQ(range.ValueToString(rangeValue, wxPG_VALUE_IS_CURRENT), "0.5; 8");

    // Text typed on the row goes to the children and makes one new value.
    wxVector2Property vector("v", "v", {});
    // This copy keeps the old data alive and shared, so the last check can tell a newly made value
    // from one edited in place.
    const wxVariant before = vector.GetValue();
    ASSERT_TRUE(vector.SetValueFromString("3; -4.5"));
    ASSERT_NE(Vector2FromVariant(vector.GetValue()), nullptr);
    EXPECT_EQ(*Vector2FromVariant(vector.GetValue()), Qel::Vector2(3.0f, -4.5f));
    EXPECT_FALSE(vector.GetValue() == before);
}

TEST_F(ValuePropertyGlTest, ColourText)
{
    struct Case {
        const char* text;
        uint32_t colour; // 0xAARRGGBB
    };
    // Each number as the C scanning pattern "%i" reads it.
    const Case cases[] = {
        {"255;0;0;255", 0xFFFF0000u},
        {"255; 0; 0; 255", 0xFFFF0000u},
        {"  1;2;3;4  ", 0x04010203u},
        {"0x10;010;255;255", 0xFF1008FFu},
        {"0XfF;0;00;0", 0x00FF0000u},
        {"+5;0;0;0", 0x00050000u},
        {"0;0;0;0", 0x00000000u},
    };
    // The starting colour differs from all the expected ones, so a result taken from the row
    // instead of from the text would fail.
    wxColorProperty row("c", "c", Qel::Color(0x7F7F7F7Fu));
    // The prefix sets the base: "0x10;010;255;255" reads as hexadecimal 16, octal 8, 255 and 255,
    // which packs to 0xFF1008FF with alpha on top. Blanks before a number and a plus sign are
    // accepted.
    for (const Case& c : cases) {
        wxVariant value;
        EXPECT_TRUE(row.StringToValue(value, c.text)) << c.text;
        ASSERT_NE(ColorFromVariant(value), nullptr) << c.text;
        EXPECT_EQ(ColorFromVariant(value)->value, c.colour) << c.text;
    }
    // Text that does not give four bytes is refused with the reason, never taken as another colour.
    const std::pair<const char*, const char*> refused[] = {
        {"1;2;3", "not 4 parts separated by \";\""},
        {"1;2;3;4;5", "not 4 parts separated by \";\""},
        {"", "not 4 parts separated by \";\""},
        {"red", "not 4 parts separated by \";\""},
        {"08;0;0;0", "Red is not a whole number"},
        {"0;0x;0;0", "Green is not a whole number"},
        {"256;0;0;255", "Red is not from 0 to 255"},
        {"0;0;0;0x100", "Alpha is not from 0 to 255"},
        {"0;-1;0;255", "Green is not from 0 to 255"},
        {"1 ;2;3;4", "a blank stands between Red and \";\""},
        {"1;2;3\t;4", "a blank stands between Blue and \";\""},
        {"1;2;3;4x", "Alpha is not a whole number"},
    };
    // The parts are counted first, so "red" is refused for its count and not as a bad number. "08"
    // fails because a leading 0 means octal, which has no digit 8, while "0x100" is a readable
    // number, 256, and fails on the range.
    for (const auto& [text, reason] : refused) {
        wxVariant value;
        // StringToValue returns true even for refused text, but leaves a value that is not a
        // colour. The refusal comes from ValidateValue, which gets that value and supplies the
        // message, so the two calls must be made in this order.
        EXPECT_TRUE(row.StringToValue(value, text)) << text;
        EXPECT_EQ(ColorFromVariant(value), nullptr) << text;
        wxPGValidationInfo info;
        EXPECT_FALSE(row.ValidateValue(value, info)) << text;
        // The message quotes the typed text, as in: Can't set "c" to red: not 4 parts separated by
        // ";". Empty text has nothing to quote and is described in words instead.
        EXPECT_EQ(info.GetFailureMessage().utf8_string(),
                  std::string("Can't set \"c\" to ") + (*text ? text : "an empty text") + ": " + reason);
    }

    // The row's own text reads back to the same colour.
    for (const uint32_t colour : {0xFFFF0000u, 0x00000000u, 0x7F0180FEu}) {
        // The three colours have different alpha bytes, and the last has four different bytes, so
        // two components swapped on the way out or back would show.
        wxVariant value = ColorToVariant(Qel::Color(colour));
        const wxString text = row.ValueToString(value);
        wxVariant back;
        row.StringToValue(back, text);
        EXPECT_EQ(ColorFromVariant(back)->value, colour) << text;
    }
    // The round trip alone would also pass with another order or separator used both ways; this
    // fixes the written form, with alpha last and "; " between the numbers.
    wxVariant opaqueRed = ColorToVariant(Qel::Color(0xFFFF0000u));
    EXPECT_EQ(row.ValueToString(opaqueRed), "255; 0; 0; 255");
}

} // namespace
