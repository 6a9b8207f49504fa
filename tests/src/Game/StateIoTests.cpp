// The field functions' operations in both directions: a list's length and elements, references
// that do not come back, and limits that refuse what is read but not what is written.

#include "src/Game/GameObject.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "Support/LogRecorder.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"

#include <gtest/gtest.h>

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

std::string Write(Chart& chart, const std::vector<GameObject*>& saved)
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
std::string Read(const std::string& text, Chart& chart, const std::vector<GameObject*>& objects)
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
    // A length read sizes nothing: the reader runs out of elements long before it.
    Qel::RecoverableArchiveErrors recoverable;
    GameObject back;
    Chart read;
    EXPECT_THROW(Read("\"Chart\" {\n fld 4000000000\n fld 0\n fld 1.5\n}\n", read, {&back}), Qel::ArchiveError);
    EXPECT_LE(read.marks.size(), 1u);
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

} // namespace StateIoTests
