/*
 * Fills game data with sample profiles, turns it into payload text and back, and checks that
 * nothing is lost, that damaged text is refused whole, and that the stored file survives failed
 * writes. The early tests work on the payload alone: PayloadOf writes it, Read takes it back, and
 * comparing two payloads stands for comparing two game states. The storage tests add the real file
 * in a temporary folder, where StoredPayload loads what is on disk into fresh game data. They
 * share process-wide state (an environment variable, engine settings, the forced-level flag and
 * the file-size limit), which has to be put back after each test.
 */
#include "src/Game/GameData.h"

#include "src/Game/GameStartup.h"

#include "Support/CommaLocale.h"
#include "Support/LogRecorder.h"
#include "Support/RecordingServices.h"

#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileContainer.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/Common/VarManager.h"
#include "QelEngine/Platforms/Win32/Win32ProfileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/resource.h>

using GameLogRecorder = GameTest::LogRecorder;

namespace {

// Goes by the stream's size rather than a terminating zero, because a saved game may hold any
// byte.
std::string Contents(Qel::MemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

std::unique_ptr<Qel::MemoryStream> StreamOf(const std::string& bytes)
{
    return std::make_unique<Qel::MemoryStream>(bytes.data(), static_cast<int32_t>(bytes.size()),
                                               Qel::MemoryStream::AutoResize);
}

// Music volume, effects volume, full screen. The two volumes differ, so a mix-up of them would
// show in the comparisons.
const GameSettings kSettings{0.7f, 1.0f, true};

std::string PayloadOf(const GameData& data, const GameSettings& settings = kSettings)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    data.WritePayload(stream, settings);
    return Contents(stream);
}

// Reads a payload into the game data; the error, or "" when it was taken.
std::string Read(GameData& data, const std::string& payload, GameSettings* settings = nullptr)
{
    // The settings are read into a local and handed on only after success, so a refused payload
    // leaves the caller's settings as they were.
    auto stream = StreamOf(payload);
    GameSettings read;
    std::string error;
    // A refusal with an empty message gets a text of its own, since callers take "" to mean that
    // the payload was accepted.
    if (!data.ReadPayload(*stream, "Profile_1.00.dat", read, error))
        return error.empty() ? "refused without saying why" : error;
    if (settings)
        *settings = read;
    return {};
}

// The sizes of the saved games are all different, so their length lines are easy to find.
const std::string kCheckpoint = "Level version: 0\n\"classlist\" {\n\tfld \"Avatar\"\n}\n";
const std::string kOddSavedGame = std::string("\n\t #not a comment } \"x\r\n\0\xff", 23);

// Four players with everything a profile holds: names in other scripts and with the characters
// the archive escapes, 50 level records, saved games that begin with blanks and hold any byte.
void FillSample(GameData& data)
{
    // Each profile pointer is finished with before the next AddProfile, so nothing here relies on
    // a profile keeping its address while the list grows.
    Profile* first = data.AddProfile("\xC3\x85sa \xE6\xB0\xB4\xE6\xAF\x8D \xF0\x9F\x90\xA0", false);
    first->storyPosition = 17;
    first->furthestStoryPosition = 23;
    first->helperState.Unlock(2);
    first->helperState.SetHelperLevel(2, 3);
    first->helperState[HelperState::Score] = 123456;
    first->helperState[HelperState::CoinsCollected] = 2147483647;
    // The lowest 32-bit value, spelled as a subtraction because 2147483648 does not fit an int
    // before the minus is applied. With the highest value above it, both ends of the range go
    // through the text form.
    first->helperState[HelperState::ConvertedByBullets] = -2147483647 - 1;
    // Scores run 1, 1001, up to 49001, and stars cycle through 0 to 4. The damage test looks for
    // the count of these records, "fld 50", and for the name of level 07, so changing the loop
    // means changing those edits.
    for (int i = 0; i < 50; ++i)
        first->RecordLevelResult(Qel::Sprintf("Data/Levels/Level%02d.vql", i), i * 1000 + 1, i % 5);
    first->achievements[AchievementGlowPower] = first->achievements[AchievementMrPopular] = true;
    for (int i = 0; i < kStoryLevelCount; i += 3)
        first->levelsWithoutReload[static_cast<size_t>(i)] = true;
    first->levelsWithoutLure[9] = true;

    // Added as the current player, which makes the sample's settings line say "Current: 1"; the
    // damage test edits exactly that text.
    Profile* second = data.AddProfile("Say \"hi\" \\ 'there'\tand\nbreak\r", true);
    second->SetSavedGame(StreamOf(kCheckpoint));
    second->RecordLevelResult("Data/Levels/\"odd\" name.vql", 5, 4);

    // An empty name must still be written and read as a name. 49 is the last valid story position,
    // so reading it back does not clamp it.
    Profile* third = data.AddProfile("", false);
    third->completed = true;
    third->furthestStoryPosition = 49;
    third->SetSavedGame(StreamOf(kOddSavedGame));

    // Its saved game is a single closing brace, the same character that ends a section. Only the
    // stored length tells the two apart, and it also makes the payload's last byte one that cannot
    // be missed.
    Profile* fourth = data.AddProfile("Zo\xC3\xAB", false);
    fourth->SetSavedGame(StreamOf("}"));
}

std::string Repeat(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// Compares field by field, so a failure names the field and the profile's index where a payload
// comparison would show only two long texts. A field added to Profile needs a line here as well.
void ExpectSameProfiles(const GameData& a, const GameData& b)
{
    // Ends this function when the counts differ, before the loop could ask for a profile that one
    // side lacks. The calling test goes on.
    ASSERT_EQ(a.GetProfileCount(), b.GetProfileCount());
    EXPECT_EQ(a.GetCurrentIndex(), b.GetCurrentIndex());
    for (int i = 0; i < a.GetProfileCount(); ++i) {
        const Profile& x = a.GetProfile(i);
        const Profile& y = b.GetProfile(i);
        EXPECT_EQ(x.name, y.name) << i;
        EXPECT_EQ(x.helperState, y.helperState) << i;
        EXPECT_EQ(x.storyPosition, y.storyPosition) << i;
        EXPECT_EQ(x.furthestStoryPosition, y.furthestStoryPosition) << i;
        EXPECT_EQ(x.completed, y.completed) << i;
        EXPECT_EQ(x.achievements, y.achievements) << i;
        EXPECT_EQ(x.levelsWithoutReload, y.levelsWithoutReload) << i;
        EXPECT_EQ(x.levelsWithoutLure, y.levelsWithoutLure) << i;
        EXPECT_EQ(x.levelResults, y.levelResults) << i;
        // Having no saved game is a state of its own. Once both sides are known to agree on it,
        // testing one pointer is enough before both are dereferenced.
        ASSERT_EQ(x.GetSavedGame() != nullptr, y.GetSavedGame() != nullptr) << i;
        if (x.GetSavedGame()) {
            EXPECT_EQ(Contents(*x.GetSavedGame()), Contents(*y.GetSavedGame())) << i;
        }
    }
}

} // namespace

// Score and stars are kept as separate maxima, so the best pair may come from two different games:
// 500 with 2 stars, then 300 with 4, leaves 500 with 4. A level without a record reads as zeros.
TEST(ProfileTest, LevelResultsKeepTheBestScoreAndStarsEachOnTheirOwn)
{
    Profile profile("Mia");
    EXPECT_EQ(profile.GetLevelResult("a.vql").score, 0);
    EXPECT_EQ(profile.GetLevelResult("a.vql").stars, 0);
    struct Step {
        const char* level;
        int32_t score;
        int32_t stars;
        int32_t bestScore;
        int32_t bestStars;
    };
    // The steps run on one profile and build on each other; reordering them changes the expected
    // bests.
    const Step steps[] = {
        {"a.vql", 500, 2, 500, 2},
        {"a.vql", 300, 4, 500, 4}, // a lower score with more stars keeps the score
        {"a.vql", 900, 1, 900, 4},
        {"b.vql", 10, 4, 10, 4},
        {"A.vql", 1, 0, 1, 0}, // names compare with their case
    };
    for (const Step& step : steps) {
        profile.RecordLevelResult(step.level, step.score, step.stars);
        EXPECT_EQ(profile.GetLevelResult(step.level).score, step.bestScore) << step.level << " " << step.score;
        EXPECT_EQ(profile.GetLevelResult(step.level).stars, step.bestStars) << step.level << " " << step.score;
    }
    // The records are a.vql, b.vql and A.vql. The first two reached 4 stars, which is what counts
    // as top ranked here, and A.vql has 0.
    EXPECT_EQ(profile.levelResults.size(), 3u);
    EXPECT_EQ(profile.CountTopRankedLevels(), 2);
}

// The expected index is the old one, less one if the deleted profile stood before it, then held to
// the new last index. With 4 profiles, current 3 and deleted 3, index 3 is held to 2; with a
// single profile, 0 is held to -1, which means none.
TEST(GameDataTest, TheCurrentPlayerStaysCurrentWhenAnotherIsDeleted)
{
    struct Case {
        int count;
        int current;
        int deleted;
        int currentAfter;
        const char* currentName; // the player current afterwards
    };
    const Case cases[] = {
        {4, 2, 0, 1, "P2"}, // a profile before the current one
        {4, 2, 3, 2, "P2"}, // after it
        {4, 2, 2, 2, "P3"}, // the current one: the next takes its place
        {4, 3, 3, 2, "P2"}, // the current one at the end: the new last
        {1, 0, 0, -1, ""},  // the only one: none
    };
    for (const Case& c : cases) {
        GameData data;
        // The names carry the original index, so the name found afterwards tells which profile is
        // current even where the index stayed the same, as when profile 2 of 4 is deleted and P3
        // moves into its place.
        for (int i = 0; i < c.count; ++i)
            data.AddProfile(Qel::Sprintf("P%d", i), false);
        data.SetCurrentProfile(c.current);
        data.DeleteProfile(c.deleted);
        EXPECT_EQ(data.GetProfileCount(), c.count - 1) << c.deleted;
        EXPECT_EQ(data.GetCurrentIndex(), c.currentAfter) << c.current << " " << c.deleted;
        // Index -1 and a null current profile go together, so the name is looked up only when
        // there is a profile.
        if (c.currentAfter >= 0)
            EXPECT_EQ(data.GetCurrentProfile()->name, c.currentName) << c.current << " " << c.deleted;
        else
            EXPECT_EQ(data.GetCurrentProfile(), nullptr);
    }
}

TEST(GameDataTest, AtMostFourProfiles)
{
    GameLogRecorder log;
    GameData data;
    EXPECT_EQ(data.GetCurrentProfile(), nullptr);
    // Added without asking to be current, yet it becomes so: a list that is not empty has a
    // current player. The next one, added the same way, leaves the choice alone.
    const Profile* one = data.AddProfile("one", false);
    EXPECT_EQ(one, &data.GetProfile(0));
    EXPECT_EQ(data.GetCurrentIndex(), 0); // the only one becomes current
    data.AddProfile("two", false);
    EXPECT_EQ(data.GetCurrentIndex(), 0);
    data.AddProfile("three", true);
    EXPECT_EQ(data.GetCurrentIndex(), 2);
    data.AddProfile("four", false);
    // A refused add must not move the current player even though it asked to, so "three" is still
    // current below.
    EXPECT_EQ(data.AddProfile("five", true), nullptr);
    EXPECT_EQ(data.GetProfileCount(), GameData::kMaxProfiles);
    EXPECT_EQ(data.GetCurrentProfile()->name, "three");
    EXPECT_NE(log.Text().find("Warning: There are 4 profiles already; no profile was added"), std::string::npos);
}

// Each death statement runs in a child process, so the one profile here is untouched by the
// deletion attempted last. The first pattern also names the source file, which shows that the game
// data's own check stopped the call. Index 1 is the first one past the end and -1 the last one
// before the start.
TEST(GameDataDeathTest, ProfileIndicesOutsideTheListAreAssertions)
{
    GameData data;
    data.AddProfile("one", false);
    EXPECT_DEATH(data.GetProfile(1), "Assertion failed in file \"src/Game/GameData.cpp\"");
    EXPECT_DEATH(data.SetCurrentProfile(-1), "Assertion failed");
    EXPECT_DEATH(data.DeleteProfile(1), "Assertion failed");
}

TEST(GameDataTest, PayloadIsTheSettingsLineThenOneSectionPerProfile)
{
    // Numbers are written the same in a locale with a decimal comma.
    QelTest::CommaLocale comma;
    GameData data;
    // With no profiles the current index is written as -1, and the settings line is the whole
    // payload.
    EXPECT_EQ(PayloadOf(data, {0.25f, 1.0f, false}),
              "Version: 0, Profiles: 0, Current: -1, Music volume: 0.250000, Sfx volume: 1.000000, Fullscreen: 0\n");

    data.AddProfile("Mia", true)->helperState.Unlock(5);
    data.GetProfile(0).RecordLevelResult("Data/Levels/Level01.vql", 1200, 3);
    data.GetProfile(0).SetSavedGame(StreamOf("Level version: 0\n"));
    // The format is spelled out by hand because players' files depend on the order of these
    // fields. The level records come as a count, then name, score and stars for each. The
    // section's last field is the saved game's length, here 17 for "Level version: 0" with its
    // line end, and the raw bytes follow the closing line with no quotes or separator.
    const std::string expected = "Version: 0, Profiles: 1, Current: 0, Music volume: 0.700000, Sfx volume: 1.000000, "
                                 "Fullscreen: 1\n"
                                 "\"Profile\" {\n"
                                 "\tfld \"Mia\"\n" +
                                 Repeat("\tfld 0\n", 2) + "\tfld false\n" + Repeat("\tfld 0\n", 2) + "\tfld 5\n" +
                                 Repeat("\tfld -1\n", 5) + "\tfld 0\n" + Repeat("\tfld -1\n", 2) +
                                 Repeat("\tfld 0\n", 5) + "\tfld 1\n\tfld \"Data/Levels/Level01.vql\"\n\tfld 1200\n\tfld 3\n" +
                                 Repeat("\tfld false\n", 25 + 50 + 10) + "\tfld 17\n}\nLevel version: 0\n";
    EXPECT_EQ(PayloadOf(data), expected);

    // Reads the hand-written text, so the reader is held to the format itself and not merely to
    // whatever the writer produces.
    GameData read;
    GameSettings settings;
    EXPECT_EQ(Read(read, expected, &settings), "");
    EXPECT_EQ(PayloadOf(read), expected);
    EXPECT_FLOAT_EQ(settings.musicVolume, 0.7f);
    EXPECT_FLOAT_EQ(settings.effectsVolume, 1.0f);
    EXPECT_TRUE(settings.fullscreen);
}

TEST(GameDataTest, PayloadWrittenReadAndWrittenAgainIsTheSame)
{
    GameData data;
    FillSample(data);
    const std::string payload = PayloadOf(data);

    GameData read;
    // Starts with a profile and a pending change, to show that a successful read replaces the list
    // instead of adding to it and leaves nothing to save.
    read.AddProfile("replaced", true);
    read.MarkDirty();
    ASSERT_EQ(Read(read, payload), "");
    EXPECT_EQ(PayloadOf(read), payload);
    ExpectSameProfiles(data, read);
    EXPECT_FALSE(read.IsDirty());
    EXPECT_EQ(read.GetCurrentProfile()->name, "Say \"hi\" \\ 'there'\tand\nbreak\r");

    // Line ends of another system in front of a section are white space like any other.
    std::string crlf = payload;
    // Changes only the first line end, the one after the settings line. Replacing them all would
    // also change bytes inside the saved games, whose lengths are already fixed in the text.
    crlf.replace(crlf.find('\n'), 1, "\r\n");
    GameData fromCrlf;
    EXPECT_EQ(Read(fromCrlf, crlf), "");
    EXPECT_EQ(PayloadOf(fromCrlf), payload);
}

TEST(GameDataTest, DamagedPayloadsAreRefusedAndChangeNothing)
{
    GameData sample;
    FillSample(sample);
    const std::string payload = PayloadOf(sample);
    // The end of the fourth profile: length 1, the section's closing line, then the one-byte saved
    // game. It is checked first because the edit below that raises this length to 2 counts on it.
    const std::string lastLength = "\tfld 1\n}\n}";
    ASSERT_EQ(payload.substr(payload.size() - lastLength.size()), lastLength);
    // Replaces the first occurrence only. A text that is not found fails the test, so a changed
    // sample cannot quietly turn a case into one that damages nothing.
    const auto edit = [&payload](const std::string& from, const std::string& to) {
        std::string text = payload;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
    };
    // The closing brace is part of the pattern, so it matches only a number that ends a section,
    // which is the saved game's length. The sample's lengths are 0, 47, 23 and 1, one for each
    // profile.
    const auto lengthLine = [](size_t length) { return Qel::Sprintf("\tfld %zu\n}", length); };
    // Cuts the text at the header of the count-th profile from the end. Searching from one before
    // the last hit keeps rfind from finding the same header again.
    const auto withoutLastProfiles = [](std::string text, int count) {
        size_t at = text.size();
        for (int i = 0; i < count; ++i)
            at = text.rfind("\"Profile\" {", at - 1);
        return text.substr(0, at);
    };

    struct Case {
        const char* what;
        std::string payload;
        const char* error; // a part of the message
    };
    // Some cases keep the settings line valid, so that the damage is met later. Leaving 2 profiles
    // under "Profiles: 3" fails at profile 3, and "Current: 1" stays in range. A length of 24 for
    // the 23-byte saved game swallows the opening quote of the next header, so the error is
    // reported for profile 4. With 51 records counted, the reader meets a bool where a name should
    // be; with 49, a name where a bool should be.
    const Case cases[] = {
        {"empty", "", "Unreadable settings line: \"\"\n File: Profile_1.00.dat, line 1"},
        {"a value missing", edit(", Fullscreen: 1", ""), "Unreadable settings line"},
        {"a value unreadable", edit("Current: 1", "Current: one"), "Unreadable settings line"},
        {"negative count", edit("Profiles: 4", "Profiles: -1"), "The settings line gives -1 profiles"},
        {"more profiles than a game holds", edit("Profiles: 4", "Profiles: 5"), "The settings line gives 5 profiles"},
        {"current beyond the profiles", edit("Current: 1", "Current: 4"), "current profile 4 of 4"},
        {"current below none", edit("Current: 1", "Current: -2"), "current profile -2 of 4"},
        {"volume above 1", edit("Music volume: 0.700000", "Music volume: 1.5"), "a volume outside 0 to 1"},
        {"volume not a number", edit("Sfx volume: 1.000000", "Sfx volume: nan"), "a volume outside 0 to 1"},
        {"more profiles than present", withoutLastProfiles(edit("Profiles: 4", "Profiles: 3"), 2),
         "Profile 3 of 3: Syntax error"},
        {"fewer profiles than present", edit("Profiles: 4", "Profiles: 3"), "More follows the last of 3 profiles"},
        {"another field name", edit("\tfld \"Zo", "\tfield \"Zo"),
         "Profile 4 of 4: Unexpected field name: field\n File: Profile_1.00.dat, line"},
        {"a text without quotes", edit("\"Data/Levels/Level07.vql\"", "Data/Levels/Level07.vql"),
         "Profile 1 of 4: Syntax error on line"},
        {"a bool that is none", edit("fld true", "fld maybe"), "Couldn't find expected boolean expression"},
        {"fewer level records than counted", edit("\tfld 50\n", "\tfld 51\n"), "Profile 1 of 4: Syntax error"},
        {"more level records than counted", edit("\tfld 50\n", "\tfld 49\n"), "Profile 1 of 4: Syntax error"},
        {"a negative saved game length", edit(lengthLine(kCheckpoint.size()), "\tfld -3\n}"),
         "Profile 2 of 4: Negative saved game length -3"},
        {"a saved game longer than the payload", edit(lastLength, "\tfld 2\n}\n}"),
         "Profile 4 of 4: The saved game should be 2 bytes long, but 1 follow\n File: Profile_1.00.dat"},
        {"a saved game longer than written", edit(lengthLine(kOddSavedGame.size()), lengthLine(kOddSavedGame.size() + 1)),
         "Profile 4 of 4"},
        {"a section that is a list", edit("\"Profile\" {", "\"Profile\" ["), "Profile 1 of 4: Syntax error"},
        {"a section without its end", edit(lengthLine(0), "\tfld 0\n"), "Profile 1 of 4: Syntax error"},
        {"the section's name left out", edit("\"Profile\" {", "{"), "Profile 1 of 4: Syntax error"},
    };
    for (const Case& c : cases) {
        GameData data;
        FillSample(data);
        // Makes the data in memory differ from the sample: three profiles, with the first current.
        // A refused payload that had been taken even in part would then show in the comparison.
        data.DeleteProfile(0);
        const std::string before = PayloadOf(data);
        const std::string error = Read(data, c.payload);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(PayloadOf(data), before) << c.what;
    }
}

// Tries each length from nothing to one byte short. Even the longest cut is refused, because the
// last profile promises a one-byte saved game that is then missing. A cut that falls exactly
// between two sections is caught by the profile count in the settings line.
TEST(GameDataTest, EveryCutOfAPayloadIsRefused)
{
    GameData sample;
    FillSample(sample);
    const std::string payload = PayloadOf(sample);
    GameData data;
    data.AddProfile("kept", true);
    const std::string before = PayloadOf(data);
    for (size_t length = 0; length < payload.size(); ++length) {
        const std::string error = Read(data, payload.substr(0, length));
        ASSERT_NE(error, "") << "cut after " << length << " bytes";
    }
    // One comparison after the loop is enough: no read succeeded in between, so a change made by
    // one of the cuts would not have been replaced by a good payload.
    EXPECT_EQ(PayloadOf(data), before);
}

namespace {

// The system refuses to write files past the size given, for a scope: a write is cut part of the
// way through (its signal ignored, the write failing instead).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write return an error, which is the path the tests need. It has to be set before the
        // limit is.
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // Only the soft limit is lowered. The hard limit keeps its value, so the destructor can
        // raise the soft one again without special rights.
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        // If the system refuses the limit, writes would simply succeed, so the tests assert IsSet
        // before they rely on a failure.
        m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Lifts the limit before the signal gets its default action back; the other way round, a write
    // in between could end the process. The limit holds for the whole process, background threads
    // included, so keep the scope short.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    // A copy's destructor would lift the limit while the first object still stands for it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return m_set; }

private:
    rlimit m_saved{};
    bool m_set = false;
};

// The engine's own storage in a folder of the test; the settings that name the file are set for
// the test and put back afterwards, as is the forced-level flag.
class GameDataStorageTest : public testing::Test {
protected:
    struct Storage : Qel::Win32::ProfileSystem {
    };

