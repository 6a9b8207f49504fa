/*
 * Tests a store of named variables that ignores the case of names and holds each value as an
 * integer, a float or text. A setter fixes one form and discards the others; a getter derives the
 * form it is asked for and keeps it, with flags telling which forms are valid. FindVariable
 * exposes that record, so the tests can look at the flags directly. Apart from the last test,
 * which reads the shared instance, each works on managers of its own.
 */
#include "QelEngine/Common/VarManager.h"

#include "Support/CommaLocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using namespace Qel;

TEST(VarManagerTest, DefaultsAndCaseInsensitiveNames)
{
    VarManager vars;
    EXPECT_EQ(vars.GetString("CompanyName"), "Company name");
    EXPECT_EQ(vars.GetString("PRODUCTNAME"), "QelBox");
    EXPECT_EQ(vars.GetString("productversion"), "1.00");
    EXPECT_EQ(vars.GetInt("renderwidth"), 800);
    EXPECT_EQ(vars.GetInt("RenderHeight"), 600);
    EXPECT_EQ(vars.GetInt("Fullscreen"), 0);
    vars.SetInt("renderWIDTH", 1024);
    EXPECT_EQ(vars.GetInt("RenderWidth"), 1024);
    // The low digit of the flags tells which forms are valid: 1 integer, 2 float, 4 text. The high
    // digit tells which was set: 1 integer, 2 float, 3 text. SetInt therefore leaves 0x11.
    EXPECT_EQ(vars.FindVariable("RENDERWIDTH", false)->flags, 0x11u);
}

TEST(VarManagerTest, ConversionsBetweenForms)
{
    struct Case {
        void (*set)(VarManager&);
        int asInt;
        const char* asText;
    };
    // Text skips spaces and tabs even between digits, so "- 4\t2" is -42, and text without a
    // number is 0. Floats are rounded as floor(x + 0.5): 2.5 gives 3, but -2.5 gives -2. Values
    // beyond the integer range stop at its limits.
    const Case cases[] = {
        {[](VarManager& v) { v.SetString("X", " 12"); }, 12, " 12"},
        {[](VarManager& v) { v.SetString("X", "-5"); }, -5, "-5"},
        {[](VarManager& v) { v.SetString("X", "- 4\t2"); }, -42, "- 4\t2"},
        {[](VarManager& v) { v.SetString("X", "abc"); }, 0, "abc"},
        {[](VarManager& v) { v.SetFloat("X", 2.5f); }, 3, "2.500000"},
        {[](VarManager& v) { v.SetFloat("X", -2.5f); }, -2, "-2.500000"},
        {[](VarManager& v) { v.SetFloat("X", 0.5f); }, 1, "0.500000"},
        {[](VarManager& v) { v.SetFloat("X", 1e20f); }, 2147483647, "100000002004087734272.000000"},
        // An infinity's text is the largest float, which parses as the same integer ("inf" gave 0).
        {[](VarManager& v) { v.SetFloat("X", std::numeric_limits<float>::infinity()); }, 2147483647,
         "340282346638528859811704183484516925440.000000"},
        {[](VarManager& v) { v.SetFloat("X", -std::numeric_limits<float>::infinity()); }, -2147483647 - 1,
         "-340282346638528859811704183484516925440.000000"},
        {[](VarManager& v) { v.SetInt("X", 800); }, 800, "800"},
        {[](VarManager& v) { v.SetInt("X", -2147483647 - 1); }, -2147483647 - 1, "-2147483648"},
    };
    for (const Case& c : cases) {
        // A new manager for each case, so no cached form carries over.
        VarManager vars;
        c.set(vars);
        EXPECT_EQ(vars.GetInt("x"), c.asInt) << c.asText;
        EXPECT_EQ(vars.GetString("x"), c.asText) << c.asText;
    }
    VarManager vars;
    // Set as text this time, so the digits themselves are parsed and must stop at the largest
    // integer instead of wrapping round.
    vars.SetString("X", "340282346638528859811704183484516925440.000000");
    EXPECT_EQ(vars.GetInt("X"), 2147483647);
}

TEST(VarManagerTest, DerivedFormsAreCachedAndMarkedValid)
{
    VarManager vars;
    vars.SetFloat("F", 0.25f);
    EXPECT_EQ(vars.FindVariable("F", false)->flags, 0x22u);
    EXPECT_EQ(vars.GetString("F"), "0.250000");
    EXPECT_EQ(vars.GetInt("F"), 0);
    const auto record = vars.FindVariable("f", false);
    ASSERT_TRUE(record.has_value());
    // 0x20 for a value set as float, plus 2, 1 and 4, as both getters have stored their results by
    // now.
    EXPECT_EQ(record->flags, 0x27u);
    EXPECT_EQ(record->textValue, "0.250000");

    vars.SetString("T", "7");
    EXPECT_EQ(vars.FindVariable("T", false)->flags, 0x34u);
}

