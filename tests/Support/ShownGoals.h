#pragma once
// The goal texts the in-game screen's heads-up display showed, in order, each once as it came: a
// test looks at the goal panel after every frame, and at the panel of a screen made anew once it
// watches that one (whose first text counts, even when the screen before showed it last).

#include "src/Common/GameUtils.h"
#include "src/Game/Screens/GameScreen.h"

#include "QelEngine/Common/Text.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>
#include <string>
#include <vector>

namespace GameTest {

class ShownGoals {
public:
    explicit ShownGoals(GameScreen& screen) { Watch(screen); }

    // Looks at this screen's goal panel from now on.
    void Watch(GameScreen& screen)
    {
        std::vector<Qel::Text*> found;
        FindTextsByName(*screen.GetChild("Goal", true), "Text", found, true, false);
        m_text = found.empty() ? nullptr : found.front();
        m_screen = &screen;
        m_fresh = true;
    }
    bool Found() const { return m_text != nullptr; }
    void Look()
    {
        if (!m_text || !m_screen->IsGoalShown())
            return;
        const std::string text = Qel::ExpandText(m_text->GetText());
        if (m_fresh || texts.empty() || texts.back() != text)
            texts.push_back(text);
        m_fresh = false;
    }
    // Whether the text of the dictionary's key was shown, from the shown text at the index on.
    bool Showed(const std::string& key, size_t from = 0) const
    {
        return std::find(texts.begin() + std::ptrdiff_t(std::min(from, texts.size())), texts.end(),
                         Qel::ExpandText("$" + key)) != texts.end();
    }
    std::string List() const
    {
        std::string list;
        for (const std::string& text : texts)
            list += "\n  " + text;
        return list;
    }

    std::vector<std::string> texts;

private:
    GameScreen* m_screen = nullptr;
    Qel::Text* m_text = nullptr;
    // The screen was taken up since the last text: its first counts even when it repeats it.
    bool m_fresh = false;
};

} // namespace GameTest
