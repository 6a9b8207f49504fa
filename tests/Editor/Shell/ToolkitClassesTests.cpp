// The editor's windows and sizer are known to the toolkit's class registry by their names, with
// their bases; the tile button, which needs nothing to be made, is made from its name.

#include "Editor/Shell/BitmapToggle.h"
#include "Editor/Shell/wxTileSizer.h"
#include "Editor/Window/EditorWindow.h"
#include "Editor/Window/PreviewWindow.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include <memory>

namespace {

TEST(ToolkitClassesTest, TheEditorsClassesAreKnownByNameWithTheirBases)
{
    struct Row {
        const char* name;
        const wxClassInfo* base;
        bool made; // from the name alone
    };
    const Row rows[] = {
        {"BitmapToggle", wxCLASSINFO(wxControl), true},
        {"wxTileSizer", wxCLASSINFO(wxSizer), false},
        {"PreviewWindow", wxCLASSINFO(wxWindow), false},
        {"EditorWindow", wxCLASSINFO(wxWindow), false},
    };
    for (const Row& row : rows) {
        const wxClassInfo* info = wxClassInfo::FindClass(row.name);
        ASSERT_NE(info, nullptr) << row.name;
        EXPECT_TRUE(info->IsKindOf(row.base)) << row.name;
        EXPECT_EQ(info->IsDynamic(), row.made) << row.name;
    }
}

class ToolkitClassesGlTest : public EditorWindowTest::WindowFixture {};

TEST_F(ToolkitClassesGlTest, ATileButtonMadeFromItsNameBecomesAWindowOnCreate)
{
    std::unique_ptr<wxObject> made(wxCreateDynamicObject("BitmapToggle"));
    auto* button = dynamic_cast<BitmapToggle*>(made.get());
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->Create(frame, wxID_ANY, wxBitmap(16, 16), wxDefaultPosition, wxSize(40, 30)));
    made.release();
    EXPECT_EQ(button->GetParent(), frame);
    EXPECT_EQ(button->GetSize(), wxSize(40, 30));
    EXPECT_EQ(button->GetName(), "check");
    EXPECT_FALSE(button->GetValue());
}

} // namespace
