/*
 * Checks how a profile is stored on disk and read back, first the decoding of its header alone,
 * then the whole store through a fixture. The fixture redirects XDG_DATA_HOME to a temporary
 * folder and sets the variables that name the file before it constructs the store, and puts both
 * back afterwards. Tests fill the profile through Save or by writing raw bytes to its path, then
 * compare the status, the stream and the files left in the folder. Failing and killed saves are
 * provoked with a file-size limit, which is restored afterwards or confined to a child process.
 */
#include "QelEngine/Platforms/Win32/Win32ProfileSystem.h"

#include "QelEngine/Common/Crc32.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileContainer.h"
#include "QelEngine/Common/TempFolder.h"
#include "QelEngine/Common/VarManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qel;
using QelTest::TempFolder;

namespace {

// The instances here are constructed only after the environment they should see has been set up.
struct Profiles : Win32::ProfileSystem {
};

// Builds a profile image: the CRC-32 of the payload, its length, then the payload, both numbers
// being four bytes with the lowest first. The two extra arguments falsify the header while the
// payload stays whole. Container("abcd", -1) stores length 3 and a checksum over all four bytes.
std::string Container(const std::string& payload, int64_t lengthDelta = 0, uint32_t crcXor = 0)
{
    std::string out(8, '\0');
    const uint32_t crc = Crc32(0, payload.data(), payload.size()) ^ crcXor;
    const auto length = static_cast<uint32_t>(static_cast<int64_t>(payload.size()) + lengthDelta);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>(crc >> (8 * i));
        out[4 + i] = static_cast<char>(length >> (8 * i));
    }
    return out + payload;
}

std::string Contents(MemoryStream& s)
{
    // The size is passed explicitly, so zero bytes in the payload survive, and the stream's
    // position plays no part.
    return std::string(reinterpret_cast<const char*>(s.GetData()), static_cast<size_t>(s.GetSize()));
}

MemoryStream StreamOf(const std::string& text)
{
    return MemoryStream(text.data(), static_cast<int32_t>(text.size()), MemoryStream::AutoResize);
}

// Gives each test a store in a folder of its own. The environment and the variables are
// process-wide, so what SetUp changes has to be undone in TearDown.
class ProfileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        // The text is copied because the setenv below may invalidate the pointer from getenv. An
        // empty optional means the variable was unset, which differs from set but empty.
        m_saved = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
        // The path comes from these settings, which other tests may have changed.
        for (const auto& [name, value] : Defaults) {
            // Values are pushed in the order of Defaults, and TearDown pairs them up again by
            // index.
            m_savedSettings.push_back(VarManager::Instance().GetString(name));
            VarManager::Instance().SetString(name, value);
        }
        // Comes last, so that the store is constructed with the redirected folder and the default
        // names in place.
        profiles = std::make_unique<Profiles>();
    }
    void TearDown() override
    {
        // The store goes first, while the settings it was made with still hold.
        profiles.reset();
        for (size_t i = 0; i < m_savedSettings.size(); ++i)
            VarManager::Instance().SetString(Defaults[i].first, m_savedSettings[i]);
        if (m_saved)
            ::setenv("XDG_DATA_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Writes the profile without going through Save, so the bytes may be broken and the store
    // learns nothing of them. The folders are created here because no Save may have made them yet.
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // on return.
    void PutFile(const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(profiles->GetProfilePath()).parent_path());
        std::ofstream(profiles->GetProfilePath(), std::ios::binary) << bytes;
    }

    TempFolder temp;
    std::unique_ptr<Profiles> profiles;

private:
    static constexpr std::pair<const char*, const char*> Defaults[] = {
        {"CompanyName", "Company name"}, {"ProductName", "QelBox"}, {"ProductVersion", "1.00"}};

    std::optional<std::string> m_saved;
    std::vector<std::string> m_savedSettings;
};

} // namespace