    // The data folder and the names are in place before the storage is made, so it cannot pick up
    // the real user's folder, whether it reads them at once or later.
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Kept as a copy, since the pointer from getenv may not outlast the setenv below. An empty
        // optional means that the variable was not set, which is restored differently from an
        // empty value.
        m_savedHome = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
        // The old values are stored in the order of kSettingsNames; TearDown pairs them up again
        // by index.
        for (const auto& [name, value] : kSettingsNames) {
            m_savedSettings.push_back(Qel::VarManager::Instance().GetString(name));
            Qel::VarManager::Instance().SetString(name, value);
        }
        storage = std::make_unique<Storage>();
        m_wasForced = IsLevelForced();
        // While a level is forced, saving writes nothing and still reports success, so a flag left
        // on would make the storage tests compare against files that were never written.
        SetLevelForced(false);
    }
    void TearDown() override
    {
        SetLevelForced(m_wasForced);
        // The storage goes first, while the variable and the names still point into the test's
        // folder.
        storage.reset();
        for (size_t i = 0; i < m_savedSettings.size(); ++i)
            Qel::VarManager::Instance().SetString(kSettingsNames[i].first, m_savedSettings[i]);
        if (m_savedHome)
            ::setenv("XDG_DATA_HOME", m_savedHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Game data on the test's storage.
    std::unique_ptr<GameData> MakeData()
    {
        // The game data gets a plain pointer to the fixture's storage and must not outlive it. The
        // tests keep theirs as locals, which are gone before TearDown runs.
        auto data = std::make_unique<GameData>();
        data->SetStorage(storage.get());
        return data;
    }

    // Loads the file through fresh game data and writes it out with the settings it held, so the
    // comparison covers both profiles and settings. Loading is not without effect: a damaged file
    // would be moved aside, so call this only where a good one is expected.
    std::string StoredPayload()
    {
        GameData stored;
        stored.SetStorage(storage.get());
        GameSettings settings;
        EXPECT_TRUE(stored.Load(settings));
        return PayloadOf(stored, settings);
    }

    QelTest::TempFolder temp;
    std::unique_ptr<Storage> storage;

private:
    // The first two values become folders and the third is part of the file name, as the path
    // checked in the first storage test shows.
    static constexpr std::pair<const char*, const char*> kSettingsNames[] = {
        {"CompanyName", "Vantorel"}, {"ProductName", "Pelamira"}, {"ProductVersion", "1.00"}};

    std::optional<std::string> m_savedHome;
    std::vector<std::string> m_savedSettings;
    bool m_wasForced = false;
};

} // namespace

TEST_F(GameDataStorageTest, SavedProfilesLoadWithTheirSettings)
{
    auto data = MakeData();
    GameSettings settings;
    EXPECT_FALSE(data->Load(settings)); // nothing saved yet
    FillSample(*data);
    data->MarkDirty();
    ASSERT_TRUE(data->Save(kSettings));
    EXPECT_FALSE(data->IsDirty());
    EXPECT_EQ(storage->GetProfilePath(), temp / "data/Vantorel/Pelamira/Profile_1.00.dat");

    // Loaded into a second object, so the comparison cannot pass on what is still in memory.
    auto loaded = MakeData();
    ASSERT_TRUE(loaded->Load(settings));
    ExpectSameProfiles(*data, *loaded);
    EXPECT_EQ(PayloadOf(*loaded, settings), PayloadOf(*data));

    // The start-up's load sets the volumes and hands the full-screen flag on.
    GameTest::RecordingServices services;
    // Starts as the opposite of the saved value, so a load that left it alone would fail the test.
    bool fullscreen = false;
    ASSERT_TRUE(MakeData()->Load(fullscreen));
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"SetSoundGroupVolume 1 0.7", "SetSoundGroupVolume 7 1.0"}));
}

