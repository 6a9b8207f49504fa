#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"

#include "tests/QelEngine/Common/MemoryStreamOf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QelTest::StreamOf;

// The message of the ArchiveError that reading throws, or "" when nothing was thrown.
template <class Read>
std::string ErrorOf(Read read)
{
    Qel::RecoverableArchiveErrors recoverable;
    try {
        read();
    } catch (const Qel::ArchiveError& error) {
        return error.what();
    }
    return {};
}

} // namespace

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
        EXPECT_TRUE(Qel::RecoverableArchiveErrors::IsActive());
        EXPECT_THROW(QEL_FAIL_ARCHIVE_READ("bad"), Qel::ArchiveError);
    }
    EXPECT_FALSE(Qel::RecoverableArchiveErrors::IsActive());
}

TEST(ArchiveErrorDeathTest, OutsideAScopeBadContentIsStillFatal)
{
    auto stream = StreamOf("\"A\" [");
    Qel::ITextArchive in(stream, "Data/menu.scene");
    EXPECT_DEATH(in.BeginObject(), "Couldn't get expected '\\{'");
}
