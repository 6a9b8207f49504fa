// The field functions' operations in both directions: a list's length and elements, references
// that do not come back, limits that refuse what is read but not what is written, and the limits
// of floats, which refuse what is read beyond them and write what is beyond them at the limit.

#include "src/Game/GameObject.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "Support/LogRecorder.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/IBinaryArchive.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OBinaryArchive.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace StateIoTests {

struct Mark {
    GameObject* object = nullptr;
    float weight = 0.0f;
};

// A record with a list of references and a value with limits, kept by one field function.
struct Chart {
    std::vector<Mark> marks;
    int32_t mode = 0;
    bool broken = false;

    void Fields(StateIo& io)
    {
        io.List(marks, [&io](Mark& mark) {
            io.Ref(mark.object);
            io.Field(mark.weight);
            return mark.object != nullptr;
        });
        io.Field(mode);
        io.Require(mode >= 0 && mode < 3, "chart mode %d", mode);
        io.Field(broken);
        io.Require(!broken, "a broken chart (100%)");
    }
};

// A record whose last field was added after states were saved.
struct Dial {
    int32_t turns = 0;
    float angle = 0.25f;

    void Fields(StateIo& io)
    {
        io.Field(turns);
        io.LateField(angle);
    }
};

// The record's fields written in a section "Chart".
template <class Record>
std::string Write(Record& chart, const std::vector<GameObject*>& saved)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive archive(stream, 0);
    StateWriter writer(archive);
    for (GameObject* object : saved)
        writer.AddObject(object);
    writer.BeginSection("Chart");
    chart.Fields(writer);
    writer.EndSection();
    return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

// The problem the reader refused the text with, empty when it took it.
template <class Record>
std::string Read(const std::string& text, Record& chart, const std::vector<GameObject*>& objects)
{
    Qel::MemoryStream stream(text.data(), int32_t(text.size()), 0);
    Qel::ITextArchive archive(stream, "chart");
    StateReader reader(archive);
    for (GameObject* object : objects)
        reader.AddObject(object);
    try {
        reader.BeginSection();
        chart.Fields(reader);
        reader.EndSection();
    } catch (const StateError& problem) {
        EXPECT_EQ(reader.GetError(), problem.what());
        return problem.what();
    }
    return {};
}

TEST(StateIoTest, AListIsItsLengthThenItsElementsAndReadsBackWhatCameBack)
{
    GameObject saved, unsaved;
    Chart chart;
    chart.marks = {{&saved, 1.5f}, {&unsaved, 2.5f}, {nullptr, 3.5f}};
    chart.mode = 2;
    GameTest::LogRecorder log;
    const std::string text = Write(chart, {&saved});
    EXPECT_EQ(text, "\"Chart\" {\n\tfld 3\n\tfld 0\n\tfld 1.50000\n\tfld -1\n\tfld 2.50000\n\tfld -1\n\tfld 3.50000\n"
                    "\tfld 2\n\tfld false\n}\n");
    EXPECT_EQ(log.Text(), "Warning: Object GameObject not found during serialization\n");
    EXPECT_EQ(chart.marks.size(), 3u) << "writing leaves the live list alone";

    // Read into a list that held something: only the element whose object came back is there.
    GameObject back;
    Chart read;
    read.marks = {{&back, 9.0f}, {&back, 9.0f}, {&back, 9.0f}, {&back, 9.0f}};
    EXPECT_EQ(Read(text, read, {&back}), "");
    ASSERT_EQ(read.marks.size(), 1u);
    EXPECT_EQ(read.marks[0].object, &back);
    EXPECT_EQ(read.marks[0].weight, 1.5f);
    EXPECT_EQ(read.mode, 2);
}

TEST(StateIoTest, ALengthBeyondTheElementsReadRunsIntoTheSectionEnd)
{
    // A length read sizes nothing: the reader runs out of elements long before it, and refuses
    // the state there, with no recoverable scope of the caller's.
    ASSERT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
    GameObject back;
    Chart read;
    const std::string problem = Read("\"Chart\" {\n fld 4000000000\n fld 0\n fld 1.5\n}\n", read, {&back});
    EXPECT_EQ(problem, "Unexpected field name: none where \"fld\" was expected\n File: chart, line 5");
    EXPECT_LE(read.marks.size(), 1u);
    // An element of another name is refused the same way.
    EXPECT_EQ(Read("\"Chart\" {\n name 1\n}\n", read, {&back}), "Unexpected field name: name\n File: chart, line 2");
    EXPECT_FALSE(Qel::RecoverableArchiveErrors::IsActive()) << "the reader's scope ended with it";
}

