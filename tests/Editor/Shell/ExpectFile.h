#pragma once
// The editor's file dialogs in its tests (with wxTEST_DIALOG): a file dialog answered with a path,
// or closed with another button. The toolkit's dialog takes the path in the background: the
// answer waits until the dialog gives it back.

#include "tests/Support/ToolkitPump.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/testing.h>

#include <string>

namespace EditorShellTest {

class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
public:
    explicit ExpectFile(const std::string& path, int id = wxID_OK) : path(path), id(id) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        if (id != wxID_OK)
            return id;
        dialog->SetPath(wxString::FromUTF8(path));
        QelTest::PumpToolkitUntil([&] { return dialog->GetPath().utf8_string() == path; });
        EXPECT_EQ(dialog->GetPath().utf8_string(), path);
        return id;
    }

private:
    std::string path;
    int id;
};

} // namespace EditorShellTest