TEST_F(GameDataStorageTest, ADamagedFileIsReportedAndChangesNothing)
{
    auto data = MakeData();
    FillSample(*data);
    ASSERT_TRUE(data->Save(kSettings));
    const std::string path = storage->GetProfilePath();

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* report;
    };
    const Case cases[] = {
        {"a byte changed", [](std::string& bytes) { bytes[100] ^= 1; }, "is damaged or unreadable (status 2)"},
        {"cut short", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }, "is damaged or unreadable (status 2)"},
        // A payload framed correctly that does not read: written by something else than the game.
        {"a sound frame around a bad payload",
         [](std::string& bytes) {
             // Spoils the payload first and computes the header over the spoiled text, so the
             // frame's own check passes and only the payload reader can refuse it. That path has a
             // different log message from the two cases above. The header takes the 8 bytes in
             // front of the payload.
             GameData other;
             other.AddProfile("x", true);
             Qel::MemoryStream payload(0, Qel::MemoryStream::AutoResize);
             other.WritePayload(payload, kSettings);
             std::string text = Contents(payload);
             text.replace(text.find("fld false"), 9, "fld 12");
             uint8_t header[8];
             Qel::ProfileContainer::EncodeHeader(text.data(), static_cast<uint32_t>(text.size()), header);
             bytes = std::string(reinterpret_cast<const char*>(header), 8) + text;
         },
         "No profile was loaded from"},
    };
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator are needed; without them the line would
    // declare a function.
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each damaged file goes aside under a name of its own, the first ones staying as they were.
    const char* const keptAs[] = {".damaged", ".damaged-2", ".damaged-3"};
    std::vector<std::string> damaged;
    // The cases share one folder on purpose: each finds the names of the earlier ones taken and
    // must get the next, so their order has to match keptAs.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string bytes = original;
        c.damage(bytes);
        // The stream is a temporary, closed and flushed at the end of this statement, before the
        // load below opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        damaged.push_back(bytes);
        GameLogRecorder log;
        auto loaded = MakeData();
        // Stands for what was in memory before the load; a refused file must leave this profile
        // there and current.
        loaded->AddProfile("before", true);
        GameSettings settings;
        EXPECT_FALSE(loaded->Load(settings)) << c.what;
        EXPECT_EQ(loaded->GetProfileCount(), 1) << c.what;
        EXPECT_EQ(loaded->GetCurrentProfile()->name, "before") << c.what;
        EXPECT_NE(log.Text().find(c.report), std::string::npos) << c.what << ": " << log.Text();
        EXPECT_NE(log.Text().find(path), std::string::npos) << c.what;

        EXPECT_NE(log.Text().find("kept as \"" + path + keptAs[i] + "\""), std::string::npos) << log.Text();
        EXPECT_EQ(loaded->TakeDamagedFileNotice(), path + keptAs[i]) << c.what;
        // Taking the notice also clears it, so the player is not told twice about the same file.
        EXPECT_EQ(loaded->TakeDamagedFileNotice(), "") << "told once";
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
        // The new game saves where the old one was; the kept files stay as they are.
        ASSERT_TRUE(loaded->Save(kSettings));
        // Looks at all the files kept so far in every round, since a later load or save could have
        // written over an earlier one.
        for (size_t k = 0; k <= i; ++k) {
            std::ifstream kept(path + keptAs[k], std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), damaged[k])
                << keptAs[k];
        }
        EXPECT_EQ(StoredPayload(), PayloadOf(*loaded, kSettings));
    }
}