TEST(StateIoTest, LimitsRefuseWhatIsReadButNotWhatIsWritten)
{
    struct Case {
        int32_t mode;
        bool broken;
        const char* problem;
    };
    const Case cases[] = {
        {0, false, ""},
        {2, false, ""},
        {3, false, "chart mode 3"},
        {-1, false, "chart mode -1"},
        {1, true, "a broken chart (100%)"},
    };
    for (const Case& c : cases) {
        Chart chart;
        chart.mode = c.mode;
        chart.broken = c.broken;
        const std::string text = Write(chart, {});
        EXPECT_EQ(chart.mode, c.mode);
        Chart read;
        EXPECT_EQ(Read(text, read, {}), c.problem) << c.mode << " " << c.broken;
    }
}

TEST(StateIoTest, ALateFieldIsWrittenLastAndReadOnlyWhenTheStateHoldsIt)
{
    Dial dial{3, 1.5f};
    const std::string text = Write(dial, {});
    EXPECT_EQ(text, "\"Chart\" {\n\tfld 3\n\tfld 1.50000\n}\n");
    Dial read;
    EXPECT_EQ(Read(text, read, {}), "");
    EXPECT_EQ(read.turns, 3);
    EXPECT_EQ(read.angle, 1.5f);

    // A state saved before the field was added loads, and the field keeps what it held.
    Dial older;
    EXPECT_EQ(Read("\"Chart\" {\n\tfld 3\n}\n", older, {}), "");
    EXPECT_EQ(older.turns, 3);
    EXPECT_EQ(older.angle, 0.25f);

    // An element there is read as the field, and refused like any other when it is none.
    Dial wrong;
    EXPECT_TRUE(Read("\"Chart\" {\n\tfld 3\n\tfld \"left\"\n}\n", wrong, {}).starts_with("Syntax error on line 3."));
}

// Floats that are not finite numbers: the writer refuses them (a text archive has no number that
// reads back as one, and a value written as another would come back changed); text that names
// them anyway, and the raw bits of an archive that keeps them, are refused with where they stand.
TEST(StateIoTest, FloatsThatAreNotFiniteAreNeverWrittenAndRefusedWhenRead)
{
    ASSERT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
    GameObject saved;
    struct Refused {
        float weight;
        Qel::Vector2 at;
        const char* problem;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Refused refused[] = {
        {nan, {}, "a float that is not a finite number (nan) in the section \"Chart\""},
        {inf, {}, "a float that is not a finite number (inf) in the section \"Chart\""},
        {-inf, {}, "a float that is not a finite number (-inf) in the section \"Chart\""},
        {1.0f, {2.0f, nan}, "a float that is not a finite number (nan) in the section \"Chart\""},
        {1.0f, {-inf, 2.0f}, "a float that is not a finite number (-inf) in the section \"Chart\""},
    };
    for (const Refused& c : refused) {
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        Qel::OTextArchive archive(stream, 0);
        StateWriter writer(archive);
        writer.AddObject(&saved);
        writer.BeginSection("Chart");
        Chart chart;
        chart.marks = {{&saved, c.weight}};
        Qel::Vector2 at = c.at;
        try {
            chart.Fields(writer);
            writer.Field(at);
            ADD_FAILURE() << "written: " << c.problem;
        } catch (const StateError& problem) {
            EXPECT_EQ(problem.what(), std::string(c.problem));
        }
        EXPECT_EQ(writer.GetError(), c.problem);
    }
    // The largest finite floats are numbers, beyond the limits of a field that names none: they
    // are written at the nearest limit, with a warning, and read back as it.
    for (const float weight : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}) {
        Chart chart;
        chart.marks = {{&saved, weight}};
        Chart read;
        GameTest::LogRecorder log;
        EXPECT_EQ(Read(Write(chart, {&saved}), read, {&saved}), "");
        ASSERT_EQ(read.marks.size(), 1u);
        EXPECT_EQ(read.marks[0].weight, weight > 0.0f ? StateIo::FloatLimits.high : StateIo::FloatLimits.low);
        EXPECT_NE(log.Text().find(" in the section \"Chart\" is saved as "), std::string::npos) << log.Text();
    }

    const std::string chart = "\"Chart\" {\n\tfld 1\n\tfld 0\n\tfld %s\n\tfld 0\n\tfld false\n}\n";
    for (const char* weight : {"nan", "inf", "-inf", "NaN", "1e9", "340282346638528859811704183484516925440000.0"}) {
        Chart read;
        const std::string problem = Read(Qel::Sprintf(chart.c_str(), weight), read, {&saved});
        EXPECT_TRUE(problem.starts_with("Syntax error on line 4.")) << weight << ": " << problem;
        EXPECT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
    }

    // The binary archive keeps a float's bits: a chart of one mark written element by element.
    for (const float weight : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Qel::OBinaryArchive out;
        out.BeginObject("Chart");
        const auto element = [&out](auto write) {
            out.BeginField("fld");
            write();
            out.EndField();
        };
        element([&] { out.WriteUnsigned(1); });
        element([&] { out.WriteInt(0); });
        element([&] { out.WriteFloat(weight); });
        element([&] { out.WriteInt(0); });
        element([&] { out.WriteBool(false); });
        out.EndObject();
        Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
        out.WriteToStream(stream);
        stream.Seek(0, Qel::Stream::FromStart);
        Qel::IBinaryArchive archive(stream, "chart");
        StateReader reader(archive);
        reader.AddObject(&saved);
        Chart read;
        EXPECT_THROW(
            {
                reader.BeginSection();
                read.Fields(reader);
            },
            StateError);
        EXPECT_TRUE(reader.GetError().starts_with("a float that is not a finite number")) << reader.GetError();
        EXPECT_TRUE(read.marks.empty() || std::isfinite(read.marks[0].weight));
    }
}

