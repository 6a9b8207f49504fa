#pragma once
// The keys of a menu bar: the command whose menu item carries a key as its accelerator ("E&xit\tAlt-X"
// is Alt and X), found among the items of every menu and of their submenus.

class wxKeyEvent;
class wxMenu;
class wxMenuBar;

class MenuAccelerators {
public:
    // The id of the item whose accelerator the key pressed is, with exactly its Alt, Ctrl and Shift;
    // wxID_NONE when no item has it.
    static int CommandOf(const wxMenuBar& bar, const wxKeyEvent& key);

private:
    static int CommandIn(const wxMenu& menu, int keyCode, int modifiers);
};