TEST_F(GameDataStorageTest, ADamagedFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    auto data = MakeData();
    FillSample(*data);
    ASSERT_TRUE(data->Save(kSettings));
    const std::string path = storage->GetProfilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "garbage";
    // Every name a damaged file is kept under is taken already.
    std::ofstream(path + ".damaged") << "kept";
    // With ".damaged" above, this takes 99 names, numbers 2 to 99 included, so the search for a
    // free one runs out.
    for (int i = 2; i <= 99; ++i)
        std::ofstream(path + Qel::Sprintf(".damaged-%d", i)) << "kept";
    GameLogRecorder log;
    auto loaded = MakeData();
    loaded->AddProfile("Player", true);
    GameSettings settings;
    EXPECT_FALSE(loaded->Load(settings));
    // The notice names the place where a file was put aside. This one was not moved, so there is
    // no path to tell, and only the log reports it.
    EXPECT_EQ(loaded->TakeDamagedFileNotice(), "");
    // The disk would take this write, but it would destroy the only copy of the unreadable file,
    // so the save is refused and the "garbage" checked below is still there.
    EXPECT_FALSE(loaded->Save(kSettings));
    EXPECT_NE(log.Text().find("could not be moved aside"), std::string::npos) << log.Text();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "garbage");
    std::ifstream first(path + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>()), "kept");
}

