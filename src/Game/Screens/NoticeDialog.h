#pragma once
// Tells the player what went wrong where no level's goal panel is there to say it (a save that
// failed, a profile file that could not be read, a level file that is missing). Over whatever is
// in front; "BtnOk", RETURN or ESCAPE close it. While one is open, a further notice joins it on a
// line of its own rather than stacking a second dialog.

#include "src/Game/Screens/Window.h"

#include <string>
#include <vector>

class NoticeDialog : public Qel::RTTIClass<NoticeDialog, Window> {
public:
    static constexpr std::string_view ClassName = "NoticeDialog";
    static constexpr const char* kSceneFolder = "Shell";
    static constexpr const char* kSceneFile = "Notice.scene";

    NoticeDialog();
    ~NoticeDialog() override;

    // The open notice (posted or shown, not closing), or null.
    static NoticeDialog* Open() { return s_open; }

    // Adds a line: the text's dictionary key expanded, then the detail after a blank. A line that
    // is there already is not repeated.
    void AddLine(const std::string& text, const std::string& detail = std::string());
    const std::vector<std::string>& GetLines() const { return m_lines; }

    void OnInput(const Qel::InputEvent& event) override;
    void OnButtonClicked(Qel::Button* button) override;

private:
    void Close();

    static NoticeDialog* s_open;
    std::vector<std::string> m_lines;
};

// The screens post notices through ScreenFactory::PostNotice.
