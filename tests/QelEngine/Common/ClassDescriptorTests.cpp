/*
 * Checks the text that describes a class to the engine, first character by character and then by
 * reading it back through the text archive. The builder adds one entry per property and leaves a
 * placeholder for the class name, which is filled in when the text is given to a ClassInfo.
 * SkipValue walks the nested property list without knowing its types, so reaching the end of the
 * stream shows that the brackets and quotes balance.
 */
#include "StandInClasses.h"

#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

namespace {

// Reads any value of a descriptor generically.
void SkipValue(Qel::ITextArchive& in)
{
    Qel::Lexer& lexer = in.GetLexer();
    // The next character is only peeked at, so the reader chosen below still finds the whole
    // value.
    const char c = lexer.PeekChar();
    if (c == '[') {
        in.BeginCollection();
        while (!in.IsCollectionEnd())
            SkipValue(in);
        in.EndCollection();
    } else if (c == '\'' || c == '"') {
        const std::string text = in.ReadString();
        // A quoted text is an object only when it names a Metadata type and a brace follows, as in
        // 'Metadata::StringProperty' { Name 'Name' }. The inner 'Name' is a plain string and ends
        // here.
        if (text.rfind("Metadata::", 0) == 0 && lexer.PeekChar() == '{') {
            // ReadString has already consumed the type name, so the braces are matched by hand
            // instead of through BeginObject.
            in.GetLexer().Expect('{');
            while (!in.IsObjectEnd()) {
                in.ReadFieldName();
                SkipValue(in);
            }
            in.GetLexer().Expect('}');
        }
    } else if (c == 't' || c == 'f') {
        in.ReadBool();
    } else {
        // What is left is taken as a number, such as the 5 after Group. The pair after Step
        // arrives here one number at a time through the collection branch.
        in.ReadFloat();
    }
}

TEST(ClassDescriptorTest, BuildsTheEngineLayout)
{
    EXPECT_EQ(Qel::ClassDescriptor().Text(), "'Metadata::Class' {\tName '$CLASS_NAME$'}");

    // The third argument goes unchanged into the property's braces after its name. Without
    // properties, as above, the Properties list is left out altogether.
    const std::string text = Qel::ClassDescriptor()
                                 .Property("String", "Name")
                                 .Property("Path", "Source", "Wildcard 'Scene files (*.scene)|*.scene'")
                                 .Property("Vector2", "Scale", "Group 5 Step [0.01 0.01]")
                                 .Text();
    EXPECT_EQ(text, "'Metadata::Class' {\tName '$CLASS_NAME$'\tProperties [\t\t'Metadata::StringProperty' { Name "
                    "'Name' }\t\t'Metadata::PathProperty' { Name 'Source' Wildcard 'Scene files (*.scene)|*.scene' "
                    "}\t\t'Metadata::Vector2Property' { Name 'Scale' Group 5 Step [0.01 0.01] }\t]}");

    // The text reads as one text-archive object.
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive in(stream, "descriptor");
    EXPECT_EQ(in.BeginObject(), "Metadata::Class");
    in.ExpectFieldName("Name");
    EXPECT_EQ(in.ReadString(), "$CLASS_NAME$");
    in.ExpectFieldName("Properties");
    SkipValue(in);
    in.EndObject();
    // Holds only if SkipValue consumed the whole list and EndObject found the closing brace.
    EXPECT_TRUE(in.GetLexer().IsEof());

    // SetMetadata puts the registered name in.
    Qel::ClassInfo& other = StandIn::Other::StaticClassInfo();
    other.SetMetadata(Qel::ClassDescriptor().Text());
    EXPECT_EQ(other.GetDescriptor(), "'Metadata::Class' {\tName 'StandIn::Other'}");
    // The ClassInfo is shared by the whole process, so the descriptor set above must not stay for
    // other tests.
    other.SetMetadata("");
}

} // namespace