TEST(ProfileContainerTest, SoundAndBrokenFiles)
{
    // The 15 bytes are the 8 of the header and the 7 of "payload".
    EXPECT_EQ(ProfileContainer::Decode(Container("payload").data(), 15), std::optional<std::string_view>("payload"));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A few cases in numbers: 4 + 0x7FFFFFF0 stores a length of 0x7FFFFFF4 in a 12-byte file; 4 +
    // 0xFFFFFFFF is 0x100000003, which the cast to 32 bits cuts to 3; the truncated file keeps 12
    // of 14 bytes, so 4 of its 6 payload bytes. A header with an empty payload is rejected too,
    // although its length agrees with the file.
    const Case cases[] = {
        {"empty", ""},
        {"header only", Container("")},
        {"shorter than a header", Container("abc").substr(0, 5)},
        {"length one short", Container("abcd", -1)},
        {"one byte more than the length", Container("abcd", -1).substr(0, 8) + "abcd"},
        {"length far too large", Container("abcd", 0x7FFFFFF0)},
        {"length wraps 32 bits", Container("abcd", 0xFFFFFFFFll)},
        {"bad checksum", Container("abcd", 0, 1)},
        {"truncated payload", Container("abcdef").substr(0, 12)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ProfileContainer::Decode(c.bytes.data(), c.bytes.size())) << c.what;
}

TEST_F(ProfileSystemTest, PathComesFromTheSettingsInTheUsersDataFolder)
{
    ASSERT_TRUE(profiles->IsUsable());
    // CompanyName and ProductName become folders below XDG_DATA_HOME, and ProductVersion goes into
    // the file name.
    EXPECT_EQ(profiles->GetProfilePath(), temp.Path() + "/data/Company name/QelBox/Profile_1.00.dat");
    EXPECT_EQ(profiles->IsProfileValid(), ProfileSystem::StatusNoProfile);
    MemoryStream out(0, MemoryStream::AutoResize);
    EXPECT_EQ(profiles->Load(out), ProfileSystem::StatusNoProfile);
    EXPECT_EQ(profiles->GetStatus(), ProfileSystem::StatusNoProfile);
}

TEST_F(ProfileSystemTest, SaveAndLoadRoundTripPrivately)
{
    MemoryStream in = StreamOf(std::string(200 * 1024, 'p'));
    EXPECT_EQ(profiles->Save(in), ProfileSystem::StatusOk);
    // 204800 payload bytes and the 8-byte header make 204808, the same figure as the file size
    // below.
    EXPECT_EQ(profiles->GetRequiredSpace(), 200 * 1024 + 8);

    struct stat info;
    ASSERT_EQ(::stat(profiles->GetProfilePath().c_str(), &info), 0);
    // The mask drops the file type and leaves the permission bits: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 200 * 1024 + 8);

    EXPECT_EQ(profiles->IsProfileValid(), ProfileSystem::StatusOk);
    MemoryStream out(0, MemoryStream::AutoResize);
    // Text already in the stream shows that Load replaces the contents instead of appending to
    // them. The position must then be 0, so that a caller reads from the start.
    out.WriteText("old contents");
    EXPECT_EQ(profiles->Load(out), ProfileSystem::StatusOk);
    EXPECT_EQ(out.GetPosition(), 0);
    EXPECT_EQ(Contents(out), std::string(200 * 1024, 'p'));
    EXPECT_EQ(profiles->CheckFreeSpace(), ProfileSystem::StatusOk);

    // No temporary files are left beside the profile.
    const auto folder = std::filesystem::path(profiles->GetProfilePath()).parent_path();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    EXPECT_TRUE(profiles->DeleteProfile());
    EXPECT_EQ(profiles->IsProfileValid(), ProfileSystem::StatusNoProfile);
}

TEST_F(ProfileSystemTest, BrokenFilesAreCorruptAndStayOnDisk)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"header only", Container("")},
        {"too short", "abc"},
        {"one byte more than the length", Container("abcd", -1).substr(0, 8) + "abcd"},
        {"length beyond the file", Container("abcd", 100)},
        {"bad checksum", Container("abcd", 0, 0x80)},
    };
    // The status must be the same from the plain check and from Load. Load also has to empty the
    // stream, so that "stale" can't pass for profile data, and must leave the file where it is.
    for (const Case& c : cases) {
        PutFile(c.bytes);
        EXPECT_EQ(profiles->IsProfileValid(), ProfileSystem::StatusCorrupt) << c.what;
        MemoryStream out(0, MemoryStream::AutoResize);
        out.WriteText("stale");
        EXPECT_EQ(profiles->Load(out), ProfileSystem::StatusCorrupt) << c.what;
        EXPECT_EQ(out.GetSize(), 0) << c.what;
        EXPECT_TRUE(std::filesystem::exists(profiles->GetProfilePath())) << c.what;
    }
}

