// The colour dialog: its conversions between RGB and HSL, presses and drags on its bars, clicks on
// its palettes with the real pointer under the test's X server, the custom colours and their
// target, the model button, the preview's checkerboard in pixels, and the colour rows' use of it,
// with the dialog beside the row and on the screen.

#include "Editor/Window/Properties/wxBetterColourDialog.h"
#include "Editor/Window/Properties/wxColorProperty.h"

#include "tests/Editor/Window/WindowTestSupport.h"

#include "QelEngine/Common/Color.h"

#include <gtest/gtest-spi.h>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/propgrid/propgrid.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Bytes(const wxColour& c)
{
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue()) + "," +
           std::to_string(c.Alpha());
}

TEST(ColourDialogTest, ConversionsBetweenRGBAndHSL)
{
    struct Case {
        wxColour rgb;
        const char* hsl;
        const char* back;
    };
    const Case cases[] = {
        {wxColour(255, 0, 0, 200), "255,255,127,200", "254,0,0,200"},
        {wxColour(128, 128, 128, 7), "1,0,128,7", "128,128,128,7"},
        {wxColour(0, 0, 0, 255), "1,0,0,255", "0,0,0,255"},
        {wxColour(255, 255, 255, 0), "1,0,255,0", "255,255,255,0"},
        // Red highest and blue lowest, then each other order of the channels.
        {wxColour(255, 128, 0, 255), "21,255,127,255", "254,126,0,255"},
        {wxColour(0, 255, 64, 255), "95,255,127,255", "0,254,60,255"},
        {wxColour(32, 64, 200, 255), "161,184,116,255", "32,68,200,255"},
        {wxColour(200, 0, 100, 255), "233,255,100,255", "200,0,104,255"},
        {wxColour(10, 200, 190, 255), "125,230,105,255", "10,200,189,255"},
        {wxColour(100, 50, 250, 255), "180,242,150,255", "97,50,250,255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Bytes(c.rgb));
        const wxColour hsl = wxBetterColourDialog::RGBToHSL(c.rgb);
        EXPECT_EQ(Bytes(hsl), c.hsl);
        EXPECT_EQ(Bytes(wxBetterColourDialog::HSLToRGB(hsl)), c.back);
    }
    // Each sector of the hue, the last one (hue 255) being the first.
    const std::pair<int, const char*> sectors[] = {{0, "255,1,1,255"},   {43, "252,255,1,255"}, {85, "1,255,1,255"},
                                                    {128, "1,252,255,255"}, {170, "1,1,255,255"}, {213, "255,1,252,255"},
                                                    {255, "255,1,1,255"}};
    for (const auto& [hue, rgb] : sectors)
        EXPECT_EQ(Bytes(wxBetterColourDialog::HSLToRGB(wxColour(hue, 255, 128, 255))), rgb) << hue;
    EXPECT_EQ(Bytes(wxBetterColourDialog::LerpColour(*wxWHITE, wxColour(100, 0, 50, 9), 0.5)), "177,127,152,255");
}

class ColourDialogGlTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EditorWindowTest::Toolkit::Start()) << "no X display";
        data.SetColour(wxColour(255, 0, 0, 255));
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        wxTheApp->ProcessIdle();
    }

    void Open()
    {
        dialog = new wxBetterColourDialog(nullptr, &data);
        dialog->Move(50, 50);
        dialog->Show();
        wxYield();
    }
    // A mouse event on the dialog with the pointer at the client point.
    void Mouse(wxEventType type, const wxPoint& at, bool left)
    {
        dialog->WarpPointer(at.x, at.y);
        ASSERT_EQ(dialog->ScreenToClient(wxGetMousePosition()), at) << "the pointer cannot be moved here";
        wxMouseEvent event(type);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = left;
        event.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(event);
    }
    void LeftClick(const wxPoint& at)
    {
        Mouse(wxEVT_LEFT_DOWN, at, true);
        Mouse(wxEVT_LEFT_UP, at, false);
    }
    wxPoint CellCentre(const wxRect& palette, int index) const
    {
        const wxRect cell = wxBetterColourDialog::CellRect(palette, index);
        return cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2);
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> texts;
        for (int id = wxBetterColourDialog::FirstLabelId; id < wxBetterColourDialog::FirstLabelId + 4; ++id)
            texts.push_back(dynamic_cast<wxStaticText*>(dialog->FindWindow(id))->GetLabel().utf8_string());
        return texts;
    }
    std::string ModelButton() const { return dialog->FindWindow(wxBetterColourDialog::ModelButtonId)->GetLabel().utf8_string(); }

    wxColourData data;
    wxBetterColourDialog* dialog = nullptr;
};