TEST(VarManagerTest, SettingAnotherFormDiscardsTheOld)
{
    VarManager vars;
    vars.SetString("Skin", "Default");
    vars.SetInt("Skin", 3);
    // The old text is cleared at once, before a getter asks for it, so "Default" cannot be
    // returned for the new value.
    EXPECT_EQ(vars.FindVariable("Skin", false)->textValue, "");
    EXPECT_EQ(vars.GetString("Skin"), "3");
    vars.SetString("Skin", "7");
    // Without the discard, the 3 set before would still be returned here.
    EXPECT_EQ(vars.GetInt("Skin"), 7);
}

TEST(VarManagerTest, MissingNamesGiveDefaultsAndCreateNothing)
{
    VarManager vars;
    EXPECT_EQ(vars.GetInt("NeverSet"), 0);
    EXPECT_EQ(vars.GetString("NeverSet"), "");
    // Neither getter has left a record behind. Only FindVariable with true creates one.
    EXPECT_FALSE(vars.FindVariable("NeverSet", false).has_value());

    const auto created = vars.FindVariable("Fresh", true);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->flags, 0u);
    EXPECT_EQ(created->intValue, 0);
    EXPECT_TRUE(vars.FindVariable("FRESH", false).has_value());
}

TEST(VarManagerDeathTest, BadConversionsAreFatal)
{
    // A second minus sign is fatal, although text with no number at all, such as "abc", converts
    // to 0.
    EXPECT_DEATH(
        {
            VarManager vars;
            vars.SetString("ForceLevel", "--3");
            vars.GetInt("ForceLevel");
        },
        "Failed to convert \"--3\" to integer");
    // The record exists but its flags are 0, so there is no form to derive the text from. A name
    // with no record gives an empty string instead.
    EXPECT_DEATH(
        {
            VarManager vars;
            vars.FindVariable("Untyped", true);
            vars.GetString("Untyped");
        },
        "Assertion failed");
}

TEST(VarManagerTest, FloatTextIgnoresTheProcessLocale)
{
    QEL_REQUIRE_COMMA_LOCALE(locale);
    VarManager vars;
    vars.SetFloat("FModMemoryUsage", 1.5f);
    // A formatter that followed the locale would write a comma here, and text stored that way
    // would differ between systems.
    EXPECT_EQ(vars.GetString("FModMemoryUsage"), "1.500000");
    vars.SetString("N", "12");
    EXPECT_EQ(vars.GetInt("N"), 12);
}

TEST(VarManagerTest, WritersOnOtherThreadsDoNotRaceWithReaders)
{
    VarManager vars;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // The counter t is captured by value, as it changes while the threads run.
        writers.emplace_back([&vars, t] {
            for (int i = 0; i < 3000; ++i) {
                vars.SetFloat("FModMemoryUsage", static_cast<float>(i));
                // Each writer also creates fifty names of its own, so the store grows while the
                // reader is looking things up.
                vars.SetInt("Writer" + std::to_string(t) + "_" + std::to_string(i % 50), i);
            }
        });
    }
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string text = vars.GetString("FModMemoryUsage");
            // Empty is allowed because the reader may come before the first write. After that the
            // text is derived from a float and must hold a point.
            EXPECT_TRUE(text.empty() || text.find('.') != std::string::npos) << text;
            // This getter stores its result in the record, so even the reader writes to shared
            // data.
            vars.GetInt("fmodmemoryusage");
        }
    });
    for (std::thread& w : writers)
        w.join();
    // Set only after the writers have finished, so the reader runs alongside them to the end.
    stop = true;
    reader.join();
    // Each writer's final value is 2999, so whichever comes last leaves that value. The final i
    // also gives 2999 % 50 = 49, the name checked next.
    EXPECT_EQ(vars.GetString("FModMemoryUsage"), "2999.000000");
    EXPECT_EQ(vars.GetInt("Writer3_49"), 2999);
}

TEST(VarManagerTest, InstanceIsTheSingleton)
{
    EXPECT_EQ(&VarManager::Instance(), &VarManager::Instance());
    // Holds as long as nothing else in this process has changed the shared value from its default.
    EXPECT_EQ(VarManager::Instance().GetInt("RenderWidth"), 800);
}
