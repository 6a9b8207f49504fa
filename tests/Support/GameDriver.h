#pragma once
// Runs the game program in this process as it runs on a player's machine (its GameMain, the
// engine's application, window, renderer, sound and profile storage), headless: SDL's offscreen
// video and dummy audio, a frame clock that moves by a fixed step, and a script in place of the
// run loop. The script injects input as the host's event pump would (pointer, mouse buttons,
// keys, typed characters), waits for screens by class, presses buttons found by name in the
// running scene at the place they are drawn, and captures frames. The profile file goes to a
// temporary folder of the process. Nothing of this is in the shipped program.
//
//   GameDriver::Options options;
//   const int code = GameDriver::Run(options, [](GameDriver& game) {
//       game.Key(0x20);                  // the splash skipped
//       game.WaitFor<MenuScreen>();
//       game.Press("btnPlay");
//       const GameDriver::Picture frame = game.Capture("AfterPlay");
//       ...
//   });
//
// A second Run in the same process is a second start of the program: it finds the profile file
// the first left (with freshProfiles off). A program that cannot link the game (the editor's)
// runs the driver as a process: GameCapture.cpp.

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace Qel {
class Actor;
}

class GameDriver {
public:
    struct Options {
        // The game's folder (the program's data); empty: the build's game folder.
        std::string gameFolder;
        // The command line after the program's name, as the game reads it.
        std::vector<std::string> arguments;
        // Deletes the profile file first, as on a machine the game never ran on.
        bool freshProfiles = true;
        // Runs when the game is about to read its profile file, with the product's settings in
        // place: a script writes its fixture profile here.
        std::function<void()> beforeProfilesLoad;
        // The fixed step of Frame() in milliseconds.
        int frameMs = 10;
        // The seed the game's random streams start from.
        uint32_t randomSeed = 1;
        // The size the desktop reports (the game picks its window preset from it).
        int desktopWidth = 1024;
        int desktopHeight = 768;
        // The host's displays become one monitor of the desktop's size, whose one display mode a
        // full screen takes and on which the window is placed; off, the host's own stand.
        bool desktopDisplay = false;
        // The render window's size in pixels; 0: the one the game asks for. The logical screen
        // stays the game's, scaled into the window.
        int windowWidth = 0;
        int windowHeight = 0;
    };

    // A frame as the renderer drew it: 0xAARRGGBB pixels, top row first.
    struct Picture {
        std::string name;
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };

    // Starts the game with the options and runs the script where the program runs its loop; the
    // game shuts down when the script returns. The program's exit code.
    static int Run(const Options& options, const std::function<void(GameDriver&)>& script);

    // The folder the profile file is kept under for this process (its XDG_DATA_HOME).
    static std::string ProfileRoot();

    // One frame of the application: the host's waiting events, then the injected ones, then
    // input, update and render, the clock moved by ms (0: the options' step).
    void Frame(int ms = 0);
    void Frames(int count, int ms = 0);
    // Frames until the condition holds; false when it did not within maxMs of game time.
    bool RunUntil(const std::function<bool()>& condition, int maxMs = 20000);

    // The screens and dialogs under the root scene, front first, by C++ class name.
    std::vector<std::string> Screens() const;
    static std::string ClassName(const Qel::Actor& actor);
    // The front screen or dialog; null when there is none.
    Qel::Actor* Front() const;
    // The first one of class T (or derived from it) under the root, front first; null for none.
    template <class T>
    T* Find() const
    {
        for (Qel::Actor* screen : Children())
            if (auto* found = dynamic_cast<T*>(screen))
                return found;
        return nullptr;
    }
    // Frames until the front screen is of class T and its own animation has ended (or it has been
    // in front for three seconds, for a timeline that loops); null, with
    // the screens there in LastError(), when that did not happen within maxMs of game time.
    template <class T>
    T* WaitFor(int maxMs = 20000)
    {
        return dynamic_cast<T*>(WaitForFront([](Qel::Actor& front) { return dynamic_cast<T*>(&front) != nullptr; },
                                             typeid(T).name(), maxMs));
    }

    // Moves the pointer to the middle of the visible node of that name in the front screen, as
    // the renderer places it, and clicks there (button down one frame, up the next). False, with
    // the reason in LastError(), when there is no such node or it is not on screen.
    bool Press(const std::string& node);
    // The middle of that node as Press finds it, in the logical screen's units; false, with the
    // reason in LastError(), as for Press.
    bool Locate(const std::string& node, float& x, float& y);
    // A click where the pointer rests, without moving it (button down one frame, up the next).
    void Click();
    // The pointer in the logical screen's units.
    void MovePointer(float x, float y);
    void MouseButton(bool down);
    // A key by its virtual-key number (0x1B Escape, 0x0D Return, 0x20 Space, 0x25-0x28 arrows),
    // pressed and let go in the next frame; or held down or let go.
    void Key(int virtualKey);
    void KeyDown(int virtualKey);
    void KeyUp(int virtualKey);
    // Characters typed into whatever has the keyboard focus, one frame each.
    void Type(const std::string& utf8);
    // The window's close button, as the host reports it, and the frame that takes it in.
    void CloseWindow();

    // The last frame drawn.
    Picture Capture(const std::string& name) const;

    // Game time since the start, in milliseconds.
    int64_t ElapsedMs() const { return m_elapsedMs; }
    // The application's quit flag.
    bool QuitRequested() const;
    const std::string& LastError() const { return m_error; }

    // Called after every frame, when set: a script's checks of the running game.
    std::function<void()> afterFrame;
    // Whether each frame is drawn. A long stretch of play whose frames no one looks at (a level
    // played through by keys) runs undrawn: drawing a level's frame in software takes far longer
    // than updating it, and the game's course does not hang on what is drawn.
    bool draw = true;

    // How long each Press took to bring the next screen: the wall time from the frame of the
    // click to the end of the first frame drawn with another screen in front (or for "to" empty,
    // none within five seconds of game time).
    struct PressTiming {
        std::string node;
        std::string from;
        std::string to;
        double wallMs = 0.0;
        int frames = 0;
    };
    const std::vector<PressTiming>& PressTimings() const { return m_timings; }

    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    struct Session;

private:
    explicit GameDriver(Session& session) : m_session(session) {}
    std::vector<Qel::Actor*> Children() const;
    Qel::Actor* WaitForFront(const std::function<bool(Qel::Actor&)>& isWanted, const char* typeName, int maxMs);
    void Inject(int type, int key, char16_t character);

    void WatchNextScreen();

    Session& m_session;
    int64_t m_elapsedMs = 0;
    std::string m_error;
    // The press whose next screen is awaited.
    struct Watch {
        bool active = false;
        PressTiming timing;
        const Qel::Actor* front = nullptr;
        int64_t startMs = 0;
        double startWallMs = 0.0;
    } m_watch;
    std::vector<PressTiming> m_timings;
};