TEST_F(ColourDialogGlTest, StartsInHSLOnTheCellOfItsColour)
{
    Open();
    EXPECT_EQ(dialog->GetModel(), wxBetterColourDialog::ModelHSL);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"H: 255", "S: 255", "L: 127", "A: 255"}));
    EXPECT_EQ(ModelButton(), "Change to RGB");
    EXPECT_EQ(dialog->GetSelectionKind(), wxBetterColourDialog::StandardPalette);
    EXPECT_EQ(dialog->GetSelection(), 8);
    EXPECT_EQ(dialog->GetCustomTarget(), 0);

    // The same colour half transparent is no standard one; a custom colour may be.
    dialog->Destroy();
    data.SetColour(wxColour(255, 0, 0, 128));
    Open();
    EXPECT_EQ(dialog->GetSelection(), -1);
    dialog->Destroy();
    data.SetCustomColour(5, wxColour(255, 0, 0, 128));
    Open();
    EXPECT_EQ(dialog->GetSelectionKind(), wxBetterColourDialog::CustomPalette);
    EXPECT_EQ(dialog->GetSelection(), 5);

    // Toggling the model relabels the components and the button.
    dialog->ToggleModel();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"R: 254", "G: 0", "B: 0", "A: 128"}));
    EXPECT_EQ(ModelButton(), "Change to HSL");
    dialog->ToggleModel();
    EXPECT_EQ(ModelButton(), "Change to RGB");
    // The colour data keeps the colour the user chose.
    EXPECT_EQ(Bytes(dialog->GetColourData().GetColour()), "255,0,0,128");
}

TEST_F(ColourDialogGlTest, PressesAndDragsOnTheBarsSetTheirComponent)
{
    Open();
    struct Case {
        int bar;
        int y;
        int value;
    };
    for (const Case c : {Case{0, 25, 255}, Case{1, 153, 127}, Case{2, 280, 0}, Case{3, 153, 127}}) {
        SCOPED_TRACE(c.y);
        const wxRect area = wxBetterColourDialog::BarArea(c.bar);
        LeftClick(wxPoint(area.x + 30, c.y));
        EXPECT_EQ(c.bar == 3 ? dialog->GetWorkingColour().Alpha()
                  : c.bar == 0 ? dialog->GetWorkingColour().Red()
                  : c.bar == 1 ? dialog->GetWorkingColour().Green()
                               : dialog->GetWorkingColour().Blue(),
                  c.value);
    }
    // Hue 255, saturation 127, lightness 0 is black; alpha 127.
    EXPECT_EQ(Bytes(dialog->GetColourData().GetColour()), "0,0,0,127");

    // A drag past the ends of the alpha bar holds it at 255 and at 0; letting go ends the drag.
    const wxRect alpha = wxBetterColourDialog::BarArea(3);
    Mouse(wxEVT_LEFT_DOWN, wxPoint(alpha.x + 5, 100), true);
    Mouse(wxEVT_MOTION, wxPoint(alpha.x + 5, 2), true);
    EXPECT_EQ(dialog->GetWorkingColour().Alpha(), 255);
    Mouse(wxEVT_MOTION, wxPoint(alpha.x + 200, 295), true);
    EXPECT_EQ(dialog->GetWorkingColour().Alpha(), 0);
    Mouse(wxEVT_LEFT_UP, wxPoint(alpha.x + 200, 295), false);
    Mouse(wxEVT_MOTION, wxPoint(alpha.x + 5, 30), false);
    EXPECT_EQ(dialog->GetWorkingColour().Alpha(), 0);
    EXPECT_EQ(Labels()[3], "A: 0");
    // Beside the bars a press sets nothing.
    LeftClick(wxPoint(alpha.x + 50, 100));
    EXPECT_EQ(dialog->GetWorkingColour().Alpha(), 0);
}

