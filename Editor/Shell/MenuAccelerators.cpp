/*
 * Finds a menu command from a key event by walking the bar's menus in order, depth first.
 * CommandOf reduces the event to a key code and a modifier mask, and CommandIn compares these with
 * each item's accelerator in the same form. The first match ends the search, so an accelerator
 * given twice yields the earlier item.
 */
#include "Editor/Shell/MenuAccelerators.h"

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/menu.h>

#include <memory>

namespace {

// The modifiers an accelerator names, as a key event gives them.
constexpr int kAcceleratorModifiers = wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT;

int ModifiersOf(const wxAcceleratorEntry& entry)
{
    const int flags = entry.GetFlags();
    return ((flags & wxACCEL_ALT) ? wxMOD_ALT : 0) | ((flags & wxACCEL_CTRL) ? wxMOD_CONTROL : 0) |
           ((flags & wxACCEL_SHIFT) ? wxMOD_SHIFT : 0);
}

// A letter's key is the same key whichever case names it.
int KeyOf(int keyCode)
{
    return keyCode >= 'a' && keyCode <= 'z' ? keyCode - 'a' + 'A' : keyCode;
}

} // namespace

int MenuAccelerators::CommandOf(const wxMenuBar& bar, const wxKeyEvent& key)
{
    const int keyCode = KeyOf(key.GetKeyCode());
    // Other modifiers the event reports are dropped, so they can't spoil the exact comparison.
    const int modifiers = key.GetModifiers() & kAcceleratorModifiers;
    for (size_t i = 0; i < bar.GetMenuCount(); ++i)
        if (const int id = CommandIn(*bar.GetMenu(i), keyCode, modifiers); id != wxID_NONE)
            return id;
    return wxID_NONE;
}

int MenuAccelerators::CommandIn(const wxMenu& menu, int keyCode, int modifiers)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (const wxMenu* sub = item->GetSubMenu()) {
            if (const int id = CommandIn(*sub, keyCode, modifiers); id != wxID_NONE)
                return id;
            continue;
        }
        // GetAccel returns a new entry that the caller must delete, or null for an item without an
        // accelerator.
        const std::unique_ptr<wxAcceleratorEntry> entry(item->GetAccel());
        if (entry && KeyOf(entry->GetKeyCode()) == keyCode && ModifiersOf(*entry) == modifiers)
            return item->GetId();
    }
    return wxID_NONE;
}
