/*
 * Builds a modal box around a scrolling list and keeps it within the screen. The constructor
 * converts the texts once into members, which both the controls and GetMessage read. It measures
 * the screen first, since the wrap width and list height depend on it, then lays out the texts and
 * buttons, and last caps the size and moves the box into the free area. Each button ends the modal
 * loop with its own id.
 */
#include "Editor/Shell/MessageListDialog.h"

#include "Editor/Shell/ShownText.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// The share of the screen's free area the box takes at most.
constexpr int kScreenShare = 90;
// The widest the list and the texts are laid out, in characters.
constexpr int kMostColumns = 100;
constexpr int kBorder = 10;

} // namespace

MessageListDialog::MessageListDialog(wxWindow* parent, const wxString& caption, const std::string& lead,
                                     const std::vector<std::string>& lines, const std::string& closing,
                                     const std::vector<Button>& buttons, const wxString& icon)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      lead(ShownText(lead)), closing(ShownText(closing))
{
    for (const std::string& line : lines)
        listed += (listed.empty() ? "" : "\n") + ShownText(line);

    const int display = wxDisplay::GetFromWindow(parent ? parent : this);
    // A window on no display falls back to the first one.
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const wxSize most(area.width * kScreenShare / 100, area.height * kScreenShare / 100);

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    if (!icon.empty())
        body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)), 0,
                  wxALL, kBorder);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    // The four borders leave room for the margins at the sides. With characters 8 wide and a limit
    // of 1728, the width is min(800, 1688) = 800.
    const int wrap = std::min(GetCharWidth() * kMostColumns, most.x - 4 * kBorder);
    // The parameter of the same name hides the member, so this-> is needed to get the converted
    // text.
    auto* leadText = new wxStaticText(this, wxID_ANY, this->lead);
    leadText->Wrap(wrap);
    texts->Add(leadText, 0, wxBOTTOM, kBorder);
    list = new wxTextCtrl(this, wxID_ANY, listed, wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    // As tall as its lines, up to what the screen leaves: the rest scrolls.
    const int lineHeight = list->GetCharHeight() + 2;
    // At least three lines, at most half the height limit. With a line height of 18 and a limit of
    // 972, one line asks for 38 and gets 54, ten get 200, and a hundred stop at 486. The inner max
    // keeps the upper bound from falling below the lower, which std::clamp requires.
    list->SetMinSize(wxSize(wrap, std::clamp(int(lines.size()) * lineHeight + 2 * kBorder, 3 * lineHeight,
                                             std::max(3 * lineHeight, most.y / 2))));
    texts->Add(list, 1, wxEXPAND | wxBOTTOM, kBorder);
    if (!this->closing.empty()) {
        auto* closingText = new wxStaticText(this, wxID_ANY, this->closing);
        closingText->Wrap(wrap);
        texts->Add(closingText, 0, wxBOTTOM, kBorder);
    }
    body->Add(texts, 1, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, kBorder);
    top->Add(body, 1, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    wxButton* first = nullptr;
    for (const Button& button : buttons) {
        auto* made = new wxButton(this, button.id, button.label);
        // The id is captured by value because the handler runs after the loop's reference is gone.
        made->Bind(wxEVT_BUTTON, [this, id = button.id](wxCommandEvent&) { EndModal(id); });
        row->Add(made, 0, wxLEFT, kBorder);
        if (!first)
            first = made;
    }
    top->Add(row, 0, wxEXPAND | wxALL, kBorder);
    SetSizer(top);
    if (!buttons.empty())
        SetEscapeId(buttons.back().id);
    if (first) {
        first->SetDefault();
        first->SetFocus();
    }
    Fit();
    SetMaxSize(most);
    // Fit may have made the box larger than the limit, so each side is cut to it; Layout then fits
    // the controls to the final size.
    SetSize(GetSize().GetWidth() > most.x ? most.x : GetSize().GetWidth(),
            GetSize().GetHeight() > most.y ? most.y : GetSize().GetHeight());
    Layout();
    // Over the parent where it fits; on the screen either way.
    CentreOnParent();
    wxRect placed = GetRect();
    // GetRight is the last column inside the area, hence the + 1: an area from 0 to 1919 lets a
    // box 800 wide start at 1120 at most. A box wider than the area starts at its left edge.
    placed.x = std::clamp(placed.x, area.x, std::max(area.x, area.GetRight() + 1 - placed.width));
    placed.y = std::clamp(placed.y, area.y, std::max(area.y, area.GetBottom() + 1 - placed.height));
    SetPosition(placed.GetPosition());
}

wxString MessageListDialog::GetMessage() const
{
    wxString message = lead + "\n\n" + listed;
    if (!closing.empty())
        message += "\n\n" + closing;
    return message;
}