TEST_F(ColourDialogGlTest, PaletteClicksCustomColoursAndTheirTarget)
{
    data.SetCustomColour(3, wxColour(10, 20, 30, 40));
    Open();
    // Standard cell 9 ("YELLOW"), opaque.
    LeftClick(CellCentre(wxBetterColourDialog::StandardRect, 9));
    EXPECT_EQ(dialog->GetSelection(), 9);
    EXPECT_EQ(Bytes(dialog->GetColourData().GetColour()), "255,255,0,255");
    EXPECT_EQ(Bytes(dialog->GetWorkingColour()), Bytes(wxBetterColourDialog::RGBToHSL(wxColour(255, 255, 0, 255))));
    // A click in the spacing after a cell belongs to that cell.
    const wxRect cell10 = wxBetterColourDialog::CellRect(wxBetterColourDialog::StandardRect, 10);
    LeftClick(wxPoint(cell10.GetRight() + 3, cell10.GetBottom() + 3));
    EXPECT_EQ(dialog->GetSelection(), 10);

    // A right click moves the target and nothing else.
    Mouse(wxEVT_RIGHT_DOWN, CellCentre(wxBetterColourDialog::CustomRect, 12), false);
    EXPECT_EQ(dialog->GetCustomTarget(), 12);
    EXPECT_EQ(dialog->GetSelection(), 10);
    // A left click on a custom cell selects its colour and moves the target there.
    LeftClick(CellCentre(wxBetterColourDialog::CustomRect, 3));
    EXPECT_EQ(dialog->GetSelectionKind(), wxBetterColourDialog::CustomPalette);
    EXPECT_EQ(dialog->GetSelection(), 3);
    EXPECT_EQ(dialog->GetCustomTarget(), 3);
    EXPECT_EQ(Bytes(dialog->GetColourData().GetColour()), "10,20,30,40");

    // "Add to custom colours" fills the target with the colour and moves on, from 15 to 0.
    Mouse(wxEVT_RIGHT_DOWN, CellCentre(wxBetterColourDialog::CustomRect, 15), false);
    dialog->SetComponent(3, 77);
    wxCommandEvent add(wxEVT_BUTTON, wxBetterColourDialog::AddCustomId);
    add.SetEventObject(dialog->FindWindow(wxBetterColourDialog::AddCustomId));
    dialog->GetEventHandler()->ProcessEvent(add);
    EXPECT_EQ(dialog->GetCustomTarget(), 0);
    EXPECT_EQ(dialog->GetSelection(), 15);
    const std::string added = Bytes(wxBetterColourDialog::HSLToRGB(dialog->GetWorkingColour()));
    EXPECT_EQ(Bytes(dialog->GetCustomColour(15)), added);
    EXPECT_EQ(Bytes(dialog->GetColourData().GetCustomColour(15)), added);
    EXPECT_EQ(Bytes(dialog->GetColourData().GetColour()), added);
    EXPECT_EQ(dialog->GetWorkingColour().Alpha(), 77);
}

