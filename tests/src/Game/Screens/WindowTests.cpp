// Dialogs open with "Show", close once with "Hide" and delete themselves when that has run to its
// stop, unless their owner keeps them to read their result.

#include "src/Game/Screens/Window.h"

#include "QelEngine/Common/Scene.h"

#include <gtest/gtest.h>

namespace {

// "Show" 0..10 and "Hide" 20..30, each section ending with a stop marker.
void AddSections(Qel::Actor& actor)
{
    struct Mark {
        const char* name;
        int32_t frame;
        Qel::MarkerCommand command;
    };
    // Frames 11 to 19 separate the sections, so a timeline that stops at 10 reaches "Hide" only by
    // a jump.
    for (const Mark& m : {Mark{"Show", 0, Qel::MarkerCommand::None}, Mark{"Shown", 10, Qel::MarkerCommand::Stop},
                          Mark{"Hide", 20, Qel::MarkerCommand::None}, Mark{"Hidden", 30, Qel::MarkerCommand::Stop}}) {
        auto* marker = new Qel::Marker;
        marker->name = m.name;
        marker->frame = m.frame;
        marker->command = m.command;
        actor.GetMarkers().Add(marker);
    }
}

// Reports its closing and its destruction through references to variables outside it, which can
// still be read once the window has deleted itself.
class CountingWindow : public Window {
public:
    CountingWindow(int& closed, bool& deleted) : m_closed(closed), m_deleted(deleted) { AddSections(*this); }
    ~CountingWindow() override { m_deleted = true; }

protected:
    void OnClosed() override { ++m_closed; }

private:
    int& m_closed;
    bool& m_deleted;
};

struct WindowRun {
    // The two results are declared before the root and the window: they exist when the window
    // binds to them, and they outlive the root, so a late destructor can still write to them.
    int closed = 0;
    bool deleted = false;
    Qel::Scene root;
    CountingWindow* window = new CountingWindow(closed, deleted);

    WindowRun() { root.GetChildren().Add(window); }
    // One frame as the application runs it: the update, then the deletions it queued.
    void Frame(int32_t ms)
    {
        root.Advance(ms);
        Qel::Actor::DeleteQueuedActors();
    }
    void Run(int32_t ms, int frames)
    {
        // Stops at the deletion, after which the window pointer must not be used.
        for (int i = 0; i < frames && !deleted; ++i)
            Frame(ms);
    }
};

} // namespace

TEST(WindowTest, ShowsThenClosesOnceAndDeletesItself)
{
    WindowRun run;
    Window& window = *run.window;
    EXPECT_FALSE(window.IsShown());
    EXPECT_FALSE(window.IsModal());
    window.Show();
    EXPECT_TRUE(window.IsShown());
    EXPECT_TRUE(window.IsModal()) << "a shown dialog keeps input from the screens below";
    run.Run(40, 20);
    EXPECT_FALSE(window.IsPlaying()) << "open: the \"Show\" section ran to its stop";
    EXPECT_EQ(window.GetFrame(), 10);
    EXPECT_FALSE(window.IsClosed());

    window.Hide();
    EXPECT_EQ(window.GetFrame(), 20);
    // Moves into the "Hide" section without reaching its stop, so a restart by the second call
    // would show as a time that jumps back.
    run.Frame(100);
    const int32_t time = window.GetTime();
    window.Hide();
    EXPECT_EQ(window.GetTime(), time) << "a second Hide does not start the section again";
    EXPECT_TRUE(window.IsClosing());
    EXPECT_EQ(run.closed, 0) << "still hiding";

    run.Run(40, 20);
    // The window is gone here, so the checks read the run's own variables and not the window
    // reference.
    EXPECT_TRUE(run.deleted);
    EXPECT_EQ(run.closed, 1);
    EXPECT_EQ(run.root.GetChildren().GetCount(), 0u);
}

TEST(WindowTest, AWindowItsOwnerDeletesStaysClosed)
{
    WindowRun run;
    // Chosen before closing starts; the window then outlives its "Hidden" stop and can still be
    // asked for its state.
    run.window->SetDestroyOnClose(false);
    run.window->Show();
    run.window->Hide();
    // 40 frames of 40 ms, 1.6 seconds, leave ample time for a deletion that must not happen.
    run.Run(40, 40);
    EXPECT_FALSE(run.deleted);
    EXPECT_TRUE(run.window->IsClosed()) << "the owner sees that it has closed";
    EXPECT_EQ(run.closed, 0) << "OnClosed belongs to windows that close themselves";
}

TEST(WindowTest, ClosingWhileStillShowingWaitsForTheHideSection)
{
    WindowRun run;
    run.window->Show();
    // Leaves the "Show" section unfinished, so hiding has to interrupt it.
    run.Frame(100);
    run.window->Hide();
    EXPECT_TRUE(run.window->IsPlaying());
    run.Frame(100);
    // Being hidden partway through showing must not count as closed: the window has to survive
    // until the "Hide" section reaches its own stop.
    EXPECT_FALSE(run.deleted);
    run.Run(100, 10);
    EXPECT_TRUE(run.deleted);
    EXPECT_EQ(run.closed, 1);
}