TEST_F(GameDataStorageTest, AFailedSaveIsReportedAndKeepsTheStoredProfiles)
{
    auto data = MakeData();
    FillSample(*data);
    ASSERT_TRUE(data->Save(kSettings));
    // Taken before the change, as the state the file must still hold after the failed save.
    const std::string stored = PayloadOf(*data);

    // The file-size limit makes the system refuse the write part of the way through.
    data->GetProfile(0).SetSavedGame(StreamOf(std::string(100000, 's')));
    // The saved game of 100000 bytes set above cannot fit under the limit of 4096, so the write is
    // sure to be cut.
    data->MarkDirty();
    GameLogRecorder log;
    bool result = true;
    {
        // The scope ends before the checks, so reading the file back and the second save run
        // without the limit.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsSet());
        result = data->Save(kSettings);
    }

    EXPECT_FALSE(result);
    // The failed save leaves the change marked, so it remains due to be written.
    EXPECT_TRUE(data->IsDirty());
    EXPECT_NE(log.Text().find("Error: The profiles could not be saved to \"" + storage->GetProfilePath() + "\""),
              std::string::npos)
        << log.Text();
    // The old payload still loads whole although the new write began, so a failed save must not
    // have touched the good file.
    EXPECT_EQ(StoredPayload(), stored);

    // Once the disk takes it, the next save writes everything.
    ASSERT_TRUE(data->Save(kSettings));
    EXPECT_EQ(StoredPayload(), PayloadOf(*data));
}