// The frames around the chosen cell and around the custom target are drawn in a colour that stands
// out from the dialog's face (the theme's window-frame colour is nearly the face's own).
TEST_F(ColourDialogGlTest, TheFramesOfTheChosenCellAndTheCustomTargetStandOutFromTheFace)
{
    Open();
    LeftClick(CellCentre(wxBetterColourDialog::StandardRect, 9));
    Mouse(wxEVT_RIGHT_DOWN, CellCentre(wxBetterColourDialog::CustomRect, 5), false);
    ASSERT_EQ(dialog->GetSelection(), 9);
    ASSERT_EQ(dialog->GetCustomTarget(), 5);
    const wxColour face = dialog->GetBackgroundColour();
    wxBitmap picture(460, 300, 24);
    {
        wxMemoryDC dc(picture);
        dc.SetBackground(wxBrush(face));
        dc.Clear();
        dialog->PaintAll(dc);
    }
    const wxImage image = picture.ConvertToImage();
    auto luma = [](int r, int g, int b) { return (299 * r + 587 * g + 114 * b) / 1000; };
    const int faceLuma = luma(face.Red(), face.Green(), face.Blue());
    // The greatest difference from the face along the top edge of the frame.
    auto standsOut = [&](const wxRect& frame) {
        int most = 0;
        for (int x = frame.x; x < frame.GetRight(); ++x)
            most = std::max(most, std::abs(luma(image.GetRed(x, frame.y), image.GetGreen(x, frame.y),
                                                 image.GetBlue(x, frame.y)) - faceLuma));
        return most;
    };
    const wxRect chosen = wxBetterColourDialog::CellRect(wxBetterColourDialog::StandardRect, 9).Inflate(2);
    const wxRect target = wxBetterColourDialog::CellRect(wxBetterColourDialog::CustomRect, 5).Inflate(3);
    EXPECT_GE(standsOut(chosen), 96) << "the chosen cell's frame";
    EXPECT_GE(standsOut(target), 96) << "the custom target's frame";
}

TEST_F(ColourDialogGlTest, ThePreviewShowsTheColourOverACheckerboard)
{
    Open();
    struct Case {
        wxColour colour;
        wxColour even, odd;
    };
    const Case cases[] = {
        {wxColour(40, 200, 90, 0), *wxBLACK, *wxWHITE},
        {wxColour(40, 200, 90, 255), wxColour(40, 200, 90), wxColour(40, 200, 90)},
        {wxColour(200, 0, 100, 128), wxColour(100, 0, 50), wxColour(227, 127, 177)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Bytes(c.colour));
        // In RGB, so that the colour is exactly as set.
        if (dialog->GetModel() == wxBetterColourDialog::ModelHSL)
            dialog->ToggleModel();
        for (int k = 0; k < 4; ++k)
            dialog->SetComponent(k, k == 0 ? c.colour.Red() : k == 1 ? c.colour.Green() : k == 2 ? c.colour.Blue() : c.colour.Alpha());
        wxBitmap picture(460, 300, 24);
        {
            wxMemoryDC dc(picture);
            dc.SetBackground(*wxLIGHT_GREY_BRUSH);
            dc.Clear();
            dialog->PaintAll(dc);
        }
        const wxImage image = picture.ConvertToImage();
        auto pixel = [&image](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
        const wxRect preview = wxBetterColourDialog::PreviewRect;
        // Squares of 16: (0, 0) and (1, 1) even, (1, 0) and (0, 1) odd; the last ones cut off.
        EXPECT_EQ(pixel(preview.x + 8, preview.y + 8), c.even);
        EXPECT_EQ(pixel(preview.x + 24, preview.y + 24), c.even);
        EXPECT_EQ(pixel(preview.x + 24, preview.y + 8), c.odd);
        EXPECT_EQ(pixel(preview.x + 8, preview.y + 24), c.odd);
        EXPECT_EQ(pixel(preview.GetRight() - 2, preview.GetBottom() - 2), ((11 + 4) % 2 == 0) ? c.even : c.odd);
        // Nothing of it spills beyond the preview and its frame.
        EXPECT_EQ(pixel(preview.x + 8, preview.GetBottom() + 4), *wxLIGHT_GREY);
        EXPECT_EQ(pixel(preview.GetRight() + 4, preview.y + 8), *wxLIGHT_GREY);
    }
}

TEST_F(ColourDialogGlTest, TheColourRowsDialogKeepsItsCustomColoursForTheRun)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "rows", wxPoint(0, 0), wxSize(400, 300));
    auto* grid = new wxPropertyGrid(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    auto* row = new wxColorProperty("Color", "Color", Qel::Color(0xFF102030u));
    grid->Append(row);
    frame->Show();

    // The user makes the colour half transparent, adds it to the custom colours and takes it.
    std::string offered, customAfterwards;
    wxTheApp->CallAfter([&offered] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* open = dynamic_cast<wxBetterColourDialog*>(window)) {
                offered = Bytes(open->GetColourData().GetColour());
                open->SetComponent(3, 128);
                open->AddCustom();
                open->EndModal(wxID_OK);
            }
    });
    Qel::Color colour(0xFF102030u);
    ASSERT_TRUE(wxBetterColourDialog::ChooseForRow(*grid, *row, colour));
    EXPECT_EQ(offered, "16,32,48,255");
    EXPECT_EQ(colour.GetAlpha(), 128);

    // The next time the custom colour is there; Cancel leaves the colour alone.
    wxTheApp->CallAfter([&customAfterwards] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* open = dynamic_cast<wxBetterColourDialog*>(window)) {
                customAfterwards = Bytes(open->GetCustomColour(0));
                open->SetComponent(3, 3);
                open->EndModal(wxID_CANCEL);
            }
    });
    Qel::Color second(0xFFFFFFFFu);
    EXPECT_FALSE(wxBetterColourDialog::ChooseForRow(*grid, *row, second));
    EXPECT_EQ(second.value, 0xFFFFFFFFu);
    EXPECT_EQ(customAfterwards.substr(customAfterwards.rfind(',')), ",128");
    frame->Destroy();
}

