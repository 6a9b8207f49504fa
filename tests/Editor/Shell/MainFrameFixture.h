#pragma once
// The editor's main frame in its tests: a frame on a fresh project folder with its commands sent as
// the menus send them, the message boxes and the text entry answered through the toolkit's dialog
// hook, and text typed into the Properties pane.

#include "Editor/Shell/ChildFrame.h"
#include "Editor/Shell/LayersList.h"
#include "Editor/Shell/MainFrame.h"
#include "Editor/Shell/MessageListDialog.h"
#include "Editor/Window/Properties/PropertyEditor.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include "QelEngine/Common/TempFolder.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/odcombo.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <filesystem>
#include <string>
#include <vector>

namespace EditorShellTest {

// A message box whose text the test knows, answered with a button.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(std::string text, int id) : text(std::move(text)), id(id) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), text);
        return id;
    }

private:
    std::string text;
    int id;
};

// A box that tells of a list of files, whose whole text the test knows, answered with a button.
class ExpectList : public wxExpectModalBase<MessageListDialog, ExpectList> {
public:
    ExpectList(std::string text, int id) : text(std::move(text)), id(id) {}

protected:
    int OnInvoked(MessageListDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), text);
        return id;
    }

private:
    std::string text;
    int id;
};

// The text entry answered with a text.
class ExpectText : public wxExpectModalBase<wxTextEntryDialog, ExpectText> {
public:
    explicit ExpectText(std::string text) : text(std::move(text)) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        dialog->SetValue(wxString::FromUTF8(text));
        return wxID_OK;
    }

private:
    std::string text;
};

class MainFrameFixture : public EditorWindowTest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::create_directories(project / "Levels");
        main = new MainFrame("Pelamira Editor", project.Path());
        main->Show();
    }
    void TearDown() override
    {
        if (main) {
            // The documents go without questions.
            for (ChildFrame* document : Documents())
                document->Destroy();
            main->Destroy();
        }
        WindowFixture::TearDown();
    }

    std::vector<ChildFrame*> Documents() const { return main->GetDocuments(); }

    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(event);
    }
    void Idle()
    {
        wxIdleEvent event;
        event.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(event);
    }
    bool Enabled(int id) const { return main->GetMenuBar()->IsEnabled(id); }

    QelTest::TempFolder project;
    MainFrame* main = nullptr;
};

// The Properties pane's row of that label (a child row when a parent is given) with the text typed
// into its editor (a text box, or a list's text); committed as Enter does, or left in the editor when not.
inline void TypeIntoPane(PropertyEditor& pane, const wxString& label, const wxString& text, bool commit,
                         wxPGProperty* parent = nullptr)
{
    wxPGProperty* row = nullptr;
    if (parent) {
        for (unsigned i = 0; i < parent->GetChildCount() && !row; ++i)
            if (parent->Item(i)->GetLabel() == label)
                row = parent->Item(i);
    } else {
        for (wxPropertyGridIterator it = pane.GetIterator(wxPG_ITERATE_PROPERTIES); !it.AtEnd() && !row; ++it)
            if ((*it)->GetLabel() == label)
                row = *it;
    }
    ASSERT_NE(row, nullptr) << label;
    pane.ClearSelection();
    ASSERT_TRUE(pane.SelectProperty(row, true));
    wxYield();
    // A text box, or the text of a list that takes any text.
    wxWindow* control = pane.GetEditorControl();
    if (auto* textBox = dynamic_cast<wxTextCtrl*>(control))
        textBox->SetValue(text);
    else if (auto* choice = dynamic_cast<wxOwnerDrawnComboBox*>(control); choice && !choice->HasFlag(wxCB_READONLY))
        choice->SetValue(text);
    else
        FAIL() << "no text in the editor of " << label;
    pane.EditorsValueWasModified();
    if (commit)
        pane.CommitChangesFromEditor();
}

// A left click on the name of the Layers list's row, as the mouse gives it to the list.
inline void ClickLayerRow(LayersList& list, int row)
{
    const wxRect rect = list.GetItemRect(size_t(row));
    const wxPoint at(LayersList::CheckWidth + 20, rect.y + rect.height / 2);
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.SetEventObject(&list);
        list.GetEventHandler()->ProcessEvent(event);
    }
}

} // namespace EditorShellTest
