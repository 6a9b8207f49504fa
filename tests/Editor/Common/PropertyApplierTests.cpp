// Property edits by label: every label of every class stores its value under the object's key (the
// level file's text shows it), values the level cannot hold are refused without a change, texts
// survive the one-line form of the rows, and the undo record writes either value back.

#include "Editor/Common/Coin.h"
#include "Editor/Common/Crab.h"
#include "Editor/Common/Creature.h"
#include "Editor/Common/FriendsHouse.h"
#include "Editor/Common/Geyser.h"
#include "Editor/Common/LevelDocument.h"
#include "Editor/Common/ModifyAction.h"
#include "Editor/Common/PlainCreatures.h"
#include "Editor/Common/ProgressChainElement.h"
#include "Editor/Common/PropertyApplier.h"
#include "Editor/Common/SeaSerpent.h"
#include "Editor/Common/Tentacle.h"
#include "Editor/Common/TextEscaping.h"
#include "Editor/Common/UndoStack.h"
#include "src/Common/Debris.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/Layer.h"
#include "src/Common/OcclusionCircle.h"
#include "src/Common/Pixels.h"
#include "tests/Editor/Common/EditorObjectText.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

// Feeds label and value pairs to PropertyApplier::Apply and judges each edit by two things: the
// returned text, which is empty unless the edit is refused, and the object's state, read through
// getters or its written level text. Make turns a class name into an object through the class
// registry, so that tables can name their classes as strings. Most tests are tables run in a loop,
// with a fresh object or a fresh snapshot per row so that rows do not lean on each other. The last
// test replays edits through ModifyAction on an UndoStack, with two listeners counting the
// notifications.
std::unique_ptr<Qel::Object> Make(const char* className)
{
    const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(className);
    // EXPECT and not ASSERT, because gtest's fatal checks need a function returning void. An
    // unknown name therefore goes on to return null, which the caller has to check before using
    // the object.
    EXPECT_NE(info, nullptr) << className;
    return std::unique_ptr<Qel::Object>(info ? info->CreateInstance() : nullptr);
}

using V = PropertyValue;
using S = std::string;

