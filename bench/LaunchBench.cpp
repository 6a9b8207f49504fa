// The game's launch as a player gets it: from the exec of "Pelamira -level Data/Levels/Level01.vql"
// in the game's folder to its first frame shown in its window (the level drawn by the frame loop;
// the window's two black frames at its making come before it). Each run starts the game program as
// a child process, with SDL's offscreen video driver and its dummy audio driver unless the caller's
// environment names others, and reads the moment of that frame from the file the game writes when
// QEL_FIRST_FRAME_FILE names one (Host/Os/FirstFrameNote.h): the monotonic clock, the same in both
// processes, read by the benchmark right before it starts the child. The game is then
// ended (SIGTERM) and waited for. Every run has a private runtime folder (the game's single-instance
// lock, so a game started elsewhere does not end it) and a private data folder.
// Printed: the launch of each run, then its median, lowest and highest over the runs, against the
// goal, with the machine's load averages before and after; and the processor time the game had
// taken by that frame, all its threads' and its main thread's, as the game notes it with the
// moment, which the load of other programs disturbs less than the wall time. One run first is not
// counted (the files into the page cache and the driver's shader cache).
// --runs=N counts N runs (11 unless told).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double GoalMs = 300.0;
constexpr int DefaultRuns = 11;
// The longest a launch may take before the run is given up.
constexpr int GiveUpMs = 60000;

const char* const kLevel = "Data/Levels/Level01.vql";

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::string LoadAverages()
{
    double load[3] = {};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// A folder of its own under the system's temporary folder, removed with everything in it at the end.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelamira-launch-XXXXXX").string();
        // Named as the system finds it: the game writes its note through no symbolic link, and the
        // folder for temporary files may be reached through one.
        std::error_code failed;
        if (mkdtemp(pattern.data()))
            m_path = std::filesystem::canonical(pattern, failed).string();
        if (failed)
            std::filesystem::remove(pattern, failed);
    }
    ~PrivateFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool Made() const { return !m_path.empty(); }
    std::string Sub(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// What one launch measured, in milliseconds: all from the exec to the first frame shown.
struct Launch {
    double wallMs = 0.0;
    double processorMs = 0.0; // all the game's threads
    double mainThreadMs = 0.0;
};

// The note's three readings in seconds: the moment, the process's and the thread's processor time.
struct Note {
    double moment = 0.0, processor = 0.0, mainThread = 0.0;
};

// The watch on a folder for a file written and closed in it.
class ClosedFileWatch {
public:
    explicit ClosedFileWatch(const std::string& folder)
        : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_WRITE) < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~ClosedFileWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    ClosedFileWatch(const ClosedFileWatch&) = delete;
    ClosedFileWatch& operator=(const ClosedFileWatch&) = delete;

    bool Watching() const { return m_fd >= 0; }

    // Waits up to ms for a file closed after writing; true when one was (its events read).
    bool Wait(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        alignas(inotify_event) char events[4096];
        while (read(m_fd, events, sizeof events) > 0) {
        }
        return true;
    }

private:
    int m_fd;
};

// The readings the game wrote, once the file is there whole.
std::optional<Note> ReadNote(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || in.eof())
        return std::nullopt; // not there yet, or its line not ended
    Note note;
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &note.moment, &note.processor, &note.mainThread) != 3)
        return std::nullopt;
    return note;
}

// The environment of the child: the caller's, with the runtime and data folders and the note's file
// replaced and the drivers set where the caller named none.
class ChildEnvironment {
public:
    ChildEnvironment(const std::string& runtime, const std::string& data, const std::string& note)
    {
        const std::string replaced[] = {"XDG_RUNTIME_DIR=", "XDG_DATA_HOME=", "QEL_FIRST_FRAME_FILE="};
        bool videoSet = false, audioSet = false;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (std::any_of(std::begin(replaced), std::end(replaced),
                            [&](const std::string& name) { return entry.starts_with(name); }))
                continue;
            videoSet |= entry.starts_with("SDL_VIDEODRIVER=");
            audioSet |= entry.starts_with("SDL_AUDIODRIVER=");
            m_entries.push_back(entry);
        }
        if (!videoSet)
            m_entries.push_back("SDL_VIDEODRIVER=offscreen");
        if (!audioSet)
            m_entries.push_back("SDL_AUDIODRIVER=dummy");
        m_entries.push_back("XDG_RUNTIME_DIR=" + runtime);
        m_entries.push_back("XDG_DATA_HOME=" + data);
        m_entries.push_back("QEL_FIRST_FRAME_FILE=" + note);
        for (std::string& entry : m_entries)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }

    char** Get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

