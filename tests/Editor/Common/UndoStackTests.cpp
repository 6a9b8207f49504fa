// The undo stack: pushing after undos discards the undone actions, the ends do nothing, and every
// action is deleted exactly once, never while it runs. It tells whether the level changed since it
// was opened or saved.

#include "Editor/Common/UndoStack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

// Appends its letter to the log when made again and takes it off when taken back; counts its
// deletions.
class LogAction : public Action {
public:
    LogAction(std::string& log, char letter, int& deleted) : m_log(log), m_letter(letter), m_deleted(deleted)
    {
        m_log += m_letter;
    }
    ~LogAction() override { ++m_deleted; }
    void Undo() override
    {
        ASSERT_FALSE(m_log.empty());
        ASSERT_EQ(m_log.back(), m_letter);
        m_log.pop_back();
    }
    void Redo() override { m_log += m_letter; }

private:
    std::string& m_log;
    char m_letter;
    int& m_deleted;
};

TEST(UndoStackTest, PushAfterUndosDiscardsTheUndoneActions)
{
    std::string log;
    int deleted = 0;
    {
        UndoStack stack;
        EXPECT_FALSE(stack.CanUndo());
        EXPECT_FALSE(stack.CanRedo());
        stack.Undo();
        stack.Redo();
        for (char letter : std::string("abc"))
            stack.Push(std::make_unique<LogAction>(log, letter, deleted));
        EXPECT_EQ(log, "abc");
        stack.Undo();
        stack.Undo();
        EXPECT_EQ(log, "a");
        EXPECT_TRUE(stack.CanUndo());
        EXPECT_TRUE(stack.CanRedo());
        stack.Push(std::make_unique<LogAction>(log, 'd', deleted));
        EXPECT_EQ(deleted, 2);
        EXPECT_FALSE(stack.CanRedo());
        stack.Redo();
        EXPECT_EQ(log, "ad");
        stack.Undo();
        stack.Undo();
        stack.Undo();
        EXPECT_EQ(log, "");
        EXPECT_FALSE(stack.CanUndo());
        stack.Redo();
        stack.Redo();
        stack.Redo();
        EXPECT_EQ(log, "ad");
        EXPECT_EQ(stack.GetPosition(), 2u);
    }
    EXPECT_EQ(deleted, 4);
}

// Steps on a history: 'p' pushes, 'u' undoes, 'r' redoes, 's' saves, 'c' marks a change beside
// the history, 'x' clears it (a level opened anew).
TEST(UndoStackTest, TellsWhetherTheLevelChangedSinceItWasOpenedOrSaved)
{
    struct Case {
        const char* steps;
        bool changed;
    };
    const Case cases[] = {
        {"", false},      {"p", true},      {"pu", false},     {"pur", true},    {"pps", false},
        {"ppsu", true},   {"ppsur", false}, {"psup", true},    {"psupu", true},  {"ppsuupuu", true},
        {"ppsuupu", true}, {"c", true},     {"cpu", true},     {"cs", false},    {"ppx", false},
        {"cx", false},    {"pspu", false},  {"ppuus", false},  {"ppuusr", true},
    };
    for (const Case& c : cases) {
        std::string log;
        int deleted = 0;
        UndoStack stack;
        for (const char step : std::string(c.steps)) {
            switch (step) {
            case 'p': stack.Push(std::make_unique<LogAction>(log, 'a', deleted)); break;
            case 'u': stack.Undo(); break;
            case 'r': stack.Redo(); break;
            case 's': stack.MarkSaved(); break;
            case 'c': stack.MarkChanged(); break;
            case 'x': stack.Clear(); break;
            }
        }
        EXPECT_EQ(stack.IsChanged(), c.changed) << c.steps;
    }
}

// An action that, taken back or made again, changes the log and then tells what shows the level
// (a pane showing its object anew), which may record an edit of its own as it does (a text left in
// a row taken as the rows are rebuilt); it runs on after telling. It counts its deletions while it
// runs.
class TellingAction : public Action {
public:
    TellingAction(std::string& log, char letter, std::function<void()>& told, int& deletedRunning)
        : m_log(log), m_letter(letter), m_told(told), m_deletedRunning(deletedRunning)
    {
        m_log += m_letter;
    }
    ~TellingAction() override
    {
        if (m_running)
            ++m_deletedRunning;
    }
    void Undo() override { Run([this] { m_log.erase(m_log.rfind(m_letter), 1); }); }
    void Redo() override { Run([this] { m_log += m_letter; }); }

private:
    void Run(const std::function<void()>& change)
    {
        m_running = true;
        change();
        if (m_told)
            m_told();
        m_running = false;
    }

    std::string& m_log;
    char m_letter;
    std::function<void()>& m_told;
    int& m_deletedRunning;
    bool m_running = false;
};

// An edit recorded while an undo or a redo tells of its change comes after it in the history: the
// action that runs is never deleted under it, the edit discards what stands undone once the undo
// or the redo is over, and the history stays one that undoes and redoes in order. Steps: 'u'
// undoes, 'r' redoes; the letter after it is the edit recorded as it tells.
TEST(UndoStackTest, AnEditRecordedWhileAnUndoOrARedoTellsComesAfterIt)
{
    struct Case {
        const char* steps;
        const char* log;        // after the steps
        size_t position, size;  // of the history after them
        const char* undoneAll;  // the log with everything undone
        const char* redoneAll;  // and redone again
    };
    const Case cases[] = {
        // "ab": undoing b records x, which discards the undone b.
        {"ux", "ax", 2, 2, "", "ax"},
        // "ab", b undone: redoing b records x after it.
        {"u-rx", "abx", 3, 3, "", "abx"},
        // "ab", both undone: redoing a records x, which discards the undone b.
        {"u-u-rx", "ax", 2, 2, "", "ax"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        std::string log;
        int deleted = 0, deletedRunning = 0;
        // The edit to record as the next action tells, once; none for '-'.
        char edit = '-';
        {
            UndoStack stack;
            std::function<void()> told = [&] {
                if (edit != '-')
                    stack.Push(std::make_unique<LogAction>(log, std::exchange(edit, '-'), deleted));
            };
            for (const char letter : std::string("ab"))
                stack.Push(std::make_unique<TellingAction>(log, letter, told, deletedRunning));
            const std::string steps = c.steps;
            for (size_t i = 0; i < steps.size(); i += 2) {
                edit = steps[i + 1];
                if (steps[i] == 'u')
                    stack.Undo();
                else
                    stack.Redo();
                EXPECT_EQ(edit, '-') << "the edit was recorded";
            }
            EXPECT_EQ(deletedRunning, 0) << "an action was deleted while it ran";
            EXPECT_EQ(log, c.log);
            EXPECT_EQ(stack.GetPosition(), c.position);
            EXPECT_EQ(stack.GetSize(), c.size);
            while (stack.CanUndo())
                stack.Undo();
            EXPECT_EQ(log, c.undoneAll);
            while (stack.CanRedo())
                stack.Redo();
            EXPECT_EQ(log, c.redoneAll);
        }
        EXPECT_EQ(deletedRunning, 0);
    }
}

} // namespace