TEST_F(ProfileSystemTest, ASaveThatFailsHalfWayKeepsThePreviousProfile)
{
    MemoryStream first = StreamOf("the previous profile");
    ASSERT_EQ(profiles->Save(first), ProfileSystem::StatusOk);

    // The file-size limit makes the system refuse the write part of the way through the payload.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ kills the process by default. With the signal ignored, a write past the limit fails
    // with an error that Save can report.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Lowering just the soft limit lets an unprivileged process raise it again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    MemoryStream second = StreamOf(std::string(100000, 'n'));
    // The status is kept and checked later, once the limit and the signal are back to normal, so
    // that the reporting of a failure isn't limited itself.
    const int32_t status = profiles->Save(second);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(status, ProfileSystem::StatusWriteFailed);
    EXPECT_EQ(profiles->IsProfileValid(), ProfileSystem::StatusOk);
    MemoryStream out(0, MemoryStream::AutoResize);
    EXPECT_EQ(profiles->Load(out), ProfileSystem::StatusOk);
    EXPECT_EQ(Contents(out), "the previous profile");
    const auto folder = std::filesystem::path(profiles->GetProfilePath()).parent_path();
    // One entry means that the partly written temporary file was removed as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(ProfileSystemTest, TheNextSaveOrLoadRemovesWhatAKilledSaveLeft)
{
    MemoryStream first = StreamOf("the previous profile");
    ASSERT_EQ(profiles->Save(first), ProfileSystem::StatusOk);
    const auto folder = std::filesystem::path(profiles->GetProfilePath()).parent_path();
    const auto fileCount = [&folder] { return std::distance(std::filesystem::directory_iterator(folder), {}); };

    // A save killed half-way through its write (here by the file-size limit's signal) leaves its
    // temporary file beside the profile. The dying save runs in a child process on this test's
    // folder, which it learns from the environment (the child runs this test again up to the
    // statement, and keeps what it inherited).
    ::setenv("QEL_TEST_KILLED_SAVE_DATA", (temp / "data").c_str(), 0);
    // The overwrite flag 0 above keeps the parent's folder when the child runs that line again.
    // Two rounds are needed: the second save has to clear away what the first one left before it
    // dies too.
    for (int killed = 0; killed < 2; ++killed) {
        // The child passes only if SIGXFSZ kills it, here with the default action in force.
        // Reaching exit(0) would mean that Save had survived the limit.
        EXPECT_EXIT(
            {
                std::filesystem::remove_all(temp.Path()); // the child's own fixture folder
                ::setenv("XDG_DATA_HOME", std::getenv("QEL_TEST_KILLED_SAVE_DATA"), 1);
                Profiles dying;
                rlimit limited{};
                ::getrlimit(RLIMIT_FSIZE, &limited);
                limited.rlim_cur = 4096;
                ::setrlimit(RLIMIT_FSIZE, &limited);
                MemoryStream big = StreamOf(std::string(100000, 'k'));
                dying.Save(big);
                std::exit(0);
            },
            testing::KilledBySignal(SIGXFSZ), "");
    }
    ::unsetenv("QEL_TEST_KILLED_SAVE_DATA");
    ASSERT_EQ(fileCount(), 2) << "the profile and the second killed save's temporary file (the second save "
                                 "removed the first one's)";

    // Files of other profiles, and names this writer never makes, are not touched.
    const std::string path = profiles->GetProfilePath();
    // Each name misses the temporary pattern in one way: another version's profile, too few
    // digits, upper-case digits, another suffix. What gets removed is this profile's path followed
    // by ".tmp" and 16 lower-case hexadecimal digits.
    const std::string others[] = {folder / "Profile_2.00.dat.tmp0123456789abcdef", path + ".tmp0123",
                                  path + ".tmp0123456789ABCDEF", path + ".bak"};
    for (const std::string& other : others)
        std::ofstream(other) << "kept";

    MemoryStream out(0, MemoryStream::AutoResize);
    EXPECT_EQ(profiles->Load(out), ProfileSystem::StatusOk);
    EXPECT_EQ(Contents(out), "the previous profile");
    EXPECT_EQ(fileCount(), 5) << "the profile and the four other files";
    for (const std::string& other : others)
        EXPECT_TRUE(std::filesystem::exists(other)) << other;

    // This name does fit the pattern, so Save must remove it and the count stays at 5.
    std::ofstream(path + ".tmpfedcba9876543210") << "left by a killed save";
    MemoryStream second = StreamOf("the next profile");
    EXPECT_EQ(profiles->Save(second), ProfileSystem::StatusOk);
    EXPECT_EQ(fileCount(), 5);
}

TEST_F(ProfileSystemTest, WithoutADataFolderNothingIsStored)
{
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", "relative/home", 1);
    // The folder is settled during construction, which is why HOME can be put back straight away.
    // With XDG_DATA_HOME unset and HOME not absolute, there is no folder to use.
    Profiles unusable;
    if (!savedHome.empty())
        ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_FALSE(unusable.IsUsable());
    MemoryStream in = StreamOf("x");
    EXPECT_EQ(unusable.Save(in), ProfileSystem::StatusWriteFailed);
    EXPECT_EQ(unusable.CheckFreeSpace(), ProfileSystem::StatusNoSpace);
    EXPECT_EQ(unusable.IsProfileValid(), ProfileSystem::StatusNoProfile);
    EXPECT_EQ(unusable.Load(in), ProfileSystem::StatusNoProfile);
}

TEST_F(ProfileSystemTest, ProfilesSeenRaiseTheRequiredSpace)
{
    // The profile's folders do not exist yet: the check asks the file system they will be on.
    EXPECT_EQ(profiles->CheckFreeSpace(), ProfileSystem::StatusOk);
    EXPECT_EQ(profiles->GetRequiredSpace(), ProfileSystem::InitialRequiredSpace);
    // 300000 + 8 gives 300008. The file was not written by Save, so it is the check of the
    // existing file that raises the figure.
    PutFile(Container(std::string(300000, 'x')));
    EXPECT_EQ(profiles->IsProfileValid(), ProfileSystem::StatusOk);
    EXPECT_EQ(profiles->GetRequiredSpace(), 300008);
    // A valid file of 13 bytes, far below the figure already reached.
    PutFile(Container("small"));
    MemoryStream out(0, MemoryStream::AutoResize);
    EXPECT_EQ(profiles->Load(out), ProfileSystem::StatusOk);
    EXPECT_EQ(profiles->GetRequiredSpace(), 300008); // never lowered
}
