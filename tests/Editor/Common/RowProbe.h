#pragma once
// A creature that only the tests have, with a keys struct of its own as a keys header of
// src/Common/ObjectKeys would declare it: a float, an enumeration that refuses some numbers and a
// text. Its class declares nothing for the Properties pane but its keys. A test program that uses
// it registers it once (QEL_REGISTER_CLASS(EditorTest::RowProbe) in one of its files).

#include "Editor/Common/Creature.h"
#include "Editor/Common/PropertyRows.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include "QelEngine/Common/PropertyInfo.h"

#include <cstdint>
#include <string>

namespace EditorTest {

enum class ProbeMood : int32_t {};

struct RowProbeKeys {
    static constexpr float Depth = 2.5f;
    static constexpr ProbeMood Mood = ProbeMood{1};
    static constexpr const char* Tag = "plain";

    template <class C>
    static void Declare()
    {
        Qel::AddProperty<C, float>(
            "Depth", [](const C& object) -> float { return object.GetDepth(); },
            [](C& object, const float& value) { object.SetDepth(value); });
        Qel::AddProperty<C, ProbeMood>(
            "Mood", [](const C& object) -> ProbeMood { return object.GetMood(); },
            [](C& object, const ProbeMood& value) { object.SetMood(value); });
        Qel::AddProperty<C, std::string>(
            "Tag", [](const C& object) -> std::string { return object.GetTag(); },
            [](C& object, const std::string& value) { object.SetTag(value); });
    }

    static constexpr PropertyRowChoice MoodChoices[] = {{"Calm", 0}, {"Shy", 1}, {"Cross", 2}};
    static constexpr PropertyRow Rows[] = {
        PropertyRow::Float("Depth below", "Depth", 0.25f),
        PropertyRow::Enumeration<ProbeMood>("Mood", "Mood", MoodChoices).Limited(0, 2, "a probe is calm, shy or cross"),
        PropertyRow::Text("Tag", "Tag"),
    };
};

class RowProbe : public Qel::RTTIClass<RowProbe, Creature> {
public:
    static constexpr std::string_view ClassName = "EditorTest::RowProbe";
    static void Register() { PropertyRows::Declare<RowProbe, RowProbeKeys>(); }

    float GetDepth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    ProbeMood GetMood() const { return m_mood; }
    void SetMood(ProbeMood mood) { m_mood = mood; }
    const std::string& GetTag() const { return m_tag; }
    void SetTag(const std::string& tag) { m_tag = tag; }

private:
    float m_depth = RowProbeKeys::Depth;
    ProbeMood m_mood = RowProbeKeys::Mood;
    std::string m_tag = RowProbeKeys::Tag;
};

} // namespace EditorTest