// A save whose file is written on a thread of its own writes the payload made when it started,
// answers once, keeps a change made after it dirty, and comes before any later use of the storage.
TEST_F(GameDataStorageTest, ABackgroundSaveWritesWhatItWasGivenAndKeepsLaterChangesDirty)
{
    auto data = MakeData();
    FillSample(*data);
    data->MarkDirty();
    data->StartBackgroundSave();
    // IsSaveDue tells whether a new save is needed, not whether the last one has finished: false
    // while the save under way covers every change, true again once something is marked after it
    // started.
    EXPECT_FALSE(data->IsSaveDue()) << "the save under way holds every change";
    data->AddProfile("Later", false);
    data->MarkDirty();
    EXPECT_TRUE(data->IsSaveDue()) << "a change after its payload is not in it";
    // Nothing waits for the thread before this call, so it has to wait itself until the file is
    // written.
    EXPECT_EQ(data->TakeBackgroundSave(), std::optional<bool>(true));
    EXPECT_EQ(data->TakeBackgroundSave(), std::nullopt) << "answered once";
    // The save succeeded, but "Later" came after its payload was made. Clearing the mark here
    // would lose that profile.
    EXPECT_TRUE(data->IsDirty());
    EXPECT_EQ(StoredPayload().find("Later"), std::string::npos);
    EXPECT_NE(StoredPayload().find(data->GetProfile(0).name), std::string::npos);

    // A save asked for while one writes follows it: the file holds the later one.
    data->StartBackgroundSave();
    // Called while the background write may still be running. It has to let that one finish first,
    // or the older payload could land on top of the newer.
    ASSERT_TRUE(data->Save(kSettings));
    EXPECT_EQ(StoredPayload(), PayloadOf(*data));
    EXPECT_EQ(data->TakeBackgroundSave(), std::optional<bool>(true)) << "kept for the one who started it";

    // A write the disk refuses is answered false and logged; the changes stay to be written.
    data->GetProfile(0).SetSavedGame(StreamOf(std::string(100000, 's')));
    data->MarkDirty();
    // Read before the limit is set, to compare with the file after the refused write.
    const std::string stored = StoredPayload();
    GameLogRecorder log;
    std::optional<bool> answer;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsSet());
        data->StartBackgroundSave();
        // The answer is taken inside the scope, which makes sure that the other thread's write
        // ends while the limit still holds.
        answer = data->TakeBackgroundSave();
    }
    // Three answers are told apart: true for written, false for refused, and empty for no save to
    // report, which is also how the variable starts.
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_TRUE(data->IsDirty());
    EXPECT_TRUE(data->DidLastSaveFail());
    EXPECT_NE(log.Text().find("Error: The profiles could not be saved to \"" + storage->GetProfilePath() + "\""),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(StoredPayload(), stored);
}