// A record of floats with limits of their own and one without.
struct Gauge {
    float level = 0.5f;
    Qel::Vector2 at{1.0f, 2.0f};
    float speed = 1.0f;

    void Fields(StateIo& io)
    {
        io.Field(level, StateIo::UnitLimits);
        io.Field(at);
        io.Field(speed, StateIo::PositiveLimits);
    }
};

// A float is read only within its field's limits: a value beyond them is refused with where it
// stands, a value at a limit is taken, as the writer's five decimals write it.
TEST(StateIoTest, FloatsAreReadWithinTheirFieldsLimits)
{
    const struct {
        const char* level;
        const char* at;
        const char* speed;
        const char* problem;
    } cases[] = {
        {"0.00000", "[ 1000000.00000 -1000000.00000 ]", "0.00001", ""},
        {"1.00000", "[ 0.00000 0.00000 ]", "1000000.00000", ""},
        {"1.00001", "[ 0.00000 0.00000 ]", "1.00000", "a float of 1.00001 outside 0..1"},
        {"-0.00001", "[ 0.00000 0.00000 ]", "1.00000", "a float of -1e-05 outside 0..1"},
        {"0.50000", "[ 0.00000 1000000.12500 ]", "1.00000", "a float of 1000000.12 outside -1e+06..1e+06"},
        {"0.50000", "[ -340282346638528859811704183484516925440.00000 0.00000 ]", "1.00000",
         "a float of -3.40282347e+38 outside -1e+06..1e+06"},
        {"0.50000", "[ 0.00000 0.00000 ]", "0.00000", "a float of 0 outside 1e-05..1e+06"},
        {"0.50000", "[ 0.00000 0.00000 ]", "-1.00000", "a float of -1 outside 1e-05..1e+06"},
        {"0.50000", "[ 0.00000 0.00000 ]", "0.000000000000000000000000000000000000000000001",
         "a float of 1.4013e-45 outside 1e-05..1e+06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.at + " " + c.speed);
        Gauge read;
        const std::string text =
            Qel::Sprintf("\"Chart\" {\n\tfld %s\n\tfld %s\n\tfld %s\n}\n", c.level, c.at, c.speed);
        const std::string problem = Read(text, read, {});
        if (!*c.problem) {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(Write(read, {}), text) << "written again, it is another text";
            continue;
        }
        EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
        EXPECT_NE(problem.find("line "), std::string::npos) << problem;
    }
}

// What play carries beyond a field's limits is written at the nearest limit, with a warning, so
// that the state written reads back: nothing a game holds keeps it from being saved but a float
// that is not a number at all.
TEST(StateIoTest, FloatsBeyondTheirFieldsLimitsAreWrittenAtTheLimit)
{
    Gauge gauge;
    gauge.level = 1.5f;
    gauge.at = {-2.0e6f, 3.0f};
    gauge.speed = 1.0e-9f;
    GameTest::LogRecorder log;
    const std::string text = Write(gauge, {});
    EXPECT_EQ(text, "\"Chart\" {\n\tfld 1.00000\n\tfld [ -1000000.00000 3.00000 ]\n\tfld 0.00001\n}\n");
    EXPECT_NE(log.Text().find("Warning: a float of 1.5 outside 0..1 in the section \"Chart\" is saved as 1\n"),
              std::string::npos)
        << log.Text();
    Gauge read;
    EXPECT_EQ(Read(text, read, {}), "");
    EXPECT_EQ(read.level, 1.0f);
    EXPECT_EQ(read.at, Qel::Vector2(-1.0e6f, 3.0f));
    EXPECT_EQ(read.speed, StateIo::PositiveLimits.low);
}

} // namespace StateIoTests