// The dialog opens beside its row: below it where it fits, else above it, and always whole on the
// screen, OK and Cancel too.
TEST_F(ColourDialogGlTest, TheColourRowsDialogOpensBesideItsRowAndOnTheScreen)
{
    const wxRect screen = wxDisplay(0u).GetClientArea();
    struct Case {
        const char* what;
        wxPoint frameAt;
        bool below;
    };
    const Case cases[] = {
        {"near the top", {0, 0}, true},
        {"near the bottom", {0, screen.GetBottom() - 120}, false},
        {"near the bottom right", {screen.GetRight() + 1 - 400, screen.GetBottom() - 120}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "rows", c.frameAt, wxSize(400, 100));
        auto* grid = new wxPropertyGrid(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 100));
        auto* row = new wxColorProperty("Color", "Color", Qel::Color(0xFF102030u));
        grid->Append(row);
        frame->Show();
        wxYield();
        const wxRect rowRect = grid->GetPropertyRect(row, row);
        const wxRect rowOnScreen(grid->ClientToScreen(rowRect.GetTopLeft()), rowRect.GetSize());
        ASSERT_TRUE(screen.Contains(rowOnScreen)) << "the row is on the screen";

        wxRect shown;
        std::vector<wxRect> buttons;
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* open = dynamic_cast<wxBetterColourDialog*>(window)) {
                    shown = open->GetScreenRect();
                    for (const int id : {wxID_OK, wxID_CANCEL})
                        if (wxWindow* button = open->FindWindow(id))
                            buttons.push_back(button->GetScreenRect());
                    open->EndModal(wxID_CANCEL);
                }
        });
        Qel::Color colour(0xFF102030u);
        EXPECT_FALSE(wxBetterColourDialog::ChooseForRow(*grid, *row, colour));
        ASSERT_FALSE(shown.IsEmpty());
        EXPECT_TRUE(screen.Contains(shown)) << shown.x << ", " << shown.y << ", " << shown.width << " x "
                                            << shown.height;
        ASSERT_EQ(buttons.size(), 2u);
        for (const wxRect& button : buttons)
            EXPECT_TRUE(screen.Contains(button));
        if (c.below)
            EXPECT_EQ(shown.y, rowOnScreen.GetBottom() + 1);
        else
            EXPECT_EQ(shown.GetBottom() + 1, rowOnScreen.y);
        EXPECT_FALSE(shown.Intersects(rowOnScreen)) << "the row stays in sight";
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
}

} // namespace

// An error the toolkit logs while a dialog is open would wait in a modal message box of its own,
// which nobody closes in a test: it fails the test instead, and the run goes on.
TEST_F(ColourDialogGlTest, AnErrorTheToolkitLogsFailsTheTestRatherThanWaitingInABox)
{
    Open();
    EXPECT_NONFATAL_FAILURE(wxLogError("the picture could not be read"),
                            "the toolkit logged: the picture could not be read");
    wxTheApp->ProcessIdle(); // where the toolkit's own log would open its box
}
