/*
 * Feeds small in-memory texts to the text archive reader and compares the exact message it gives
 * for bad content. ErrorOf opens a RecoverableArchiveErrors scope around a read, so a failure
 * arrives as an ArchiveError instead of ending the program, and Counted supplies a setter that can
 * refuse the value read for it. The last tests turn to the scope itself: it nests, it ends with
 * its block, and without it the same kind of failure is fatal. The lexer's window size is shared
 * by the whole process, so the test that varies it sets it back to 0 when done.
 */
#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyInfo.h"

#include "tests/QelEngine/Common/MemoryStreamOf.h"
#include "tests/Support/FatalMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QelTest::StreamOf;

// The message of the ArchiveError that reading throws, or "" when nothing was thrown.
template <class Read>
std::string ErrorOf(Read read)
{
    // Has to exist before read runs, since a failure with no scope open is fatal and could not be
    // caught below.
    Qel::RecoverableArchiveErrors recoverable;
    try {
        read();
    } catch (const Qel::ArchiveError& error) {
        return error.what();
    }
    return {};
}

// A class whose setter refuses a negative count.
class Counted : public Qel::RTTIClass<Counted, Qel::Object> {
public:
    static constexpr std::string_view ClassName = "ArchiveErrorTests::Counted";
    static void Register()
    {
        // The property goes through SetCount instead of writing count itself, so a value from an
        // archive meets the same check as one set by code.
        Qel::AddProperty<Counted, int>("Count", [](const Counted& c) { return c.count; },
                                       [](Counted& c, const int& value) { c.SetCount(value); });
    }
    void SetCount(int value)
    {
        // The check stands before the assignment, so a refused value leaves count as it was.
        if (value < 0)
            QEL_REFUSE_VALUE("a count of " + std::to_string(value));
        count = value;
    }
    int count = 0;
};

} // namespace

QEL_REGISTER_CLASS(Counted);

TEST(ArchiveErrorTest, AFieldNameThatIsNotThereSaysWhatWasExpected)
{
    // In each case the first field is good and the trouble sits where the second "fld" is due. An
    // empty error means that the name must be accepted, even with no byte after it.
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"data cut after a value", "\"A\" {\n\tfld 1\n\t", "Unexpected field name: none where \"fld\" was expected\n File: cut, at the end"},
        {"an object closed early", "\"A\" {\n\tfld 1\n}\n", "Unexpected field name: none where \"fld\" was expected\n File: cut, line 3"},
        {"another name", "\"A\" {\n\tfld 1\n\tname 2\n}\n", "Unexpected field name: name\n File: cut, line 3"},
        {"a longer name that begins with it", "\"A\" {\n\tfld 1\n\tfld.x 2\n}\n", "Unexpected field name: fld.x\n File: cut, line 3"},
        {"a name that it begins with", "\"A\" {\n\tfld 1\n\tfl 2\n}\n", "Unexpected field name: fl\n File: cut, line 3"},
        {"the name as the last bytes", "\"A\" {\n\tfld 1\n\tfld", ""},
        {"a name too long to show whole", "\"A\" {\n\tfld 1\n\t" + std::string(20000, 'n') + " 2\n}\n",
         "Unexpected field name: " + std::string(64, 'n') + "...\n File: cut, line 3"},
    };
    // The name may also stand across the ends of the lexer's windows.
    for (const int32_t window : {0, 1, 2, 5}) {
        // With a window of 1 or 2 bytes the three letters of "fld" cannot fit into one window, so
        // the comparison has to carry on across a refill.
        Qel::Detail::SetLexerWindowSize(window);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", window " + std::to_string(window));
            auto stream = StreamOf(c.text);
            Qel::ITextArchive in(stream, "cut");
            in.BeginObject();
            in.ExpectFieldName("fld");
            EXPECT_EQ(in.ReadInt(), 1);
            in.EndField();
            EXPECT_EQ(ErrorOf([&] { in.ExpectFieldName("fld"); }), c.error);
        }
    }
    Qel::Detail::SetLexerWindowSize(0);
}