// A new row needs a value other than the class's default. The stored line has to be absent before
// the edit and present after it, and a row holding the default would fail one of the two checks.
TEST(PropertyApplierTest, EveryLabelOfEveryClassStoresItsKey)
{
    struct Case {
        const char* className;
        const char* label;
        PropertyValue value;
        const char* stored; // a line of the object's text afterwards
    };
    // Labels are what the property pane shows and need not resemble the key: "Friends count" lands
    // in Count, "Turn On/Off time" in EnableTime. Whole numbers are cast to int64_t and fractions
    // are doubles, so the row states the value's type. The goal icon "House" on a new Stem is
    // stored as "[House]" inside Goal, since text and icon share that key.
    const Case cases[] = {
        {"Stem", "Position", V(Qel::Vector2(3.5f, -2.0f)), "Position [ 3.50000 -2.00000 ]"},
        {"Stem", "Name", V(S("Two\\nlines")), "Name \"Two\\nlines\""},
        {"Stem", "Goal", V(S("Find it")), "Goal \"Find it\""},
        {"Stem", "Goal icon", V(S("House")), "Goal \"[House]\""},
        {"Stem", "Goal target", V(S("Exit")), "GoalTarget \"Exit\""},
        {"Stem", "Target", V(S("Door")), "Target \"Door\""},
        {"Stem", "Save game", V(true), "SaveOnTrigger true"},
        {"Crab", "Radius", V(0.75), "Radius 0.75000"},
        {"Crab", "Speed", V(2.5), "Speed 2.50000"},
        {"Crab", "Instant kill", V(true), "InstantKill true"},
        {"FriendsHouse", "Friends count", V(int64_t(7)), "Count 7"},
        {"FriendsHouse", "Take all friends", V(true), "TakeAllFriends true"},
        {"FriendsHouse", "Bubble wall", V(S("Wall")), "BubbleWallName \"Wall\""},
        {"Exit", "Order", V(S("7abc")), "Order 7"},
        {"Light", "Color", V(Qel::Color(0x80102030u)), "Color 0x80102030"},
        {"Light", "Radius", V(12.0), "Radius 12.00000"},
        {"Light", "Enabled", V(false), "Enabled false"},
        {"Light", "Turn On/Off time", V(1.5), "EnableTime 1.50000"},
        {"AreaTrigger", "Size", V(Qel::Vector2(4.0f, 5.0f)), "Size [ 4.00000 5.00000 ]"},
        {"AreaTrigger", "Secret Area score", V(int64_t(300)), "SecretAreaScore 300"},
        {"AreaTrigger", "Enabled", V(false), "Enabled false"},
        {"Catcher", "Max friends", V(int64_t(4)), "MaxFriends 4"},
        {"Bubble", "Max friends", V(int64_t(5)), "MaxFriends 5"},
        {"DragonFish", "Max friends", V(int64_t(6)), "MaxFriends 6"},
        {"DragonFish", "Path vertex", V(S("V1")), "PathVertex \"V1\""},
        {"Crusher", "Visual", V(int64_t(12)), "Visual 12"},
        {"Crusher", "Enabled", V(false), "Enabled false"},
        {"Crusher", "Horizontal", V(true), "Horizontal true"},
        {"Crusher", "Initially closed", V(true), "InitiallyClosed true"},
        {"Crusher", "Distance", V(3.25), "Distance 3.25000"},
        {"Crusher", "Initial delay", V(0.5), "InitialDelay 0.50000"},
        {"Crusher", "Forward delay", V(0.25), "ForwardDelay 0.25000"},
        {"Crusher", "Back delay", V(0.75), "BackDelay 0.75000"},
        {"Crusher", "Forward speed", V(9.0), "ForwardSpeed 9.00000"},
        {"Crusher", "Backward speed", V(8.0), "BackwardSpeed 8.00000"},
        {"Crusher", "Sound preset", V(S("Clank")), "SoundPreset \"Clank\""},
        {"Geyser", "Enabled", V(false), "Enabled false"},
        {"Geyser", "Direction", V(45.0), "Direction 45.00000"},
        {"Geyser", "Initial delay", V(1.25), "InitialDelay 1.25000"},
        {"Geyser", "Idle time", V(2.25), "IdleTime 2.25000"},
        {"Geyser", "Eruption time", V(3.75), "EruptionTime 3.75000"},
        {"Tentacle", "Scale", V(1.5), "Scale 1.50000"},
        {"Tentacle", "Rotation", V(30.0), "Rotation 30.00000"},
        {"Tentacle", "Amplitude", V(0.5), "Amplitude 0.50000"},
        {"ElectricEel", "Rotation", V(20.0), "Rotation 20.00000"},
        {"ElectricEel", "Speed", V(4.5), "Speed 4.50000"},
        {"ElectricEel", "Scale", V(2.5), "Scale 2.50000"},
        {"SeaSerpent", "Rotation", V(15.0), "Rotation 15.00000"},
        {"SeaSerpent", "Parts count", V(int64_t(12)), "PartsCount 12"},
        {"Jellyfish", "Scale", V(1.75), "Scale 1.75000"},
        {"Jellyfish", "UpSpeed", V(2.75), "UpSpeed 2.75000"},
        {"Jellyfish", "DownSpeed", V(3.75), "DownSpeed 3.75000"},
        {"Jellyfish", "Distance", V(4.75), "Distance 4.75000"},
        {"Jellyfish", "AnimationSpeed", V(5.75), "AnimationSpeed 5.75000"},
        {"Jellyfish", "InitialDelay", V(6.75), "InitialDelay 6.75000"},
        {"SeaHog", "Attack distance", V(7.5), "AttackDistance 7.50000"},
        {"SeaHog", "Attack velocity", V(8.5), "AttackVelocity 8.50000"},
        {"SeaHog", "Return velocity", V(9.5), "ReturnVelocity 9.50000"},
        {"SeaHog", "Rotation", V(60.0), "Rotation 60.00000"},
        {"Coin", "Size", V(int64_t(2)), "Size 2"},
        {"Coin", "Ignored by swimmer", V(true), "IgnoredBySwimmer true"},
        {"PathVertex", "Next vertex", V(S("V2")), "NextVertexName \"V2\""},
        {"BossSwimmer", "Path vertex", V(S("V3")), "PathVertex \"V3\""},
        {"BossScout", "Final", V(true), "Final true"},
        {"BossDrUrchin", "Weaken message", V(S("Weak\\nnow")), "WeakenMessage \"Weak\\nnow\""},
        {"BossDrUrchin", "Vulnerable message", V(S("Hit it")), "VulnerableMessage \"Hit it\""},
        {"FishSchool", "Count", V(int64_t(9)), "Count 9"},
        {"FishSchool", "Visual", V(int64_t(1)), "Visual 1"},
        {"ToxicJunk", "Rotation", V(33.0), "Rotation 33.00000"},
        {"ToxicJunk", "Scale", V(1.25), "Scale 1.25000"},
        {"ToxicJunk", "Visual", V(int64_t(3)), "Visual 3"},
        {"LostLure", "Scale", V(2.75), "Scale 2.75000"},
        {"Hive", "Health", V(int64_t(11)), "Health 11"},
        {"Hive", "Spawn description", V(S("Crab 3")), "SpawnDescription \"Crab 3\""},
        {"Hive", "Reload time", V(4.25), "ReloadTime 4.25000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " / " + c.label);
        std::unique_ptr<Qel::Object> object = Make(c.className);
        // Fatal here, since the lines below write the object out; a class that is not registered
        // ends the test at its row.
        ASSERT_NE(object, nullptr);
        const std::string before = EditorTest::WriteText(*object);
        EXPECT_EQ(PropertyApplier::Apply(object.get(), c.label, c.value), "");
        const std::string after = EditorTest::WriteText(*object);
        // The tab in front and the line break behind pin the match to a whole line: "Count 7" must
        // not be found in "PartsCount 7" or in "Count 70". One tab is enough at any depth, as only
        // the last one before the key has to match.
        EXPECT_NE(after.find(std::string("\t") + c.stored + "\n"), std::string::npos) << after;
        // Without this check a row whose value the object already had would pass even if Apply did
        // nothing.
        EXPECT_EQ(before.find(std::string("\t") + c.stored + "\n"), std::string::npos) << "no change shown";
        // A label of another class changes nothing.
        EXPECT_EQ(PropertyApplier::Apply(object.get(), "Max speed", c.value), "");
        // Apply answers with an empty string for a label the object does not have, just as for an
        // edit that worked. The answer alone proves nothing, so the whole text is compared.
        EXPECT_EQ(EditorTest::WriteText(*object), after);
    }
}

// The stored value and the visual's transform are separate state, and the level text shows only
// the first. These edits check that the second follows at once, without a reload.
TEST(PropertyApplierTest, EditsReachTheVisual)
{
    Crab crab;
    const float reference = crab.GetReferenceRadius();
    ASSERT_NE(crab.GetVisual(), nullptr);
    // Twice the reference radius makes the expected factor exactly 2, whatever the reference is.
    EXPECT_EQ(PropertyApplier::Apply(&crab, "Radius", 2.0 * double(reference)), "");
    // The visual's scale is held in game units, at 256 level pixels to one, so a factor of 2 is
    // stored as 2/256 = 0.0078125 and converted back before the comparison.
    EXPECT_FLOAT_EQ(Pixels::FromGameUnits(crab.GetVisual()->GetScale().x), 2.0f);

    Geyser geyser;
    ASSERT_NE(geyser.GetVisual(), nullptr);
    EXPECT_EQ(PropertyApplier::Apply(&geyser, "Direction", 30.0), "");
    // The geyser's visual is turned by the direction less 90 degrees: 30 gives -60, and a
    // direction of 90 leaves it unturned.
    EXPECT_FLOAT_EQ(geyser.GetVisual()->GetRotation(), -60.0f);

    Tentacle tentacle;
    ASSERT_NE(tentacle.GetVisual(), nullptr);
    EXPECT_EQ(PropertyApplier::Apply(&tentacle, "Rotation", 45.0), "");
    // Unlike the geyser, the tentacle passes its rotation on without an offset.
    EXPECT_FLOAT_EQ(tentacle.GetVisual()->GetRotation(), 45.0f);
}

TEST(PropertyApplierTest, OrderIsTheLeadingNumberOfTheText)
{
    // Digits count only at the start of the text: "7abc" gives 7, while "x3" gives 0 like a text
    // with no number at all.
    const struct {
        const char* text;
        int order;
    } cases[] = {{"Undefined", 0}, {"7abc", 7}, {"12", 12}, {"", 0}, {"x3", 0}};
    for (const auto& c : cases) {
        std::unique_ptr<Qel::Object> exit = Make("Exit");
        // Starting from 5 shows that the rows expecting 0 really write a 0 and do not just find
        // the order untouched.
        PropertyApplier::Apply(exit.get(), "Order", V(S("5")));
        EXPECT_EQ(PropertyApplier::Apply(exit.get(), "Order", V(S(c.text))), "");
        EXPECT_EQ(Qel::DynamicCast<ProgressChainElement>(exit.get())->GetOrder(), c.order) << c.text;
    }
}

// An Order is an int: the ends of its range are taken as they are, a number past them is refused and
// the Order kept, not cut down to some other Order.
TEST(PropertyApplierTest, AnOrderPastTheIntegerRangeIsRefused)
{
    // The first two rows are the exact ends of the int range, the next two lie one past them. The
    // 23-digit row does not fit 64 bits either, so the parsing itself has to notice the overflow.
    // A refusal quotes the text as typed, with its " last", not the number read from it.
    const struct {
        const char* text;
        int order;
        const char* refusal;
    } cases[] = {
        {"2147483647", 2147483647, ""},
        {"-2147483648", -2147483648, ""},
        {"2147483648", 5, "Can't set \"Order\" to 2147483648: beyond the integer range"},
        {"-2147483649", 5, "Can't set \"Order\" to -2147483649: beyond the integer range"},
        {"9999999999 last", 5, "Can't set \"Order\" to 9999999999 last: beyond the integer range"},
        {"99999999999999999999999", 5,
         "Can't set \"Order\" to 99999999999999999999999: beyond the integer range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<Qel::Object> exit = Make("Exit");
        // The 5 is what a refused edit has to leave behind. Cutting 2147483648 down to 32 bits
        // would give -2147483648 instead, and clamping it would give 2147483647.
        PropertyApplier::Apply(exit.get(), "Order", V(S("5")));
        EXPECT_EQ(PropertyApplier::Apply(exit.get(), "Order", V(S(c.text))), c.refusal);
        EXPECT_EQ(Qel::DynamicCast<ProgressChainElement>(exit.get())->GetOrder(), c.order);
    }
}

// A goal is one string, "[icon]text", edited through two rows. Each edit has to take the string
// apart, replace its own half and put it together again with the other half unchanged.
TEST(PropertyApplierTest, GoalTextAndIconAreEditedApart)
{
    // A text that itself begins with a bracket is the delicate case. With no icon set, "[Key]Not
    // an icon" is stored behind an empty pair, "[][Key]Not an icon", or Key would be read as the
    // icon. Behind "[House]" no such pair is needed. Clearing the icon drops the brackets too, so
    // "[House]Go home" becomes "Go home".
    const struct {
        const char* stored;
        const char* label;
        const char* value;
        const char* after;
    } cases[] = {
        {"[House]Go home", "Goal", "Go on", "[House]Go on"},
        {"[House]Go home", "Goal icon", "Exit", "[Exit]Go home"},
        {"[House]Go home", "Goal icon", "", "Go home"},
        {"", "Goal icon", "Exit", "[Exit]"},
        {"", "Goal", "[Key]Not an icon", "[][Key]Not an icon"},
        {"[House]Go home", "Goal", "[Key]x", "[House][Key]x"},
        {"[Key]x", "Goal icon", "", "x"},
        {"Plain", "Goal", "Line\\nbreak", "Line\nbreak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.label + " / " + c.value);
        Stem stem;
        // The setter takes the stored form directly, so the starting string does not depend on the
        // applier under test.
        stem.SetGoal(std::string(c.stored));
        EXPECT_EQ(PropertyApplier::Apply(&stem, c.label, V(S(c.value))), "");
        EXPECT_EQ(stem.GetGoal(), c.after);
    }
    Stem stem;
    stem.SetGoal(std::string("[House]Go"));
    // Brackets mark where the name ends, so "[a]b]Go" could not be split back into the same icon
    // and text. The edit is refused and the old goal stays whole.
    EXPECT_EQ(PropertyApplier::Apply(&stem, "Goal icon", V(S("a]b"))),
              "Can't set \"Goal icon\" to \"a]b\": a goal icon has no \"]\" in its name");
    EXPECT_EQ(stem.GetGoal(), "[House]Go");
}

TEST(PropertyApplierTest, ValuesTheLevelCannotHoldAreRefusedWithoutAChange)
{
    // The tile size passed here is in game units, while the "Tile size" rows below are in level
    // pixels; 1.0 here is 256 there.
    LevelDocument level("");
    ASSERT_EQ(level.NewLevel(8, 8, 1.0f), "");
    Layer* layer = level.GetMainLayer();
    Crab crab;
    Coin coin;
    SeaSerpent serpent;
    FriendsHouse house;
    // A null reason marks a value that must be accepted. Other reasons are compared as the
    // beginning of the answer, so a row may leave out the end of a long message. The value 1 << 40
    // has 32 zero low bits: narrowed to int before the check it would become 0, a valid part
    // count. Likewise 100.00001 is first rounded to the nearest float, 100.000008, which is the
    // number the message shows.
    const struct {
        Qel::Object* object;
        const char* label;
        PropertyValue value;
        const char* reason;
    } cases[] = {
        {&crab, "Speed", V(std::numeric_limits<double>::infinity()), "Can't set \"Speed\" to inf: not a finite number"},
        {&crab, "Speed", V(-std::numeric_limits<double>::infinity()), "Can't set \"Speed\" to -inf: not a finite number"},
        {&crab, "Radius", V(std::nan("")), "Can't set \"Radius\" to nan: not a finite number"},
        {&crab, "Radius", V(1e39), "Can't set \"Radius\" to 1e+39: beyond the float range"},
        {&crab, "Position", V(Qel::Vector2(1.0f, 2.0f)), nullptr},
        {layer, "Tile size", V(0.0), "Invalid tile size 0: a tile size must be a finite number of at least"},
        {layer, "Tile size", V(-256.0), "Invalid tile size -256: a tile size must be a finite number of at least"},
        {layer, "Tile size", V(3.0e38), "Invalid tile size 3e+38: a tile size must be a finite number of at most 2.56e+06"},
        {layer, "Tile layer size", V(Qel::IntAabb2(0, 0, 100000, 100000)), "A tile layer of 100001 x 100001 cells"},
        {layer, "Count", V(int64_t(Debris::kMaxCount + 1)),
         "Can't set \"Count\" to 65537: a layer has 0 to 65536 debris particles"},
        {layer, "Count", V(int64_t(-1)), "Can't set \"Count\" to -1: a layer has 0 to 65536 debris particles"},
        {&serpent, "Parts count", V(int64_t(3000000)),
         "Can't set \"Parts count\" to 3000000: a sea serpent has 0 to 1000 parts"},
        {&serpent, "Parts count", V(int64_t(1) << 40), "Can't set \"Parts count\" to 1099511627776: beyond the integer range"},
        {&coin, "Size", V(int64_t(-1)), "Can't set \"Size\" to -1: a coin size is 0, 1 or 2"},
        // The avatar hands friends in only to a house that needs some.
        {&house, "Friends count", V(int64_t(0)), "Can't set \"Friends count\" to 0: a friends' house takes 1 to 1000"},
        // One step past a limit reads with the digits that tell it from the limit.
        {&crab, "Speed", V(100.00001), "Can't set \"Speed\" to 100.000008: outside 0..100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Taken anew for each row because the objects are shared between rows, and the accepted
        // Position row changes the crab that a later row uses.
        const std::string before = EditorTest::WriteText(*c.object);
        const std::string reason = PropertyApplier::Apply(c.object, c.label, c.value);
        // The accepted row has to leave the loop here, since its text does change and the checks
        // below would fail.
        if (!c.reason) {
            EXPECT_EQ(reason, "");
            continue;
        }
        // The answer is cut to the length of the expected beginning; an answer shorter than that
        // still fails the comparison.
        EXPECT_EQ(reason.substr(0, std::string(c.reason).size()), c.reason);
        EXPECT_EQ(EditorTest::WriteText(*c.object), before);
    }
    // The size is still the one NewLevel set, after three refused tile sizes and a refused grid.
    EXPECT_EQ(layer->GetTileSize(), 1.0f);
    EXPECT_EQ(layer->GetDebris()->GetCount(), 0);
}

// The applier needs only the layer itself: one layer here belongs to a level, the other was never
// inserted into one.
TEST(PropertyApplierTest, LayerRows)
{
    LevelDocument level("");
    ASSERT_EQ(level.NewLevel(8, 8, 1.0f), "");
    Layer* main = level.GetMainLayer();
    std::unique_ptr<Layer> other = LevelDocument::MakeLayer("Far");
    ASSERT_NE(main, nullptr);

    // A scale below the minimum is raised to 0.1 and not refused, so the answer is empty although
    // the stored value differs from the one given.
    EXPECT_EQ(PropertyApplier::Apply(other.get(), "Global scale", V(0.05)), "");
    EXPECT_FLOAT_EQ(other->GetGlobalScale(), 0.1f);
    EXPECT_EQ(PropertyApplier::Apply(other.get(), "Global scale", V(2.5)), "");
    EXPECT_FLOAT_EQ(other->GetGlobalScale(), 2.5f);
    EXPECT_EQ(PropertyApplier::Apply(other.get(), "Speed factor", V(0.5)), "");
    EXPECT_FLOAT_EQ(other->GetSpeedFactor(), 0.5f);
    // Remembered before the edits, because the main layer ignores these two rows and still answers
    // with an empty string. Only the unchanged values show that nothing was written.
    const float mainScale = main->GetGlobalScale();
    const float mainSpeed = main->GetSpeedFactor();
    EXPECT_EQ(PropertyApplier::Apply(main, "Global scale", V(3.0)), "");
    EXPECT_EQ(PropertyApplier::Apply(main, "Speed factor", V(3.0)), "");
    EXPECT_EQ(main->GetGlobalScale(), mainScale) << "the main layer keeps its scale";
    EXPECT_EQ(main->GetSpeedFactor(), mainSpeed);

    // Without the C++ escapes the row reads Back\\slash\nline: the doubled backslash becomes one,
    // and the backslash with n becomes a line break.
    EXPECT_EQ(PropertyApplier::Apply(main, "Name", V(S("Back\\\\slash\\nline"))), "");
    EXPECT_EQ(main->GetName(), "Back\\slash\nline");
    // The row is in level pixels; the layer holds game units.
    EXPECT_EQ(PropertyApplier::Apply(main, "Tile size", V(512.0)), "");
    // 512 level pixels at 256 to a game unit are 2 units.
    EXPECT_EQ(main->GetTileSize(), 2.0f);
    // The grid keeps a cell size of its own, which has to follow the layer's or the tiles would be
    // laid out at the old spacing.
    EXPECT_EQ(main->GetGrid()->GetCellSize(), 2.0f);
    // Both corners are inclusive, so this is a grid of 12 by 8 cells that begins at negative
    // coordinates.
    EXPECT_EQ(PropertyApplier::Apply(main, "Tile layer size", V(Qel::IntAabb2(-2, -2, 9, 5))), "");
    EXPECT_EQ(main->GetGridExtent(), Qel::IntAabb2(-2, -2, 9, 5));
    EXPECT_EQ(PropertyApplier::Apply(main, "Color", V(Qel::Color(0xFF112233u))), "");
    EXPECT_EQ(main->GetColor().value, 0xFF112233u);
    EXPECT_EQ(PropertyApplier::Apply(main, "Objects color", V(Qel::Color(0xFF445566u))), "");
    EXPECT_EQ(main->GetObjectsColor().value, 0xFF445566u);

    // The particle rows are addressed to the layer, which passes them to its Debris. The reference
    // is taken once, so the edits have to change that object in place.
    Debris& debris = *main->GetDebris();
    EXPECT_EQ(PropertyApplier::Apply(main, "Count", V(int64_t(40))), "");
    EXPECT_EQ(debris.GetCount(), 40);
    // The path contains a backslash followed by n, in "\new". Undoing escapes here, as the Name
    // row does, would put a line break into the path.
    EXPECT_EQ(PropertyApplier::Apply(main, "Image", V(S("Data\\new\\Speck.png"))), "");
    EXPECT_EQ(debris.GetTexturePath(), "Data\\new\\Speck.png") << "a path's backslashes are separators";
    // The same label takes a single number on a Crab and a Range on a layer; the object decides
    // which kind of value the row means.
    EXPECT_EQ(PropertyApplier::Apply(main, "Speed", V(Range(1.0f, 2.0f))), "");
    EXPECT_EQ(debris.GetSpeed(), Range(1.0f, 2.0f));
    EXPECT_EQ(PropertyApplier::Apply(main, "Scale", V(Range(3.0f, 4.0f))), "");
    EXPECT_EQ(debris.GetScale(), Range(3.0f, 4.0f));
    EXPECT_EQ(PropertyApplier::Apply(main, "Spin", V(Range(5.0f, 6.0f))), "");
    EXPECT_EQ(debris.GetSpin(), Range(5.0f, 6.0f));
    EXPECT_EQ(PropertyApplier::Apply(main, "Alpha", V(Range(0.25f, 0.5f))), "");
    EXPECT_EQ(debris.GetAlpha(), Range(0.25f, 0.5f));
}

TEST(PropertyApplierTest, GraphicRows)
{
    GradientCircle glow;
    EXPECT_EQ(PropertyApplier::Apply(&glow, "Radius", V(5.0)), "");
    // The row is in game units and the circle in level pixels: 5 * 256 = 1280. The size follows as
    // the full diameter, 2 * 1280 = 2560 each way.
    EXPECT_EQ(glow.GetRadius(), 1280.0f);
    EXPECT_EQ(glow.GetSize(), Qel::Vector2(2560.0f, 2560.0f));
    EXPECT_EQ(PropertyApplier::Apply(&glow, "Inner color", V(Qel::Color(0xFF010203u))), "");
    EXPECT_EQ(glow.GetInnerColor().value, 0xFF010203u);
    EXPECT_EQ(PropertyApplier::Apply(&glow, "Outer color", V(Qel::Color(0xFF040506u))), "");
    EXPECT_EQ(glow.GetOuterColor().value, 0xFF040506u);
    EXPECT_EQ(PropertyApplier::Apply(&glow, "Color", V(Qel::Color(0x80FFFFFFu))), "");
    EXPECT_EQ(glow.GetColor().value, 0x80FFFFFFu);

    OcclusionCircle occluder;
    EXPECT_EQ(PropertyApplier::Apply(&occluder, "Radius", V(3.0)), "");
    // No conversion here, unlike the glow above: the occluder keeps its radius as the row gives
    // it.
    EXPECT_EQ(occluder.GetRadius(), 3.0f);
    EXPECT_EQ(PropertyApplier::Apply(&occluder, "OcclusionRadius", V(1.5)), "");
    EXPECT_EQ(occluder.GetOcclusionRadius(), 1.5f);
    // The row is one text with commas between the names; the space after a comma is not part of
    // the next name.
    EXPECT_EQ(PropertyApplier::Apply(&occluder, "Ignore layers", V(S("Far, Near"))), "");
    EXPECT_EQ(occluder.GetIgnoredLayers(), (std::vector<std::string>{"Far", "Near"}));
    EXPECT_EQ(PropertyApplier::Apply(&occluder, "Size", V(Qel::Vector2(10.0f, 20.0f))), "");
    EXPECT_EQ(occluder.GetSize(), Qel::Vector2(10.0f, 20.0f)) << "an occluder is an image";

    Qel::Image image;
    EXPECT_EQ(PropertyApplier::Apply(&image, "Rotation", V(90.0)), "");
    EXPECT_EQ(image.GetRotation(), 90.0f);
    // The row is the scale against the graphic's pixels: 1 draws it at its own size.
    EXPECT_EQ(PropertyApplier::Apply(&image, "Scale", V(Qel::Vector2(2.0f, 3.0f))), "");
    EXPECT_EQ(image.GetScale(), Pixels::ToGameUnits(Qel::Vector2(2.0f, 3.0f)));
    EXPECT_EQ(PropertyApplier::Apply(&image, "Size", V(Qel::Vector2(64.0f, 32.0f))), "");
    // Size stays in pixels, whereas the scale above was converted; converting both would shrink
    // the image twice.
    EXPECT_EQ(image.GetSize(), Qel::Vector2(64.0f, 32.0f));
    EXPECT_EQ(PropertyApplier::Apply(&image, "Color", V(Qel::Color(0xFF00FF00u))), "");
    EXPECT_EQ(image.GetColor().value, 0xFF00FF00u);
    // With no object there is nothing to edit, and the answer is the same empty string as for an
    // unknown label.
    EXPECT_EQ(PropertyApplier::Apply(nullptr, "Color", V(Qel::Color(0xFF00FF00u))), "");
}

TEST(PropertyApplierTest, TextsSurviveTheRowsOneLineForm)
{
    // Escaping doubles each backslash and writes a line break as a backslash and n. The fourth row
    // shows why unescaping has to read from left to right in pairs: in \\n the first two
    // characters are one backslash and the n is a plain letter, though a search for \n would find
    // a match there.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain", "plain"},
        {"two\nlines", "two\\nlines"},
        {"back\\slash", "back\\\\slash"},
        {"not a break \\n", "not a break \\\\n"},
        {"\\\n\\\\n\n", "\\\\\\n\\\\\\\\n\\n"},
        {"ends in \\", "ends in \\\\"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeNewlines(c.text), c.shown) << c.text;
        EXPECT_EQ(UnescapeNewlines(c.shown), c.text) << c.shown;
        // Through the rows of an object's text and a layer's name.
        Stem stem;
        EXPECT_EQ(PropertyApplier::Apply(&stem, "Name", V(EscapeNewlines(c.text))), "");
        EXPECT_EQ(stem.GetName(), c.text);
        Layer layer;
        EXPECT_EQ(PropertyApplier::Apply(&layer, "Name", V(EscapeNewlines(c.text))), "");
        EXPECT_EQ(layer.GetName(), c.text);
    }
    // A backslash before anything else, typed by hand, stays.
    EXPECT_EQ(UnescapeNewlines("C:\\temp\\x"), "C:\\temp\\x");
    // A last backslash has no partner and is kept. Such typed text does not come back as typed,
    // since escaping shows it with two backslashes.
    EXPECT_EQ(UnescapeNewlines("end\\"), "end\\");
}

// Counts what it hears.
struct CountingListener : ActionListener {
    void OnLayersChanged() override { ++layers; }
    void OnValuesChanged() override { ++values; }
    // The counters are never reset, so the numbers expected in the test are running totals.
    int layers = 0;
    int values = 0;
};

// The two listeners hear different things: undoing a layer edit tells the window that its layers
// changed, undoing an object edit that values changed, and the pane hears of changed values both
// times.
TEST(ModifyActionTest, UndoAndRedoWriteEitherValueAndTellTheWindowAndThePane)
{
    CountingListener window;
    CountingListener pane;
    UndoStack stack;
    Geyser geyser;
    Layer layer;
    layer.SetName("Old");

    // The edit is made first and the action pushed afterwards as a record of it. Pushing tells the
    // listeners nothing, as the totals below show.
    PropertyApplier::Apply(&geyser, "Direction", V(30.0));
    // The old value comes before the new one. Both are in the form the row uses, so undo and redo
    // go through the same unescaping and update the visual like a typed edit.
    stack.Push(std::make_unique<ModifyAction>(window, pane, &geyser, "Direction", V(90.0), V(30.0)));
    PropertyApplier::Apply(&layer, "Name", V(S("New\\nname")));
    stack.Push(std::make_unique<ModifyAction>(window, pane, &layer, "Name", V(S("Old")), V(S("New\\nname"))));

    // The stack gives back the latest edit first: the layer's name, then the geyser's direction.
    stack.Undo();
    EXPECT_EQ(layer.GetName(), "Old");
    EXPECT_EQ(window.layers, 1) << "a layer edit changes the layers list";
    stack.Undo();
    EXPECT_EQ(geyser.GetDirection(), 90.0f);
    EXPECT_FLOAT_EQ(geyser.GetVisual()->GetRotation(), 0.0f) << "the visual turns back too";
    EXPECT_EQ(window.values, 1);
    EXPECT_EQ(pane.values, 2) << "the pane shows its object anew after each step";

    // Several rounds show that an action can be replayed without wearing out or swapping its two
    // values. Redo runs in the order of the edits, undo in reverse, so each pair of calls covers
    // both objects.
    for (int i = 0; i < 3; ++i) {
        stack.Redo();
        stack.Redo();
        EXPECT_EQ(geyser.GetDirection(), 30.0f);
        EXPECT_EQ(layer.GetName(), "New\nname");
        stack.Undo();
        stack.Undo();
        EXPECT_EQ(geyser.GetDirection(), 90.0f);
        EXPECT_EQ(layer.GetName(), "Old");
    }
}

} // namespace