// One start of the game to its first frame, then its end; nullopt with the reason on the error
// stream when it showed no frame.
std::optional<Launch> LaunchOnce(const std::string& game, int index)
{
    PrivateFolder folder;
    if (!folder.Made()) {
        std::perror("mkdtemp");
        return std::nullopt;
    }
    const std::string runtime = folder.Sub("run"), data = folder.Sub("data"), notes = folder.Sub("notes");
    for (const std::string& sub : {runtime, data, notes})
        if (mkdir(sub.c_str(), 0700) != 0) {
            std::perror(sub.c_str());
            return std::nullopt;
        }
    const std::string note = notes + "/first-frame";
    ClosedFileWatch watch(notes);
    if (!watch.Watching()) {
        std::perror("inotify");
        return std::nullopt;
    }
    ChildEnvironment environment(runtime, data, note);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, std::filesystem::path(game).parent_path().c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = game, option = "-level", level = kLevel;
    char* argv[] = {program.data(), option.data(), level.data(), nullptr};
    pid_t child = 0;
    const double started = MonotonicSeconds();
    const int spawnError = posix_spawn(&child, game.c_str(), &actions, nullptr, argv, environment.Get());
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", game.c_str(), std::strerror(spawnError));
        return std::nullopt;
    }

    std::optional<Note> shown;
    int status = 0;
    bool ended = false;
    for (double waited = 0.0; !shown && !ended && waited < GiveUpMs; waited = (MonotonicSeconds() - started) * 1000.0) {
        watch.Wait(100);
        shown = ReadNote(note);
        ended = !shown && waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGTERM);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!shown) {
        std::fprintf(stderr, "run %d: the game showed no frame (%s)\n", index,
                     ended ? "it ended first" : "given up waiting");
        return std::nullopt;
    }
    return Launch{(shown->moment - started) * 1000.0, shown->processor * 1000.0, shown->mainThread * 1000.0};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = DefaultRuns;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--runs=")) {
            runs = std::clamp(std::atoi(arg.c_str() + 7), 1, 1000);
        } else {
            std::fprintf(stderr, "usage: %s [--runs=N]\n", argv[0]);
            return 2;
        }
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string game = (self.parent_path() / PELAMIRA_GAME_DIR / "Pelamira").lexically_normal().string();

    const std::string loadBefore = LoadAverages();
    if (!LaunchOnce(game, 0))
        return 1;
    std::vector<double> wall, processor, mainThread;
    std::printf("launch of \"Pelamira -level %s\", from the exec to the first frame shown: wall time, processor "
                "time of all the game's threads and of its main thread\n",
                kLevel);
    for (int run = 1; run <= runs; ++run) {
        const std::optional<Launch> launch = LaunchOnce(game, run);
        if (!launch)
            return 1;
        wall.push_back(launch->wallMs);
        processor.push_back(launch->processorMs);
        mainThread.push_back(launch->mainThreadMs);
        std::printf("  run %2d %8.1f ms wall %8.1f ms processor %8.1f ms main thread\n", run, launch->wallMs,
                    launch->processorMs, launch->mainThreadMs);
    }
    std::printf("launch to the first frame: median %.1f ms, lowest %.1f, highest %.1f over %d runs (goal %.0f ms)\n",
                Median(wall), *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                runs, GoalMs);
    std::printf("processor time to the first frame: median %.1f ms all threads, %.1f ms main thread\n",
                Median(processor), Median(mainThread));
    std::printf("load averages before and after: %s, %s\n", loadBefore.c_str(), LoadAverages().c_str());
    return 0;
}