TEST_F(GameDataStorageTest, AForcedLevelNeverWritesOverThePlayersProfiles)
{
    auto data = MakeData();
    FillSample(*data);
    ASSERT_TRUE(data->Save(kSettings));
    const std::string stored = PayloadOf(*data);

    SetLevelForced(true);
    auto editor = MakeData();
    editor->AddProfile("Player", true);
    editor->MarkDirty();
    // Reports success and clears the mark although the file is left alone, so the caller sees no
    // failed save while a level is forced.
    EXPECT_TRUE(editor->Save(kSettings));
    EXPECT_FALSE(editor->IsDirty());
    // Cleared before the file is read back, so the check loads it as an ordinary game would. If
    // the test stopped earlier, TearDown would still restore the flag.
    SetLevelForced(false);
    EXPECT_EQ(StoredPayload(), stored);
}

// Story positions index the story's 50 levels; a file holding values outside them is read with
// the values clamped to the first or last level rather than let them index past either end.
TEST(GameDataTest, StoryPositionsOutsideTheStoryAreClampedWhenRead)
{
    const struct {
        int32_t stored;
        int32_t read;
    } cases[] = {{0, 0}, {9, 9}, {49, 49}, {50, 49}, {1000, 49}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        GameData data;
        Profile* profile = data.AddProfile("Ada", true);
        // Both positions get the value directly, so it reaches the payload without passing through
        // game rules. 49 and 50 are the two sides of the upper limit, and both read as 49; 0 and
        // -1 do the same for the lower one.
        profile->storyPosition = c.stored;
        profile->furthestStoryPosition = c.stored;
        GameData read;
        ASSERT_EQ(Read(read, PayloadOf(data)), "");
        ASSERT_EQ(read.GetProfileCount(), 1);
        EXPECT_EQ(read.GetProfile(0).storyPosition, c.read);
        EXPECT_EQ(read.GetProfile(0).furthestStoryPosition, c.read);
    }
}

