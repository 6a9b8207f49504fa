// The note of the first frame's moment that the program's starter asks for through
// QEL_FIRST_FRAME_FILE: written once, as the monotonic clock's reading and the processor times so
// far, only where it was asked for.

#include "Host/Os/FirstFrameNote.h"

#include "Support/AudioFiles.h"
#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace FirstFrameNoteTests {

constexpr const char* kNoteVariable = "QEL_FIRST_FRAME_FILE";

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A path in the test's folder as the system finds it: the note refuses a path through a link, and
// the folder for temporary files may be reached through one.
std::string RealPath(const TestAudio::TempFolder& temp, const std::string& name)
{
    return (std::filesystem::canonical(temp.Path("")) / name).string();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FirstFrameNote, HoldsTheMonotonicMomentOnceForTheUserAlone)
{
    const TestAudio::TempFolder temp;
    const std::string path = RealPath(temp, "first-frame");
    const QelTest::ScopedEnvironment variable(kNoteVariable, path.c_str());
    const double before = MonotonicSeconds();
    ASSERT_TRUE(Host::Os::WriteFirstFrameNote());
    const double after = MonotonicSeconds();

    const std::string text = ReadAll(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    double noted = 0.0, processor = 0.0, thread = 0.0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%lf %lf %lf", &noted, &processor, &thread), 3) << text;
    EXPECT_GE(noted, before - 1e-6);
    EXPECT_LE(noted, after + 1e-6);
    // The thread's processor time is part of the process's, and both grow from the program's start.
    EXPECT_GT(thread, 0.0);
    EXPECT_LE(thread, processor);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A later call leaves the first moment as it was.
    EXPECT_FALSE(Host::Os::WriteFirstFrameNote());
    EXPECT_EQ(ReadAll(path), text);
}

TEST(FirstFrameNote, NothingIsWrittenUnlessAnAbsoluteNewPathIsNamed)
{
    const TestAudio::TempFolder temp;
    {
        const QelTest::ScopedEnvironment variable(kNoteVariable, nullptr);
        EXPECT_FALSE(Host::Os::WriteFirstFrameNote());
    }
    {
        // Relative to whatever folder the program runs in: refused.
        const std::string relative = "qel-first-frame-" + std::to_string(::getpid());
        const QelTest::ScopedEnvironment variable(kNoteVariable, relative.c_str());
        EXPECT_FALSE(Host::Os::WriteFirstFrameNote());
        EXPECT_FALSE(std::filesystem::exists(relative));
    }
    {
        // A link planted at the path is not followed to the file it names.
        const std::string target = temp.Path("target");
        std::ofstream(target) << "kept";
        const std::string link = temp.Path("link");
        std::filesystem::create_symlink(target, link);
        const QelTest::ScopedEnvironment variable(kNoteVariable, link.c_str());
        EXPECT_FALSE(Host::Os::WriteFirstFrameNote());
        EXPECT_EQ(ReadAll(target), "kept");
    }
    {
        // Nor a link to a folder on the way, at the last folder or above it: the note lands only in
        // the folders the path names themselves.
        const std::string real = RealPath(temp, "real"), linked = RealPath(temp, "linked");
        std::filesystem::create_directories(real + "/inner");
        std::filesystem::create_directory_symlink(real, linked);
        for (const std::string& through : {linked + "/note", linked + "/inner/note"}) {
            SCOPED_TRACE(through);
            const QelTest::ScopedEnvironment variable(kNoteVariable, through.c_str());
            EXPECT_FALSE(Host::Os::WriteFirstFrameNote());
        }
        EXPECT_FALSE(std::filesystem::exists(real + "/note"));
        EXPECT_FALSE(std::filesystem::exists(real + "/inner/note"));
        // The same folders named as they are, with the path's empty and "." parts, take it.
        const std::string plain = real + "//./inner/note";
        const QelTest::ScopedEnvironment variable(kNoteVariable, plain.c_str());
        EXPECT_TRUE(Host::Os::WriteFirstFrameNote());
        EXPECT_TRUE(std::filesystem::exists(real + "/inner/note"));
    }
    {
        // A path that ends in a folder names no file.
        const std::string folder = RealPath(temp, "folder") + "/";
        std::filesystem::create_directory(folder);
        const QelTest::ScopedEnvironment variable(kNoteVariable, folder.c_str());
        EXPECT_FALSE(Host::Os::WriteFirstFrameNote());
    }
}

} // namespace FirstFrameNoteTests