TEST(ArchiveErrorTest, AnExpectedFieldNameIsTakenAfterAPeekAndNeverForANameNoFieldCanHave)
{
    auto stream = StreamOf("\"A\" {\n\tName 1\n\tSize 2\n\tmy_name 3\n}\n");
    Qel::ITextArchive in(stream, "Data/a.scene");
    in.BeginObject();
    // The peek has already taken the name from the text, so ExpectFieldName must accept a name
    // that was looked at but not yet used.
    ASSERT_EQ(in.PeekFieldName(), "Name");
    EXPECT_EQ(ErrorOf([&] { in.ExpectFieldName("Name"); }), "");
    EXPECT_EQ(in.ReadInt(), 1);
    ASSERT_EQ(in.PeekFieldName(), "Size");
    EXPECT_EQ(ErrorOf([&] { in.ExpectFieldName("Position"); }), "Unexpected field name: Size\n File: Data/a.scene, line 3");
    // The refused name is used up all the same: the next read gives 2, the value of Size, so
    // reading can go on after the error.
    EXPECT_EQ(in.ReadInt(), 2);
    // A field name ends before an underscore: the bytes "my_name" in the file are the name "my".
    EXPECT_EQ(ErrorOf([&] { in.ExpectFieldName("my_name"); }), "Unexpected field name: my\n File: Data/a.scene, line 4");
}

TEST(ArchiveErrorTest, ASetterRefusesAValueAtTheFieldItIsReadFromAndElsewhereStopsTheProgram)
{
    auto stream = StreamOf("\"ArchiveErrorTests::Counted\" {\n\tCount 3\n}\n\"ArchiveErrorTests::Counted\" {\n\tCount -2\n}\n");
    Qel::ITextArchive in(stream, "Data/counts.txt");
    std::unique_ptr<Qel::Object> first;
    EXPECT_EQ(ErrorOf([&] { first.reset(Qel::ReadObject(in)); }), "");
    ASSERT_TRUE(first);
    EXPECT_EQ(static_cast<Counted&>(*first).count, 3);
    EXPECT_EQ(ErrorOf([&] { const std::unique_ptr<Qel::Object> second(Qel::ReadObject(in)); }),
              "a count of -2\n File: Data/counts.txt, line 5");

    // Set by code, the refusal is a panic with the problem alone, also right after a reading.
    Counted counted;
    // No ErrorOf surrounds this call, so no scope is open and the refusal takes the fatal route.
    const std::optional<std::string> fatal = QelTest::FatalMessageOf([&] { counted.SetCount(-1); });
    ASSERT_TRUE(fatal);
    EXPECT_NE(fatal->find("a count of -1"), std::string::npos) << *fatal;
    // The archive is still alive here, yet its file name must not slip into a message about a
    // value that did not come from it.
    EXPECT_EQ(fatal->find("File: Data"), std::string::npos) << *fatal;
    EXPECT_EQ(counted.count, 0);
}

TEST(ArchiveErrorTest, BadContentIsThrownInsideAScopeWithTheMessageThePanicWouldShow)
{
    const std::string text = "\"A\" {\n\tName \"x\"\n\tSize oops\n}";
    {
        auto stream = StreamOf(text);
        Qel::ITextArchive in(stream, "Data/menu.scene");
        in.BeginObject();
        const std::string error = ErrorOf([&] { in.ExpectFieldName("Position"); });
        EXPECT_EQ(error, "Unexpected field name: Name\n File: Data/menu.scene, line 2");
    }
    {
        // A fresh stream and archive are needed, because the failed read above has already moved
        // past the first name.
        auto stream = StreamOf(text);
        Qel::ITextArchive in(stream, "Data/menu.scene");
        const std::string error = ErrorOf([&] {
            in.BeginObject();
            in.ExpectFieldName("Name");
            in.ReadString();
            in.ExpectFieldName("Size");
            in.ReadInt();
        });
        EXPECT_EQ(error, "Syntax error on line 3.\n Error: Couldn't find expected integer expression\n"
                         " Line was: \tSize oops\n File: Data/menu.scene");
    }
    // Both ErrorOf calls above returned through their catch handler, so this shows that the scope
    // closes on that path too.
    EXPECT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
}

TEST(ArchiveErrorTest, ScopesNestAndEndWithTheirThread)
{
    EXPECT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
    {
        Qel::RecoverableArchiveErrors outer;
        {
            Qel::RecoverableArchiveErrors inner;
            EXPECT_TRUE(Qel::RecoverableArchiveErrors::IsActive());
        }
        // The end of the inner scope must not switch recovery off for the outer one, as a plain
        // flag cleared on destruction would.
        EXPECT_TRUE(Qel::RecoverableArchiveErrors::IsActive());
        EXPECT_THROW(QEL_FAIL_ARCHIVE_READ("bad"), Qel::ArchiveError);
    }
    EXPECT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
}

TEST(ArchiveErrorDeathTest, OutsideAScopeBadContentIsStillFatal)
{
    auto stream = StreamOf("\"A\" [");
    Qel::ITextArchive in(stream, "Data/menu.scene");
    // The expected text is a regular expression, so the brace is escaped to stand for itself.
    EXPECT_DEATH(in.BeginObject(), "Couldn't get expected '\\{'");
}