// The dialog holds a typed name to its width; an edited file's longer name is cut to the longest a
// name may be, at a character's start, with a warning; the rest of the profile is kept.
TEST(GameDataTest, ANameLongerThanAnyTypedIsCutWhenRead)
{
    const std::string ae = "\xC3\xA6";
    const size_t longest = Profile::kLongestName;
    // The cut goes by bytes but never splits a letter. With the two-byte letter after longest - 1
    // bytes, its second byte would pass the limit, so the name ends before it, one byte short.
    // After longest - 2 bytes the letter just fits and only the "n" behind it is dropped.
    const struct {
        std::string stored;
        std::string read;
    } cases[] = {
        {std::string(longest, 'n'), std::string(longest, 'n')},
        {std::string(longest + 1, 'n'), std::string(longest, 'n')},
        {std::string(300'000, 'n'), std::string(longest, 'n')},
        // A two-byte letter across the limit is left out whole.
        {std::string(longest - 1, 'n') + ae + "n", std::string(longest - 1, 'n')},
        {std::string(longest - 2, 'n') + ae + "n", std::string(longest - 2, 'n') + ae},
    };
    for (const auto& c : cases) {
        // Traces the length instead of the name, which is 300,000 bytes long in one case.
        SCOPED_TRACE(c.stored.size());
        GameData data;
        Profile* profile = data.AddProfile(c.stored, true);
        // The record is stored after the name in the section, so finding its score again shows
        // that the reader went past the whole long name and not just the part it kept.
        profile->RecordLevelResult("Levels/Level01.vql", 120, 3);
        GameData read;
        GameTest::LogRecorder log;
        ASSERT_EQ(Read(read, PayloadOf(data)), "");
        ASSERT_EQ(read.GetProfileCount(), 1);
        EXPECT_EQ(read.GetProfile(0).name, c.read);
        EXPECT_EQ(read.GetProfile(0).GetLevelResult("Levels/Level01.vql").score, 120);
        // The warning must appear exactly when the name was cut: a name of just the longest length
        // passes without one.
        EXPECT_EQ(log.Text().find("The player's name: a text of") != std::string::npos, c.read != c.stored)
            << log.Text();
    }
}
