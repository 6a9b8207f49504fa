// The undo stack: pushing after undos discards the undone actions, the ends do nothing, and every
// action is deleted exactly once. It tells whether the level changed since it was opened or saved.

#include "Editor/Common/UndoStack.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
